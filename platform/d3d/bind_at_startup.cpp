// Compiled into every program that links tesmar_direct3d_startup, so that DirectDraw answers
// for IID_IDirect3D7 before main: nothing in the engine names Direct3D's code, which a static
// library would otherwise leave out.
#include "platform/d3d/surface_access.h"

namespace {

const bool boundToDirectDraw = [] {
    d3d_internal::BindToDirectDraw();
    return true;
}();

}  // namespace
