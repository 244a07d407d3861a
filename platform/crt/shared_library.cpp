// Shared libraries opened on first use: dlopen by soname, functions found with dlsym.
#include "platform/crt/shared_library.h"

#include <dlfcn.h>

namespace crt {

SharedLibrary::SharedLibrary(const char* name) : soname(name) {
    // Local: the library's symbols stay out of the program's global scope, as no other code uses them.
    handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : soname + " could not be opened";
    }
}

void* SharedLibrary::FindSymbol(const char* name) {
    void* symbol = handle != nullptr ? dlsym(handle, name) : nullptr;
    if (symbol == nullptr && error.empty()) {
        error = soname + " has no function " + name;
    }
    return symbol;
}

}  // namespace crt
