// The media maker: draws, renders and synthesises every picture, sound, tune and map of the sample
// games into one media tree, the same bytes on every run.
//
//   tesmar_media <media tree> <TrueType font for the puzzle font> [<folder for PNG previews>]
#include <cstdio>
#include <exception>

#include "games.h"

int main(int argc, char** argv) {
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
