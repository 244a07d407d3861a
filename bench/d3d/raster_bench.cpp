// Speed of the software rasteriser on the engine's typical work, into 800 x 600 targets of 16
// and 32 bits, and of SDL2's software renderer on the same rotated, tinted, blended sprites. The
// alpha sprites run on one core and, queued and flushed in bands, on the drawing threads the
// device uses (the machine's hardware threads less one, or TESMAR_D3D_THREADS).
//
// Prints pixels per second for each case and, at the end, the ratio ours / SDL's.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d/raster/draw_queue.h"
#include "platform/d3d/raster/pixel_layout.h"
#include "platform/d3d/raster/rasterizer.h"

namespace {

using d3d_raster::PixelLayout;
// Draws the same pseudo-random sprites, fills or depth-tested quads round after round and times
// each round twice: by Google Benchmark for its own report, and by a steady clock into totals kept
// under a case name. Each case builds its targets and textures first, then hands its drawing to
// Measure as a lambda. The names, a prefix followed by 16 or 32, tie the benchmarks to the closing
// table, which looks the totals up again by the same strings. main therefore prints the table only
// after every benchmark has run.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// At 32 x 32 each, 2,000 sprites are 2,048,000 pixels, a little over four times the 480,000 of the
// screen.
constexpr int kQuadsPerRound = 2000;

// Owns the pixels and describes them: memory.bits points into bytes. Moving a Buffer keeps that
// pointer good, because a moved vector keeps its storage; a copy would still point at the pixels
// of the original.
struct Buffer {
    std::vector<uint8_t> bytes;
    ddraw_internal::SurfaceMemory memory;
    Buffer(int width, int height, int bits, bool alpha = false) {
        memory.width = width;
        memory.height = height;
        memory.bitsPerPixel = bits;
        memory.pitch = width * bits / 8;
        bytes.assign(static_cast<size_t>(memory.pitch) * height, 0x40);
        memory.bits = bytes.data();
        if (bits == 16) {
            memory.redMask = 0xF800, memory.greenMask = 0x07E0, memory.blueMask = 0x1F;
        } else {
            memory.redMask = 0xFF0000, memory.greenMask = 0xFF00, memory.blueMask = 0xFF;
            memory.alphaMask = alpha ? 0xFF000000u : 0;
        }
    }
};

// A sprite-like texture: a soft disc with an alpha edge.
Buffer SpriteTexture(int size, int bits, bool alpha) {
    Buffer texture(size, size, bits, alpha);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5) / size - 0.5, dy = (y + 0.5) / size - 0.5;
            const double edge = std::fmax(0.0, 1.0 - std::sqrt(dx * dx + dy * dy) * 2);
            // Opaque out to two thirds of the radius, then fading to nothing at the rim. In a
            // 32-texel texture, texel (29, 16) lies 0.422 from the centre, so edge is 0.156 and
            // alpha 119; the corners get 0.
            const uint32_t a = static_cast<uint32_t>(255 * std::fmin(1.0, edge * 3));
            const uint32_t argb = (a << 24) | ((x * 8 & 0xFF) << 16) | ((y * 8 & 0xFF) << 8) | 0x80;
            const uint32_t packed = d3d_raster::PackArgb(d3d_raster::LayoutOf(texture.memory), argb);
            // Copies the low two or four bytes of the packed value, which relies on a
            // little-endian processor.
            std::memcpy(texture.memory.bits + y * texture.memory.pitch + x * bits / 8, &packed, bits / 8);
        }
    }
    return texture;
}

// The centre of a sprite in pixels, its angle in degrees and a depth from 0 up to 1.
struct Placement {
    float x, y, angle, z;
};
std::vector<Placement> Placements(int size) {
    std::vector<Placement> placements;
    // A fixed seed gives every case of one sprite size the same placements, so that our times and
    // SDL's are for the same work.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24: a float holds such a value exactly, so the result never
        // rounds up to 1.
        return (seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < kQuadsPerRound; ++i) {
        // Centres keep a full sprite size away from the edges. A 32-pixel sprite reaches at most
        // 22.6 pixels from its centre at any angle, so nothing is clipped and the pixel count
        // given to Measure holds. The braces also fix the order of the four calls to next.
        placements.push_back(Placement{size + next() * (kWidth - 2 * size),
                                       size + next() * (kHeight - 2 * size), next() * 360.f, next()});
    }
    return placements;
}

