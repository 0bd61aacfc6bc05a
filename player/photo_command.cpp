// `pulsereel photo IN OUT.png [--max 1080]`: runs the photo loader on one file and saves
// what it made, so that content makers and bug reports can see exactly what the slideshow
// would show (size cap, EXIF orientation, colour conversion). OUT is checked before the photo
// is read (output_path.h: never the input, a folder or a device) and written whole or not at
// all.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/media/pending_file.h"
#include "engine/media/photo_loader.h"
#include "engine/picture/png_codec.h"
#include "player/commands.h"
#include "player/decimal_number.h"
#include "player/output_path.h"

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

// Writes `bytes` beside `target` out of sight and renames the whole file onto it.
void WriteWhole(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& target) {
    stage::PendingFile file = stage::PendingFile::Create(target.parent_path());
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0)
            throw std::runtime_error(target.string() +
                                     ": cannot write the file: " + std::strerror(errno));
        done += static_cast<std::size_t>(put);
    }
    file.Publish(target);
}

int RunPhoto(const PhotoOptions& options) {
    std::filesystem::path target;
    try {
        target = pulsereel::CheckedOutputPath(options.output, {options.input});
    } catch (const pulsereel::OutputPathError& e) {
        std::fprintf(stderr, "photo: OUT %s\n", e.what());
        return 2;
    }
    // The loader logs the reason of a failure itself; the exit code tells scripts.
    const stage::LoadedPhoto photo = stage::PhotoLoader::Load(options.input, {options.maxSize});
    if (!photo.ok()) return 1;
    try {
        WriteWhole(stage::EncodePng(photo.picture), target);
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
