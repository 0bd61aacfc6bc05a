// `pulsereel beats SONG`: the value the beat sources see, frame by frame, and where they beat;
// with `--kicks FILE` (kick times in seconds, one a line) also how well the beats follow them.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/core/log.h"
#include "player/commands.h"
#include "player/decimal_number.h"
#include "src/beat/beat_trace.h"

namespace {

struct BeatsOptions {
    std::string song;
    float multiplier = kCalibratedSpectrumMultiplier;
    float bias = 10;
    int fps = 30;
    bool json = false;
    std::string kicksPath;
};

// Kick times, one a line; blank lines and lines starting with '#' are skipped. Throws with the
// file and line of anything that is not a number of seconds.
std::vector<double> ReadKicks(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::vector<double> kicks;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string word;
        if (!(fields >> word) || word[0] == '#') continue;
        std::size_t used = 0;
        double t = -1;
        try {
            t = std::stod(word, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        std::string rest;
        if (used != word.size() || fields >> rest || !std::isfinite(t) || t < 0) {
            throw std::runtime_error(path + ":" + std::to_string(number) +
                                     ": not a time in seconds: " + line);
        }
        kicks.push_back(t);
    }
    if (kicks.empty()) throw std::runtime_error(path + ": no kick times");
    return kicks;
}

int RunBeats(const BeatsOptions& options) {
    BeatTrace trace;
    std::optional<KickFigures> figures;
    try {
        std::vector<double> kicks;
        if (!options.kicksPath.empty()) kicks = ReadKicks(options.kicksPath);
        trace = BeatTrace::Run(options.song, {options.multiplier, options.bias, options.fps});
        if (!options.kicksPath.empty()) figures = KickFigures::Of(trace, std::move(kicks));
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
        if (figures) {
            out["kicks"] =
                nlohmann::ordered_json{{"kicks", figures->kicks},
                                       {"caught", figures->caught},
                                       {"caughtShare", figures->caughtShare},
                                       {"beatsPerSecond", figures->beatsPerSecond},
                                       {"straysPerSecond", figures->straysPerSecond},
                                       {"longestGapSeconds", figures->longestGapSeconds}};
        }
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::printf("%10s  %10s  %s\n", "t (s)", "value", "beat");
    for (const auto& f : trace.frames) {
        std::printf("%10.3f  %10.3f  %s\n", f.t, f.value, f.beat ? "BEAT" : "");
    }
    const double seconds = trace.seconds();
    std::printf("\n%s: %.1f s, %zu beats, %.2f beats per second (multiplier %g, bias %g, %d fps)\n",
                options.song.c_str(), seconds, trace.beats.size(),
                seconds > 0 ? trace.beats.size() / seconds : 0.0, options.multiplier, options.bias,
                options.fps);
    if (figures) {
        std::printf(
            "kicks: %d of %d caught within two frames (%.1f %%), %.2f stray beats per "
            "second, longest gap while the kick plays %.2f s\n",
            figures->caught, figures->kicks, 100 * figures->caughtShare, figures->straysPerSecond,
            figures->longestGapSeconds);
    }
    return 0;
}

pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    auto options = std::make_shared<BeatsOptions>();
    auto* sub = app.add_subcommand(
        "beats", "Play a song through the beat detector and print its value and beats");
    sub->add_option("SONG", options->song, "A sound file (MP3, M4A, OGG, WAV, FLAC)")
        ->required()
        ->check(CLI::ExistingFile);
    sub->add_option("--multiplier", options->multiplier,
                    "Factor applied to the bass rise (specturmMultipler)")
        ->transform(pulsereel::DecimalNumber)
        ->capture_default_str();
    sub->add_option("--bias", options->bias, "Beat threshold")
        ->transform(pulsereel::DecimalNumber)
        ->capture_default_str();
    sub->add_option("--fps", options->fps, "Frames per second")
        ->transform(pulsereel::DecimalWholeNumber)
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    sub->add_option("--kicks", options->kicksPath,
                    "Kick times in seconds, one a line: report the kicks caught and stray beats")
        ->check(CLI::ExistingFile);
    sub->add_flag("--json", options->json, "Print one JSON object instead of a table");
    return [options] {
        stage::Log::SetLevel(stage::LogLevel::Warning);
        return RunBeats(*options);
    };
}};

}  // namespace
