// Hue changes of ImageQ through Lab colour: the general effect that replaces a* and b* by values
// chosen through two conditional rules (the lightness never changes), and the twenty ready
// recolourings: five permutations of red, green and blue and fifteen swaps and mirrorings of the
// a* and b* axes. Black pixels are never changed.
#include <cmath>
#include <cstdlib>

#include "engine/media/image.h"
#include "engine/media/image_effect_frame.h"

using namespace image_effects;

namespace {

// Does a condition code hold for v, the value tested, with o the other of the two axes?
bool ConditionHolds(int code, int v, int o) {
    switch (code) {
        case 0:
            return v < 0;
        case 1:
            return v > 0;
        case 2:
            return v > -50 && v < 50;
        case 3:
            return true;
        case 4:
            return v > o;
        case 5:
            return v < o;
        case 6:
            return v > o - 50 && v < o + 50;
        default:
            return false;
    }
}

// One full period of the sine per 100 units, the angle rounded to single precision.
int Wave(double units, bool cosine) {
    const float angle = static_cast<float>(units * static_cast<double>(0.06283185f));
    return TruncateSaturated((cosine ? std::cos(angle) : std::sin(angle)) * 100.0f);
}

// The value a source code gives for a pixel with lightness L and axes A, B; own is the rule's old
// value, given by the codes outside the table.
int SourceValue(int code, int L, int A, int B, int own) {
    const int cubed = L * L * L;
    const double cubedScaled = cubed / 10000.0;
    switch (code) {
        case 0:
            return 50;
        case 1:
            return A;
        case 2:
            return B;
        case 3:
            return std::abs(A);
        case 4:
            return std::abs(B);
        case 5:
            return A > B ? A : B;
        case 6:
            return A < B ? A : B;
        case 7:
            return A + B;
        case 8:
            return A - B;
        case 9:
            return std::abs(A) + std::abs(B);
        case 10:
            return std::abs(A) - std::abs(B);
        case 11:
            return static_cast<int>(cubedScaled);
        case 12:
            return static_cast<int>((cubedScaled - 50) * 2);
        case 13:
            return Wave(A, false);
        case 14:
            return Wave(B, false);
        case 15:
            return Wave(A, true);
        case 16:
            return Wave(B, true);
        case 17:
            return Wave(cubedScaled, false);
        case 18:
            return Wave(cubedScaled, true);
        default:
            return own;
    }
}

// The multiplier and then the mix with the old value; 1 keeps, 0 zeroes (multiplier) or restores
// the old value (mix), -1 negates.
int ScaledAndMixed(int value, int old, float multiplier, float mix) {
    if (multiplier == 0.0f) {
        value = 0;
    } else if (multiplier == -1.0f) {
        value = -value;
    } else if (multiplier != 1.0f) {
        value = TruncateSaturated(static_cast<float>(value) * multiplier);
    }
    if (mix == 0.0f) {
        return old;
    }
    if (mix != 1.0f) {
        return TruncateSaturated(static_cast<float>(value) * mix + static_cast<float>(old) * (1.0f - mix));
    }
    return value;
}

// The new (red, green, blue) of presets 0 to 4 as indices into the old (r, g, b).
constexpr int kPermutations[5][3] = {{2, 0, 1}, {1, 2, 0}, {1, 0, 2}, {2, 1, 0}, {0, 2, 1}};

// Presets 5 to 19: sources and multipliers of a* and b*, both rules always firing, mixes 1.
struct AxisSwap {
    int sourceA, sourceB;
    float multiplierA, multiplierB;
};
constexpr AxisSwap kAxisSwaps[15] = {
    {2, 1, 1, 1},   {2, 1, -1, 1},  {2, 1, 1, -1}, {2, 1, -1, -1}, {1, 2, 1, -1},
    {1, 2, -1, 1},  {1, 2, -1, -1}, {2, 2, 1, 1},  {2, 2, -1, 1},  {2, 2, 1, -1},
    {2, 2, -1, -1}, {1, 1, 1, 1},   {1, 1, -1, 1}, {1, 1, 1, -1},  {1, 1, -1, -1},
};

}  // namespace

void ImageQ::LabEffect(int sourceA, int sourceB, float multiplierA, float multiplierB, float mixA, float mixB,
                       int condition0, int condition1, int condition2, int condition3) {
    auto change = [&](int r, int g, int b, Rgba& out) {
        int L, A, B;
        RgbToLab(r, g, b, L, A, B);
        const bool ruleA = ConditionHolds(condition0, A, B) && ConditionHolds(condition1, B, A);
        const bool ruleB = ConditionHolds(condition2, A, B) && ConditionHolds(condition3, B, A);
        if (!ruleA && !ruleB) {
            return false;
        }
        int newA = A, newB = B;
        if (ruleA) {
            newA = ScaledAndMixed(SourceValue(sourceA, L, A, B, A), A, multiplierA, mixA);
        }
        if (ruleB) {
            newB = ScaledAndMixed(SourceValue(sourceB, L, A, B, B), B, multiplierB, mixB);
        }
        LabToRgb(L, newA, newB, out.r, out.g, out.b);
        return true;
    };
    ColorMemo memo(AreaOf(*this).Entries());
    ChangeAreaPixels(*this, true, [&](int, int, Rgba& p) {
        return !(p.r == 0 && p.g == 0 && p.b == 0) && memo.Change(p, change);
    });
}

void ImageQ::ApplyColorPreset(int preset) {
    if (preset < 0) {
        return;
    }
    preset %= 20;
    if (preset >= 5) {
        const AxisSwap& swap = kAxisSwaps[preset - 5];
        LabEffect(swap.sourceA, swap.sourceB, swap.multiplierA, swap.multiplierB, 1.0f, 1.0f, 3, 3, 3, 3);
        return;
    }
    const int* order = kPermutations[preset];
    ChangeAreaPixels(*this, true, [&](int, int, Rgba& p) {
        if (p.r == 0 && p.g == 0 && p.b == 0) {
            return false;
        }
        const int old[3] = {p.r, p.g, p.b};
        p.r = old[order[0]], p.g = old[order[1]], p.b = old[order[2]];
        return true;
    });
}
