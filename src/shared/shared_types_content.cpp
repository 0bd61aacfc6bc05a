// Content sets the shared enums by the name of a value or by its number.
#include "engine/content/field_codecs.h"
#include "src/shared/shared_types.h"

namespace {

// Runs during static initialisation to fill the shared codec registry; the bool exists only so
// that the lambda is called. Each table is written by hand, so a value added to an enum in
// shared_types.h also needs a row here before content can use its name.
[[maybe_unused]] const bool registered = [] {
    auto& codecs = stage::FieldCodecs::Global();
    codecs.RegisterEnum<CanvasMode>(
        "CanvasMode", {{"P", CanvasMode::P}, {"S", CanvasMode::S}, {"L", CanvasMode::L}});
    codecs.RegisterEnum<VideoResolution>("VideoResolution", {{"SD", VideoResolution::SD},
                                                             {"HD", VideoResolution::HD},
                                                             {"FULLHD", VideoResolution::FULLHD}});
    codecs.RegisterEnum<ADSPlatform>(
        "ADSPlatform", {{"N", ADSPlatform::N}, {"G", ADSPlatform::G}, {"F", ADSPlatform::F}});
    // AudioState and ImageStatus use the same two names without a clash, because each table is
    // registered for its own enum type.
    codecs.RegisterEnum<AudioState>(
        "AudioState", {{"Loading", AudioState::Loading}, {"Loaded", AudioState::Loaded}});
    codecs.RegisterEnum<ImageStatus>(
        "ImageStatus", {{"Loading", ImageStatus::Loading}, {"Loaded", ImageStatus::Loaded}});
    // The name and the number lead to the same value: "ERROR" and 2 both give FileStatus::ERROR.
    codecs.RegisterEnum<FileStatus>("FileStatus", {{"NONE", FileStatus::NONE},
                                                   {"LOADING", FileStatus::LOADING},
                                                   {"ERROR", FileStatus::ERROR},
                                                   {"READY", FileStatus::READY}});
    codecs.RegisterEnum<Axis>("Axis",
                              {{"XYZ", Axis::XYZ}, {"x", Axis::x}, {"y", Axis::y}, {"z", Axis::z}});
    codecs.RegisterEnum<RotationType>(
        "RotationType", {{"BySpeed", RotationType::BySpeed}, {"Inherent", RotationType::Inherent}});
    return true;
}();

}  // namespace
