// The reference rasteriser: each pixel on its own, in double precision.
#include "reference_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace reference {
namespace {

using namespace d3d_raster;

// Turns a triangle into unrounded target colours by running each pixel through the fixed-function
// stages in order. DrawTriangle clips to the viewport and asks Covers about each pixel, then
// interpolates vertex values, samples the texture, combines one texture stage, adds specular, runs
// the alpha and depth tests and blends. A pixel that fails a step leaves the loop early and keeps
// its default result. Stored pixels are read through Raw and Decode, and colours then travel as
// Color values in 0..1 until the final scaling to 255. No state is kept between calls.
struct Color {
    double r = 0, g = 0, b = 0, a = 0;  // 0..1
};

// Repeats the top bits in the low ones so that full scale stays full scale: five bits of 31 give
// 248 | 7 = 255, and 16 gives 128 | 4 = 132. The value must already be masked to `bits` bits.
uint32_t Widen(uint32_t value, int bits) {
    const uint32_t shifted = value << (8 - bits);
    return shifted | (shifted >> bits);
}

Color ColorOf(uint32_t argb) {
    return Color{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                 (argb >> 24) / 255.0};
}

// Returns the stored bits without interpreting the channels, since colour keys and depth values
// are compared in that form. There is no bounds check, so callers must pass coordinates inside the
// surface. Any depth other than 16 bits per pixel is read as four bytes.
uint32_t Raw(const ddraw_internal::SurfaceMemory& surface, int x, int y) {
    const uint8_t* row = surface.bits + static_cast<long>(y) * surface.pitch;
    if (surface.bitsPerPixel == 16) {
        uint16_t value;
        std::memcpy(&value, row + 2 * x, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, row + 4 * x, 4);
    return value;
}

// Rounds to the nearest 1/256 of a pixel, so 10.3 becomes 2637. Covers and DrawTriangle both start
// from these positions, which keeps the coverage test and the interpolation weights on the same
// triangle.
int64_t Snap(float value) {
    return std::llround(static_cast<double>(value) * 256.0);
}

int Address(int i, int size, TextureAddress mode) {
    if (mode == TextureAddress::Wrap) {
        // The remainder of a negative number is negative or zero in C++, hence the added size:
        // with size 4, i = -1 gives -1 + 4 = 3.
        return ((i % size) + size) % size;
    }
    if (mode == TextureAddress::Mirror) {
        // The pattern repeats every two sizes, the second half running backwards. With size 4, i =
        // 4 gives 3 and i = 5 gives 2, while i = -1 lands on 7 and gives 0.
        const int period = ((i % (2 * size)) + 2 * size) % (2 * size);
        return period < size ? period : 2 * size - 1 - period;
    }
    return std::clamp(i, 0, size - 1);
}

// Both ends of the key range are included, and the comparison is on the texel's stored bits as one
// number, not channel by channel.
bool Keyed(const RasterTexture& texture, uint32_t raw) {
    return texture.hasColorKey && raw >= texture.colorKeyLow && raw <= texture.colorKeyHigh;
}

// Returns false when the colour key kills the pixel.
bool Sample(const RasterTexture& texture, const RasterState& state, bool linear, double u, double v,
            Color& out) {
    const auto& memory = texture.memory;
    const bool keyOn = state.colorKeyEnable && texture.hasColorKey;
    const TextureStage& stage = state.stage;
    if (!linear) {
        const int x = Address(static_cast<int>(std::floor(u * memory.width)), memory.width, stage.addressU);
        const int y = Address(static_cast<int>(std::floor(v * memory.height)), memory.height, stage.addressV);
        // The key is tested before decoding, because widening the channels would change the value
        // being compared.
        if (keyOn && Keyed(texture, Raw(memory, x, y))) {
            return false;
        }
        out = ColorOf(Decode(memory, x, y));
        return true;
    }
    // Texel centres sit at half positions, so half a texel is taken off before splitting into
    // index and fraction. With width 4, u = 0.5 gives s = 1.5, so texels 1 and 2 weigh half each.
    const double s = u * memory.width - 0.5;
    const double t = v * memory.height - 0.5;
    const int i0 = static_cast<int>(std::floor(s));
    const int j0 = static_cast<int>(std::floor(t));
    const double fx = s - i0;
    const double fy = t - j0;
    // Each neighbour is addressed separately, so under wrapping the right neighbour of the last
    // texel is texel 0.
    const int xs[2] = {Address(i0, memory.width, stage.addressU),
                       Address(i0 + 1, memory.width, stage.addressU)};
    const int ys[2] = {Address(j0, memory.height, stage.addressV),
                       Address(j0 + 1, memory.height, stage.addressV)};
    // The nearest of the four texels alone decides whether the pixel is dropped. It also
    // guarantees a usable divisor below: a surviving nearest texel weighs at least 0.5 * 0.5 =
    // 0.25, so the total cannot be zero.
    if (keyOn && Keyed(texture, Raw(memory, xs[fx >= 0.5 ? 1 : 0], ys[fy >= 0.5 ? 1 : 0]))) {
        return false;
    }
    Color sum;
    double total = 0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            // Keyed neighbours are left out so that the key colour does not bleed into edges;
            // dividing by the remaining weight restores full brightness.
            if (keyOn && Keyed(texture, Raw(memory, xs[i], ys[j]))) {
                continue;
            }
            const double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const Color c = ColorOf(Decode(memory, xs[i], ys[j]));
            sum.r += w * c.r;
            sum.g += w * c.g;
            sum.b += w * c.b;
            sum.a += w * c.a;
            total += w;
        }
    }
    out = Color{sum.r / total, sum.g / total, sum.b / total, sum.a / total};
    return true;
}

