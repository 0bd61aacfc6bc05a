// `pulsereel beats SONG`: the value the beat sources see, frame by frame, and where they beat;
// with `--kicks FILE` (kick times in seconds, one a line) also how well the beats follow them.
// With `--tracked`: the song analysis instead (the beat tracker's beats, their strength and
// the tempo, from the analysis cache); with `--cuts N --length L` the photo changes a video of
// N photos and L seconds makes on those beats.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/audio/song_analysis_cache.h"
#include "engine/core/log.h"
#include "player/commands.h"
#include "player/decimal_number.h"
#include "src/beat/beat_trace.h"
#include "src/slideshow/cut_plan.h"

namespace {

// Filled by the command line parser. The beat detector run reads multiplier, bias, fps and
// kicksPath; the song analysis run reads cuts, length and songStart; song and json serve both.
struct BeatsOptions {
    std::string song;
    float multiplier = kCalibratedSpectrumMultiplier;
    float bias = 10;
    int fps = 30;
    bool json = false;
    std::string kicksPath;
    bool tracked = false;
    int cuts = 0;  // photos of the cut plan to print; 0: none
    double length = 0;
    double songStart = 0;
};

// Kick times, one a line; blank lines and lines starting with '#' are skipped. Throws with the
// file and line of anything that is not a number of seconds.
std::vector<double> ReadKicks(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::vector<double> kicks;
    std::string line;
    // Counts skipped lines too, so the number in an error message matches the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string word;
        // Extraction skips leading white space, so an indented '#' also marks a comment line, and
        // a line of spaces counts as blank.
        if (!(fields >> word) || word[0] == '#') continue;
        std::size_t used = 0;
        double t = -1;
        try {
            // stod accepts a number followed by other text and reports how much it read. For
            // "1.5s" used is 3 while the word has 4 characters, so the check below refuses it.
            t = std::stod(word, &used);
        } catch (const std::exception&) {
            // The word is never empty here, so zero cannot equal its length and the line is
            // refused with the same message as other bad lines.
            used = 0;
        }
        std::string rest;
        // A second field is refused, even a trailing remark such as "1.5 # intro". The finite
        // check is needed because stod reads "nan" and "inf" in full.
        if (used != word.size() || fields >> rest || !std::isfinite(t) || t < 0) {
            throw std::runtime_error(path + ":" + std::to_string(number) +
                                     ": not a time in seconds: " + line);
        }
        // Times keep the order of the file; neither sorting nor duplicates are checked here.
        kicks.push_back(t);
    }
    // A file holding only comments or blank lines is an error too, so later steps always get at
    // least one kick.
    if (kicks.empty()) throw std::runtime_error(path + ": no kick times");
    return kicks;
}

