// Creation of the DirectMusic classes, for COM's class registry (CoCreateInstance) to call:
// CLSID_DirectMusicPerformance -> CreatePerformance, CLSID_DirectMusicLoader -> CreateLoader.
// Each answers an interface the class has (IID_IDirectMusicPerformance or ...2, IID_IDirectMusicLoader,
// IID_IUnknown) or E_NOINTERFACE, as a class factory's CreateInstance does.
#pragma once

#include "platform/dmusic/dmusic.h"

namespace dmusic_internal {

HRESULT CreatePerformance(REFIID riid, void** object);
HRESULT CreateLoader(REFIID riid, void** object);

}  // namespace dmusic_internal
