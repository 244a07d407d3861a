// DirectDraw Blt speed at 800 x 600 in 5-6-5: a plain copy, a colour-keyed copy, a 2x stretch
// and a colour fill, in megapixels written per second, beside memcpy of the same bytes. Then the
// stretch kernels alone at 16, 24 and 32 bits, bilinear, keyed and plain nearest, up and down,
// with the best loops the processor has and with AVX2 at most, and the two stretches of a screen
// blur, alone and through Blt.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ddraw/blit.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_internal.h"
#include "test_host.h"

namespace {

// Times image copies at two levels: whole Blt calls on DirectDraw surfaces made by Screen, and
// BlitPixels alone on plain memory held by Buffer. Pictures are painted before the timed loop,
// with about a third of their pixels equal to the key 0, so keyed and unkeyed runs see the same
// data. Every rate counts the pixels of the full-size destination, whatever the size of the
// source. The choice of blit loops is shared by the whole process, so a kernel run that changes it
// must put it back for the benchmarks after it.
constexpr int Width = 800;
constexpr int Height = 600;

// Holds the DirectDraw object and every surface made from it for the length of one benchmark. The
// destructor releases the surfaces before the object that created them.
class Screen {
  public:
    Screen() {
        testing_host::InstallTestHost();
        void* object = nullptr;
        DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
        directDraw = static_cast<IDirectDraw7*>(object);
        directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }
    ~Screen() {
        for (IDirectDrawSurface7* surface : surfaces) {
            surface->Release();
        }
        directDraw->Release();
    }

    // The pointer returned is borrowed: Screen keeps it and releases it, so callers must not. A
    // depth of 16 gets the 5-6-5 masks; 24 and 32 share the 8-8-8 masks.
    IDirectDrawSurface7* Surface(int width, int height, int bits = 16) {
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        // DirectDraw reads only the fields named here, so each field filled in below needs its
        // flag.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(bits);
        desc.ddpfPixelFormat.dwRBitMask = bits == 16 ? 0xF800 : 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = bits == 16 ? 0x07E0 : 0x00FF00;
        desc.ddpfPixelFormat.dwBBitMask = bits == 16 ? 0x001F : 0x0000FF;
        IDirectDrawSurface7* surface = nullptr;
        directDraw->CreateSurface(&desc, &surface, nullptr);
        surfaces.push_back(surface);
        return surface;
    }

    // A picture whose pixels are the colour key (0) about every third pixel.
    static void Paint(IDirectDrawSurface7* surface) {
        const ddraw_internal::SurfaceMemory memory = ddraw_internal::MemoryOf(surface);
        uint32_t seed = 12345;
        for (int y = 0; y < memory.height; ++y) {
            // Writes two bytes a pixel, so the surface must be a 16-bit one. Rows are found by the
            // pitch, which may be larger than the width in bytes.
            uint16_t* row = reinterpret_cast<uint16_t*>(memory.bits + y * memory.pitch);
            for (int x = 0; x < memory.width; ++x) {
                seed = seed * 1103515245 + 12345;
                row[x] = (seed >> 16) % 3 == 0 ? 0 : static_cast<uint16_t>(seed >> 8);
            }
        }
    }