// The tracked beats, or with --cuts the plan made on them.
int RunTracked(const BeatsOptions& options) {
    stage::CachedSongAnalysis cached;
    try {
        // A failure to get the analysis ends the command with one message and exit code 1, before
        // anything is written to standard output.
        cached =
            stage::SongAnalysisCache(stage::SongAnalysisCache::DefaultFolder()).Get(options.song);
    } catch (const std::exception& e) {
        std::cerr << "beats: " << e.what() << "\n";
        return 1;
    }
    const stage::SongAnalysis& analysis = cached.analysis;
    // Zero means --cuts was not given, and the beats themselves are printed further down.
    if (options.cuts > 0) {
        const std::vector<CutBeat> beats =
            CutPlan::VideoBeats(analysis, options.songStart, options.length);
        // Evenly spaced changes for the same length and photo count, printed as the baseline that
        // the beat-based cuts are compared with.
        const std::vector<double> even = CutPlan::Even(options.length, options.cuts);
        const std::vector<double> cuts = CutPlan::OnBeats(beats, options.length, options.cuts);
        if (options.json) {
            nlohmann::ordered_json out{{"photos", options.cuts},
                                       {"length", options.length},
                                       {"songStart", options.songStart},
                                       {"tempo", analysis.tempo},
                                       {"even", even},
                                       {"cuts", cuts}};
            std::cout << out.dump() << "\n";
            return 0;
        }
        std::printf("%6s  %10s  %10s  %8s\n", "photo", "even (s)", "cut (s)", "moved");
        // Both plans are indexed by photo, so the even plan must hold at least as many entries as
        // the one on beats. The last column is signed: an even time of 4.000 with a cut at 4.120
        // shows +0.120, a later change.
        for (std::size_t i = 0; i < cuts.size(); ++i)
            std::printf("%6zu  %10.3f  %10.3f  %+8.3f\n", i + 1, even[i], cuts[i],
                        cuts[i] - even[i]);
        std::printf("\n%d photos over %.2f s from %.2f s into %s (%.1f BPM)\n", options.cuts,
                    options.length, options.songStart, options.song.c_str(), analysis.tempo);
        return 0;
    }
    if (options.json) {
        nlohmann::ordered_json out{{"seconds", analysis.seconds},
                                   {"tempo", analysis.tempo},
                                   {"cached", cached.reused},
                                   {"beats", nlohmann::ordered_json::array()}};
        for (const stage::SongBeat& beat : analysis.beats)
            out["beats"].push_back({{"t", beat.seconds}, {"strength", beat.strength}});
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::printf("%10s  %10s\n", "t (s)", "strength");
    for (const stage::SongBeat& beat : analysis.beats)
        std::printf("%10.3f  %10.3f\n", beat.seconds, beat.strength);
    std::printf("\n%s: %.1f s, %zu tracked beats, %.1f BPM%s\n", options.song.c_str(),
                analysis.seconds, analysis.beats.size(), analysis.tempo,
                cached.reused ? " (from the analysis cache)" : "");
    return 0;
}

// Traces the song through the detector and prints the result as JSON or a table. Everything that
// may throw happens before the first output, so a failed run returns 1 without leaving half a
// table or a broken JSON object.
int RunBeats(const BeatsOptions& options) {
    BeatTrace trace;
    std::optional<KickFigures> figures;
    try {
        std::vector<double> kicks;
        // Read before the song is traced, so a mistake in the kick file is reported without
        // waiting for the whole song.
        if (!options.kicksPath.empty()) kicks = ReadKicks(options.kicksPath);
        trace = BeatTrace::Run(options.song, {options.multiplier, options.bias, options.fps});
        // Left empty without --kicks, and both output forms then leave the kick section out.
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
        // The share stays a fraction here, while the table prints it as a percentage.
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
    // The rate guards against a trace of zero length, which would divide by zero: 120 beats in 60
    // s print 2.00, an empty trace prints 0.00.
    std::printf("\n%s: %.1f s, %zu beats, %.2f beats per second (multiplier %g, bias %g, %d fps)\n",
                options.song.c_str(), seconds, trace.beats.size(),
                seconds > 0 ? trace.beats.size() / seconds : 0.0, options.multiplier, options.bias,
                options.fps);
    if (figures) {
        // A caught share of 0.9 prints as 90.0 %.
        std::printf(
            "kicks: %d of %d caught within two frames (%.1f %%), %.2f stray beats per "
            "second, longest gap while the kick plays %.2f s\n",
            figures->caught, figures->kicks, 100 * figures->caughtShare, figures->straysPerSecond,
            figures->longestGapSeconds);
    }
    return 0;
}

// A namespace-scope object, so the command is registered during static initialisation, without a
// call from elsewhere in this code.
pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    // The parser keeps references to these fields and fills them after this function has returned.
    // The returned command holds a share of the struct, which keeps it alive until the command has
    // run.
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
    // The lower bound keeps zero and negative frame rates away from the trace.
    sub->add_option("--fps", options->fps, "Frames per second")
        ->transform(pulsereel::DecimalWholeNumber)
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    sub->add_option("--kicks", options->kicksPath,
                    "Kick times in seconds, one a line: report the kicks caught and stray beats")
        ->check(CLI::ExistingFile);
    sub->add_flag("--json", options->json, "Print one JSON object instead of a table");
    auto* tracked = sub->add_flag(
        "--tracked", options->tracked,
        "The song analysis instead: the beat tracker's beats, their strength and the tempo");
    // The range starts at 1, so a value above zero proves that the option was given; the choice of
    // command below relies on this.
    auto* cuts = sub->add_option("--cuts", options->cuts,
                                 "With --length: the photo changes of N photos on the beats")
                     ->transform(pulsereel::DecimalWholeNumber)
                     ->check(CLI::Range(1, 10000));
    auto* length = sub->add_option("--length", options->length, "The video's length in seconds")
                       ->transform(pulsereel::DecimalNumber)
                       ->check(CLI::Range(0.001, 3600.0));
    auto* start = sub->add_option("--song-start", options->songStart,
                                  "Seconds into the song where the video starts it")
                      ->transform(pulsereel::DecimalNumber)
                      ->check(CLI::Range(0.0, 36000.0));
    // A cut plan needs both a photo count and a length, so either one alone is refused. The song
    // start needs --cuts, and through it the length as well.
    cuts->needs(length);
    length->needs(cuts);
    start->needs(cuts);
    // The song analysis ignores these four options, so combining them is an error instead of a
    // silent no-op: "--tracked --fps 60" is refused. They are looked up by name, so they must have
    // been added to the subcommand before this loop.
    for (CLI::Option* option : {tracked, cuts})
        for (const char* other : {"--kicks", "--multiplier", "--bias", "--fps"})
            option->excludes(other);
    return [options] {
        stage::Log::SetLevel(stage::LogLevel::Warning);
        // --cuts selects the song analysis by itself; adding --tracked to it changes nothing,
        // since the plan is printed whenever cuts is above zero.
        if (options->tracked || options->cuts > 0) return RunTracked(*options);
        return RunBeats(*options);
    };
}};

}  // namespace
