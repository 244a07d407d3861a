// Image files by extension: TIFF through the engine's own reader and writer, BMP read through LoadImageA and
// written from the surface's pixels, other pictures read through OleLoadPicture; every loaded bitmap is
// converted into the image's pixel copy by one converter and then prepared.
#include "engine/media/image_files.h"

#include <cstdio>
#include <cstring>

#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/com/ole.h"
#include "platform/crt/crt.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/win32.h"

namespace {

// Picks a reader or writer by file extension and moves pixels between files, GDI bitmaps and
// images. Load clears the target, tries one or two readers, puts a placeholder in when they fail,
// and in either case ends with Prepare, which makes the image drawable. LoadBmp and LoadPicture
// both store the target in the member image and hand a bitmap to FromBitmap, which writes into
// that member, so image must be set first. Save goes the other way, from a surface through a
// memory bitmap to SaveBmp. The path kept here outlives single ImageExt objects, so LoadBmp can
// recognise a repeated load across them.
char lastBmpPath[260] = "";

// The result points into path and includes the dot, or is null when the path has no dot;
// ExtensionIs accepts that null and simply answers false.
const char* ExtensionOf(const char* path) {
    return std::strrchr(path, '.');
}

bool ExtensionIs(const char* ext, const char* wanted) {
    return ext != nullptr && crt::stricmp(ext, wanted) == 0;
}

// Both destinations, the member path and lastBmpPath, hold 260 bytes, which is the limit written
// here. A longer path is cut to 259 characters and still terminated.
void CopyPath(char* to, const char* from) {
    std::snprintf(to, 260, "%s", from);
}

}  // namespace

bool ImageExt::Load(const char* filePath, ImageQ* target, bool useAlpha) {
    return Load(filePath, target, useAlpha ? IMGOPT_ALPHA : 0u);
}

// Returns whether the file itself was read. The target ends up sized and prepared even when the
// result is false, so callers can tell a real picture from the placeholder only by the result or
// by hasContent.
bool ImageExt::Load(const char* filePath, ImageQ* target, uint32_t opts) {
    target->Destroy();
    target->Reset();
    std::snprintf(target->name, sizeof target->name, "%s", filePath);
    if (Tesmar.GetState() == STATE_RUNNING) {
        char line[300];
        std::snprintf(line, sizeof line, "%s:", filePath);
        const size_t length = std::strlen(line);
        // Pads short names with blanks to a 48-character column so that whatever is logged next
        // lines up. For "a.bmp:" the length is 6 and 42 blanks follow; names of 48 characters or
        // more stay as they are.
        if (length < 48) {
            std::memset(line + length, ' ', 48 - length);
            line[48] = '\0';
        }
        DebugOutput.Write(line, "");
    }
    const char* ext = ExtensionOf(filePath);
    bool ok = false;
    if (ExtensionIs(ext, ".TIFF") || ExtensionIs(ext, ".TIF")) {
        ok = LoadTiff(filePath, target);
    }
    // A TIFF the reader refused goes on to the picture loader, as every other picture does.
    if (!ok) {
        if (ExtensionIs(ext, ".BMP") || ExtensionIs(ext, ".DIB")) {
            ok = LoadBmp(filePath, target);
        } else {
            ok = LoadPicture(filePath, target);
        }
    }
    if (!ok) {
        // The readers may have failed before or after sizing the target, so it is sized afresh
        // here. High colour takes 2 bytes per pixel, hence the 64 * 64 * 2 bytes cleared below.
        target->Size(64, 64, IMG_HIGHCOLOR);
        std::memset(target->pixels, 0, 64 * 64 * 2);  // black, and with alpha fully transparent
        char text[600];
        std::snprintf(
            text, sizeof text,
            "The image in file %s did not load. \n\nMake sure the image is in that location and that "
            "this game's executable is in the correct location to find it.",
            filePath);
        MessageBoxA(nullptr, text, "Tesmar Error", MB_ICONERROR);
    }
    // Must come after the pixels are complete, since it converts them to the screen depth, decides
    // the alpha and uploads the result.
    target->Prepare(opts);
    if (ok) {
        target->hasContent = true;
    }
    return ok;
}

