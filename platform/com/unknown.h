// IUnknown: the reference-counted base of every COM and DirectX object of the platform layer.
#pragma once

#include "platform/win32/windows_types.h"

class IUnknown {
  public:
    IUnknown() = default;
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    // The default answers only for the object's own interface; objects that expose more override it.
    virtual HRESULT QueryInterface(REFIID riid, void** object) {
        (void)riid;
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() { return ++references; }
    ULONG Release() {
        const ULONG remaining = --references;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

  protected:
    virtual ~IUnknown() = default;

  private:
    ULONG references = 1;
};
