// stage — a single-producer, single-consumer ring of float samples without locks.
//
// The mixer (main thread) writes mixed frames; the audio device's callback (its own thread)
// reads them. Each side owns one index and publishes it with release/acquire ordering, so
// neither side ever waits for the other and the callback allocates nothing. The capacity is
// fixed at construction (rounded up to a power of two samples).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace stage {

class AudioRingBuffer {
  public:
    explicit AudioRingBuffer(std::size_t capacitySamples);

    std::size_t capacity() const { return buffer_.size(); }
    // Samples ready to read / room to write; exact for the calling side, a lower bound for
    // the other side's count.
    std::size_t readable() const;
    std::size_t writable() const;

    // Producer side. Writes as much of `samples` as fits; returns the count written.
    std::size_t Write(std::span<const float> samples);
    // Consumer side. Reads up to out.size() samples; returns the count read.
    std::size_t Read(std::span<float> out);
    // Total samples ever read (consumer position); any thread.
    std::uint64_t totalRead() const { return readIndex_.load(std::memory_order_acquire); }

  private:
    std::vector<float> buffer_;
    std::size_t mask_;
    // Free-running positions; the slot is position & mask_.
    alignas(64) std::atomic<std::uint64_t> writeIndex_{0};
    alignas(64) std::atomic<std::uint64_t> readIndex_{0};
};

}  // namespace stage