bool ImageExt::LoadBmp(const char* filePath, ImageQ* target) {
    // Loading the same path twice in a row waits 120 ms before the file is opened again. The
    // comparison is case-sensitive, and the path is recorded before the load, so a failed attempt
    // counts too.
    if (std::strcmp(filePath, lastBmpPath) == 0) {
        Sleep(120);
    }
    image = target;
    CopyPath(path, filePath);
    CopyPath(lastBmpPath, filePath);
    // LR_CREATEDIBSECTION keeps the file's own colour depth and gives the bitmap directly readable
    // bits, so FromBitmap can take its direct route and does not have to copy through device
    // contexts.
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, filePath, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
    if (bitmap == nullptr) {
        return false;
    }
    const bool result = FromBitmap(bitmap);
    DeleteObject(bitmap);
    return result;
}

// Reads the whole file into global memory, wraps it in a stream for OleLoadPicture and passes the
// resulting bitmap to FromBitmap. Each early return releases what has been acquired up to that
// point.
bool ImageExt::LoadPicture(const char* filePath, ImageQ* target) {
    image = target;
    CopyPath(path, filePath);
    FILE* file = crt::fopen(filePath, "rb");
    if (file == nullptr) {
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // Rejects an empty file as well as a failed ftell, which gives -1; the size is cast to
    // unsigned types below and must be positive by then.
    if (size <= 0) {
        std::fclose(file);
        return false;
    }
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
    if (memory == nullptr) {
        std::fclose(file);
        return false;
    }
    const size_t read = std::fread(GlobalLock(memory), 1, static_cast<size_t>(size), file);
    std::fclose(file);
    LPSTREAM stream = nullptr;
    // FALSE leaves the memory owned by this function rather than by the stream, which is why each
    // path from here frees it explicitly. A short read is treated as a failed load.
    if (read != static_cast<size_t>(size) || CreateStreamOnHGlobal(memory, FALSE, &stream) != S_OK ||
        stream == nullptr) {
        GlobalFree(memory);
        return false;
    }
    IPicture* picture = nullptr;
    const HRESULT loaded =
        OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<LPVOID*>(&picture));
    // The stream goes first because it still refers to the memory block freed on the next line.
    stream->Release();
    GlobalFree(memory);
    if (loaded != S_OK || picture == nullptr) {
        return false;
    }
    // Stays 0 if get_Handle fails, so the check below covers both a failed call and a picture
    // without a handle.
    OLE_HANDLE handle = 0;
    picture->get_Handle(&handle);
    if (handle == 0) {
        picture->Release();
        return false;
    }
    HBITMAP copy = static_cast<HBITMAP>(
        CopyImage(reinterpret_cast<HANDLE>(handle), IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG));
    if (copy == nullptr) {
        picture->Release();
        return false;
    }
    const bool result = FromBitmap(copy);
    DeleteObject(copy);
    picture->Release();
    return result;
}

