// A shared library opened by its soname when first needed (dlopen), for the platform's parts whose
// library is large to load and not every program uses, such as the audio decoders. A library once
// opened stays loaded for the life of the process, as a linked one would.
#pragma once

#include <string>

namespace crt {

class SharedLibrary {
  public:
    // Opens `soname` through the dynamic linker's usual search; Error() says why when it cannot be.
    explicit SharedLibrary(const char* soname);

    // What went wrong first: the library missing, or the first function it lacks.
    const std::string& Error() const { return error; }

    // Points `function` at the library's function `name`; false (and the error kept) when the library
    // is not open or lacks it. The caller names the function's own type, taken from its header.
    template <typename Function>
    bool Find(const char* name, Function*& function) {
        function = reinterpret_cast<Function*>(FindSymbol(name));
        return function != nullptr;
    }

  private:
    void* FindSymbol(const char* name);

    void* handle = nullptr;
    std::string soname;
    std::string error;
};

}  // namespace crt