void RotatedQuad(const Placement& p, float size, uint32_t diffuse, d3d_raster::RasterVertex out[4]) {
    const float radians = p.angle * 0.017453292f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0] * size, y = corners[i][1] * size;
        // The half pixel taken off puts pixel centres on whole coordinates, as Direct3D has them.
        // With y downwards a positive angle turns clockwise: for a 32-pixel sprite at (100, 100)
        // turned by 90 degrees, the top left corner (-16, -16) becomes (16, -16) and lands on
        // (115.5, 83.5).
        out[i] = d3d_raster::RasterVertex{
            p.x + x * c - y * s - 0.5f, p.y + x * s + y * c - 0.5f, p.z, 1.f, diffuse, 0,
            corners[i][0] + 0.5f,       corners[i][1] + 0.5f};
    }
}

// The states the cases have in common. Each case sets its own blend factors on the copy it gets,
// and the depth case also turns the depth test on.
d3d_raster::RasterState EngineState() {
    d3d_raster::RasterState state;
    state.stage.addressU = state.stage.addressV = d3d_raster::TextureAddress::Clamp;
    state.stage.alphaOp = d3d_raster::TextureOp::Modulate;
    state.stage.magFilter = state.stage.minFilter = d3d_raster::TextureFilter::Linear;
    state.alphaBlendEnable = true;
    state.ditherEnable = true;
    state.cullMode = d3d_raster::CullMode::None;
    state.zEnable = false;
    state.viewport = d3d_raster::Viewport{0, 0, kWidth, kHeight};
    return state;
}

// Total pixels and seconds of every run of each case, for the ratio at the end.
struct Totals {
    double pixels = 0;
    double seconds = 0;
};
// PrintSummary may ask for a case that never ran; operator[] then adds an empty entry. Adding
// entries does not move the others in a std::map, so the reference Measure holds stays valid.
std::map<std::string, Totals>& Results() {
    static std::map<std::string, Totals> results;
    return results;
}

// Google Benchmark may call a benchmark several times while it looks for an iteration count, and
// the totals gather all those calls. Pixels and seconds grow together, so the rate taken from them
// stays a fair average.
template <typename Work>
void Measure(benchmark::State& state, const std::string& name, double pixelsPerRound, Work&& work) {
    Totals& totals = Results()[name];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        totals.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        totals.pixels += pixelsPerRound;
    }
    state.counters["pixels"] =
        benchmark::Counter(pixelsPerRound * state.iterations(), benchmark::Counter::kIsRate);
}

// 2,000 sprites a round (one frame), drawn at once on this thread or, `queued`, as the device
// queues them and flushes them on every drawing thread; from a 32-bit texture with alpha, or a
// 5-6-5 one (`textureBits` 16).
void Sprites(benchmark::State& state, const char* name, int bits, d3d_raster::BlendFactor src,
             d3d_raster::BlendFactor dest, bool queued = false, int textureBits = 32) {
    Buffer screen(kWidth, kHeight, bits);
    const Buffer texels = SpriteTexture(32, textureBits, textureBits == 32);
    d3d_raster::RasterTexture texture;
    // Only the description is copied, with its pointer to the pixels, so texels and screen must
    // live until Measure returns.
    texture.memory = texels.memory;
    d3d_raster::RenderTarget target;
    target.color = screen.memory;
    d3d_raster::RasterState raster = EngineState();
    raster.srcBlend = src;
    raster.destBlend = dest;
    const auto placements = Placements(32);
    d3d_raster::DrawThreading threading = d3d_raster::DrawThreading::FromEnvironment();
    // The one-core cases draw through the rasteriser directly and leave the queue empty; one
    // thread here also makes the reported thread count true for them.
    if (!queued) {
        threading.threads = 1;
    }
    d3d_raster::DrawQueue queue(threading);
    state.counters["threads"] = threading.threads;
    Measure(state, std::string(name) + std::to_string(bits), 32.0 * 32.0 * kQuadsPerRound, [&] {
        d3d_raster::Rasterizer rasterizer;
        rasterizer.Begin(target, raster, &texture);
        queue.Begin(target, raster, &texture);
        d3d_raster::RasterVertex v[4];
        for (const Placement& p : placements) {
            // The diffuse colour has alpha 0xC0 and the tint FF D0 A0, the same values the SDL
            // case sets as its alpha and colour modulation.
            RotatedQuad(p, 32, 0xC0FFD0A0, v);
            if (queued) {
                queue.AddQuad(v, d3d_raster::QuadOrder::Strip);
            } else {
                rasterizer.DrawQuad(v, d3d_raster::QuadOrder::Strip);
            }
        }
        // The flush belongs to the timed work: it must finish the queued sprites before the clock
        // is read, or the threaded case would count pixels not yet drawn.
        queue.Flush();
        benchmark::DoNotOptimize(screen.bytes.data());
    });
}