// Sizes the member image to the bitmap and fills its pixel copy from the top row down. The bitmap
// stays the caller's to delete. A false result can leave the image unsized, which Load answers
// with its placeholder.
bool ImageExt::FromBitmap(HBITMAP bitmap) {
    if (bitmap == nullptr || image == nullptr) {
        return false;
    }
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    const int width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    const uint8_t* bits = static_cast<const uint8_t*>(info.bmBits);
    int stride = info.bmWidthBytes;
    int bitCount = info.bmBitsPixel;
    HBITMAP section = nullptr;
    bool ownBits = bits != nullptr;
    // A device-dependent bitmap reports no bits, so it is drawn into a temporary 32-bit section
    // whose memory can be read. The switch below then takes the 32-bit case for it, whatever depth
    // it had.
    if (bits == nullptr) {
        HDC sourceDc = CreateCompatibleDC(nullptr);
        HDC copyDc = CreateCompatibleDC(nullptr);
        if (sourceDc == nullptr || copyDc == nullptr) {
            if (sourceDc)
                DeleteDC(sourceDc);
            if (copyDc)
                DeleteDC(copyDc);
            return false;
        }
        BITMAPINFO header{};
        header.bmiHeader.biSize = 40;
        header.bmiHeader.biWidth = width;
        // A positive height makes the section bottom-up, the row order that rowOf expects.
        header.bmiHeader.biHeight = height;
        header.bmiHeader.biPlanes = info.bmPlanes;
        header.bmiHeader.biBitCount = 32;
        void* sectionBits = nullptr;
        section = CreateDIBSection(copyDc, &header, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
        if (section == nullptr) {
            DeleteDC(sourceDc);
            DeleteDC(copyDc);
            return false;
        }
        HGDIOBJ oldSource = SelectObject(sourceDc, bitmap);
        HGDIOBJ oldCopy = SelectObject(copyDc, section);
        BitBlt(copyDc, 0, 0, width, height, sourceDc, 0, 0, SRCCOPY);
        // The old objects go back before the contexts are deleted, because GDI cannot delete a
        // bitmap that is still selected into a context; the section is deleted at the end of this
        // method.
        SelectObject(sourceDc, oldSource);
        SelectObject(copyDc, oldCopy);
        DeleteDC(sourceDc);
        DeleteDC(copyDc);
        bits = static_cast<const uint8_t*>(sectionBits);
        bitCount = 32;
        stride = 4 * width;
    }
    bool converted = true;
    // Rows are stored bottom-up, so image row m lies at height - 1 - m: with a height of 4, image
    // row 0 is read from stored row 3. The stride includes the padding at the end of each row.
    auto rowOf = [&](int m) { return bits + static_cast<size_t>(height - 1 - m) * stride; };
    switch (bitCount) {
        case 8: {
            RGBQUAD table[256] = {};
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, bitmap);
            // The colour table can be read only while the section is selected into a context. This
            // case is reached only with the bitmap's own bits, since the temporary section is
            // 32-bit.
            GetDIBColorTable(dc, 0, 256, table);
            SelectObject(dc, old);
            DeleteDC(dc);
            image->Size(width, height, IMG_TRUECOLOR);
            for (int m = 0; m < height; ++m) {
                const uint8_t* row = rowOf(m);
                uint8_t* out = image->pixels + static_cast<size_t>(m) * width * 3;
                for (int x = 0; x < width; ++x) {
                    const RGBQUAD& c = table[row[x]];
                    out[x * 3] = c.rgbRed, out[x * 3 + 1] = c.rgbGreen, out[x * 3 + 2] = c.rgbBlue;
                }
            }
            break;
        }
        case 16:
            image->Size(width, height, IMG_HIGHCOLOR);
            for (int m = 0; m < height; ++m) {
                // Source words are 5-5-5 and the image wants 5-6-5, so red moves up one bit and
                // the 5-bit green is doubled to fill 6 bits. White, 0x7FFF, becomes 0xFFDF: red
                // 31, green 62, blue 31.
                const uint8_t* row = bits + static_cast<size_t>(height - 1 - m) * (stride / 2) * 2;
                uint16_t* out = reinterpret_cast<uint16_t*>(image->pixels) + static_cast<size_t>(m) * width;
                for (int x = 0; x < width; ++x) {
                    uint16_t w;
                    std::memcpy(&w, row + x * 2, 2);
                    out[x] = static_cast<uint16_t>((((w >> 10) & 31) << 11) | ((((w >> 5) & 31) * 2) << 5) |
                                                   (w & 31));
                }
            }
            break;
        case 24:
            image->Size(width, height, IMG_TRUECOLOR);
            for (int m = 0; m < height; ++m) {
                const uint8_t* row = rowOf(m);
                uint8_t* out = image->pixels + static_cast<size_t>(m) * width * 3;
                for (int x = 0; x < width; ++x) {
                    // The bitmap stores blue first; the image's 24-bit format stores red first.
                    out[x * 3] = row[x * 3 + 2], out[x * 3 + 1] = row[x * 3 + 1], out[x * 3 + 2] = row[x * 3];
                }
            }
            break;
        case 32:
            // Only a bitmap with its own bits is marked as carrying alpha in the fourth byte; a
            // section filled by BitBlt has no meaningful alpha there. The mark makes Prepare keep
            // these pixels at 32 bits until it has settled the alpha.
            image->Size(width, height,
                        ownBits ? static_cast<uint8_t>(IMG_TRUECOLOR32 | IMG_EMBEDALPHA) : IMG_TRUECOLOR32);
            for (int m = 0; m < height; ++m) {
                std::memcpy(image->pixels + static_cast<size_t>(m) * width * 4, rowOf(m),
                            static_cast<size_t>(width) * 4);
            }
            break;
        default:
            converted = false;  // other depths are a failed load: the placeholder follows
            break;
    }
    // Freed only after the switch, because bits points into the section's memory.
    if (section != nullptr) {
        DeleteObject(section);
    }
    return converted;
}

