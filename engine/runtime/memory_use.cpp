// The running total of image and sound memory in kilobytes, and its peak, for the log.
#include "engine/runtime/windx.h"

void WinDX::AddMemoryUse(int kilobytes) {
    memoryInUseKB += kilobytes;
    if (memoryInUseKB > memoryPeakKB) {
        memoryPeakKB = memoryInUseKB;
    }
}
