// stage — the RGB to YUV matrices of BT.601 and BT.709, limited range, in one place.
//
// The GPU pass (YuvReadback's shaders take them as uniforms) and the CPU conversion
// (rgba_to_yuv.h, in fixed point) both use these, so the two paths cannot drift apart.
// Limited range: Y spans 16..235 and U, V 16..240 for full-range 8-bit RGB, so Y's row is
// scaled by 219/255 and the chroma rows by 224/255; the offsets (16 and 128 code values)
// are added by the user. Header only, constexpr; any thread.
#pragma once

namespace stage {

enum class YuvMatrix { Bt601, Bt709 };

struct YuvCoefficients {
    double y[3], u[3], v[3];  // per R, G, B in 0..1, giving code values / 255
};

constexpr double kLumaOffset = 16.0;     // code values
constexpr double kChromaOffset = 128.0;  // code values

// Y = Kr·R + Kg·G + Kb·B; U and V are B − Y and R − Y scaled into −0.5..0.5.
constexpr YuvCoefficients LimitedRangeCoefficients(YuvMatrix matrix) {
    const double kr = matrix == YuvMatrix::Bt601 ? 0.299 : 0.2126;
    const double kb = matrix == YuvMatrix::Bt601 ? 0.114 : 0.0722;
    const double kg = 1.0 - kr - kb;
    const double s = 219.0 / 255.0, c = 224.0 / 255.0;
    const double cb = 2.0 * (1.0 - kb), cr = 2.0 * (1.0 - kr);
    return YuvCoefficients{
        {kr * s, kg * s, kb * s},
        {-kr / cb * c, -kg / cb * c, 0.5 * c},
        {0.5 * c, -kg / cr * c, -kb / cr * c},
    };
}

}  // namespace stage