bool ImageExt::Save(const char* filePath, ImageQ* source) {
    const char* ext = ExtensionOf(filePath);
    if (ExtensionIs(ext, ".TIF") || ExtensionIs(ext, ".TIFF")) {
        return SaveTiff(filePath, source);
    }
    IDirectDrawSurface7* surface;
    // VIEWPORT stands for the screen and is compared as a pointer before source is dereferenced.
    // Other images must be in state '*', which Prepare sets once it has finished.
    if (source == VIEWPORT) {
        surface = Tesmar.GetBackBuffer();
    } else if (source != nullptr && source->state == '*') {
        surface = source->surface;
    } else {
        return false;
    }
    if (surface == nullptr) {
        return false;
    }
    if (source == VIEWPORT) {
        // DirectDraw refuses a device context for a locked surface, so any lock on the back buffer
        // has to be given up before GetDC.
        Tesmar.UnlockBackBuffer();
    }
    HDC surfaceDc = nullptr;
    if (surface->GetDC(&surfaceDc) != DD_OK) {
        return false;
    }
    HDC memoryDc = CreateCompatibleDC(surfaceDc);
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    surface->GetSurfaceDesc(&desc);
    // Made compatible with the surface's context; a fresh memory context holds a monochrome bitmap
    // and would give a one-bit copy.
    HBITMAP bitmap =
        CreateCompatibleBitmap(surfaceDc, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight));
    HGDIOBJ old = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), surfaceDc, 0, 0,
           SRCCOPY);
    // GetDIBits in SaveBmp requires that the bitmap is not selected into a device context.
    SelectObject(memoryDc, old);
    const bool result = SaveBmp(filePath, bitmap);
    DeleteDC(memoryDc);
    surface->ReleaseDC(surfaceDc);
    DeleteObject(bitmap);
    // For any other extension the BMP data has already been written under the requested name, so
    // the message tells the user how to rename the file. For "shot.png" the tail reads: replace
    // ".png" with ".bmp".
    if (ExtensionIs(ext, ".BMP") || ExtensionIs(ext, ".DIB")) {
        return result;
    }
    char tail[128];
    if (ext != nullptr) {
        std::snprintf(tail, 64, "replace \"%s\" with \".bmp\".", ext);
    } else {
        std::snprintf(tail, 64, "rename it to \"%s.bmp\".", filePath);
    }
    char text[512];
    std::snprintf(
        text, sizeof text,
        "Tesmar has been requested to save an ImageQ to \"%s\", but Tesmar only supports saving to .BMP or "
        ".TIFF files.\nTherefore, to open \"%s\", you will need to %s",
        filePath, filePath, tail);
    text[255] = '\0';  // at most 255 characters are kept
    MessageBoxA(nullptr, text, "Tesmar Warning", MB_ICONWARNING);
    return result;
}

bool ImageExt::SaveBmp(const char* filePath, HBITMAP bitmap) {
    bool result = true;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = 40;
    HDC dc = GetDC(nullptr);
    // With no buffer and a bit count of 0, this call only fills the header with the bitmap's
    // dimensions and format, from which the buffer size follows.
    GetDIBits(dc, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS);
    BITMAPINFOHEADER& header = info.bmiHeader;
    if (header.biSizeImage == 0) {
        const int rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        // Each row is rounded up to a multiple of 4 bytes. A width of 3 at 24 bits gives (72 + 31)
        // / 32 = 3 words, so 12 bytes per row.
        header.biSizeImage =
            static_cast<DWORD>(rows * (((header.biWidth * header.biBitCount) + 31) / 32) * 4);
    }
    uint8_t* buffer = new (std::nothrow) uint8_t[header.biSizeImage];
    if (buffer == nullptr) {
        DebugOutput.WriteLine("ImageExt::SaveBmp: Unable to Allocate Bitmap Memory");
        result = false;
    } else {
        // Asks for plain pixels without colour masks, so that the data can follow the 40-byte
        // header directly. That fixes the pixel offset at 14 + 40 = 54.
        header.biCompression = BI_RGB;
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(header.biHeight), buffer, &info, DIB_RGB_COLORS);
        FILE* file = crt::fopen(filePath, "wb");
        if (file == nullptr) {
            DebugOutput.WriteLine("ImageExt::SaveBmp: Unable to Create Bitmap File");
            result = false;
        } else {
            BITMAPFILEHEADER fileHeader{};
            fileHeader.bfType = 0x4D42;
            fileHeader.bfSize = 54 + header.biSizeImage;
            fileHeader.bfOffBits = 54;
            std::fwrite(&fileHeader, 14, 1, file);
            std::fwrite(&header, 40, 1, file);
            std::fwrite(buffer, header.biSizeImage, 1, file);
            std::fclose(file);
        }
    }
    ReleaseDC(nullptr, dc);
    delete[] buffer;
    return result;
}