void BM_AlphaSpritesAllThreads(benchmark::State& state) {
    Sprites(state, "threaded", static_cast<int>(state.range(0)), d3d_raster::BlendFactor::SrcAlpha,
            d3d_raster::BlendFactor::InvSrcAlpha, true);
}

void BM_AlphaSprites(benchmark::State& state) {
    Sprites(state, "alpha", static_cast<int>(state.range(0)), d3d_raster::BlendFactor::SrcAlpha,
            d3d_raster::BlendFactor::InvSrcAlpha);
}
// The alpha sprites from a 5-6-5 texture (alpha from the diffuse colour only).
void BM_AlphaSpritesFrom565(benchmark::State& state) {
    // The hyphen keeps the key readable as alpha565-16. The closing table does not list this case;
    // it appears only in the benchmark's own report.
    Sprites(state, "alpha565-", static_cast<int>(state.range(0)), d3d_raster::BlendFactor::SrcAlpha,
            d3d_raster::BlendFactor::InvSrcAlpha, false, 16);
}
void BM_AdditiveSprites(benchmark::State& state) {
    Sprites(state, "additive", static_cast<int>(state.range(0)), d3d_raster::BlendFactor::SrcAlpha,
            d3d_raster::BlendFactor::One);
}

void BM_FullScreenFills(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    Buffer screen(kWidth, kHeight, bits);
    d3d_raster::RenderTarget target;
    target.color = screen.memory;
    d3d_raster::RasterState raster = EngineState();
    // One and Zero make the result the source colour alone, so every fill replaces the one before
    // although blending stays enabled.
    raster.srcBlend = d3d_raster::BlendFactor::One;
    raster.destBlend = d3d_raster::BlendFactor::Zero;
    constexpr int kFills = 20;
    Measure(state, "fill" + std::to_string(bits), double(kWidth) * kHeight * kFills, [&] {
        d3d_raster::Rasterizer rasterizer;
        rasterizer.Begin(target, raster, nullptr);
        for (int i = 0; i < kFills; ++i) {
            // A different colour for each fill. The largest factor, 19, gives BE D1 E4, so no
            // channel carries into the next.
            const uint32_t color = 0xFF000000u | (i * 0x0A0B0C);
            // Edges at -0.5 and 799.5 take in the pixel centres 0 to 799, exactly the width of the
            // target; the height works the same way.
            const d3d_raster::RasterVertex tl{-0.5f, -0.5f, 0, 1, color, 0, 0, 0},
                tr{kWidth - 0.5f, -0.5f, 0, 1, color, 0, 0, 0},
                bl{-0.5f, kHeight - 0.5f, 0, 1, color, 0, 0, 0},
                br{kWidth - 0.5f, kHeight - 0.5f, 0, 1, color, 0, 0, 0};
            const d3d_raster::RasterVertex quad[4] = {tl, tr, bl, br};
            rasterizer.DrawQuad(quad, d3d_raster::QuadOrder::Strip);
        }
        benchmark::DoNotOptimize(screen.bytes.data());
    });
}

void BM_DepthTestedQuads(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    Buffer screen(kWidth, kHeight, bits);
    Buffer depth(kWidth, kHeight, 16);
    const Buffer texels = SpriteTexture(64, bits, false);
    d3d_raster::RasterTexture texture;
    texture.memory = texels.memory;
    d3d_raster::RenderTarget target;
    target.color = screen.memory;
    target.depth = depth.memory;
    target.depthBits = 16;
    d3d_raster::RasterState raster = EngineState();
    raster.srcBlend = d3d_raster::BlendFactor::One;
    raster.destBlend = d3d_raster::BlendFactor::Zero;
    raster.zEnable = raster.zWriteEnable = true;
    const auto placements = Placements(64);
    // 500 quads of 64 x 64 cover as many pixels as 2,000 sprites of 32 x 32. The count includes
    // pixels the depth test rejects.
    constexpr int kQuads = kQuadsPerRound / 4;
    Measure(state, "depth" + std::to_string(bits), 64.0 * 64.0 * kQuads, [&] {
        // Every round starts from the far depth, so that it meets the same tests as the first one
        // and not the depths its predecessor left. The clear is part of the measured time.
        d3d_raster::ClearDepth(target, raster.viewport, 1.0f);
        d3d_raster::Rasterizer rasterizer;
        rasterizer.Begin(target, raster, &texture);
        d3d_raster::RasterVertex v[4];
        for (int i = 0; i < kQuads; ++i) {
            Placement p = placements[i];
            p.angle = 0;
            RotatedQuad(p, 64, 0xFFFFFFFF, v);
            rasterizer.DrawQuad(v, d3d_raster::QuadOrder::Strip);
        }
        benchmark::DoNotOptimize(screen.bytes.data());
    });
}

