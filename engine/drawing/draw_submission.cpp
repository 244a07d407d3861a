// Where every draw ends: refusal from GameRun, queueing in a 3D batch, readiness and colour tests,
// the Direct3D renderer, the DirectDraw blit or fill fall-back, the reset of the state and the
// slow debug drawing mode.
#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "platform/win32/win32.h"

namespace {

// The defaults describe a draw without a source: kind 2 with no surface, which SubmitDraw sends to
// the renderer as an untextured quad. The bounds are left, top, right, bottom.
struct SourceDescription {
    int surfaceKind = 2;
    IDirectDrawSurface7* surface = nullptr;
    int bounds[4] = {0, 0, 0, 0};
};

SourceDescription DescribeSource(WinDX& engine, ImageQ* source) {
    SourceDescription d;
    if (source == VIEWPORT) {
        d.surfaceKind = 1;
        d.surface = engine.backBuffer;
        d.bounds[2] = engine.gameWidth;
        d.bounds[3] = engine.gameHeight;
    } else if (source != nullptr) {
        d.surfaceKind = source->surfaceKind;
        d.surface = source->surfaceKind != 0 ? source->surface : nullptr;
        // The bounds are in stored pixels: an image 100 wide with scaleX 0.5 gets a right bound of
        // 50. Fractions are cut off.
        d.bounds[2] = source->scaleX != 1 ? static_cast<int>(source->width * source->scaleX) : source->width;
        d.bounds[3] =
            source->scaleY != 1 ? static_cast<int>(source->height * source->scaleY) : source->height;
    }
    return d;
}

// The colour key wins when an image has both options. An alpha image drawn into a target that has
// alpha itself counts as plain.
int TextureModeOf(ImageQ* source, ImageQ* target) {
    if (!IsImage(source)) {
        return TEXMODE_PLAIN;
    }
    if (source->options & IMGOPT_COLORKEY) {
        return TEXMODE_COLORKEY;
    }
    if ((source->options & IMGOPT_ALPHA) && (target == VIEWPORT || !(target->options & IMGOPT_ALPHA))) {
        return TEXMODE_ALPHA;
    }
    return TEXMODE_PLAIN;
}

void SlowDebugStep(WinDX& engine) {
    if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) {
        // The flag is off while the box is open, so a screen draw submitted meanwhile does not
        // enter this step again. Any answer but 1 turns it back on.
        engine.slowDebugDrawing = false;
        if (engine.QueryBox("Stop drawing slowly?", false, 1) != 1) {
            engine.slowDebugDrawing = true;
        }
    } else {
        engine.Present();
        Sleep(60);
    }
}

}  // namespace

// Moves the alpha into the colour: red 200 at alpha 128 becomes 200 * 128 / 255 = 100. Alpha then
// becomes 255, so a second call changes nothing.
void WinDX::PremultiplyColorAlpha(CornerColors& colors) {
    for (int i = 0; i < 4; ++i) {
        const int a = colors.A(i);
        if (a != 255) {
            colors.R(i) = colors.R(i) * a / 255;
            colors.G(i) = colors.G(i) * a / 255;
            colors.B(i) = colors.B(i) * a / 255;
            colors.A(i) = 255;
        }
    }
}

