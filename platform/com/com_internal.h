// How a platform stand-in offers its classes to CoCreateInstance.
#pragma once

#include <functional>

#include "platform/win32/windows_types.h"

namespace com_internal {

// Makes a new object and answers for `iid` as QueryInterface would: S_OK with *object set (one
// reference for the caller), or a failure code with *object null.
using ClassFactory = std::function<HRESULT(REFIID iid, void** object)>;

// Registers (or replaces) the factory of a class. Register before the first CoCreateInstance of
// the class; the registry lives as long as the program.
void RegisterClassFactory(REFCLSID clsid, ClassFactory factory);
void UnregisterClassFactory(REFCLSID clsid);

}  // namespace com_internal
