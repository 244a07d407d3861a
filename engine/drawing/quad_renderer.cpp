// The Direct3D quad renderer: blend factors of the ten blend modes, the draw options as texture
// stage and render states, texture coordinates with their insets, the scene and texture binding,
// one pre-transformed triangle strip per quad, and the work-arounds for blend modes that the
// capability tests found drawn wrongly (another mode, changed colours, a second pass, or a derived
// copy of the source image).
#include <cmath>

#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "engine/support/camera.h"
#include "platform/d3d/d3d.h"

namespace {

// The fields follow the order that kQuadFormat declares: position with rhw, two packed colours,
// one texture coordinate pair. Direct3D reads the vertices as raw memory, so a field moved, added
// or padded would shift those after it; the size check catches only a change of total size.
struct QuadVertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 32);
constexpr DWORD kQuadFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Weighted brightness, cut down to a whole number. Pure red of 255 gives 78.69 and so 78.
int Luminance(int r, int g, int b) {
    return static_cast<int>(static_cast<double>(0.3086f) * r + static_cast<double>(0.6094f) * g +
                            static_cast<double>(0.082f) * b);
}

struct TexCoords {
    float uLeft = 0, uRight = 1, vTop = 0, vBottom = 1;
};

// Returns how far, in texels, a texture coordinate is moved inwards from the edge of the source
// rectangle. With linear filtering a sample near the edge mixes in the neighbouring texel, which
// matters when only part of the image is drawn.
double Inset(int sourceSpan, int boundsSpan, float screenSpan, bool onMultipleOf45) {
    double e = 0.0005;
    if (sourceSpan != boundsSpan) {
        const double m = screenSpan / static_cast<double>(sourceSpan);
        // Enlarging puts samples closer to the edge, so the inset grows with the scale: a factor
        // of 2 gives 0.525 - 0.25 = 0.275 and a factor of 4 gives 0.4. A shrunk, equal or negative
        // span keeps 0.0005.
        if (m > 1) {
            e = static_cast<double>(0.525f) - 0.5 / m;
        }
        // At slanted angles the inset gains a quarter texel, up to half a texel, which is the
        // centre of the edge texel. At a factor of 2 the sum 0.525 is cut to 0.5.
        if (!onMultipleOf45) {
            e = std::min(e + 0.25, 0.5);
        }
    }
    return e;
}

TexCoords TextureCoordinates(const DrawState& s, const int* sourceRect, const int* bounds, const float* x,
                             const float* y, int textureWidth, int textureHeight, bool onMultipleOf45) {
    TexCoords t;
    int left = sourceRect[0], top = sourceRect[1], right = sourceRect[2], bottom = sourceRect[3];
    // The insets are worked out before any flip, while right - left and bottom - top are still in
    // their original order.
    double eu = Inset(right - left, bounds[2] - bounds[0], x[3] - x[0], onMultipleOf45);
    double ev = Inset(bottom - top, bounds[3] - bounds[1], y[3] - y[0], onMultipleOf45);
    // A flip swaps the edges and also negates the inset, so that it still points into the
    // rectangle. With left 10, right 20 and an inset of 0.5, a horizontal flip gives 19.5 and 10.5
    // before the division.
    if (s.flags & DRAW_FLIPVERTICAL) {
        std::swap(top, bottom);
        ev = -ev;
    }
    if (s.flags & DRAW_FLIPHORIZONTAL) {
        std::swap(left, right);
        eu = -eu;
    }
    t.uLeft = static_cast<float>((left + eu) / textureWidth);
    t.uRight = static_cast<float>((right - eu) / textureWidth);
    t.vTop = static_cast<float>((top + ev) / textureHeight);
    t.vBottom = static_cast<float>((bottom - ev) / textureHeight);
    return t;
}

