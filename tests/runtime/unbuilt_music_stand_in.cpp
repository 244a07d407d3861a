// The stand-in's music calls, kept apart from the rest of it: the DirectX half's tests hear the
// window's pause, resume and music events here, while the sound tests link the engine's own.
#include "engine/runtime/windx.h"
#include "unbuilt_services_stand_in.h"

using unbuilt::record;

void WinDX::PauseMusic() {
    record.calls.push_back("PauseMusic");
}

void WinDX::ResumeMusic() {
    record.calls.push_back("ResumeMusic");
}

void WinDX::HandleMusicEvents() {
    record.calls.push_back("HandleMusicEvents");
}
