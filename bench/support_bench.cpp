// The support library's hot paths: projecting a point (once per drawn 3D corner), rebuilding the view
// (once per camera move) and decoding PackBits runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/support/byte_order.h"
#include "engine/support/camera.h"

namespace {

void ProjectPoint(benchmark::State& state) {
    Camera camera;
    Vector3F point(10, 20, 30);
    float x = 0, y = 0, depth = 0;
    for (auto _ : state) {
        camera.Project(point, x, y, depth);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(depth);
        // Moving the point gives Project a new input on every pass, so the projection cannot be
        // worked out once and lifted out of the loop.
        point.x += 0.001f;
    }
}
BENCHMARK(ProjectPoint);

void OrbitWithRoll(benchmark::State& state) {
    Camera camera;
    camera.SetRoll(15);
    float azimuth = 0;
    for (auto _ : state) {
        camera.SetOrbit(Vector3F(azimuth, 30, 200));
        azimuth += 0.5f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(OrbitWithRoll);

void PackBitsDecode(benchmark::State& state) {
    std::vector<uint8_t> source;
    for (int i = 0; i < 64 * 1024; ++i) {
        // Five zeros alternate with five bytes that count up (0 0 0 0 0 5 6 7 8 9 0 ...), so the
        // data mixes short runs with stretches that do not repeat.
        source.push_back(static_cast<uint8_t>((i / 5) % 2 == 0 ? 0 : i));
    }
    // Data that does not pack grows by its header bytes, so the buffer adds one byte per 127 and
    // one more: 65536 + 516 + 1 = 66053.
    std::vector<uint8_t> packets(source.size() + source.size() / 127 + 1);
    const int packed =
        ByteOrder::PackBitsEncode(source.data(), packets.data(), static_cast<int>(source.size()));
    std::vector<uint8_t> decoded(source.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ByteOrder::PackBitsDecode(packets.data(), decoded.data(), packed,
                                                           static_cast<int>(decoded.size())));
    }
    // The rate counts decoded bytes, not the packed ones read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(PackBitsDecode);

}  // namespace

BENCHMARK_MAIN();
