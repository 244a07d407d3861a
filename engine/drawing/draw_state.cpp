// Corner-colour arithmetic and tests, the engine's current draw state and its setters.
#include "engine/drawing/draw_state.h"

#include "engine/runtime/windx.h"
#include "engine/support/camera.h"
#include "platform/d3d/d3d.h"

CornerColors& CornerColors::MultiplyRGB(float f) {
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            c[i * 4 + k] = static_cast<int>(c[i * 4 + k] * f);
        }
    }
    return *this;
}

CornerColors& CornerColors::DivideRGB(float f) {
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            c[i * 4 + k] = static_cast<int>(c[i * 4 + k] / f);
        }
    }
    return *this;
}

void CornerColors::Clamp() {
    for (int& v : c) {
        if (v < 0) {
            v = 0;
        } else if (v >= 256) {
            v = 255;
        }
    }
}

// 252 and above counts as opaque, so nearly opaque colours skip alpha blending.
bool CornerColors::HasTranslucency() const {
    for (int i = 0; i < 4; ++i) {
        if (A(i) < 252) {
            return true;
        }
    }
    return false;
}

bool CornerColors::HasVisibleAlpha() const {
    for (int i = 0; i < 4; ++i) {
        if (A(i) > 3) {
            return true;
        }
    }
    return false;
}

bool CornerColors::IsNonBlack() const {
    for (int v : c) {
        if (v > 3) {
            return true;
        }
    }
    return false;
}

namespace {

// The current state and the engine's own camera live for the whole program and are never freed.
// An engine object built anew in place (as test programs do) makes new ones; the old ones stay
// listed here, still owned, rather than lost.
struct StateKeeper {
    DrawState* states[256];
    Camera* cameras[256];
    int count;
};
StateKeeper keptStates;

void Keep(DrawState* state, Camera* camera) {
    keptStates.states[keptStates.count % 256] = state;
    keptStates.cameras[keptStates.count % 256] = camera;
    ++keptStates.count;
}

}  // namespace

void WinDX::CreateDrawState() {
    drawState = new DrawState();
    queueHead = queueTail = nullptr;
    queueCount = 0;
    drawState->camera = new Camera();
    Keep(drawState, drawState->camera);
    drawState->target = VIEWPORT;
    ResetDrawState();
    // What the DirectDraw start-up gives the state as well: 2D draws sit at depth 1, every vertex
    // at rhw 1. Nothing changes them later, so giving them here once is the same.
    drawState->depth2D = 1.0f;
    for (float& rhw : drawState->rhw) {
        rhw = 1.0f;
    }
}

void WinDX::SetDrawAngle(float degrees) {
    drawState->angle = degrees;
}

void WinDX::SetDrawFlags(int newFlags) {
    drawState->flags = newFlags;
}

void WinDX::SetSourceRect(int left, int top, int right, int bottom) {
    drawState->sourceRect[0] = left;
    drawState->sourceRect[1] = top;
    drawState->sourceRect[2] = right;
    drawState->sourceRect[3] = bottom;
}

void WinDX::SetDrawScale(float s) {
    drawState->scaleX = drawState->scaleY = s;
}

void WinDX::SetDrawScaleXY(float sx, float sy) {
    drawState->scaleX = sx;
    drawState->scaleY = sy;
}

void WinDX::SetDrawColor(const CornerColors& colors) {
    drawState->colors = colors;
}

void WinDX::SetDrawTarget(ImageQ* target) {
    drawState->target = target;
}

void WinDX::UseCamera(Camera* camera) {
    drawState->camera = camera;
}

// Only the blend-mode bits choose the stage-0 colour operation.
void WinDX::SetColorOperation(int value) {
    int op;
    switch (value & DRAW_BLENDMASK) {
        case 0:
            op = D3DTOP_SELECTARG1;
            break;
        case DRAW_NORMAL:
            op = D3DTOP_SELECTARG2;
            break;
        case DRAW_ADDITIVE:
        case DRAW_SHARPADDITIVE:
            op = D3DTOP_ADD;
            break;
        case DRAW_SUBTRACTIVE:
        case DRAW_BURN:
            op = D3DTOP_SUBTRACT;
            break;
        case DRAW_GHOST:
            op = D3DTOP_ADDSIGNED;
            break;
        case DRAW_INVERT:
            op = D3DTOP_DOTPRODUCT3;
            break;
        case DRAW_INTENSIFY:
        case DRAW_SOFTADDITIVE:
            op = D3DTOP_ADDSMOOTH;
            break;
        default:
            op = D3DTOP_MODULATE;
            break;
    }
    drawState->colorOp = op;
}

void WinDX::ResetDrawState() {
    DrawState& s = *drawState;
    s.flags = DRAW_NORMAL;
    s.sourceRect[0] = 0;
    s.sourceRect[1] = 0;
    s.sourceRect[2] = WHOLE_AREA;
    s.sourceRect[3] = WHOLE_AREA;
    s.angle = 0;
    s.scaleY = 1;
    s.scaleX = 1;
    s.offsetY = 0;
    s.offsetX = 0;
    s.colors = CornerColors();
    SetColorOperation(0x200);
    s.rhwMode = 0;
    s.target = VIEWPORT;
}
