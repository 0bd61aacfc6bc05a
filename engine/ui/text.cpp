#include "engine/ui/text.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/font_library.h"

namespace stage {
namespace {

// How far the target scale may move from the one a layout was made for before it is made
// again: a beat's pulse (a few per cent) stays within it.
constexpr float kScaleSlack = 0.1f;

}  // namespace

STAGE_REGISTER(Text) {
    type.Field("text", &Text::text_)
        .Field("font", &Text::font_)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize)
        .Operation("SetText", &Text::SetText);
}

Texture* Text::mainTexture() const {
    auto* library = Engine::Current().FindService<FontLibrary>();
    return library ? library->atlas().texture().get() : nullptr;
}

const TextLayoutResult& Text::Layout(float pixelsPerUnit) {
    return LayoutFor(pixelsPerUnit, ScaleMatch::Exact);
}

const TextLayoutResult& Text::LayoutFor(float pixelsPerUnit, ScaleMatch match) {
    FontLibrary& library = Engine::Current().Service<FontLibrary>();
    const Font* chain = font_.Get();
    if (!chain) chain = Font::Default().get();
    TextSettings settings;
    settings.text = text_;
    settings.font = chain;
    settings.fontSize = fontSize;
    settings.pixelsPerUnit = pixelsPerUnit;
    settings.alignment = alignment;
    settings.horizontalOverflow = horizontalOverflow;
    settings.verticalOverflow = verticalOverflow;
    settings.lineSpacing = lineSpacing;
    settings.bestFit = resizeTextForBestFit;
    settings.minSize = resizeTextMinSize;
    settings.maxSize = resizeTextMaxSize;
    Rect area = rect();
    // Beat pulses and tweens scale a text a little on every frame. Drawn, its glyphs rasterised
    // for a scale within kScaleSlack of the one it was laid out for look the same, so the layout
    // (shaping every word, best fit trying size after size) stays until the scale moves
    // further, or the text, its settings, its rect or the atlas change. A measurement asks for
    // its own scale exactly.
    const float laidOutFor = cachedSettings_.pixelsPerUnit;
    const bool nearScale =
        match == ScaleMatch::Exact
            ? pixelsPerUnit == laidOutFor
            : laidOutFor > 0 && std::fabs(pixelsPerUnit / laidOutFor - 1) <= kScaleSlack;
    settings.pixelsPerUnit = laidOutFor;
    bool fresh = hasLayout_ && layout_.complete && nearScale && settings == cachedSettings_ &&
                 area == cachedRect_ && layout_.atlasGeneration == library.atlas().generation();
    settings.pixelsPerUnit = pixelsPerUnit;
    if (!fresh) {
        layout_ = LayoutText(library, settings, area);
        ++layoutsMade_;
        cachedSettings_ = std::move(settings);
        cachedRect_ = area;
        hasLayout_ = true;
    }
    return layout_;
}

void Text::PopulateMesh(UiMesh& mesh, const GraphicContext& context) {
    Engine::Current().Service<FontLibrary>().BeginFrame();
    const TextLayoutResult& layout = LayoutFor(context.pixelsPerUnit, ScaleMatch::Near);
    for (const PlacedGlyph& glyph : layout.glyphs) {
        Color c = glyph.color ? Color(1, 1, 1, color_.a) : color_;
        mesh.AddRect(glyph.quad, glyph.uv, c);
    }
}

}  // namespace stage
