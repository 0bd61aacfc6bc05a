/*
 * Moves samples in and out of a power-of-two ring in at most two copies, one up to the buffer's
 * end and one from its start. The positions only grow and are masked on use, so their difference
 * is the fill level and a full ring differs from an empty one without a spare slot.
 */
#include "engine/audio/audio_ring_buffer.h"

#include <algorithm>
#include <bit>

namespace stage {

AudioRingBuffer::AudioRingBuffer(std::size_t capacitySamples)
    : buffer_(std::bit_ceil(std::max<std::size_t>(capacitySamples, 2))),
      mask_(buffer_.size() - 1) {}

std::size_t AudioRingBuffer::readable() const {
    return static_cast<std::size_t>(writeIndex_.load(std::memory_order_acquire) -
                                    readIndex_.load(std::memory_order_acquire));
}

std::size_t AudioRingBuffer::writable() const {
    return buffer_.size() - readable();
}

std::size_t AudioRingBuffer::Write(std::span<const float> samples) {
    const std::uint64_t write = writeIndex_.load(std::memory_order_relaxed);
    const std::uint64_t read = readIndex_.load(std::memory_order_acquire);
    const std::size_t room = buffer_.size() - static_cast<std::size_t>(write - read);
    const std::size_t count = std::min(room, samples.size());
    // With 8 slots, write 14 and read 9, 5 are filled and 3 free: the copy starts at slot 6, puts
    // 2 samples there and the third in slot 0.
    const std::size_t start = static_cast<std::size_t>(write) & mask_;
    const std::size_t first = std::min(count, buffer_.size() - start);
    std::copy_n(samples.begin(), first, buffer_.begin() + start);
    std::copy_n(samples.begin() + first, count - first, buffer_.begin());
    // Stored after the copies, so a reader that sees the new position also sees the samples.
    writeIndex_.store(write + count, std::memory_order_release);
    return count;
}

std::size_t AudioRingBuffer::Read(std::span<float> out) {
    const std::uint64_t read = readIndex_.load(std::memory_order_relaxed);
    const std::uint64_t write = writeIndex_.load(std::memory_order_acquire);
    const std::size_t count = std::min(static_cast<std::size_t>(write - read), out.size());
    const std::size_t start = static_cast<std::size_t>(read) & mask_;
    const std::size_t first = std::min(count, buffer_.size() - start);
    std::copy_n(buffer_.begin() + start, first, out.begin());
    std::copy_n(buffer_.begin(), count - first, out.begin() + first);
    readIndex_.store(read + count, std::memory_order_release);
    return count;
}

}  // namespace stage
