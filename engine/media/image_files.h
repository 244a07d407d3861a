// ImageExt: loading images by extension (BMP through the system's bitmap loader, other pictures
// through the OLE picture loader) and saving them as BMP; a load that fails leaves a black 64 x 64
// placeholder and a message box.
#pragma once

#include <cstdint>

#include "platform/win32/windows_types.h"

class ImageQ;

class ImageExt {
  public:
    ImageExt() = default;
    explicit ImageExt(ImageQ* imageToUse) : image(imageToUse) {}
    ~ImageExt() { image = nullptr; }

    bool Load(const char* path, ImageQ* target, bool useAlpha);
    bool Load(const char* path, ImageQ* target, uint32_t opts);
    bool LoadBmp(const char* path, ImageQ* target);
    bool LoadPicture(const char* path, ImageQ* target);
    bool FromBitmap(HBITMAP bitmap);
    bool Save(const char* path, ImageQ* source);
    bool SaveBmp(const char* path, HBITMAP bitmap);
    bool CopyToClipboard(ImageQ* source);

    ImageQ* image = nullptr;
    char path[260] = {};
};
