// The main of every game's frame benchmark: the benchmarks, then the engine shut down while the
// game's globals (images, sounds and music still playing) are alive, before they are destroyed.
#include "game_frame.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    game_frame::StopGame();
    benchmark::Shutdown();
    return 0;
}
