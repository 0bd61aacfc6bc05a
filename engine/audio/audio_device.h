// stage — the SDL2 audio device: plays what the mixer has queued in a ring.
//
// The device is opened at the output format (float, AudioSettings' rate and channels; SDL
// converts if the hardware wants otherwise) and starts at once. Its callback runs on SDL's
// audio thread: it copies from the ring and fills any shortfall with silence, counting it as
// an underrun. It takes no lock and allocates nothing; the ring is its only shared state.
//
// Ownership: the AudioSystem owns the device and the ring, and closes the device (which
// joins SDL's audio thread) before the ring goes. SDL's audio subsystem is initialised and
// released by reference count, so a window owning SDL's video side is unaffected.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/audio/audio_ring_buffer.h"

namespace stage {

class AudioDevice {
  public:
    // Throws std::runtime_error with SDL's reason when no device can be opened.
    AudioDevice(AudioRingBuffer& ring, int channels, int sampleRate, int bufferFrames);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    const std::string& driverName() const { return driver_; }
    int bufferFrames() const { return bufferFrames_; }
    // Callbacks that found fewer frames queued than the device asked for.
    std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }

  private:
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    AudioRingBuffer& ring_;
    std::uint32_t device_ = 0;
    int bufferFrames_ = 0;
    std::string driver_;
    std::atomic<std::uint64_t> underruns_{0};
};

}  // namespace stage
