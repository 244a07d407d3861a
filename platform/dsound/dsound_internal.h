// What the rest of the platform layer tells DirectSound: the application's focus.
#pragma once

namespace dsound_internal {

// The window layer calls this when the application gains or loses the focus. Buffers made without
// DSBCAPS_GLOBALFOCUS or DSBCAPS_STICKYFOCUS (all of the engine's) are silent while it is false; they
// go on playing and so are heard again, where they have got to, once it is true. True at start.
void SetApplicationFocused(bool focused);
bool IsApplicationFocused();

}  // namespace dsound_internal
