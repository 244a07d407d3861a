// The engine services the blend sheet links but does not use, which other parts of the engine
// have not built yet: the message backdrop, music and the screenshot. They do nothing here.
#include "engine/runtime/windx.h"

void WinDX::DrawMessageBackdrop(float, float, int, int, int, int, int, int, int) {}
void WinDX::PauseMusic() {}
void WinDX::ResumeMusic() {}
void WinDX::HandleMusicEvents() {}
void WinDX::TakeScreenshot() {}
