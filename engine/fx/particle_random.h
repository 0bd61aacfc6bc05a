// stage — ParticleRandom: the seeded generator each particle system owns.
//
// A small permuted congruential generator (PCG32): fast, with good statistics, and the
// same sequence for the same seed on every platform (the standard library's distributions
// are not). Each particle system keeps its own, so systems do not disturb each other's
// sequences and a fixed seed repeats an effect exactly. Main thread, one per system.
#pragma once

#include <cstdint>

#include "engine/core/vector.h"

namespace stage {

class ParticleRandom {
  public:
    explicit ParticleRandom(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        state_ = 0;
        Next();
        state_ += seed;
        Next();
    }

    std::uint32_t Next() {
        std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + kIncrement;
        auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
    }

    // [0, 1)
    float Value() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float low, float high) { return low + (high - low) * Value(); }

    Vector3 InsideUnitSphere() {
        for (;;) {
            Vector3 p{Range(-1, 1), Range(-1, 1), Range(-1, 1)};
            if (Vector3::Dot(p, p) <= 1.0f) return p;
        }
    }
    Vector3 OnUnitSphere() {
        for (;;) {
            Vector3 p = InsideUnitSphere();
            float length = p.Length();
            if (length > 1e-4f) return p / length;
        }
    }

  private:
    static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
    std::uint64_t state_ = 0;
};

}  // namespace stage