// The angle in [0, 360), and whether it is an exact multiple of 45 degrees.
bool AngleOnMultipleOf45(float angle) {
    // The limit on turns ends the loops even for an infinite angle. -90 becomes 270 and matches k
    // = 6, while NaN skips both loops and matches nothing. The comparison is exact, so 44.99 is
    // not a multiple.
    for (int i = 0; i < 999 && angle < 0; ++i)
        angle += 360;
    for (int i = 0; i < 999 && angle >= 360; ++i)
        angle -= 360;
    for (int k = 0; k < 8; ++k) {
        if (angle == 45.0f * k)
            return true;
    }
    return false;
}

// boost counts doublings of the source colour. RenderQuadD3D adds it to the one from DRAW_BRIGHTEN
// and turns the sum into a stronger colour operation.
struct BlendChoice {
    DWORD src, dest;
    int boost;
};

// The pixel written is source * src + destination * dest. Call this after the work-arounds,
// because they can change the flags, the texture mode and the corner colours it reads.
BlendChoice BlendFactors(int flags, int textureMode, const CornerColors& colors) {
    switch (flags & DRAW_BLENDMASK) {
        case DRAW_ADDITIVE:
            return {textureMode == TEXMODE_ALPHA ? D3DBLEND_SRCALPHA : D3DBLEND_ONE, D3DBLEND_ONE, 0};
        case DRAW_SUBTRACTIVE:
            // Leaves destination * (1 - source): black changes nothing and white gives black.
            return {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 1};
        case DRAW_GHOST:
            return {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0};
        case DRAW_INVERT:
            return {D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR, 0};
        case DRAW_BURN:
            return {D3DBLEND_INVSRCCOLOR, D3DBLEND_INVSRCCOLOR, 0};
        case DRAW_INTENSIFY:
            // Gives destination * (1 + source), so a source of 0.5 brightens the destination by
            // half and a black destination stays black.
            return {D3DBLEND_DESTCOLOR, D3DBLEND_ONE, 1};
        case DRAW_SOFTADDITIVE:
            return {D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, 0};
        case DRAW_SHARPADDITIVE:
            return {D3DBLEND_SRCCOLOR, D3DBLEND_ONE, 1};
        case DRAW_MULTIPLY:
            return {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0};
        default:
            // Blending by alpha is chosen if either the texture or a corner can be translucent;
            // otherwise the source simply replaces the destination.
            if (textureMode == TEXMODE_ALPHA || colors.HasTranslucency()) {
                return {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0};
            }
            return {D3DBLEND_ONE, D3DBLEND_ZERO, 0};
    }
}

// The draw state's source counts only if it is an image and owns the surface being drawn. IsImage
// comes first because the pointer may be null or the VIEWPORT marker, which must not be
// dereferenced.
ImageQ* SourceImageOf(WinDX& engine, IDirectDrawSurface7* surface) {
    ImageQ* source = engine.drawState->source;
    if (IsImage(source) && source->surface == surface) {
        return source;
    }
    return nullptr;
}

// Made on first need, kept in the source image's slot until the image is destroyed.
ImageQ* DerivedCopy(WinDX& engine, ImageQ* source, int slot) {
    if (source->derivedCopies[slot] != nullptr) {
        return source->derivedCopies[slot];
    }
    // ImageQ::Create writes its log line only in STATE_RUNNING, so the switch keeps this helper
    // image out of the log.
    engine.SetState(STATE_TESTING);
    ImageQ* copy = new ImageQ();
    source->derivedCopies[slot] = copy;
    copy->Create(source->width, source->height, true);
    engine.SetState(STATE_RUNNING);
    source->CopyTo(copy);
    // Slot 0 stays a plain copy on an alpha surface. Slots 1 and 2 get brightness times alpha as
    // their new alpha, and slot 1 also turns black. A pixel of 255, 0, 0 with alpha 128 gets 78 *
    // 128 / 255 = 39.
    if (slot != 0) {
        engine.AccessPixels(copy);
        for (int y = 0; y < copy->height; ++y) {
            for (int x = 0; x < copy->width; ++x) {
                int r, g, b, a;
                engine.ReadPixel(x, y, &r, &g, &b, &a);
                a = Luminance(r, g, b) * a / 255;
                if (slot == 1) {
                    r = g = b = 0;
                }
                engine.DrawPixel(x, y, r, g, b, a);
            }
        }
        engine.EndPixelAccess();
    }
    return copy;
}

