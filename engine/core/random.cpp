/*
 * Draws all its numbers from one generator with a fixed starting seed, so the same calls in the
 * same order repeat their results until InitState reseeds it.
 */
#include "engine/core/random.h"

#include <random>

namespace stage {
namespace {
std::mt19937_64& Source() {
    static std::mt19937_64 source{0x5eed5eedULL};
    return source;
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
    Source().seed(seed);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // The distribution includes both ends, hence the - 1: Range(0, 3) yields 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(Source());
}

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    if (max == min) return min;
    // uniform_real_distribution is half-open; extend by one ulp to include max.
    return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(Source());
}

float Random::value() {
    return Range(0.0f, 1.0f);
}

Vector3 Random::insideUnitSphere() {
    // Rejection sampling: uniform in volume, no trigonometry.
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        // About 52% of the cube's points fall inside the sphere, so a call takes about two tries
        // on average.
        if (Vector3::Dot(p, p) <= 1.0f) return p;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

}  // namespace stage
