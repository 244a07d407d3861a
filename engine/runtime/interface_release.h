// Releasing the DirectX interfaces the engine object holds: each pointer is released once and left
// null, so a rebuild or a second shut-down finds nothing to release twice.
#pragma once

#include "platform/dinput/dinput.h"

template <typename Interface>
void ReleaseInterface(Interface*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// An input device is given back to the system before it is released.
inline void ReleaseInputDevice(IDirectInputDevice*& device) {
    if (device != nullptr) {
        device->Unacquire();
        ReleaseInterface(device);
    }
}