// Computes or queues the quad, tests the colours, then tries the renderer and falls back to a blit
// or fill. During End3D the current state is a queue node, whose stored source and quad are used
// as they are.
void WinDX::SubmitDraw(ImageQ* source) {
    DrawState& s = *drawState;
    if (inGameRun && s.target == VIEWPORT) {
        ReportError(INVALID_DRAW_TIME_FAIL);
        ResetDrawState();
        return;
    }
    if ((s.flags & DRAW_BLENDMASK) == 0) {
        s.flags |= DRAW_NORMAL;
    }
    if (IsImage(s.target) && !(s.target->options & IMGOPT_RENDERTARGET)) {
        s.target->SetOptions(s.target->options | IMGOPT_RENDERTARGET);
    }
    bool skipped = false;
    if (queueMode == 2) {
        source = s.source;
    } else {
        // Drawing at once needs both the z-buffer and sorting bits, normal blending, opaque corner
        // colours and an image without alpha. When flags3D is 0x2 there is no z-buffer to settle
        // the order, so even opaque draws are queued.
        const bool opaque = (flags3D & 0x3) == 0x3 && (s.flags & DRAW_NORMAL) &&
                            !s.colors.HasTranslucency() &&
                            (!IsImage(source) || !(source->options & IMGOPT_ALPHA));
        if (!QueueDraw(source, opaque)) {
            // Both cases end here for now: an invisible quad is dropped, and a queued one is drawn
            // later from its copy.
            skipped = true;
        } else if (queueMode == 1 && !opaque) {
            skipped = true;
        }
    }
    if (IsImage(source) && source->state != '*') {
        ReportError(UNINIT_IMG_DRAW_FAIL);
        skipped = true;
    }
    int sourceRect[4] = {0, 0, 0, 0};
    if (!skipped) {
        if (source != nullptr) {
            GetSourceRect(sourceRect, s.sourceRect, source);
        }
        // Clamping comes first because the alpha test and the premultiplication below work on the
        // final 0..255 values.
        s.colors.Clamp();
        if (!(s.flags & DRAW_NOALPHA)) {
            if (s.flags & DRAW_NORMAL) {
                // Under normal blending a draw whose corner alphas are all 3 or less would show
                // nothing. The other modes take the alpha into the colour instead, unless the
                // target image has alpha.
                skipped = !s.colors.HasVisibleAlpha();
            } else if (s.target == VIEWPORT || !(s.target->options & IMGOPT_ALPHA)) {
                PremultiplyColorAlpha(s.colors);
            }
        }
    }
    if (skipped) {
        if (!(s.flags & DRAW_KEEPSTATE)) {
            ResetDrawState();
        }
        return;
    }
    const SourceDescription from = DescribeSource(*this, source);
    IDirectDrawSurface7* targetSurface;
    IDirect3DDevice7* targetDevice;
    if (s.target == VIEWPORT) {
        targetSurface = backBuffer;
        targetDevice = device3D;
    } else {
        if (s.target->state != '*') {
            return;
        }
        targetSurface = s.target->surfaceKind != 0 ? s.target->surface : nullptr;
        targetDevice = s.target->device;
    }
    const int textureMode = TextureModeOf(source, s.target);
    bool drawn = false;
    if (from.surfaceKind == 2 && targetDevice != nullptr) {
        // Kind 2 with a surface can only come from a real image, since the screen gives kind 1 and
        // a null source no surface. That is why source may be dereferenced here.
        if (from.surface != nullptr) {
            drawn = RenderQuadD3D(targetDevice, from.surface, sourceRect, from.bounds, s.screenX, s.screenY,
                                  s.screenZ, source->surfaceWidth, source->surfaceHeight, textureMode);
        } else {
            drawn = RenderQuadD3D(targetDevice, nullptr, nullptr, nullptr, s.screenX, s.screenY, s.screenZ,
                                  gameWidth, gameHeight, textureMode);
        }
    }
    if (!drawn && targetSurface != nullptr) {
        // The blit takes an upright rectangle, so each edge is the mean of its two corners, and a
        // turned quad loses its turn. Left corners at 10 and 15 give 25 / 2 = 12.
        RECT destination{static_cast<int>(s.screenX[0] + s.screenX[2]) / 2,
                         static_cast<int>(s.screenY[0] + s.screenY[1]) / 2,
                         static_cast<int>(s.screenX[1] + s.screenX[3]) / 2,
                         static_cast<int>(s.screenY[2] + s.screenY[3]) / 2};
        if (source == VIEWPORT || s.target == VIEWPORT) {
            // DirectDraw cannot blit to or from a surface that is still locked, so a lock left by
            // pixel access is released first.
            UnlockBackBuffer();
        }
        if (from.surfaceKind != 0 && from.surface != nullptr) {
            RECT fromRect{sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[3]};
            BlitSurface(from.surface, targetSurface, &fromRect, &destination,
                        textureMode == TEXMODE_PLAIN ? 1 : 0);
        } else {
            // A fill has one colour, so the top-left corner stands for all four.
            ColorFill(s.colors.R(0), s.colors.G(0), s.colors.B(0), destination.left, destination.top,
                      destination.right, destination.bottom);
        }
    }
    if (IsImage(s.target) && s.target->surfaceKind == 2 && s.target->surface != nullptr) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = DDSURFACEDESC2_SIZE32;
        // No pixel is touched here. DDLOCK_WAIT retries while the surface is busy, and Unlock
        // follows only a lock that succeeded.
        if (s.target->surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
            s.target->surface->Unlock(nullptr);
        }
    }
    // Must be read before the reset below, which sets the target back to the screen and would make
    // every image draw look like a screen draw.
    const bool toScreen = s.target == VIEWPORT;
    if (queueMode != 2 && !(s.flags & DRAW_KEEPSTATE)) {
        ResetDrawState();
    }
    if (slowDebugDrawing && initialized && toScreen) {
        SlowDebugStep(*this);
    }
}
