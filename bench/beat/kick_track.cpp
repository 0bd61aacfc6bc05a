// kick_track — writes a test song whose kick times are known, for tuning the beat threshold.
//
//   kick_track OUT.wav [--seconds 30] [--bpm 128] [--first 0.5] [--frequency 55]
//                      [--kick 0.7] [--decay 0.08] [--pad 0.08] [--hats 0.04]
//   kick_track OUT.wav --kind KIND [--seconds 30]
//
// With --kind it writes one of the test songs of tests/src/beat/kick_songs.h ("house",
// "hiphop", "ballad", "sidechain", "quiet-master", "loud-master", "halftime", "doubletime")
// instead, and prints its kick times the same way. Otherwise:
//
// Each kick is a sine at --frequency Hz starting at phase 0, of peak --kick, decaying with a
// time constant of --decay seconds, over a 3 ms click (a decaying 3 kHz tone). Under the kicks
// run an optional quiet pad (a minor chord near 300 Hz, level --pad) and hi-hats between the
// kicks (filtered noise bursts, level --hats). The file is 48 kHz stereo 16-bit PCM. The kick
// times, in seconds, go to standard output, one a line.
//
// The default tempo of 128 BPM does not divide evenly into 30 or 60 frames per second, so the
// frames sample every kick at a different point of its waveform, as they do with real music.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/src/beat/kick_songs.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct KickTrackOptions {
    std::string out;
    std::string kind;  // a kick song of tests/src/beat/kick_songs.h, or empty
    double seconds = 30;
    double bpm = 128;
    double first = 0.5;
    double frequency = 55;
    double kick = 0.7;
    double decay = 0.08;
    double pad = 0.08;
    double hats = 0.04;
};

double ParseNumber(const std::string& name, const char* text) {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) {
        throw std::invalid_argument(name + ": not a number: " + text);
    }
    return value;
}

KickTrackOptions ParseArguments(int argc, char** argv) {
    KickTrackOptions options;
    struct Flag {
        const char* name;
        double* value;
        double min;
        double max;
    };
    const Flag flags[] = {
        {"--seconds", &options.seconds, 1, 3600},
        {"--bpm", &options.bpm, 30, 300},
        {"--first", &options.first, 0, 60},
        {"--frequency", &options.frequency, 20, 200},
        {"--kick", &options.kick, 0, 1},
        {"--decay", &options.decay, 0.005, 2},
        {"--pad", &options.pad, 0, 1},
        {"--hats", &options.hats, 0, 1},
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            if (!options.out.empty())
                throw std::invalid_argument("more than one output file: " + arg);
            options.out = arg;
            continue;
        }
        if (arg == "--kind") {
            if (i + 1 >= argc) throw std::invalid_argument(arg + ": needs a value");
            options.kind = argv[++i];
            continue;
        }
        const Flag* flag = nullptr;
        for (const Flag& f : flags) {
            if (arg == f.name) flag = &f;
        }
        if (flag == nullptr) throw std::invalid_argument("unknown option: " + arg);
        if (i + 1 >= argc) throw std::invalid_argument(arg + ": needs a value");
        double value = ParseNumber(arg, argv[++i]);
        if (value < flag->min || value > flag->max) {
            char range[64];
            std::snprintf(range, sizeof range, "%g and %g", flag->min, flag->max);
            throw std::invalid_argument(arg + ": must be between " + range);
        }
        *flag->value = value;
    }
    if (options.out.empty()) {
        throw std::invalid_argument("no output file given (kick_track OUT.wav [--bpm 128] ...)");
    }
    if (options.kick + options.pad + options.hats > 1) {
        throw std::invalid_argument("--kick, --pad and --hats add up to more than full scale");
    }
    return options;
}

std::vector<double> KickTimes(const KickTrackOptions& options) {
    std::vector<double> times;
    const double period = 60.0 / options.bpm;
    for (int i = 0;; ++i) {
        double t = options.first + i * period;
        // Leave room for the last kick to ring out inside the song.
        if (t + 5 * options.decay > options.seconds) break;
        times.push_back(t);
    }
    return times;
}