  private:
    IDirectDraw7* directDraw = nullptr;
    std::vector<IDirectDrawSurface7*> surfaces;
};

// Pixels written a second, as the counter's own unit: "pixels=400M/s".
void CountPixels(benchmark::State& state) {
    // The flag multiplies the 480,000 pixels by the iterations and divides by the time: 1.2 ms an
    // iteration gives 400M/s.
    state.counters["pixels"] =
        benchmark::Counter(Width * Height, benchmark::Counter::kIsIterationInvariantRate);
    // The 2 is the bytes in a 16-bit pixel, so this helper suits only the 16-bit benchmarks; those
    // at other depths set the counter themselves.
    state.SetBytesProcessed(state.iterations() * Width * Height * 2);
}

// The yardstick for the Blt figures: one block of 960,000 bytes, as much as an 800 x 600 surface
// at 16 bits, with no rows, formats or keys to handle.
void Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(Width * Height * 2, 1);
    std::vector<uint8_t> to(Width * Height * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// The flags and the source size choose the case: a source of 800 x 600 is copied one to one, one
// of 400 x 300 is stretched to twice its size.
void BltCopy(benchmark::State& state, DWORD flags, int sourceWidth, int sourceHeight) {
    Screen screen;
    IDirectDrawSurface7* source = screen.Surface(sourceWidth, sourceHeight);
    IDirectDrawSurface7* dest = screen.Surface(Width, Height);
    Screen::Paint(source);
    DDCOLORKEY key{0, 0};
    // The key is set in every case but takes effect only with DDBLT_KEYSRC, so the keyed and plain
    // runs differ in that flag alone.
    source->SetColorKey(DDCKEY_SRCBLT, &key);
    for (auto _ : state) {
        // Null rectangles mean the whole of both surfaces, so a stretch follows simply from their
        // different sizes.
        if (dest->Blt(nullptr, source, nullptr, flags, nullptr) != DD_OK) {
            state.SkipWithError("Blt failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

void BltPlainCopy(benchmark::State& state) {
    BltCopy(state, DDBLT_WAIT, Width, Height);
}
void BltKeyedCopy(benchmark::State& state) {
    BltCopy(state, DDBLT_WAIT | DDBLT_KEYSRC, Width, Height);
}
void BltStretch2x(benchmark::State& state) {
    BltCopy(state, DDBLT_WAIT, Width / 2, Height / 2);
}
void BltKeyedStretch2x(benchmark::State& state) {
    BltCopy(state, DDBLT_WAIT | DDBLT_KEYSRC, Width / 2, Height / 2);
}

void BltColorFill(benchmark::State& state) {
    Screen screen;
    IDirectDrawSurface7* dest = screen.Surface(Width, Height);
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    // A middle grey in 5-6-5 (15, 31, 15). Its two bytes differ, so the fill has to write whole
    // pixels and cannot repeat a single byte.
    fx.dwFillColor = 0x7BEF;
    for (auto _ : state) {
        if (dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) != DD_OK) {
            state.SkipWithError("Blt failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// ---- The stretch kernels on raw memory ---------------------------------------------------------

enum class Filter { Bilinear, Keyed, Nearest };

struct Buffer {
    // The order matters: members are initialised as declared, and bytes is sized from pitch, so
    // pitch must come before it.
    int width, height, pitch;
    std::vector<uint8_t> bytes;
    Buffer(int w, int h, int bytesPerPixel)
        : width(w), height(h), pitch(w * bytesPerPixel), bytes(pitch * h) {}
    RECT Whole() const { return RECT{0, 0, width, height}; }
};

// Random pixels, about a third of them the key 0 (whole pixels, at any size).
void PaintKeyed(Buffer& buffer, int bytesPerPixel) {
    // The fixed seed paints the same picture for every run at a given size and depth.
    std::mt19937 random(2024);
    for (size_t i = 0; i + bytesPerPixel <= buffer.bytes.size(); i += bytesPerPixel) {
        const bool keyed = random() % 3 == 0;
        for (int b = 0; b < bytesPerPixel; ++b) {
            // Setting the lowest bit keeps every byte of an unkeyed pixel from being 0, so only
            // the pixels meant to be keyed match the key.
            buffer.bytes[i + b] = keyed ? 0 : static_cast<uint8_t>(random() | 1);
        }
    }
}

// Bilinear and keyed runs use the same format; the keyed one differs only by the key passed to
// BlitPixels.
ddraw_internal::PixelFormat FormatOf(int bits, Filter filter) {
    ddraw_internal::PixelFormat format = bits == 16   ? ddraw_internal::Rgb565()
                                         : bits == 24 ? ddraw_internal::Rgb888()
                                                      : ddraw_internal::Xrgb8888();
    // Depth values are never blended: a depth format stretches by the nearest pixel.
    format.depth = filter == Filter::Nearest;
    return format;
}

// Stretches a picture onto 800 x 600, magnified to `percent` per cent in each direction.
void StretchKernel(benchmark::State& state, int bits, int percent, Filter filter,
                   ddraw_internal::BlitLoops loops) {
    // This setting outlives the call, so the function puts Best back at its end; otherwise an AVX2
    // run would slow the benchmarks that follow.
    ddraw_internal::ChooseBlitLoops(loops);
    const ddraw_internal::PixelFormat format = FormatOf(bits, filter);
    const int bytes = format.bytesPerPixel;
    // The source size follows from the magnification: 200 gives 400 x 300, 137 gives 583 x 437
    // (rounded down), and 50 gives 1600 x 1200, which shrinks onto the target.
    Buffer source(Width * 100 / percent, Height * 100 / percent, bytes);
    Buffer dest(Width, Height, bytes);
    PaintKeyed(source, bytes);
    // No value means no key at all, which is different from a key of 0.
    const std::optional<uint32_t> key = filter == Filter::Keyed ? std::optional<uint32_t>(0) : std::nullopt;
    const ddraw_internal::BlitMapping mapping{dest.Whole(), source.Whole()};
    for (auto _ : state) {
        ddraw_internal::BlitPixels(format, ddraw_internal::Pixels{dest.bytes.data(), dest.pitch},
                                   ddraw_internal::ConstPixels{source.bytes.data(), source.pitch}, mapping,
                                   dest.Whole(), key);
        benchmark::ClobberMemory();
    }
    ddraw_internal::ChooseBlitLoops(ddraw_internal::BlitLoops::Best);
    state.counters["pixels"] =
        benchmark::Counter(Width * Height, benchmark::Counter::kIsIterationInvariantRate);
}

// A screen blur's two bilinear stretches: 800 x 600 down to its middle 0.24 and back up.
void BlurKernel(benchmark::State& state, int bits) {
    const ddraw_internal::PixelFormat format = FormatOf(bits, Filter::Bilinear);
    Buffer screen(Width, Height, format.bytesPerPixel);
    // 192 x 144 pixels.
    Buffer small(Width * 24 / 100, Height * 24 / 100, format.bytesPerPixel);
    PaintKeyed(screen, format.bytesPerPixel);
    for (auto _ : state) {
        ddraw_internal::BlitPixels(format, ddraw_internal::Pixels{small.bytes.data(), small.pitch},
                                   ddraw_internal::ConstPixels{screen.bytes.data(), screen.pitch},
                                   ddraw_internal::BlitMapping{small.Whole(), screen.Whole()}, small.Whole(),
                                   std::nullopt);
        // The screen is overwritten with its own blurred picture, so later iterations blur an
        // already blurred one; the sizes, and so the number of pixels handled, stay the same.
        ddraw_internal::BlitPixels(format, ddraw_internal::Pixels{screen.bytes.data(), screen.pitch},
                                   ddraw_internal::ConstPixels{small.bytes.data(), small.pitch},
                                   ddraw_internal::BlitMapping{screen.Whole(), small.Whole()}, screen.Whole(),
                                   std::nullopt);
        benchmark::ClobberMemory();
    }
    // Counts the 480,000 pixels of the full screen once an iteration; the 27,648 written to the
    // small picture are left out of the rate.
    state.counters["pixels"] =
        benchmark::Counter(Width * Height, benchmark::Counter::kIsIterationInvariantRate);
}

// The start-up's stretch speed test: a 64 x 64 picture drawn at 400 x 400.
void StartupStretchKernel(benchmark::State& state, int bits) {
    const ddraw_internal::PixelFormat format = FormatOf(bits, Filter::Bilinear);
    Buffer source(64, 64, format.bytesPerPixel);
    Buffer dest(400, 400, format.bytesPerPixel);
    PaintKeyed(source, format.bytesPerPixel);
    for (auto _ : state) {
        ddraw_internal::BlitPixels(format, ddraw_internal::Pixels{dest.bytes.data(), dest.pitch},
                                   ddraw_internal::ConstPixels{source.bytes.data(), source.pitch},
                                   ddraw_internal::BlitMapping{dest.Whole(), source.Whole()}, dest.Whole(),
                                   std::nullopt);
        benchmark::ClobberMemory();
    }
    // The destination here is 160,000 pixels, not the 800 x 600 of the other kernels, so the count
    // has to differ too.
    state.counters["pixels"] = benchmark::Counter(400 * 400, benchmark::Counter::kIsIterationInvariantRate);
}

// The lambda runs while the program's globals are initialised, before main, so the benchmarks are
// registered by the time the library looks for them; the bool only gives it a place to run. Three
// filters, three depths and three sizes, each with two loop choices, make 54 benchmarks, with
// names such as Stretch/keyed/16bit/137%/avx2.
const bool stretchKernelsRegistered = [] {
    const std::pair<Filter, const char*> filters[] = {
        {Filter::Bilinear, "bilinear"}, {Filter::Keyed, "keyed"}, {Filter::Nearest, "nearest"}};
    for (const auto& [filter, name] : filters) {
        for (int bits : {16, 24, 32}) {
            for (int percent : {50, 137, 200}) {
                const std::string label = std::string("Stretch/") + name + "/" + std::to_string(bits) +
                                          "bit/" + std::to_string(percent) + "%";
                benchmark::RegisterBenchmark(label.c_str(), StretchKernel, bits, percent, filter,
                                             ddraw_internal::BlitLoops::Best);
                // What processors without AVX-512 get.
                benchmark::RegisterBenchmark((label + "/avx2").c_str(), StretchKernel, bits, percent, filter,
                                             ddraw_internal::BlitLoops::Avx2);
            }
        }
    }
    for (int bits : {16, 24, 32}) {
        benchmark::RegisterBenchmark(("Blur/" + std::to_string(bits) + "bit").c_str(), BlurKernel, bits);
        benchmark::RegisterBenchmark(("StartupStretch/" + std::to_string(bits) + "bit").c_str(),
                                     StartupStretchKernel, bits);
    }
    return true;
}();

// The engine's screen blur as it calls Blt (amount 0.51, as the start-up's speed test blurs): an
// 800 x 600 surface shrunk into the middle 0.24 of each side and stretched back, each through a
// copy of the overlapping source.
void BltBlur(benchmark::State& state, int bits) {
    Screen screen;
    IDirectDrawSurface7* surface = screen.Surface(Width, Height, bits);
    RECT full{0, 0, Width, Height};
    // Right and bottom are exclusive, so the rectangle is 193 x 145, about 0.24 of each side.
    RECT small{303, 227, 496, 372};  // as the engine works it out for amount 0.51
    for (auto _ : state) {
        // Both calls work on one surface, and the small rectangle lies inside the full one, so
        // source and destination overlap each time. The second call runs only if the first
        // succeeded.
        if (surface->Blt(&small, surface, &full, DDBLT_WAIT, nullptr) != DD_OK ||
            surface->Blt(&full, surface, &small, DDBLT_WAIT, nullptr) != DD_OK) {
            state.SkipWithError("Blt failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter(Width * Height, benchmark::Counter::kIsIterationInvariantRate);
}

// Registered before main in the same way as the stretch kernels, one benchmark for each depth.
const bool bltBlursRegistered = [] {
    for (int bits : {16, 24, 32}) {
        benchmark::RegisterBenchmark(("BltBlur/" + std::to_string(bits) + "bit").c_str(), BltBlur, bits);
    }
    return true;
}();

BENCHMARK(Memcpy);
BENCHMARK(BltPlainCopy);
BENCHMARK(BltKeyedCopy);
BENCHMARK(BltStretch2x);
BENCHMARK(BltKeyedStretch2x);
BENCHMARK(BltColorFill);

}  // namespace

BENCHMARK_MAIN();
