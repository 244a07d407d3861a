// OLE Automation's picture loader: JPEG, GIF, PNG and BMP files from a stream, as a picture whose
// handle is a device-dependent bitmap at the display depth.
#pragma once

#include "platform/com/com.h"
#include "platform/gdi/gdi.h"

// Wide enough to hold any of the layer's GDI handles: (HBITMAP)handle gives the bitmap back.
using OLE_HANDLE = uintptr_t;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;

constexpr SHORT PICTYPE_UNINITIALIZED = -1;
constexpr SHORT PICTYPE_NONE = 0;
constexpr SHORT PICTYPE_BITMAP = 1;

// The stream holds nothing that decodes as a picture.
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1);

inline constexpr IID IID_IPicture = {
    0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

class IPicture : public IUnknown {
  public:
    virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
    virtual HRESULT get_hPal(OLE_HANDLE* palette) = 0;
    virtual HRESULT get_Type(SHORT* type) = 0;
    // Sizes in hundredths of a millimetre at 96 pixels per inch.
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    virtual HRESULT get_Attributes(DWORD* attributes) = 0;
};
using LPPICTURE = IPicture*;

// Reads `size` bytes of the stream (0: all of the rest) and decodes them. The picture keeps no
// reference to the stream or its memory. GIF transparency is not applied: a transparent index
// shows as its palette colour.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL runMode, REFIID iid, LPVOID* picture);
