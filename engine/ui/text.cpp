#include "engine/ui/text.h"

#include "engine/core/engine.h"
#include "engine/ui/font_library.h"

namespace stage {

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
    // Without a font library there is no atlas, and the result is null.
    return library ? library->atlas().texture().get() : nullptr;
}

const TextLayoutResult& Text::Layout(float pixelsPerUnit) {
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
    // A layout is made for the exact scale it is drawn or measured at, and kept while nothing
    // changes. What a frame shows must depend on that frame alone, never on the frames drawn
    // before it: a run that starts drawing later (a segment of a video) draws the same
    // pictures. A beat's pulse therefore lays a title out again each frame; titles are short
    // (a particle text is cut to UIManager::kMaxTitleCharacters).
    bool fresh = hasLayout_ && layout_.complete && settings == cachedSettings_ &&
                 area == cachedRect_ && layout_.atlasGeneration == library.atlas().generation();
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
    const TextLayoutResult& layout = Layout(context.pixelsPerUnit);
    for (const PlacedGlyph& glyph : layout.glyphs) {
        // White leaves the glyph's own colours untouched while the text's alpha still fades it.
        Color c = glyph.color ? Color(1, 1, 1, color_.a) : color_;
        mesh.AddRect(glyph.quad, glyph.uv, c);
    }
}

}  // namespace stage
