// x264_alone --size WxH [--preset P] [--x264-params K=V:...] [--threads N] [--out FILE.mp4]
//            FRAMES.yuv
//
// libx264 alone on the frames an export gave its encoder: the raw YUV 4:2:0 frames the
// recorder dumps (PULSEREEL_FRAME_DUMP, see recorder_settings.h) are read one at a time and
// written through the recorder's own MP4 writer, so the encoder runs with exactly the
// recording's settings (preset, bit rate, key frame interval, profile, threads) and the
// same muxing, without drawing, read-back or sound. The whole process is what
// bench/export/targets.sh times against `pulsereel render`; --preset, --x264-params and
// --threads override
// the recorder's choice to compare others. Prints one JSON line: frames, wall and CPU
// seconds of the encoding, and the settings used.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/time_tally.h"
#include "engine/media/mp4_writer.h"
#include "engine/picture/rgba_to_yuv.h"

int main(int argc, char** argv) {
    CLI::App app("libx264 alone on a recorder's frame dump, with the recorder's settings");
    std::string input, size, output, preset;
    int threads = -1;
    int bitRate = 5909760;
    double keyFrameSeconds = 3;
    app.add_option("FRAMES", input, "Raw YUV 4:2:0 frames, one after another")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("--size", size, "WxH of the frames")->required();
    app.add_option("--preset", preset, "An x264 preset (default: the recorder's choice)");
    std::string params = "-";
    app.add_option("--x264-params", params,
                   "x264 options over the preset, key=value:... (default: the recorder's "
                   "choice; empty for none)");
    app.add_option("--threads", threads,
                   "x264 threads, 0 for x264's own choice (default: the recorder's)");
    app.add_option("--bitrate", bitRate, "Bits per second (default: the export's)");
    app.add_option("--gop-seconds", keyFrameSeconds, "Seconds between key frames (default 3)");
    app.add_option("-o,--out", output, "The MP4 to write (default: a temporary file, removed)");
    CLI11_PARSE(app, argc, argv);

    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "x264_alone: --size %s: WxH\n", size.c_str());
        return 2;
    }
    stage::RecorderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frameRate = 30;
    settings.channelCount = 0;
    settings.videoBitRate = bitRate;
    settings.keyFrameInterval = keyFrameSeconds;
    if (!preset.empty()) settings.preset = preset;
    if (params != "-") settings.encoderOptions = params;
    if (threads >= 0) settings.encoderThreads = threads;
    const bool keep = !output.empty();
    if (!keep)
        output = (std::filesystem::temp_directory_path() /
                  ("x264-alone-" + std::to_string(::getpid()) + ".mp4"))
                     .string();

    std::FILE* file = std::fopen(input.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "x264_alone: cannot read %s\n", input.c_str());
        return 1;
    }
    stage::YuvFrame frame = stage::BlankYuvFrame(width, height);
    std::int64_t frames = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    const auto cpuStart = stage::ProcessCpuTime();
    std::string used;
    try {
        stage::Mp4Writer writer(settings, output);
        used = writer.videoSettings();
        auto read = [&](std::vector<std::uint8_t>& plane) {
            return std::fread(plane.data(), 1, plane.size(), file) == plane.size();
        };
        while (read(frame.y) && read(frame.u) && read(frame.v)) writer.WriteVideo(frame, frames++);
        writer.Finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "x264_alone: %s\n", e.what());
        std::fclose(file);
        return 1;
    }
    std::fclose(file);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = std::chrono::duration<double>(stage::ProcessCpuTime() - cpuStart).count();
    if (!keep) std::filesystem::remove(output);
    std::printf(
        "{\"frames\": %lld, \"wallSeconds\": %.3f, \"cpuSeconds\": %.3f, \"x264\": \"%s\"}\n",
        static_cast<long long>(frames), wall, cpu, used.c_str());
    return frames > 0 ? 0 : 1;
}