// Selects one input of the texture stage and applies its modifiers. A selector that is not
// texture, factor or specular yields diffuse. With both modifiers set, every channel becomes 1 -
// alpha.
Color Argument(uint32_t selector, const Color& tex, const Color& diffuse, const Color& specular,
               uint32_t factor) {
    Color value;
    switch (selector & arg::SelectMask) {
        case arg::Texture:
            value = tex;
            break;
        case arg::TFactor:
            value = ColorOf(factor);
            break;
        case arg::Specular:
            value = specular;
            break;
        default:
            value = diffuse;
            break;
    }
    if (selector & arg::Complement) {
        value = Color{1 - value.r, 1 - value.g, 1 - value.b, 1 - value.a};
    }
    if (selector & arg::AlphaReplicate) {
        value = Color{value.a, value.a, value.a, value.a};
    }
    return value;
}

// Works on one channel and does not clamp: Modulate2x of 0.75 and 0.75 returns 1.125, and
// AddSigned can go below zero, so the caller saturates the result. Disable passes `current`
// through, for which DrawTriangle supplies diffuse. DotProduct3 needs all three colour channels at
// once and is handled there instead.
double Operate(TextureOp op, double a1, double a2, double current) {
    switch (op) {
        case TextureOp::Disable:
            return current;
        case TextureOp::SelectArg1:
            return a1;
        case TextureOp::SelectArg2:
            return a2;
        case TextureOp::Modulate:
            return a1 * a2;
        case TextureOp::Modulate2x:
            return 2 * a1 * a2;
        case TextureOp::Modulate4x:
            return 4 * a1 * a2;
        case TextureOp::Add:
            return a1 + a2;
        case TextureOp::AddSigned:
            return a1 + a2 - 0.5;
        case TextureOp::AddSigned2x:
            return 2 * (a1 + a2 - 0.5);
        case TextureOp::Subtract:
            return a1 - a2;
        case TextureOp::AddSmooth:
            return a1 + a2 - a1 * a2;
        default:
            return a1;
    }
}

double Saturate(double value) {
    return std::clamp(value, 0.0, 1.0);
}

// Exact equality on doubles is sound here because the callers pass whole numbers, which a double
// holds exactly up to 32 bits and beyond. A function not listed lets the pixel pass.
bool Passes(CompareFunc func, double value, double reference) {
    switch (func) {
        case CompareFunc::Never:
            return false;
        case CompareFunc::Less:
            return value < reference;
        case CompareFunc::Equal:
            return value == reference;
        case CompareFunc::LessEqual:
            return value <= reference;
        case CompareFunc::Greater:
            return value > reference;
        case CompareFunc::NotEqual:
            return value != reference;
        case CompareFunc::GreaterEqual:
            return value >= reference;
        default:
            return true;
    }
}

