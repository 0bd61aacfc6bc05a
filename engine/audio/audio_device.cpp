/*
 * Opens the default SDL output and feeds it from the ring. The constructor starts playback as its
 * last step; from then on SDL's audio thread runs Callback until the destructor closes the device.
 * Callback reaches the object through the `userdata` pointer, so the object must stay at one
 * address while the device is open.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <span>
#include <stdexcept>

namespace stage {

AudioDevice::AudioDevice(AudioRingBuffer& ring, int channels, int sampleRate, int bufferFrames)
    : ring_(ring) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw std::runtime_error(std::string("audio device: SDL audio is unavailable: ") +
                                 SDL_GetError());
    }
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = static_cast<Uint16>(bufferFrames);
    wanted.callback = &AudioDevice::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to the hardware's format behind the callback, so the
    // callback always sees the mixer's own format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        // Copied before the quit call, which could replace SDL's error text. The subsystem is
        // released here because the destructor does not run when the constructor throws.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("audio device: cannot open the default output: " + reason);
    }
    bufferFrames_ = obtained.samples;
    if (const char* name = SDL_GetCurrentAudioDriver()) driver_ = name;
    // SDL opens a device paused, so no callback runs before the fields above are set.
    SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Callback(void* opaque, std::uint8_t* stream, int bytes) {
    auto* self = static_cast<AudioDevice*>(opaque);
    std::span<float> out(reinterpret_cast<float*>(stream),
                         static_cast<std::size_t>(bytes) / sizeof(float));
    const std::size_t got = self->ring_.Read(out);
    if (got < out.size()) {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0.0f);
        // Adds one per short callback, however many samples were missing. Relaxed order is enough
        // because no other data depends on the count.
        self->underruns_.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace stage
