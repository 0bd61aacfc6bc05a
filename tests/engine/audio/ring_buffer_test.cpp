// The lock-free ring between the mixer and the device callback.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "engine/audio/audio_ring_buffer.h"

namespace {

using stage::AudioRingBuffer;

TEST(AudioRingBuffer, WrapsAroundWithoutLosingOrReorderingSamples) {
    AudioRingBuffer ring(10);  // rounded up to 16
    EXPECT_EQ(ring.capacity(), 16u);
    std::vector<float> in(11), out(16);
    std::iota(in.begin(), in.end(), 0.0f);
    EXPECT_EQ(ring.Write(in), 11u);
    EXPECT_EQ(ring.Read(std::span(out).first(7)), 7u);
    // 4 left; writing 11 more wraps past the end, and only 12 fit.
    std::iota(in.begin(), in.end(), 11.0f);
    EXPECT_EQ(ring.Write(in), 11u);
    EXPECT_EQ(ring.writable(), 1u);
    EXPECT_EQ(ring.Write(in), 1u);
    EXPECT_EQ(ring.readable(), 16u);
    EXPECT_EQ(ring.Read(out), 16u);
    for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(out[i], static_cast<float>(7 + i)) << i;
    EXPECT_EQ(out[15], 11.0f);  // the one sample of the last write
    EXPECT_EQ(ring.Read(out), 0u);
    EXPECT_EQ(ring.totalRead(), 23u);
}

// A producer and a consumer on two threads: the consumer sees the producer's sequence in
// order and complete. Bounded by the count, not by time.
TEST(AudioRingBuffer, OneProducerAndOneConsumerAgreeOnEverySample) {
    AudioRingBuffer ring(1024);
    constexpr std::uint32_t kTotal = 2'000'000;
    std::thread producer([&] {
        std::vector<float> chunk(300);
        std::uint32_t next = 0;
        while (next < kTotal) {
            std::size_t count = std::min<std::size_t>(chunk.size(), kTotal - next);
            for (std::size_t i = 0; i < count; ++i)
                chunk[i] = static_cast<float>((next + i) % 65536);
            std::size_t written = ring.Write(std::span(chunk).first(count));
            next += static_cast<std::uint32_t>(written);
            if (written == 0) std::this_thread::yield();
        }
    });
    std::vector<float> buffer(257);
    std::uint32_t seen = 0;
    std::uint32_t mismatches = 0;
    while (seen < kTotal) {
        std::size_t got = ring.Read(buffer);
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] != static_cast<float>((seen + i) % 65536)) ++mismatches;
        }
        seen += static_cast<std::uint32_t>(got);
        if (got == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(ring.totalRead(), kTotal);
}

}  // namespace