// `src` and `dest` are the values of the channel being blended, so for the alpha channel the
// colour factors become alpha factors. The `alpha` flag matters only to SrcAlphaSat, which is 1
// for that channel. An unlisted factor counts as zero.
double BlendFactorValue(BlendFactor factor, double src, double srcAlpha, double dest, double destAlpha,
                        bool alpha) {
    switch (factor) {
        case BlendFactor::Zero:
            return 0;
        case BlendFactor::One:
            return 1;
        case BlendFactor::SrcColor:
            return src;
        case BlendFactor::InvSrcColor:
            return 1 - src;
        case BlendFactor::SrcAlpha:
        case BlendFactor::BothSrcAlpha:
            return srcAlpha;
        case BlendFactor::InvSrcAlpha:
        case BlendFactor::BothInvSrcAlpha:
            return 1 - srcAlpha;
        case BlendFactor::DestAlpha:
            return destAlpha;
        case BlendFactor::InvDestAlpha:
            return 1 - destAlpha;
        case BlendFactor::DestColor:
            return dest;
        case BlendFactor::InvDestColor:
            return 1 - dest;
        case BlendFactor::SrcAlphaSat:
            return alpha ? 1 : std::min(srcAlpha, 1 - destAlpha);
    }
    return 0;
}

}  // namespace

uint32_t Decode(const ddraw_internal::SurfaceMemory& surface, int x, int y) {
    const uint32_t raw = Raw(surface, x, y);
    if (surface.bitsPerPixel == 16) {
        // The green mask alone tells the two 16-bit layouts apart: 0x07E0 means six green bits,
        // anything else is read as five bits per channel. Both come out opaque, the top bit of the
        // second layout being ignored. For example, 0xF800 in the first decodes to 0xFFFF0000.
        if (surface.greenMask == 0x07E0) {
            return 0xFF000000u | (Widen(raw >> 11, 5) << 16) | (Widen((raw >> 5) & 63, 6) << 8) |
                   Widen(raw & 31, 5);
        }
        return 0xFF000000u | (Widen((raw >> 10) & 31, 5) << 16) | (Widen((raw >> 5) & 31, 5) << 8) |
               Widen(raw & 31, 5);
    }
    // Without an alpha mask the top byte holds no meaning, so it is forced to opaque; otherwise
    // destination alpha factors would depend on leftover bits.
    return surface.alphaMask == 0xFF000000u ? raw : (raw | 0xFF000000u);
}

bool Covers(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, int x, int y) {
    // 128-bit products: the vertices may lie far off the screen.
    using Wide = __int128;
    Wide vx[3] = {Snap(a.x), Snap(b.x), Snap(c.x)};
    Wide vy[3] = {Snap(a.y), Snap(b.y), Snap(c.y)};
    const Wide area = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vx[2] - vx[0]) * (vy[1] - vy[0]);
    if (area == 0) {
        return false;
    }
    // Either winding is accepted: swapping two vertices makes the area positive, after which
    // inside means a non-negative value for all three edges. The top-left test below depends on
    // this order.
    if (area < 0) {
        std::swap(vx[1], vx[2]);
        std::swap(vy[1], vy[2]);
    }
    // The sample point is the integer coordinate itself, with no half-pixel offset, in the same
    // 1/256 units as the vertices.
    const Wide px = static_cast<Wide>(x) * 256;
    const Wide py = static_cast<Wide>(y) * 256;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const Wide dx = vx[j] - vx[i];
        const Wide dy = vy[j] - vy[i];
        // For the triangle (0,0), (4,0), (0,4), pixel (0,0) lies on the top and left edges and is
        // covered, while (2,2) gives zero on the slanted edge and is not. A neighbour sharing that
        // edge runs along it the other way and takes the pixel, so it is drawn exactly once.
        const Wide e = dx * (py - vy[i]) - dy * (px - vx[i]);
        // On an edge the pixel belongs to the triangle when the edge is a top edge (horizontal,
        // inside below) or a left edge (going up the screen in this clockwise order).
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (e < 0 || (e == 0 && !topLeft)) {
            return false;
        }
    }
    return true;
}

