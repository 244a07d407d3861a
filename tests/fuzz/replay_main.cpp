// Replay driver for the fuzz harnesses in builds without libFuzzer.
//
// Feeds the harness every seed file named on the command line (directories are walked), then a
// fixed set of mutations of each seed: every prefix at 64 evenly spaced lengths, and 256 single-byte
// changes chosen by a seeded generator. The same inputs every run, so a failure repeats.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int SkippedExitCode = 77;  // CTest's SKIP_RETURN_CODE for the replay tests

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Run(const std::vector<uint8_t>& input) {
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
}

void ReplayWithMutations(const std::vector<uint8_t>& seed) {
    Run(seed);
    const size_t steps = 64;
    for (size_t i = 0; i < steps; ++i) {
        Run(std::vector<uint8_t>(seed.begin(),
                                 seed.begin() + static_cast<ptrdiff_t>(seed.size() * i / steps)));
    }
    if (seed.empty()) {
        return;
    }
    uint32_t state = 12345;
    for (int i = 0; i < 256; ++i) {
        state = state * 1103515245u + 12345u;
        std::vector<uint8_t> mutated = seed;
        mutated[(state >> 8) % mutated.size()] ^= static_cast<uint8_t>(1u + (state >> 24) % 255u);
        Run(mutated);
    }
}

}  // namespace

int main(int argc, char** argv) {
    size_t seeds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    ReplayWithMutations(ReadWholeFile(entry.path()));
                    ++seeds;
                }
            }
        } else if (std::filesystem::is_regular_file(path)) {
            ReplayWithMutations(ReadWholeFile(path));
            ++seeds;
        }
    }
    Run({});
    if (seeds == 0) {
        // Without its seeds (the shared test files absent) the replay has tested next to nothing:
        // CTest reports it skipped, not passed.
        std::printf("skipped: none of the seed files named on the command line exists\n");
        return SkippedExitCode;
    }
    std::printf("replayed %zu seed files with their mutations\n", seeds);
    return 0;
}