// Mono mix of the whole song.
std::vector<float> Render(const KickTrackOptions& options, const std::vector<double>& kicks) {
    const auto frames = static_cast<std::size_t>(options.seconds * kSampleRate);
    std::vector<double> mix(frames, 0.0);

    // The pad: A minor near 300 Hz, swelling slowly so it never starts or stops with a click.
    const double padNotes[] = {220.0, 261.63, 329.63};
    for (std::size_t n = 0; n < frames && options.pad > 0; ++n) {
        double t = static_cast<double>(n) / kSampleRate;
        double swell = 0.75 + 0.25 * std::sin(kTwoPi * 0.25 * t);
        double fade = std::min({1.0, t / 0.5, (options.seconds - t) / 0.5});
        double sum = 0;
        for (double f : padNotes) sum += std::sin(kTwoPi * f * t);
        mix[n] += options.pad * swell * fade * sum / 3.0;
    }

    // Hi-hats on the off-beats: 40 ms of noise through a first-order high-pass.
    std::mt19937 random(20240601);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double period = 60.0 / options.bpm;
    for (double kick : kicks) {
        if (options.hats <= 0) break;
        auto start = static_cast<std::size_t>((kick + period / 2) * kSampleRate);
        double previousIn = 0, previousOut = 0;
        for (std::size_t n = 0; n < kSampleRate / 25 && start + n < frames; ++n) {
            double in = noise(random);
            double out = 0.9 * (previousOut + in - previousIn);
            previousIn = in;
            previousOut = out;
            double envelope = std::exp(-static_cast<double>(n) / (0.01 * kSampleRate));
            mix[start + n] += options.hats * envelope * out;
        }
    }

    // The kicks: a decaying low sine from phase 0, over a short click.
    for (double kick : kicks) {
        auto start = static_cast<std::size_t>(std::llround(kick * kSampleRate));
        auto length = static_cast<std::size_t>(6 * options.decay * kSampleRate);
        for (std::size_t n = 0; n < length && start + n < frames; ++n) {
            double t = static_cast<double>(n) / kSampleRate;
            double body = std::exp(-t / options.decay) * std::sin(kTwoPi * options.frequency * t);
            double click = t < 0.003 ? 0.3 * std::exp(-t / 0.001) * std::sin(kTwoPi * 3000 * t) : 0;
            mix[start + n] += options.kick * (body + click);
        }
    }

    std::vector<float> out(frames);
    for (std::size_t n = 0; n < frames; ++n)
        out[n] = static_cast<float>(std::clamp(mix[n], -1.0, 1.0));
    return out;
}

void WriteLittleEndian(std::ofstream& file, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

void WriteWav(const std::string& path, const std::vector<float>& mono) {
    std::ofstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(path + ": cannot be written");
    const std::uint32_t channels = 2, bytesPerSample = 2;
    const auto dataBytes = static_cast<std::uint32_t>(mono.size() * channels * bytesPerSample);
    file.write("RIFF", 4);
    WriteLittleEndian(file, 36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    WriteLittleEndian(file, 16, 4);  // the size of the format block
    WriteLittleEndian(file, 1, 2);   // integer PCM
    WriteLittleEndian(file, channels, 2);
    WriteLittleEndian(file, kSampleRate, 4);
    WriteLittleEndian(file, kSampleRate * channels * bytesPerSample, 4);
    WriteLittleEndian(file, channels * bytesPerSample, 2);
    WriteLittleEndian(file, bytesPerSample * 8, 2);
    file.write("data", 4);
    WriteLittleEndian(file, dataBytes, 4);
    for (float sample : mono) {
        auto value = static_cast<std::int16_t>(std::lround(sample * 32767.0f));
        for (std::uint32_t c = 0; c < channels; ++c)
            WriteLittleEndian(file, static_cast<std::uint16_t>(value), 2);
    }
    if (!file) throw std::runtime_error(path + ": writing failed");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        KickTrackOptions options = ParseArguments(argc, argv);
        if (!options.kind.empty()) {
            kicksongs::KickSong song = kicksongs::Make(options.kind, options.seconds);
            WriteWav(options.out, song.samples);
            for (double t : song.kicks) std::printf("%.6f\n", t);
            return 0;
        }
        std::vector<double> kicks = KickTimes(options);
        if (kicks.empty()) throw std::invalid_argument("the song is too short for a single kick");
        WriteWav(options.out, Render(options, kicks));
        for (double t : kicks) std::printf("%.6f\n", t);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kick_track: " << e.what() << "\n";
        return 1;
    }
}