std::vector<Pixel> DrawTriangle(const RenderTarget& target, const RasterState& state,
                                const RasterTexture* texture, const RasterVertex& a, const RasterVertex& b,
                                const RasterVertex& c) {
    const auto& surface = target.color;
    std::vector<Pixel> pixels(static_cast<size_t>(surface.width) * surface.height);
    const RasterVertex* v[3] = {&a, &b, &c};
    const double x[3] = {Snap(a.x) / 256.0, Snap(b.x) / 256.0, Snap(c.x) / 256.0};
    const double y[3] = {Snap(a.y) / 256.0, Snap(b.y) / 256.0, Snap(c.y) / 256.0};
    // The sign is kept here, unlike in Covers. The weights divide by it, so the signs cancel and
    // points inside get positive weights for either winding.
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (area == 0) {
        return pixels;
    }
    // Equal rhw values would cancel out of the weights anyway, and skipping them avoids dividing
    // zero by zero when all three are 0.
    const bool perspective = state.perspective && !(a.rhw == b.rhw && b.rhw == c.rhw);
    const bool flat = state.shadeMode == ShadeMode::Flat;
    const bool textured = texture != nullptr && texture->memory.bits != nullptr;

    // The weights of the three vertices at a point, perspective-corrected when asked.
    const auto weights = [&](double px, double py, double w[3]) {
        const double l0 = ((x[1] - px) * (y[2] - py) - (x[2] - px) * (y[1] - py)) / area;
        const double l1 = ((x[2] - px) * (y[0] - py) - (x[0] - px) * (y[2] - py)) / area;
        const double l2 = 1 - l0 - l1;
        const double l[3] = {l0, l1, l2};
        double total = 0;
        for (int i = 0; i < 3; ++i) {
            // Scaling by rhw and then dividing by the sum pulls the result towards the nearer
            // vertex: halfway between rhw 1 and 0.25 the products are 0.5 and 0.125, giving
            // weights of 0.8 and 0.2.
            w[i] = perspective ? l[i] * v[i]->rhw : l[i];
            total += w[i];
        }
        for (int i = 0; i < 3; ++i) {
            w[i] /= total;
        }
    };
    const auto uvAt = [&](double px, double py, double& u, double& vv) {
        double w[3];
        weights(px, py, w);
        u = vv = 0;
        for (int i = 0; i < 3; ++i) {
            u += w[i] * v[i]->u;
            vv += w[i] * v[i]->v;
        }
    };

    bool minified = false;
    if (textured) {
        const double cx = (x[0] + x[1] + x[2]) / 3;
        const double cy = (y[0] + y[1] + y[2]) / 3;
        const double h = 1e-3;
        double u0, v0, ux, vx, uy, vy;
        uvAt(cx, cy, u0, v0);
        uvAt(cx + h, cy, ux, vx);
        uvAt(cx, cy + h, uy, vy);
        // Estimates how many texels one pixel covers, from small steps in x and y at the centroid,
        // and so picks one filter for the whole triangle. A 64-texel square drawn over 32 pixels
        // gives 4 and counts as minified. The small tolerance keeps rounding noise in a one-to-one
        // mapping from doing so.
        const double texels = std::fabs((ux - u0) * (vy - v0) - (uy - u0) * (vx - v0)) / (h * h) *
                              texture->memory.width * texture->memory.height;
        minified = texels > 1.0 + 1e-6;
    }
    const bool linear = (minified ? state.stage.minFilter : state.stage.magFilter) != TextureFilter::Point;

    const Viewport& viewport = state.viewport;
    // The viewport is cut to the surface, which keeps the reads and the result index in range. If
    // the two do not overlap, the loops do not run.
    const int left = std::max(0, viewport.x);
    const int top = std::max(0, viewport.y);
    const int right = std::min(surface.width, viewport.x + viewport.width);
    const int bottom = std::min(surface.height, viewport.y + viewport.height);
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            if (!Covers(a, b, c, px, py)) {
                continue;
            }
            double w[3];
            weights(px, py, w);
            // Depth uses the plain screen-space weights even in perspective, because projected z
            // is already linear across the screen.
            double lz[3];
            {
                const double l0 = ((x[1] - px) * (y[2] - py) - (x[2] - px) * (y[1] - py)) / area;
                const double l1 = ((x[2] - px) * (y[0] - py) - (x[0] - px) * (y[2] - py)) / area;
                lz[0] = l0;
                lz[1] = l1;
                lz[2] = 1 - l0 - l1;
            }
            Color diffuse, specular;
            double u = 0, vv = 0, z = 0;
            for (int i = 0; i < 3; ++i) {
                // In flat mode all three terms use the first vertex's colour, and since the
                // weights sum to 1 that colour comes out unchanged. The order of the vertex
                // arguments therefore matters.
                const Color d = ColorOf(flat ? a.diffuse : v[i]->diffuse);
                const Color s = ColorOf(flat ? a.specular : v[i]->specular);
                diffuse.r += w[i] * d.r;
                diffuse.g += w[i] * d.g;
                diffuse.b += w[i] * d.b;
                diffuse.a += w[i] * d.a;
                specular.r += w[i] * s.r;
                specular.g += w[i] * s.g;
                specular.b += w[i] * s.b;
                u += w[i] * v[i]->u;
                vv += w[i] * v[i]->v;
                z += lz[i] * v[i]->z;
            }
            // White stands in when there is no texture, so modulating by it leaves the other
            // argument as it was.
            Color tex{1, 1, 1, 1};
            if (textured && !Sample(*texture, state, linear, u, vv, tex)) {
                continue;
            }
            const TextureStage& stage = state.stage;
            const Color c1 = Argument(stage.colorArg1, tex, diffuse, specular, state.textureFactor);
            const Color c2 = Argument(stage.colorArg2, tex, diffuse, specular, state.textureFactor);
            const Color a1 = Argument(stage.alphaArg1, tex, diffuse, specular, state.textureFactor);
            const Color a2 = Argument(stage.alphaArg2, tex, diffuse, specular, state.textureFactor);
            Color src;
            if (stage.colorOp == TextureOp::DotProduct3) {
                // Channels are read as signed values around 0.5. Two arguments of (0.5, 0.5, 1)
                // give 4 * 0.25 = 1. The result fills alpha as well, so the stage's alpha
                // operation is not consulted.
                const double dot = 4 * ((c1.r - 0.5) * (c2.r - 0.5) + (c1.g - 0.5) * (c2.g - 0.5) +
                                        (c1.b - 0.5) * (c2.b - 0.5));
                src.r = src.g = src.b = src.a = Saturate(dot);
            } else {
                src.r = Saturate(Operate(stage.colorOp, c1.r, c2.r, diffuse.r));
                src.g = Saturate(Operate(stage.colorOp, c1.g, c2.g, diffuse.g));
                src.b = Saturate(Operate(stage.colorOp, c1.b, c2.b, diffuse.b));
                src.a = Saturate(Operate(stage.alphaOp, a1.a, a2.a, diffuse.a));
            }
            // Specular is added after the stage's result has been clamped, and leaves alpha alone,
            // so it cannot affect the alpha test.
            if (state.specularEnable) {
                src.r = Saturate(src.r + specular.r);
                src.g = Saturate(src.g + specular.g);
                src.b = Saturate(src.b + specular.b);
            }
            // Alpha is rounded to a whole level first, to be comparable with the reference: 0.392
            // becomes 100, which fails Greater against 100.
            if (state.alphaTestEnable && !Passes(state.alphaFunc, std::round(src.a * 255), state.alphaRef)) {
                continue;
            }
            if (state.zEnable && target.depth.bits != nullptr) {
                const double scale =
                    target.depthBits >= 32 ? 4294967295.0 : double((1ull << target.depthBits) - 1);
                // Depth is rounded to the nearest stored step: with 16 bits, z = 0.5 gives 32767.5
                // + 0.5 = 32768.
                const double depth = std::floor(std::clamp(z, 0.0, 1.0) * scale + 0.5);
                uint32_t stored = Raw(target.depth, px, py);
                // Bits above the depth value are dropped before comparing. The guard is needed
                // because shifting a 32-bit one by 32 is undefined.
                if (target.depthBits < 32) {
                    stored &= (1u << target.depthBits) - 1;
                }
                if (!Passes(state.zFunc, depth, stored)) {
                    continue;
                }
            }
            const Color dest = ColorOf(Decode(surface, px, py));
            Color out = src;
            if (state.alphaBlendEnable) {
                BlendFactor sf = state.srcBlend;
                BlendFactor df = state.destBlend;
                // These two source factors dictate the destination factor, overriding the one in
                // the state. With source 0.8, alpha 0.25 and destination 0.4, BothSrcAlpha gives
                // 0.2 + 0.3 = 0.5.
                if (sf == BlendFactor::BothSrcAlpha) {
                    df = BlendFactor::InvSrcAlpha;
                } else if (sf == BlendFactor::BothInvSrcAlpha) {
                    df = BlendFactor::SrcAlpha;
                }
                // Clamping comes after the sum, so One with One on 0.7 and 0.6 saturates at 1.
                const auto blend = [&](double s, double d, bool alpha) {
                    return Saturate(s * BlendFactorValue(sf, s, src.a, d, dest.a, alpha) +
                                    d * BlendFactorValue(df, s, src.a, d, dest.a, alpha));
                };
                out = Color{blend(src.r, dest.r, false), blend(src.g, dest.g, false),
                            blend(src.b, dest.b, false), blend(src.a, dest.a, true)};
            }
            // The row stride is the full surface width, not the clipped one. Values are scaled but
            // left unrounded, and only a pixel that reaches this point is marked as drawn.
            Pixel& pixel = pixels[static_cast<size_t>(py) * surface.width + px];
            pixel = Pixel{out.b * 255, out.g * 255, out.r * 255, out.a * 255, true};
        }
    }
    return pixels;
}

}  // namespace reference
