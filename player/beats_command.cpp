// `pulsereel beats SONG`: the loudness the beat sources see, frame by frame, and where they beat.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "player/commands.h"
#include "src/beat/beat_trace.h"

namespace {

struct BeatsOptions {
    std::string song;
    float multiplier = kCalibratedSpectrumMultiplier;
    float bias = 10;
    int fps = 30;
    bool json = false;
};

int RunBeats(const BeatsOptions& options) {
    BeatTrace trace;
    try {
        trace = BeatTrace::Run(options.song, {options.multiplier, options.bias, options.fps});
    } catch (const std::exception& e) {
        std::cerr << "beats: " << e.what() << "\n";
        return 1;
    }
    if (options.json) {
        // Keys in the order people read them: the settings, then the frames, then the beats.
        nlohmann::ordered_json out;
        out["fps"] = options.fps;
        out["multiplier"] = options.multiplier;
        out["bias"] = options.bias;
        out["frames"] = nlohmann::ordered_json::array();
        for (const auto& f : trace.frames)
            out["frames"].push_back(
                nlohmann::ordered_json{{"t", f.t}, {"value", f.value}, {"beat", f.beat}});
        out["beats"] = trace.beats;
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::printf("%10s  %10s  %s\n", "t (s)", "value", "beat");
    for (const auto& f : trace.frames) {
        std::printf("%10.3f  %10.3f  %s\n", f.t, f.value, f.beat ? "BEAT" : "");
    }
    double seconds =
        trace.frames.empty() ? 0 : trace.frames.size() / static_cast<double>(options.fps);
    std::printf("\n%s: %.1f s, %zu beats, %.2f beats per second (multiplier %g, bias %g, %d fps)\n",
                options.song.c_str(), seconds, trace.beats.size(),
                seconds > 0 ? trace.beats.size() / seconds : 0.0, options.multiplier, options.bias,
                options.fps);
    return 0;
}

pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    auto options = std::make_shared<BeatsOptions>();
    auto* sub = app.add_subcommand(
        "beats", "Play a song through the beat detector and print loudness and beats");
    sub->add_option("SONG", options->song, "A sound file (MP3, M4A, OGG, WAV, FLAC)")
        ->required()
        ->check(CLI::ExistingFile);
    sub->add_option("--multiplier", options->multiplier, "Factor applied to the bass bin")
        ->capture_default_str();
    sub->add_option("--bias", options->bias, "Beat threshold")->capture_default_str();
    sub->add_option("--fps", options->fps, "Frames per second")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    sub->add_flag("--json", options->json, "Print one JSON object instead of a table");
    return [options] {
        stage::Log::SetLevel(stage::LogLevel::Warning);
        return RunBeats(*options);
    };
}};

}  // namespace