// SDL2's software renderer on case (a): the same sprites, rotated, colour-modulated, blended,
// linearly filtered, into an SDL surface of the same format.
void BM_SdlAlphaSprites(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    // SDL reads this hint when a texture is created, so it has to be set before the texture below;
    // "1" asks for linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(
        0, kWidth, kHeight, bits, bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    const Buffer texels = SpriteTexture(32, 32, true);
    // The surface borrows the pixels of texels without copying them, so texels must outlive it.
    SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormatFrom(texels.memory.bits, 32, 32, 32,
                                                             texels.memory.pitch, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = renderer ? SDL_CreateTextureFromSurface(renderer, sprite) : nullptr;
    if (texture == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(texture, 0xFF, 0xD0, 0xA0);
    SDL_SetTextureAlphaMod(texture, 0xC0);
    const auto placements = Placements(32);
    Measure(state, "sdl" + std::to_string(bits), 32.0 * 32.0 * kQuadsPerRound, [&] {
        for (const Placement& p : placements) {
            // SDL takes a corner in whole pixels where our quads take a fractional centre, so a
            // sprite may sit up to a pixel away from ours; its size and angle are the same.
            const SDL_Rect dest{static_cast<int>(p.x) - 16, static_cast<int>(p.y) - 16, 32, 32};
            SDL_RenderCopyEx(renderer, texture, nullptr, &dest, p.angle, nullptr, SDL_FLIP_NONE);
        }
        // SDL's renderer may batch its copies; the flush makes the drawing happen inside the timed
        // round.
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(screen->pixels);
    });
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(sprite);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
}

BENCHMARK(BM_AlphaSprites)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
// Wall-clock time, because the processor time of the calling thread would leave out what the other
// drawing threads do.
BENCHMARK(BM_AlphaSpritesAllThreads)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SdlAlphaSprites)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaSpritesFrom565)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdditiveSprites)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenFills)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthTestedQuads)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void PrintSummary() {
    const auto rate = [](const std::string& name) {
        const Totals& totals = Results()[name];
        // A case left out by a benchmark filter has no seconds and shows as 0.0 in the table.
        return totals.seconds > 0 ? totals.pixels / totals.seconds / 1e6 : 0.0;
    };
    std::printf("\nMpx/s          16-bit   32-bit\n");
    const char* cases[][2] = {{"(a) alpha", "alpha"},       {"(a) threads", "threaded"},
                              {"(b) additive", "additive"}, {"(c) fill", "fill"},
                              {"(d) depth", "depth"},       {"SDL (a)", "sdl"}};
    for (const auto& c : cases) {
        std::printf("%-13s %8.1f %8.1f\n", c[0], rate(std::string(c[1]) + "16"),
                    rate(std::string(c[1]) + "32"));
    }
    for (const char* bits : {"16", "32"}) {
        const Totals& threaded = Results()[std::string("threaded") + bits];
        if (threaded.pixels > 0) {
            // The pixels divided by those of one frame give the number of frames: 20,480,000
            // pixels in 0.05 s are 10 frames of 5 ms.
            std::printf("a frame of %d sprites, %s-bit, all threads: %.2f ms\n", kQuadsPerRound, bits,
                        1e3 * threaded.seconds / (threaded.pixels / (32.0 * 32.0 * kQuadsPerRound)));
        }
    }
    for (const char* bits : {"16", "32"}) {
        const double sdl = rate(std::string("sdl") + bits);
        // Without an SDL time there is nothing to divide by, so the ratio line is left out.
        if (sdl > 0) {
            std::printf("ratio ours / SDL on (a), %s-bit: %.2f one core, %.2f all threads\n", bits,
                        rate(std::string("alpha") + bits) / sdl, rate(std::string("threaded") + bits) / sdl);
        }
    }
}

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the summary can follow the last benchmark.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
