// stage — Text: a string drawn in a rect with the UI fonts.
//
// Shaped with HarfBuzz and drawn from the shared glyph atlas (see text_layout.h for the
// layout rules). Glyphs are rasterised at the size they appear on the target, so text stays
// sharp at any canvas scale. Monochrome glyphs take the text's colour; colour glyphs (emoji)
// keep theirs and take only its alpha. The layout is cached until the text, its settings,
// its rect or the atlas change, or its scale on the target moves more than a tenth from the
// one it was laid out for (a beat's pulse does not make it shape again). Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/ref.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace stage {

class Text : public Graphic {
    STAGE_COMPONENT(Text, Graphic)

  public:
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    // The font chain; empty means Font::Default().
    Ref<Font> font() const { return font_; }
    void SetFont(Ref<Font> font) { font_ = font; }
    template <class T>
    void SetFont(const std::shared_ptr<T>& font) {
        font_ = Ref<Font>(font.get());
    }

    // From the last layout: the size used (the best-fit result) and the lines shown.
    int fontSizeUsed() const { return layout_.fontSize; }
    int lineCount() const { return layout_.lineCount; }
    Vector2 preferredExtent() const { return layout_.extent; }
    // How many times this text has been laid out (shaped) so far.
    std::uint64_t layoutsMade() const { return layoutsMade_; }

    Texture* mainTexture() const override;
    void PopulateMesh(UiMesh& mesh, const GraphicContext& context) override;
    // Lays out for this target scale now (PopulateMesh does this itself); the layout is kept
    // while the text, its settings, its rect, the scale and the glyph atlas stay the same.
    const TextLayoutResult& Layout(float pixelsPerUnit);

  private:
    std::string text_;
    Ref<Font> font_;
    TextSettings cachedSettings_;
    Rect cachedRect_;
    TextLayoutResult layout_;
    bool hasLayout_ = false;
    std::uint64_t layoutsMade_ = 0;
};

}  // namespace stage
