#include "engine/audio/audio_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_ring_buffer.h"
#include "engine/core/log.h"

namespace stage {
namespace {

AudioSystem* current = nullptr;

// Enough history for the largest spectrum (2 × 8192 frames) behind the device's queue.
constexpr std::size_t kHistoryFrames = 32768;

// The device ring holds four queues' worth, so that slow frames can queue more (see OnCapture).
std::size_t RingFrames(const AudioSystemOptions& options) {
    const auto queue = static_cast<std::size_t>(std::max(0, options.deviceQueueFrames));
    const auto buffer = static_cast<std::size_t>(std::max(0, options.deviceBufferFrames));
    return std::max(queue * 4, queue + buffer);
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine, AudioSystemOptions options)
    : engine_(engine),
      options_(options),
      kind_(options.output),
      mixer_(AudioSettings::kOutputChannels, AudioSettings::kOutputSampleRate,
             kHistoryFrames + RingFrames(options)) {
    // Two systems would both pull every source forward: each source would skip ahead.
    if (current)
        throw std::logic_error(
            "audio system: one already exists; destroy it before making another");
    if (options_.deviceBufferFrames <= 0 || options_.deviceQueueFrames <= 0) {
        throw std::invalid_argument("audio system: device buffer and queue sizes must be positive");
    }
    if (kind_ == AudioOutputKind::Device) {
        ring_ = std::make_unique<AudioRingBuffer>(RingFrames(options_) *
                                                  AudioSettings::kOutputChannels);
        try {
            device_ = std::make_unique<AudioDevice>(*ring_, AudioSettings::kOutputChannels,
                                                    AudioSettings::kOutputSampleRate,
                                                    options_.deviceBufferFrames);
            Log::Info("audio: playing through SDL's '" + device_->driverName() + "' driver, " +
                      std::to_string(device_->bufferFrames()) + " frames per callback");
        } catch (const std::exception& e) {
            Log::Warning(std::string(e.what()) + "; audio runs without a device");
            ring_.reset();
            kind_ = AudioOutputKind::Null;
        }
    }
    startTime_ = engine_.time().unscaledTime;
    captureHandler_ =
        engine_.AddPhaseHandler(FramePhase::Capture, "audio mix", [this] { OnCapture(); });
    current = this;
}

AudioSystem::~AudioSystem() {
    engine_.RemovePhaseHandler(captureHandler_);
    // The device's thread reads the ring: close it first.
    device_.reset();
    ring_.reset();
    if (current == this) current = nullptr;
}

AudioSystem* AudioSystem::Current() {
    return current;
}

std::uint64_t AudioSystem::deviceUnderruns() const {
    return device_ ? device_->underruns() : 0;
}

void AudioSystem::OnCapture() {
    if (kind_ == AudioOutputKind::Device) {
        // Normally the queue is topped up to deviceQueueFrames. A frame that took longer than
        // the queue lasts would leave the device starving until the next one, so after slow
        // frames the queue grows to one and a half frames' worth (within the ring): more
        // latency while the frame rate is low, rather than gaps in the sound.
        const auto channels = static_cast<std::int64_t>(AudioSettings::kOutputChannels);
        const auto queued = static_cast<std::int64_t>(ring_->readable()) / channels;
        const auto slowFrame = static_cast<std::int64_t>(1.5 * engine_.time().unscaledDeltaTime *
                                                         AudioSettings::kOutputSampleRate);
        const auto capacity = static_cast<std::int64_t>(ring_->capacity()) / channels;
        const std::int64_t target = std::min<std::int64_t>(
            std::max<std::int64_t>(options_.deviceQueueFrames, slowFrame), capacity);
        if (target > queued) MixAndSend(target - queued);
        return;
    }
    // The target is recomputed from the total elapsed time rather than summed per frame, so
    // rounding never accumulates; the epsilon (a thousandth of a frame) keeps a product such
    // as 3600 s × 48000, reached by summing 1/30 s steps, that lands a hair under a whole
    // number from losing a frame.
    const double elapsed = engine_.time().unscaledTime - startTime_;
    const auto target =
        static_cast<std::int64_t>(std::floor(elapsed * AudioSettings::kOutputSampleRate + 1e-3));
    const std::int64_t frames = target - pulledFrames_;
    if (frames <= 0) return;
    pulledFrames_ = target;
    MixAndSend(frames);
}

void AudioSystem::MixFrames(std::int64_t frames) {
    if (frames > 0) MixAndSend(frames);
}

void AudioSystem::MixAndSend(std::int64_t frames) {
    const auto samples = static_cast<std::size_t>(frames) * AudioSettings::kOutputChannels;
    if (block_.size() < samples) block_.resize(samples);
    std::span<float> block(block_.data(), samples);
    mixer_.Mix(block);
    if (ring_) {
        const std::size_t written = ring_->Write(block);
        // Frames that did not fit are never heard; keep the device's position in step.
        deviceBase_ +=
            static_cast<std::int64_t>((samples - written) / AudioSettings::kOutputChannels);
    }
}

std::int64_t AudioSystem::SpectrumEndFrame() const {
    if (!ring_) return mixer_.framesMixed();
    return deviceBase_ +
           static_cast<std::int64_t>(ring_->totalRead() / AudioSettings::kOutputChannels);
}

void AudioSystem::GetSpectrumData(std::span<float> out, int channel, FftWindow window) {
    SpectrumAnalyzer::CheckBinCount(out.size());
    const std::size_t points = out.size() * 2;
    if (spectrumInput_.size() < points) spectrumInput_.resize(points);
    std::span<float> input(spectrumInput_.data(), points);
    mixer_.CopyHistory(channel, SpectrumEndFrame(), input);
    analyzer_.Analyze(input, out, window);
}

void AudioSystem::GetOutputData(std::span<float> out, int channel) const {
    if (out.size() > mixer_.historyFrames()) {
        throw std::invalid_argument("audio: " + std::to_string(out.size()) +
                                    " output samples requested; at most " +
                                    std::to_string(mixer_.historyFrames()) + " are kept");
    }
    mixer_.CopyHistory(channel, SpectrumEndFrame(), out);
}

}  // namespace stage
