#include "engine/audio/audio_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/audio/audio_settings.h"
#include "engine/audio/audio_stream_decoder.h"
#include "engine/core/log.h"
#include "engine/core/log_excerpt.h"

namespace stage {
namespace {

constexpr int kRate = AudioSettings::kOutputSampleRate;
constexpr int kChannels = AudioSettings::kOutputChannels;

[[noreturn]] void Fail(const std::string& name, const std::string& reason) {
    throw AudioDecodeError("audio file '" + name + "': " + reason);
}

void ReportProgress(const AudioStreamDecoder& decoder, AsyncOperation* operation) {
    if (!operation || decoder.totalBytes() <= 0) return;
    const double done =
        static_cast<double>(decoder.bytesRead()) / static_cast<double>(decoder.totalBytes());
    operation->SetProgress(static_cast<float>(std::clamp(done, 0.0, 0.99)));
}

void CheckCancel(const std::string& name, AsyncOperation* operation) {
    if (operation && operation->cancelRequested()) Fail(name, "decoding was cancelled");
}

// A file whose header states its length (WAV, MP3 with a length header, MP4) and whose sound
// ends well before it was cut short: that is an error, not a short song.
void CheckNotTruncated(const AudioStreamDecoder& decoder, double seconds, const std::string& name) {
    const double declared = decoder.declaredSeconds();
    if (decoder.declaredIsEstimate() || declared <= 0 || seconds >= declared * 0.9 - 0.05) return;
    char text[160];
    std::snprintf(text, sizeof text, "truncated: %.2f s of sound where the file declares %.2f s",
                  seconds, declared);
    Fail(name, text);
}

void FailWhenNothingDecoded(const AudioStreamDecoder& decoder, const std::string& name) {
    Fail(name, decoder.readError().empty()
                   ? "no audio could be decoded (the file is truncated or damaged)"
                   : "no audio could be decoded (" + decoder.readError() + ")");
}

// The whole stream into one clip.
std::shared_ptr<AudioClip> DecodeWhole(AudioBytes bytes, AsyncOperation* operation) {
    const std::string name = bytes.name;
    AudioStreamDecoder decoder(std::move(bytes));
    // The samples are sized once from the declared length so that a long song is not copied
    // while it grows; a small margin covers estimates that run short. A corrupt header may
    // declare hours, so never more than an hour is reserved up front.
    std::vector<float> samples;
    const double reserveSeconds = std::min(decoder.declaredSeconds(), 3600.0);
    if (reserveSeconds > 0) {
        const auto frames = static_cast<std::size_t>(reserveSeconds * 1.01 * kRate) + kRate / 2;
        samples.reserve(frames * kChannels);
    }
    for (;;) {
        CheckCancel(name, operation);
        if (!decoder.DecodeNext(samples)) break;
        ReportProgress(decoder, operation);
    }
    const std::size_t frames = samples.size() / kChannels;
    if (frames == 0) FailWhenNothingDecoded(decoder, name);
    CheckNotTruncated(decoder, static_cast<double>(frames) / kRate, name);
    if (decoder.damagedPackets() > 0 || !decoder.readError().empty()) {
        std::string message =
            "audio file '" + name + "': damaged data, decoded what could be read (";
        message += std::to_string(decoder.damagedPackets()) + " damaged packets skipped";
        if (!decoder.readError().empty()) message += ", read stopped early: " + decoder.readError();
        if (!decoder.lastDecodeError().empty())
            message += ", decoder: " + decoder.lastDecodeError();
        message += ")";
        Log::Warning(message);
    }
    // Give back a large unused reserve (a header that overstated the length); a copy is
    // cheaper than keeping the slack for the clip's lifetime.
    if (samples.capacity() > samples.size() + samples.size() / 8 + kRate * kChannels)
        samples.shrink_to_fit();
    auto clip = std::make_shared<AudioClip>(name, std::move(samples), kChannels, kRate);
    clip->SetSourceFormat(decoder.sourceChannels(), decoder.sourceRate());
    if (operation) operation->SetProgress(0.99f);
    return clip;
}

// A streamed clip: the stream is checked to decode, and measured by its packets, without
// keeping any of its sound.
std::shared_ptr<AudioClip> OpenStreamed(AudioBytes bytes, AsyncOperation* operation) {
    const std::string name = bytes.name;
    int sourceChannels = 0;
    int sourceRate = 0;
    {
        // Some sound must come out of the first packets, or the file is not playable.
        AudioStreamDecoder probe(bytes);
        sourceChannels = probe.sourceChannels();
        sourceRate = probe.sourceRate();
        std::vector<float> first;
        while (first.empty()) {
            CheckCancel(name, operation);
            if (!probe.DecodeNext(first)) break;
        }
        if (first.empty()) FailWhenNothingDecoded(probe, name);
    }
    AudioStreamDecoder scan(bytes);
    const std::int64_t frames = scan.ScanFrames();
    if (frames <= 0) FailWhenNothingDecoded(scan, name);
    CheckNotTruncated(scan, static_cast<double>(frames) / kRate, name);
    CheckCancel(name, operation);
    auto clip = std::make_shared<AudioClip>(name, std::move(bytes), frames);
    clip->SetSourceFormat(sourceChannels, sourceRate);
    if (operation) operation->SetProgress(0.99f);
    return clip;
}

std::string BaseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A RIFF (WAV) file states its whole size in its first bytes. FFmpeg quietly falls back to
// the bytes it finds, so a cut-off WAV is caught here rather than passing as a short song.
void CheckRiffSize(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                   const std::string& name) {
    if (start.size() < 12 || !std::equal(start.begin(), start.begin() + 4, "RIFF") ||
        !std::equal(start.begin() + 8, start.begin() + 12, "WAVE")) {
        return;
    }
    const std::uint64_t declared =
        8ull + (static_cast<std::uint64_t>(start[4]) | (static_cast<std::uint64_t>(start[5]) << 8) |
                (static_cast<std::uint64_t>(start[6]) << 16) |
                (static_cast<std::uint64_t>(start[7]) << 24));
    // Streaming writers leave the size unset (0 or all ones); only a real size is checked.
    if (declared <= 8 || declared >= 0xFFFFFFF0ull) return;
    if (declared > fileSize) {
        throw AudioDecodeError("audio file '" + name + "': truncated: the file declares " +
                               std::to_string(declared) + " bytes and holds " +
                               std::to_string(fileSize));
    }
}

std::vector<std::uint8_t> ReadStart(const std::string& path, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    bytes.resize(std::fread(bytes.data(), 1, count, file));
    std::fclose(file);
    return bytes;
}

// The checks a file gets before FFmpeg opens it.
void CheckFile(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        throw AudioDecodeError("audio file '" + LogExcerpt(path) + "': not found");
    if (!std::filesystem::is_regular_file(status))
        throw AudioDecodeError("audio file '" + LogExcerpt(path) + "': not a file");
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (size == 0 && !error)
        throw AudioDecodeError("audio file '" + LogExcerpt(path) + "': the file is empty");
    if (!error) CheckRiffSize(ReadStart(path, 12), size, path);
}

void CheckMemory(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.empty())
        throw AudioDecodeError("audio file '" + LogExcerpt(name) + "': the file is empty");
    CheckRiffSize(bytes, bytes.size(), name);
}

}  // namespace

std::shared_ptr<AudioClip> AudioDecoder::DecodeFile(const std::string& path,
                                                    AsyncOperation* operation) {
    CheckFile(path);
    auto clip = DecodeWhole({path, nullptr, path}, operation);
    clip->SetName(BaseName(path));
    return clip;
}

std::shared_ptr<AudioClip> AudioDecoder::DecodeMemory(std::span<const std::uint8_t> bytes,
                                                      const std::string& name,
                                                      AsyncOperation* operation) {
    CheckMemory(bytes, name);
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    return DecodeWhole({{}, std::move(shared), name}, operation);
}

std::shared_ptr<AudioClip> AudioDecoder::OpenFile(const std::string& path,
                                                  AsyncOperation* operation) {
    CheckFile(path);
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    auto clip = OpenStreamed({error ? path : absolute, nullptr, path}, operation);
    clip->SetName(BaseName(path));
    return clip;
}

std::shared_ptr<AudioClip> AudioDecoder::OpenMemory(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string& name,
    AsyncOperation* operation) {
    if (!bytes) throw AudioDecodeError("audio file '" + name + "': the file is empty");
    CheckMemory(*bytes, name);
    return OpenStreamed({{}, std::move(bytes), name}, operation);
}

}  // namespace stage