// Swaps in a derived copy and changes surface, textureMode and the draw state to suit it. The
// caller must use these changed values for the blend factors and the texture binding.
void ApplyCopyWorkaround(WinDX& engine, DrawState& s, IDirectDrawSurface7*& surface, int& textureMode,
                         bool subtractive1, bool subtractive2, bool ghost, bool shading) {
    if (!(subtractive1 || subtractive2 || ghost || shading)) {
        return;
    }
    ImageQ* source = surface != nullptr ? SourceImageOf(engine, surface) : nullptr;
    // Without a source image there is nothing to derive a copy from. Only the subtractive cases
    // are changed here, into an untextured quad; ghost and shading go on as they were.
    if (surface == nullptr || surface == engine.backBuffer || source == nullptr) {
        if (subtractive1 || subtractive2) {
            surface = nullptr;
            s.flags ^= DRAW_SUBTRACTIVE | DRAW_NORMAL;
            for (int i = 0; i < 4; ++i) {
                // Black drawn with brightness as its alpha darkens much as subtracting does:
                // opaque red gets alpha 78 and leaves about 69% of the destination. The alpha must
                // be computed before the next line clears the colours it reads.
                s.colors.A(i) = Luminance(s.colors.R(i), s.colors.G(i), s.colors.B(i)) * s.colors.A(i) / 255;
                s.colors.R(i) = s.colors.G(i) = s.colors.B(i) = 0;
            }
        }
        return;
    }
    // Ghost needs its colours kept and subtractive2 needs black. The other two cases need only an
    // alpha surface and keep their blend mode.
    const int slot = ghost ? 2 : subtractive2 ? 1 : 0;
    ImageQ* copy = DerivedCopy(engine, source, slot);
    surface = copy->surface;
    // With no blend mode left and an alpha texture, BlendFactors picks ordinary alpha blending.
    // The corner alpha takes over the brightness of the corner colour, doubled and capped at 255:
    // opaque red gives 2 * 78 = 156.
    if (subtractive2 || ghost) {
        s.flags &= ~DRAW_BLENDMASK;
        textureMode = TEXMODE_ALPHA;
        for (int i = 0; i < 4; ++i) {
            const int alpha =
                2 * Luminance(s.colors.R(i), s.colors.G(i), s.colors.B(i)) * s.colors.A(i) / 255;
            s.colors.A(i) = alpha < 255 ? alpha : 255;
        }
    }
}

// Packs alpha, red, green and blue from the top byte down. Nothing is clamped, so each channel
// must already be 0 to 255 or it spills into its neighbours.
DWORD Diffuse(const CornerColors& c, int i) {
    return (static_cast<DWORD>(c.A(i)) << 24) | (static_cast<DWORD>(c.R(i)) << 16) |
           (static_cast<DWORD>(c.G(i)) << 8) | static_cast<DWORD>(c.B(i));
}

}  // namespace

