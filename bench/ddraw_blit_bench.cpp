// DirectDraw Blt speed at 800 x 600 in 5-6-5: a plain copy, a colour-keyed copy, a 2x stretch
// and a colour fill, in megapixels written per second, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_internal.h"
#include "test_host.h"

namespace {

constexpr int Width = 800;
constexpr int Height = 600;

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

    IDirectDrawSurface7* Surface(int width, int height) {
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 16;
        desc.ddpfPixelFormat.dwRBitMask = 0xF800;
        desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
        desc.ddpfPixelFormat.dwBBitMask = 0x001F;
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
    state.counters["pixels"] =
        benchmark::Counter(Width * Height, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * Width * Height * 2);
}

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

void BltCopy(benchmark::State& state, DWORD flags, int sourceWidth, int sourceHeight) {
    Screen screen;
    IDirectDrawSurface7* source = screen.Surface(sourceWidth, sourceHeight);
    IDirectDrawSurface7* dest = screen.Surface(Width, Height);
    Screen::Paint(source);
    DDCOLORKEY key{0, 0};
    source->SetColorKey(DDCKEY_SRCBLT, &key);
    for (auto _ : state) {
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

BENCHMARK(Memcpy);
BENCHMARK(BltPlainCopy);
BENCHMARK(BltKeyedCopy);
BENCHMARK(BltStretch2x);
BENCHMARK(BltKeyedStretch2x);
BENCHMARK(BltColorFill);

}  // namespace

BENCHMARK_MAIN();
