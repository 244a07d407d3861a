// The recording stand-in's music calls, kept apart from the rest of it: the runtime's own tests hear
// the window's pause, resume and music events here, while the sound tests link the engine's real ones.
#include "directx_half_double.h"
#include "engine/runtime/windx.h"

using directx_double::record;

void WinDX::PauseMusic() {
    record.calls.push_back("PauseMusic");
}

void WinDX::ResumeMusic() {
    record.calls.push_back("ResumeMusic");
}

void WinDX::HandleMusicEvents() {
    record.calls.push_back("HandleMusicEvents");
}
