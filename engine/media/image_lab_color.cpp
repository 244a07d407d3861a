// One colour between integer RGB (taken as linear, no gamma) and integer CIE L*a*b* relative to
// the D65 white point. The named intermediates are single-precision values; the sums that lead to
// them are formed in double precision, so the results are the same on every build.
#include <cmath>

#include "engine/media/image.h"
#include "engine/media/image_effect_frame.h"

using image_effects::TruncateSaturated;

namespace {

constexpr float kLinearLimit = 0.008856f;  // below it the curve is a straight line
constexpr float kCubeRootOfLimit = 0.206893f;
constexpr float kOneThird = 0.33333334f;
constexpr float kLineSlope = 7.787f;
constexpr float kLineOffset = 0.13793103f;  // 16 / 116

// Single-precision constants used in double-precision sums.
constexpr double D(float f) {
    return static_cast<double>(f);
}

float CurveOf(float t) {
    return t > kLinearLimit ? std::pow(t, kOneThird) : static_cast<float>(D(kLineSlope) * t + D(kLineOffset));
}

float InverseCurveOf(float f) {
    return f > kCubeRootOfLimit ? static_cast<float>(D(f) * f * f)
                                : static_cast<float>((D(f) - D(kLineOffset)) * D(0.12841916f));
}

// Rounds half up as (int)(v + 0.5) does for positive values, and clamps to a channel, so that
// colours far outside the gamut come back as 0 or 255 instead of an undefined conversion.
int ToChannel(double v) {
    const double shifted = v + 0.5;
    return shifted >= 255.0 ? 255 : shifted > 0.0 ? static_cast<int>(shifted) : 0;
}

}  // namespace

void ImageQ::RgbToLab(int r, int g, int b, int& L, int& A, int& B) {
    const float x =
        static_cast<float>((D(0.412453f) * r + D(0.35758f) * g + D(0.180423f) * b) * D(0.0041259862f));
    const float y =
        static_cast<float>((D(0.212671f) * r + D(0.71516f) * g + D(0.072169f) * b) * D(0.003921569f));
    const float z =
        static_cast<float>((D(0.019334f) * r + D(0.119193f) * g + D(0.950227f) * b) * D(0.0036018866f));
    const float fx = CurveOf(x), fy = CurveOf(y), fz = CurveOf(z);
    L = y > kLinearLimit ? TruncateSaturated(116.0 * fy - 15.5) : TruncateSaturated(D(903.3f) * y + 0.5);
    A = TruncateSaturated((D(fx) - fy) * 500.0 + 0.5);
    B = TruncateSaturated((D(fy) - fz) * 200.0 + 0.5);
}

void ImageQ::LabToRgb(int L, int A, int B, int& r, int& g, int& b) {
    const float t = static_cast<float>((static_cast<double>(L) + 16.0) * D(0.00862069f));
    float y = static_cast<float>(D(t) * t * t);
    float fy;
    if (y < kLinearLimit) {
        y = static_cast<float>(L * D(0.001107052f));
        fy = static_cast<float>(D(kLineSlope) * y + D(kLineOffset));
    } else {
        fy = std::pow(y, kOneThird);
    }
    const float fx = static_cast<float>(A * D(0.002f) + fy);
    const float fz = static_cast<float>(fy - B * D(0.005f));
    const float x = static_cast<float>(D(InverseCurveOf(fx)) * D(242.36629f));
    const float z = static_cast<float>(D(InverseCurveOf(fz)) * D(277.6323f));
    y = static_cast<float>(D(y) * 255.0);
    r = ToChannel(D(3.240479f) * x - D(1.53715f) * y - D(0.498535f) * z);
    g = ToChannel(D(-0.969256f) * x + D(1.875992f) * y + D(0.041556f) * z);
    b = ToChannel(D(0.055648f) * x - D(0.204043f) * y + D(1.057311f) * z);
}
