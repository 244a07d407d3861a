// The engine services the blend sheet links but does not use, which other parts of the engine
// have not built yet: the screenshot. It does nothing here.
#include "engine/runtime/windx.h"

void WinDX::TakeScreenshot() {}
