// The tables behind GDI handles. A handle is a number that names a record; numbers are never
// reused, so a stale handle finds nothing rather than someone else's record.
#include <unordered_map>
#include <variant>

#include "platform/gdi/gdi_objects.h"

namespace gdi_internal {
namespace {

using ObjectRecord = std::variant<std::unique_ptr<BitmapRecord>, BrushRecord>;

struct Tables {
    uintptr_t nextHandle = 0x100;
    std::unordered_map<uintptr_t, ObjectRecord> objects;
    std::unordered_map<uintptr_t, std::unique_ptr<DcRecord>> dcs;
};

// Never destroyed: game globals are destroyed after main returns and may still delete bitmaps.
Tables& AllTables() {
    static Tables* tables = new Tables();
    return *tables;
}

uintptr_t NewHandle() {
    Tables& tables = AllTables();
    const uintptr_t handle = tables.nextHandle;
    tables.nextHandle += 4;
    return handle;
}

uintptr_t Key(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

}  // namespace

HBITMAP AddBitmap(std::unique_ptr<BitmapRecord> bitmap) {
    if (!bitmap) {
        return nullptr;
    }
    const uintptr_t handle = NewHandle();
    AllTables().objects.emplace(handle, std::move(bitmap));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle names a record, it never points to one
    return reinterpret_cast<HBITMAP>(handle);
}

HGDIOBJ AddBrush(BrushRecord brush) {
    const uintptr_t handle = NewHandle();
    AllTables().objects.emplace(handle, brush);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle names a record, it never points to one
    return reinterpret_cast<HGDIOBJ>(handle);
}

BitmapRecord* FindBitmap(HGDIOBJ handle) {
    auto& objects = AllTables().objects;
    const auto found = objects.find(Key(handle));
    if (found == objects.end()) {
        return nullptr;
    }
    auto* bitmap = std::get_if<std::unique_ptr<BitmapRecord>>(&found->second);
    return bitmap != nullptr ? bitmap->get() : nullptr;
}

bool IsBrush(HGDIOBJ handle) {
    auto& objects = AllTables().objects;
    const auto found = objects.find(Key(handle));
    return found != objects.end() && std::holds_alternative<BrushRecord>(found->second);
}

void RemoveObject(HGDIOBJ handle) {
    AllTables().objects.erase(Key(handle));
}

HDC AddDc(std::unique_ptr<DcRecord> dc) {
    const uintptr_t handle = NewHandle();
    AllTables().dcs.emplace(handle, std::move(dc));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle names a record, it never points to one
    return reinterpret_cast<HDC>(handle);
}

DcRecord* FindDc(HDC handle) {
    auto& dcs = AllTables().dcs;
    const auto found = dcs.find(Key(handle));
    return found != dcs.end() ? found->second.get() : nullptr;
}

void RemoveDc(HDC handle) {
    AllTables().dcs.erase(Key(handle));
}

BitmapRecord* DrawingTarget(HDC handle) {
    DcRecord* dc = FindDc(handle);
    if (dc == nullptr) {
        return nullptr;
    }
    if (dc->kind == DcKind::Surface) {
        return dc->surfaceView.get();
    }
    return dc->kind == DcKind::Memory ? FindBitmap(dc->selected) : nullptr;
}

}  // namespace gdi_internal
