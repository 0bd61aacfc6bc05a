// stage — Gradient: a colour over a 0..1 position, from colour keys and alpha keys.
//
// A plain value type with no engine dependencies beyond Color, shared by particle modules
// and the app's colour beat effects. Colour and alpha are keyed separately, as artists author them;
// Blend mode interpolates linearly between neighbouring keys; in Fixed mode each key's value
// holds from the key before it up to the key's own time (a palette of n colours keys them at
// 1/n, 2/n, ..., 1). Outside the keys the nearest key holds. A gradient with no
// keys is opaque white. Copyable; any thread may evaluate one that nobody is changing.
#pragma once

#include <vector>

#include "engine/core/color.h"

namespace stage {

struct GradientColorKey {
    Color color;  // alpha ignored
    float time = 0;
    bool operator==(const GradientColorKey&) const = default;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
    bool operator==(const GradientAlphaKey&) const = default;
};

enum class GradientMode { Blend, Fixed };

class Gradient {
  public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
             GradientMode mode = GradientMode::Blend);
    // From `from` to `to`, alpha included.
    static Gradient TwoColors(Color from, Color to);

    Color Evaluate(float time) const;

    const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    GradientMode mode = GradientMode::Blend;

    bool operator==(const Gradient&) const = default;

  private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace stage
