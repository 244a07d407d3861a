// The drawing layer's own cost: 32 x 32 images drawn rotated, tinted and alpha-blended through
// DrawImageRotated into an 800 x 600 16-bit screen, beside the same quads sent straight to the
// device, and the depth-sorted 3D queue with 2,000 queued images a frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "drawing/drawing_host.h"
#include "engine/support/camera.h"
#include "platform/d3d/d3d.h"

namespace {

// Times three ways of drawing the same kind of sprite, each on a Screen that sets up the engine's
// screen and the sprite and takes both down when the benchmark returns. The first two draw one
// quad per iteration and derive place, angle and green tint from the same counter, so their times
// can be compared item by item. The third measures a whole frame per iteration and counts its
// images as items. All of them work on the one global Tesmar, so two Screens must not overlap.
struct Screen {
    Screen() {
        drawing_test::ScreenOptions options;
        options.width = 800;
        options.height = 600;
        options.depth = 16;
        drawing_test::SetUpScreen(options);
        sprite.Create(32, 32, true);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Squared distance from (16, 16), so no root is needed: alpha is 255 at the
                // centre, 191 eight pixels away (d = 64), and 0 from d = 256 outwards, which
                // includes the corners.
                const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
                sprite.SetPixel(x, y, 255, 200, 80, d < 256 ? 255 - d : 0);
            }
        }
    }
    ~Screen() {
        // The sprite goes first, while the screen it was created on still exists.
        sprite.Destroy();
        drawing_test::ReleaseScreen();
    }
    ImageQ sprite;
};

void BM_DrawImageRotated(benchmark::State& state) {
    Screen screen;
    int i = 0;
    for (auto _ : state) {
        Tesmar.SetDrawColor(CornerColors(255, 128 + (i & 127), 200, 200));
        // The moduli keep the unrotated sprite on the screen: x reaches 767 and y 567, and 32 more
        // pixels end within 800 x 600.
        Tesmar.DrawImageRotated(&screen.sprite, (i * 37) % 768, (i * 53) % 568, static_cast<float>(i % 360),
                                1.0f);
        if (++i % 1000 == 0) {
            drawing_test::FinishScene();
        }
    }
    drawing_test::FinishScene();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawImageRotated)->Unit(benchmark::kMicrosecond);

struct Vertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
};

// The same quads, states and texture, built by hand and drawn with one call each.
void BM_SameQuadsStraightToTheDevice(benchmark::State& state) {
    Screen screen;
    // From here the engine's drawing calls are bypassed, so blending, texture stage and texture
    // are set once by hand and hold for every quad.
    IDirect3DDevice7* device = Tesmar.device3D;
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTexture(0, screen.sprite.surface);
    device->BeginScene();
    int i = 0;
    for (auto _ : state) {
        const float cx = static_cast<float>((i * 37) % 768) + 16,
                    cy = static_cast<float>((i * 53) % 568) + 16;
        // Counting down from 360 turns the quad counter-clockwise, as y grows downwards: at i =
        // 90, c is 0 and s is -1, so the top-left corner (-16, -16) lands at (-16, 16), bottom
        // left.
        const double a = (360 - i % 360) * 0.017453292;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        const DWORD diffuse = (200u << 24) | (255u << 16) | (static_cast<DWORD>(128 + (i & 127)) << 8) | 200u;
        const float dx[4] = {-16, 16, -16, 16}, dy[4] = {-16, -16, 16, 16};
        Vertex v[4];
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k picks right and bit 1 picks bottom, the order a strip needs. Direct3D 7
            // puts pixel centres on whole coordinates, hence the half-pixel shift that lines
            // texels up with pixels.
            v[k] = Vertex{dx[k] * c - dy[k] * s + cx - 0.5f,
                          dx[k] * s + dy[k] * c + cy - 0.5f,
                          0,
                          1,
                          diffuse,
                          0,
                          k & 1 ? 1.0f : 0.0f,
                          k & 2 ? 1.0f : 0.0f};
        }
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP,
                              D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, v, 4, 0);
        if (++i % 1000 == 0) {
            device->EndScene();
            device->BeginScene();
        }
    }
    device->EndScene();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SameQuadsStraightToTheDevice)->Unit(benchmark::kMicrosecond);

// One frame: 2,000 images queued in a batch, sorted and drawn back to front.
void BM_QueueOf2000Images(benchmark::State& state) {
    Screen screen;
    Camera& camera = *Tesmar.drawState->camera;
    camera.SetViewport(0, 0, 800, 600);
    camera.SetPosition(Vector3F(0, 5, -60));
    camera.SetTarget(Vector3F(0, 0, 0));
    for (auto _ : state) {
        Tesmar.Begin3D();
        for (int i = 0; i < 2000; ++i) {
            // The large multipliers scatter neighbours, so images are not queued in depth order: i
            // = 1 gives x = 22 and z = 23. With z from -30 to 30, all lie in front of the camera
            // at z = -60.
            const float x = static_cast<float>((i * 7919) % 81) - 40,
                        z = static_cast<float>((i * 104729) % 61) - 30;
            Tesmar.DrawImage3D(&screen.sprite, Vector3F(x, static_cast<float>(i % 9) - 4, z), true);
        }
        Tesmar.End3D();
        drawing_test::FinishScene();
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_QueueOf2000Images)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
