// What the rest of the platform layer gives DirectShow, and how COM creates its filter graph.
#pragma once

#include <functional>

#include "platform/dshow/dshow.h"

namespace dshow_internal {

// Posts a window message (PostMessage). The graph calls it from the audio thread when it queues an
// event for a notify window, so it must be safe to call from any thread.
using WindowMessagePoster = std::function<void(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;
void SetWindowMessagePoster(WindowMessagePoster poster);

// For COM's class registry: CLSID_FilterGraph -> CreateFilterGraph. Answers IID_IGraphBuilder,
// IID_IMediaControl, IID_IMediaPosition, IID_IMediaEvent(Ex), IID_IBasicAudio or IID_IUnknown.
HRESULT CreateFilterGraph(REFIID riid, void** object);

}  // namespace dshow_internal
