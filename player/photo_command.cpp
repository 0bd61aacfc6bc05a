// `pulsereel photo IN OUT.png [--max 1080]`: runs the photo loader on one file and saves
// what it made, so that content makers and bug reports can see exactly what the slideshow
// would show (size cap, EXIF orientation, colour conversion).
#include <cstdio>
#include <memory>
#include <string>

#include "engine/media/photo_loader.h"
#include "engine/picture/png_codec.h"
#include "player/commands.h"
#include "player/decimal_number.h"

namespace {

struct PhotoOptions {
    std::string input;
    std::string output;
    int maxSize = 1080;
};

const char* FormatName(stage::PhotoFormat format) {
    switch (format) {
        case stage::PhotoFormat::Jpeg:
            return "JPEG";
        case stage::PhotoFormat::Png:
            return "PNG";
        default:
            return "unknown";
    }
}

int RunPhoto(const PhotoOptions& options) {
    // The loader logs the reason of a failure itself; the exit code tells scripts.
    const stage::LoadedPhoto photo = stage::PhotoLoader::Load(options.input, {options.maxSize});
    if (!photo.ok()) return 1;
    try {
        stage::WritePngFile(photo.picture, options.output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "photo: %s\n", e.what());
        return 1;
    }
    const auto& info = photo.info;
    std::printf("%s: %s %dx%d, decoded at %dx%d, orientation %d -> %s %dx%d\n",
                options.input.c_str(), FormatName(info.format), info.sourceWidth, info.sourceHeight,
                info.decodedWidth, info.decodedHeight, static_cast<int>(info.orientation),
                options.output.c_str(), photo.picture.width, photo.picture.height);
    return 0;
}

pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    auto* sub = app.add_subcommand("photo",
                                   "Load a photo as the slideshow does and save the result as PNG");
    auto options = std::make_shared<PhotoOptions>();
    sub->add_option("IN", options->input, "A JPEG or PNG file")->required();
    sub->add_option("OUT", options->output, "The PNG file to write")->required();
    sub->add_option("--max", options->maxSize, "Longest side in pixels (0: full size)")
        ->transform(pulsereel::DecimalWholeNumber)
        ->check(CLI::NonNegativeNumber);
    return [options] { return RunPhoto(*options); };
}};

}  // namespace
