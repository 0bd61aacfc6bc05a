#include "engine/fx/coherent_noise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace stage {

namespace {

// A permutation of 0..255 from a fixed linear congruential shuffle, built at compile time
// and repeated so that lookups never wrap.
constexpr std::array<std::uint8_t, 512> MakePermutation() {
    std::array<std::uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
    std::uint32_t state = 0x9e3779b9u;
    for (int i = 255; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        int j = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(i + 1));
        std::uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    std::array<std::uint8_t, 512> doubled{};
    for (int i = 0; i < 512; ++i) doubled[i] = p[i & 255];
    return doubled;
}

constexpr std::array<std::uint8_t, 512> kPermutation = MakePermutation();

// floor() without the library call it becomes on plain x86-64.
inline int FastFloor(float v) {
    int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

inline float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The twelve edge directions of a cube (four repeated to make sixteen), looked up rather
// than chosen by branches: the hash is random, so branches would mispredict half the time.
constexpr float kGradients[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {0, -1, 1}, {-1, 1, 0}, {0, -1, -1}};

inline float Grad(int hash, float x, float y, float z) {
    const float* g = kGradients[hash & 15];
    return g[0] * x + g[1] * y + g[2] * z;
}

}  // namespace

float CoherentNoise::Sample(float x, float y, float z) {
    const auto& p = kPermutation;
    int ix = FastFloor(x), iy = FastFloor(y), iz = FastFloor(z);
    int X = ix & 255, Y = iy & 255, Z = iz & 255;
    x -= static_cast<float>(ix);
    y -= static_cast<float>(iy);
    z -= static_cast<float>(iz);
    float u = Fade(x), v = Fade(y), w = Fade(z);
    int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    float result = Lerp(
        Lerp(Lerp(Grad(p[AA], x, y, z), Grad(p[BA], x - 1, y, z), u),
             Lerp(Grad(p[AB], x, y - 1, z), Grad(p[BB], x - 1, y - 1, z), u), v),
        Lerp(Lerp(Grad(p[AA + 1], x, y, z - 1), Grad(p[BA + 1], x - 1, y, z - 1), u),
             Lerp(Grad(p[AB + 1], x, y - 1, z - 1), Grad(p[BB + 1], x - 1, y - 1, z - 1), u), v),
        w);
    return result;
}

float CoherentNoise::Fractal(float x, float y, float z, int octaves, float persistence) {
    if (octaves < 1) octaves = 1;
    float sum = 0, amplitude = 1, total = 0, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += Sample(x * frequency, y * frequency, z * frequency) * amplitude;
        total += amplitude;
        amplitude *= persistence;
        frequency *= 2;
    }
    return total > 0 ? sum / total : 0.0f;
}

}  // namespace stage
