// Stock objects: distinct, never-freed handles; only their identity is used by window classes.
#include "platform/win32/stock_objects.h"

HGDIOBJ GetStockObject(int object) {
    static char stockObjects[32];
    if (object < 0 || object >= static_cast<int>(sizeof stockObjects)) {
        return nullptr;
    }
    return reinterpret_cast<HGDIOBJ>(&stockObjects[object]);
}
