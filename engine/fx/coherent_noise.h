// stage — coherent noise: smooth pseudo-random fields for particle turbulence.
//
// Gradient noise in three dimensions (the improved-gradient construction with a fixed
// permutation table), so the same point always gives the same value on every machine and
// nearby points give nearby values. Values lie in about [-1, 1]. Fractal() sums octaves,
// each at twice the frequency and `persistence` times the amplitude of the one before, and
// divides by the total amplitude so the range stays the same. Pure functions; any thread.
#pragma once

namespace stage {

class CoherentNoise {
  public:
    static float Sample(float x, float y, float z);
    static float Fractal(float x, float y, float z, int octaves, float persistence = 0.5f);
};

}  // namespace stage
