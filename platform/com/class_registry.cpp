// COM initialisation and CoCreateInstance over the classes the platform stand-ins register.
#include <cstring>
#include <map>

#include "platform/com/com.h"
#include "platform/com/com_internal.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/dmusic_internal.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_internal.h"

namespace com_internal {
namespace {

struct GuidOrder {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// The classes the platform's own stand-ins serve: DirectMusic's performance and loader, and
// DirectShow's filter graph. Never destroyed: objects may be created while globals are torn down.
std::map<GUID, ClassFactory, GuidOrder>& Registry() {
    static auto* registry = new std::map<GUID, ClassFactory, GuidOrder>{
        {CLSID_DirectMusicPerformance, dmusic_internal::CreatePerformance},
        {CLSID_DirectMusicLoader, dmusic_internal::CreateLoader},
        {CLSID_FilterGraph, dshow_internal::CreateFilterGraph},
    };
    return *registry;
}

int initialisations = 0;

}  // namespace

void RegisterClassFactory(REFCLSID clsid, ClassFactory factory) {
    Registry()[clsid] = std::move(factory);
}

void UnregisterClassFactory(REFCLSID clsid) {
    Registry().erase(clsid);
}

}  // namespace com_internal

using namespace com_internal;

HRESULT CoInitialize(LPVOID reserved) {
    (void)reserved;
    return initialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (initialisations > 0) {
        --initialisations;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (initialisations == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    const auto found = Registry().find(clsid);
    if (found == Registry().end() || (context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    const HRESULT result = found->second(iid, object);
    if (FAILED(result)) {
        *object = nullptr;
    }
    return result;
}
