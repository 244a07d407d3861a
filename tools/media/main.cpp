// The media maker: draws, renders and synthesises every picture, sound, tune and map of the sample
// games into one media tree, the same bytes on every run.
//
//   tesmar_media <media tree> <TrueType font for the puzzle font> [<folder for PNG previews>]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "games.h"

namespace {

// Cairo draws through pixman, which picks SIMD code for the processor as it loads; those paths round
// differently, so the same drawing would come out in other bytes on another machine. With every
// SIMD path turned off pixman runs its C code (its fast paths included: only they fill solid
// boxes), the same everywhere. Pixman reads
// PIXMAN_DISABLE only while loading, so the maker starts itself once more with it set; pixman then
// names each path it turns off on the standard output, which the second start keeps quiet.
constexpr const char* kPlainPixman =
    "mmx sse2 ssse3 avx2 arm-simd arm-neon arm-iwmmxt vmx mips-dspr2 loongson-mmi";
constexpr const char* kSavedOutput = "TESMAR_MEDIA_STDOUT";

bool PixmanIsPlain() {
    const char* disabled = std::getenv("PIXMAN_DISABLE");
    return disabled != nullptr && std::strcmp(disabled, kPlainPixman) == 0;
}

// Returns only when the restart fails.
void RestartWithPlainPixman(char** argv) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    if (saved < 0 || quiet < 0) {
        return;
    }
    setenv("PIXMAN_DISABLE", kPlainPixman, 1);
    setenv(kSavedOutput, std::to_string(saved).c_str(), 1);
    dup2(quiet, STDOUT_FILENO);
    execv("/proc/self/exe", argv);
    dup2(saved, STDOUT_FILENO);
}

void RestoreOutput() {
    if (const char* saved = std::getenv(kSavedOutput)) {
        const int fd = std::atoi(saved);
        std::fflush(stdout);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        unsetenv(kSavedOutput);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!PixmanIsPlain()) {
        RestartWithPlainPixman(argv);
        std::fprintf(stderr, "tesmar_media: cannot restart with pixman's plain code: %s\n",
                     std::strerror(errno));
        return 1;
    }
    RestoreOutput();
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s <media tree> <font file> [<preview folder>]\n", argv[0]);
        return 2;
    }
    try {
        const media::MediaTree tree(argv[1], argc == 4 ? argv[3] : "");
        media::MakeBrambletMedia(tree, argv[2]);
        media::MakeBrambletTune(tree);
        media::MakeSkyrendMedia(tree);
        media::MakeFyrnolMedia(tree);
        media::MakeTilwenMedia(tree);
        media::MakeNavrelMedia(tree);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tesmar_media: %s\n", error.what());
        return 1;
    }
    return 0;
}
