// The sdl host: one real SDL2 window, keyboard, mouse, message boxes and audio device.
#pragma once

#include <memory>

#include "platform/host/host.h"

namespace host {

// The sdl host, or null (with the reason on stderr) when SDL's video cannot start.
std::unique_ptr<Host> CreateSdlHost();

}  // namespace host