// Returns false without a device or when binding, opening the scene or the first draw fails. s
// refers to the shared draw state, so blend flags exchanged by a work-around stay exchanged after
// the return; only the halved colours are multiplied back.
bool WinDX::RenderQuadD3D(IDirect3DDevice7* device, IDirectDrawSurface7* sourceSurface, const int* sourceRect,
                          const int* sourceBounds, const float* x, const float* y, const float* z,
                          int textureWidth, int textureHeight, int textureMode) {
    if (device == nullptr) {
        return false;
    }
    DrawState& s = *drawState;
    // Direct3D cannot render to a surface that is still locked.
    if (s.target == VIEWPORT) {
        UnlockBackBuffer();
    }
    // The vertices are already in screen coordinates, so the viewport serves for clipping and does
    // not move them. The clip rectangle holds edges while the viewport wants a size: 10, 20, 110,
    // 70 becomes 100 by 50 at 10, 20.
    if (device3D != nullptr) {
        D3DVIEWPORT7 view{static_cast<DWORD>(s.clipRect[0]),
                          static_cast<DWORD>(s.clipRect[1]),
                          static_cast<DWORD>(s.clipRect[2] - s.clipRect[0]),
                          static_cast<DWORD>(s.clipRect[3] - s.clipRect[1]),
                          0.0f,
                          1.0f};
        device3D->SetViewport(&view);
    }
    const bool onMultipleOf45 = AngleOnMultipleOf45(s.angle);
    TexCoords t;
    // An untextured quad keeps the default coordinates, and its source rectangles are not read.
    if (sourceSurface != nullptr) {
        t = TextureCoordinates(s, sourceRect, sourceBounds, x, y, textureWidth, textureHeight,
                               onMultipleOf45);
    }
    int boost = (s.flags & DRAW_BRIGHTEN) ? 1 : 0;

    // Work-arounds, in their fixed order.
    bool halvedForIntensify = false;
    // Each exchange by XOR relies on the old flag being set, as just tested, and the new one being
    // clear. Additive has no boost of its own, and the colours are halved on top of that until the
    // end of the method.
    if (intensifyWorkaround == 1 && (s.flags & DRAW_INTENSIFY)) {
        s.flags ^= DRAW_INTENSIFY | DRAW_ADDITIVE;
        s.colors.DivideRGB(2);
        halvedForIntensify = true;
    }
    if (softAdditiveWorkaround == 1 && (s.flags & DRAW_SOFTADDITIVE)) {
        s.flags ^= DRAW_SOFTADDITIVE | DRAW_ADDITIVE;
    }
    if (sharpAdditiveWorkaround == 1 && (s.flags & DRAW_SHARPADDITIVE)) {
        s.flags ^= DRAW_SHARPADDITIVE | DRAW_ADDITIVE;
    }
    const bool burn = burnWorkaround == 1 && (s.flags & DRAW_BURN);
    // Burn becomes two passes, an invert followed by a subtraction. burn remembers this, since the
    // flag itself is gone from here on.
    if (burn) {
        s.flags ^= DRAW_BURN | DRAW_INVERT;
    }
    // These conditions are read after the exchanges above, so they test the mode that will really
    // be drawn.
    const bool subtractive1 =
        subtractiveWorkaround == 1 && (s.flags & DRAW_SUBTRACTIVE) && textureMode != TEXMODE_ALPHA;
    const bool subtractive2 = subtractiveWorkaround == 2 && (s.flags & DRAW_SUBTRACTIVE);
    const bool ghost = ghostWorkaround == 1 && (s.flags & DRAW_GHOST);
    const bool shading = alphaShadingWorkaround == 1 && (s.flags & DRAW_NORMAL) &&
                         textureMode != TEXMODE_ALPHA && s.colors.HasTranslucency();
    IDirectDrawSurface7* surface = sourceSurface;
    ApplyCopyWorkaround(*this, s, surface, textureMode, subtractive1, subtractive2, ghost, shading);

    const BlendChoice blend = BlendFactors(s.flags, textureMode, s.colors);
    boost += blend.boost;
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, blend.src);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, blend.dest);
    if (textureMode == TEXMODE_COLORKEY)
        device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    if (s.flags & DRAW_NEGATIVE)
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
    if ((s.flags & DRAW_TWOSIDED) && device3D != nullptr)
        device3D->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DWORD colorOp = static_cast<DWORD>(s.colorOp);
    // Brightening together with a boosted mode makes 2 and selects the fourfold modulate.
    // ADDSIGNED has only a doubled form, so 1 and 2 end alike there, and other operations ignore
    // the boost.
    if (boost >= 1 && colorOp == D3DTOP_MODULATE) {
        colorOp = boost == 1 ? D3DTOP_MODULATE2X : D3DTOP_MODULATE4X;
    } else if (boost >= 1 && colorOp == D3DTOP_ADDSIGNED) {
        colorOp = D3DTOP_ADDSIGNED2X;
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
    if (s.flags & DRAW_NOFILTER) {
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    }
    if (s.flags & DRAW_NODITHER)
        device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
    const bool noAlphaNormal = (s.flags & DRAW_NOALPHA) && (s.flags & DRAW_NORMAL);
    if (noAlphaNormal)
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);

    HRESULT result = D3D_OK;
    // A scene and a bound texture belong to one device. On a change the open scene is ended while
    // sceneDevice still names the old device, and the texture is bound without consulting
    // lastTexture.
    if (device != sceneDevice) {
        if (sceneOpen) {
            EndScene();
        }
        sceneDevice = device;
        lastTexture = surface;
        result = device->SetTexture(0, surface);
    } else if (surface != lastTexture) {
        lastTexture = surface;
        result = device->SetTexture(0, surface);
    }
    // The scene is left open after the draw, so that following quads on the same device share it.
    if (!sceneOpen && result == D3D_OK) {
        result = device->BeginScene();
        if (result == D3D_OK) {
            sceneOpen = true;
        }
    }
    QuadVertex vertices[4];
    if (result == D3D_OK) {
        // Depth is scaled so that the near plane gives 0 and the far plane 1; with the defaults,
        // 5000.5 gives 0.5. The two planes must differ.
        float nearPlane = 1, farPlane = 10000;
        if (s.camera != nullptr) {
            nearPlane = s.camera->GetNearPlane();
            farPlane = s.camera->GetFarPlane();
        }
        for (int i = 0; i < 4; ++i) {
            // The half pixel shift lines texels up with pixels, whose centres lie on whole
            // coordinates in this Direct3D generation. Bit 0 of the index selects right and bit 1
            // bottom, so x, y and z must come as top left, top right, bottom left, bottom right.
            vertices[i] = QuadVertex{x[i] - 0.5f,
                                     y[i] - 0.5f,
                                     (z[i] - nearPlane) / (farPlane - nearPlane),
                                     s.rhwMode != 0 ? s.rhw[i] : 1.0f,
                                     Diffuse(s.colors, i),
                                     0,
                                     (i & 1) ? t.uRight : t.uLeft,
                                     (i & 2) ? t.vBottom : t.vTop};
        }
        result = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kQuadFormat, vertices, 4, 0);
        // If subtractive blending works for this texture mode, burn's second pass just redraws the
        // same vertices with other factors. Otherwise it is left to the nested call below.
        const bool secondPassHere = burn && (subtractiveWorkaround == 0 ||
                                             (subtractiveWorkaround == 1 && textureMode == TEXMODE_ALPHA));
        if (secondPassHere) {
            device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
            device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCCOLOR);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kQuadFormat, vertices, 4, 0);
        }
    }
    // The optional states go back to their usual values even after a failed draw, because later
    // quads assume them. Blend factors and the colour operation are set anew for every quad and
    // need no restoring.
    if (noAlphaNormal)
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    if (s.flags & DRAW_NOFILTER) {
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    }
    if (s.flags & DRAW_NODITHER)
        device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    if (textureMode == TEXMODE_COLORKEY)
        device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
    if (s.flags & DRAW_NEGATIVE)
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    if ((s.flags & DRAW_TWOSIDED) && device3D != nullptr)
        device3D->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);

    const bool secondPassSubtracts =
        burn && (subtractiveWorkaround == 2 || (subtractiveWorkaround == 1 && textureMode != TEXMODE_ALPHA));
    // The nested call runs the subtractive work-around on the original surface. It cannot recurse
    // again, since the burn flag is gone. The colours are halved because subtractive drawing
    // doubles its source: 200 goes in as 100.
    if (secondPassSubtracts) {
        s.flags ^= DRAW_INVERT | DRAW_SUBTRACTIVE;
        s.colors.DivideRGB(2);
        RenderQuadD3D(device, sourceSurface, sourceRect, sourceBounds, x, y, z, textureWidth, textureHeight,
                      textureMode);
        s.colors.MultiplyRGB(2);
    }
    if (halvedForIntensify) {
        s.colors.MultiplyRGB(2);
    }
    // Direct3D calls can also return DirectDraw codes, so the result goes to both reporters.
    if (result != D3D_OK) {
        ReportDirect3DError(result);
        ReportDirectDrawError(result);
        return false;
    }
    return true;
}
