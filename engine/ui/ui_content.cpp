// The UI's content: the enums its components' fields hold, readable by name, and fonts.
//
// A font file names installed families in fallback order:
//   {"kind": "font", "families": ["Noto Sans", "Noto Sans Arabic", "Noto Color Emoji"]}
// Families that are not installed are skipped (and logged); a font none of whose families is
// installed is a problem of the file. Texts refer to fonts by content path.
#include <mutex>

#include "engine/content/asset_loaders.h"
#include "engine/content/field_codecs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_gradient.h"

namespace stage {

namespace {

// Builds a Font from a parsed font file. The document pointer must be set, as it is dereferenced
// unchecked. Failures are recorded on the request's context and answered with a null asset, so a
// std::exception from the font lookup does not reach the caller.
std::shared_ptr<Asset> LoadFont(const AssetLoadRequest& request) {
    const Json& document = *request.document;
    CheckKeys(document, {"kind", "name", "families"}, request.context);
    std::vector<std::string> families;
    if (document.contains("families")) {
        auto at = request.context.At("families");
        FieldCodecs::Global().Read(typeid(std::vector<std::string>), document["families"],
                                   &families, request.context);
    }
    // A missing key and an empty list both end here, since the vector starts empty and is filled
    // only when the key is present.
    if (families.empty())
        request.context.Problem(
            "a font needs \"families\": installed font families, in fallback order");
    // A name that is absent or not a string falls back to one derived from the path, so a file
    // with "name": 5 is named as if it had no name.
    std::string name = document.contains("name") && document["name"].is_string()
                           ? document["name"].get<std::string>()
                           : ContentStem(request.path);
    // Tested after the keys and families have been read, so any problem already in the context
    // stops the load before installed fonts are looked up.
    if (request.context.HasProblems()) return nullptr;
    try {
        return Font::FromFamilies(families, std::move(name));
    } catch (const std::exception& e) {
        request.context.Problem(e.what());
        return nullptr;
    }
}

// The strings registered here are the spellings content files use, so renaming one breaks files
// that hold the old spelling. If the body throws, call_once leaves the flag unset and a later call
// runs it again.
void RegisterUiContent() {
    static std::once_flag once;
    std::call_once(once, [] {
        FieldCodecs& codecs = FieldCodecs::Global();
        codecs.RegisterAssetRef<Font>("Font");
        codecs.RegisterEnum<CanvasRenderMode>("canvas render mode",
                                              {{"ScreenOverlay", CanvasRenderMode::ScreenOverlay},
                                               {"ScreenCamera", CanvasRenderMode::ScreenCamera},
                                               {"WorldSpace", CanvasRenderMode::WorldSpace}});
        codecs.RegisterEnum<CanvasScaleMode>(
            "canvas scale mode", {{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                                  {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}});
        codecs.RegisterEnum<ImageType>(
            "image type", {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
        codecs.RegisterEnum<FillMethod>("fill method", {{"Horizontal", FillMethod::Horizontal},
                                                        {"Vertical", FillMethod::Vertical},
                                                        {"Radial360", FillMethod::Radial360}});
        codecs.RegisterEnum<ImageAspectMode>("aspect mode",
                                             {{"Stretch", ImageAspectMode::Stretch},
                                              {"PreserveAspect", ImageAspectMode::PreserveAspect},
                                              {"Cover", ImageAspectMode::Cover}});
        // Covers all nine anchors of the enum. An anchor added there needs a pair here before
        // content can name it.
        codecs.RegisterEnum<TextAnchor>("text anchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                                        {"UpperCenter", TextAnchor::UpperCenter},
                                                        {"UpperRight", TextAnchor::UpperRight},
                                                        {"MiddleLeft", TextAnchor::MiddleLeft},
                                                        {"MiddleCenter", TextAnchor::MiddleCenter},
                                                        {"MiddleRight", TextAnchor::MiddleRight},
                                                        {"LowerLeft", TextAnchor::LowerLeft},
                                                        {"LowerCenter", TextAnchor::LowerCenter},
                                                        {"LowerRight", TextAnchor::LowerRight}});
        // Names are looked up per enum type, so "Overflow" can stand in this table and in the
        // vertical one below with a separate value in each.
        codecs.RegisterEnum<HorizontalWrapMode>(
            "horizontal wrap mode",
            {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
        codecs.RegisterEnum<VerticalWrapMode>(
            "vertical wrap mode",
            {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
        codecs.RegisterEnum<GradientDirection>("gradient direction",
                                               {{"Horizontal", GradientDirection::Horizontal},
                                                {"Vertical", GradientDirection::Vertical},
                                                {"Angle", GradientDirection::Angle},
                                                {"Diagonal", GradientDirection::Diagonal}});
        // The kind must match the "kind" value in font files. LoadFont has internal linkage, so
        // this registration is how code elsewhere reaches it.
        AssetLoaders::Global().RegisterKind("font", LoadFont);
    });
}

// Its initialiser runs the registration during static initialisation, and the comma expression
// then yields true. The order against other source files is unspecified, so both Global()
// registries must be usable that early. Nothing outside can name this object, so a build that
// links from a static library must make sure this object file is kept.
[[maybe_unused]] const bool registered = (RegisterUiContent(), true);

}  // namespace

}  // namespace stage
