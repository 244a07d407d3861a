// ImageQ's lifetime (reset, destroy, size, create, load, recreate) and its format bits.
#include "engine/media/image.h"

#include <cstdio>
#include <cstring>

#include "engine/media/image_files.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/d3d/d3d.h"
#include "platform/win32/win32.h"

// The pointers must be null before Reset, which passes the pixel buffers to delete[].
ImageQ::ImageQ() {
    pixels = nullptr;
    alphaMap = nullptr;
    surface = nullptr;
    for (ImageQ*& copy : derivedCopies) {
        copy = nullptr;
    }
    Reset();
}

// Images are often globals destroyed after CleanUp: Destroy releases nothing DirectDraw no longer
// holds.
ImageQ::~ImageQ() {
    Destroy();
}

// Drops surface and device without releasing them, so an image that owns either must go through
// Destroy. Derived copies are not touched.
void ImageQ::Reset() {
    width = height = pixelCount = 0;
    format = 0;
    FreePixels();
    options = 0;
    state = 1;
    surfaceKind = 0;
    std::strcpy(name, "Uninitialized ImageQ");
    surface = nullptr;
    device = nullptr;
    ResetFilterArea();
    hasContent = false;
}

// Can be called repeatedly, as each pointer is cleared once dealt with. Deleting a derived copy
// runs this same method on it.
void ImageQ::Destroy() {
    if (surface != nullptr) {
        if (Tesmar.GetDirectDraw() != nullptr) {
            // Takes the surface out of the memory count in kilobytes: 256 by 256 at 32 bits gives
            // 4 * -65536 / 1024 = -256.
            Tesmar.AddMemoryUse((surfaceBits / 8) * -(surfaceWidth * surfaceHeight) / 1024);
            surface->Release();
        }
        surface = nullptr;
    }
    for (ImageQ*& copy : derivedCopies) {
        if (copy != nullptr) {
            delete copy;
            copy = nullptr;
        }
    }
    if (device != nullptr) {
        if (Tesmar.GetDirectDraw() != nullptr) {
            device->Release();
        }
        device = nullptr;
    }
    Reset();
}

// Clearing the pointers lets Reset and Destroy call this again without a double delete.
void ImageQ::FreePixels() {
    delete[] pixels;
    delete[] alphaMap;
    pixels = nullptr;
    alphaMap = nullptr;
}

// Replaces the pixel buffer without keeping or clearing its contents, and does not touch the
// surface. 100 by 50 in IMG_HIGHCOLOR takes 10000 bytes. A format without a layout bit changes
// nothing but shows a message.
void ImageQ::Size(int w, int h, uint8_t f) {
    if (FormatBit(f) == 0) {
        MessageBoxA(
            Tesmar.GetWindowHandle(),
            "Error: Image options passed to ImageQ::Size() must include a format such as IMG_HIGHCOLOR",
            "Tesmar Error", MB_ICONERROR);
        return;
    }
    delete[] pixels;
    pixels = new uint8_t[static_cast<size_t>(w) * h * BytesPerPixel(f)];
    if (f & IMG_ALPHAMAP) {
        delete[] alphaMap;
        alphaMap = new uint8_t[static_cast<size_t>(w) * h];
    }
    width = w;
    height = h;
    pixelCount = w * h;
    format = f;
}

void ImageQ::Create(int w, int h, bool alpha) {
    Create(w, h, alpha ? IMGOPT_ALPHA : 0u);
}

void ImageQ::Create(int w, int h, uint32_t opts) {
    Destroy();
    Reset();
    std::strcpy(name, "Created ImageQ");
    if (Tesmar.GetState() == STATE_RUNNING) {
        char padded[64];
        std::snprintf(padded, sizeof padded, "%-48s", "Created Image:");
        DebugOutput.Write(padded, "");
    }
    // Only the exact value IMGOPT_ALPHA starts with 32 bits; alpha combined with another option
    // starts as high colour. Prepare then receives the full options.
    Size(w, h, opts == IMGOPT_ALPHA ? static_cast<uint8_t>(IMG_TRUECOLOR32 | IMG_EMBEDALPHA) : IMG_HIGHCOLOR);
    Prepare(opts);
    Fill(0, 0, 0, 0);
    // Set last, so that a blank image counts as empty and Recreate does not bother to copy it.
    hasContent = false;
}

bool ImageQ::Load(const char* path, bool useAlpha) {
    ImageExt loader;
    return loader.Load(path, this, useAlpha);
}

// A picture and a separate mask: when only the mask loads, its shape in black stands in for the
// picture.
bool ImageQ::Load(const char* colorPath, const char* alphaPath) {
    const bool colorLoaded = Load(colorPath, true);
    if (!colorLoaded) {
        if (!Load(alphaPath, true)) {
            return false;
        }
        AdjustBrightness(-255, 0.0f);
    }
    const bool alphaLoaded = LoadAlpha(alphaPath);
    // Reports false when the mask had to replace the picture, although the image can then be
    // drawn.
    return colorLoaded && alphaLoaded;
}

// The mask is loaded while testing so that its surface writes no log line.
bool ImageQ::LoadAlpha(const char* path) {
    Tesmar.SetState(STATE_TESTING);
    ImageQ mask;
    const bool loaded = mask.Load(path, false);
    if (loaded) {
        mask.ApplyAsAlpha(this);
    }
    Tesmar.SetState(STATE_RUNNING);
    mask.Destroy();
    return loaded;
}

bool ImageQ::Save(const char* path) {
    ImageExt saver;
    return saver.Save(path, this);
}

// Equal options return at once, which spares the image a full rebuild.
void ImageQ::SetOptions(uint32_t opts) {
    if (opts != options) {
        Recreate(width, height, opts);
    }
}

void ImageQ::Resize(int w, int h) {
    if (w != width || h != height) {
        Recreate(w, h, options);
    }
}

// Create destroys the old pixels, so the picture waits in a temporary image of the new size and
// options and is copied back afterwards. An image without content is just created anew.
// STATE_TESTING keeps these steps out of the log.
void ImageQ::Recreate(int w, int h, uint32_t opts) {
    Tesmar.SetState(STATE_TESTING);
    if (hasContent) {
        ImageQ temporary;
        temporary.Create(w, h, opts);
        CopyTo(&temporary);
        Create(temporary.width, temporary.height, temporary.options);
        temporary.CopyTo(this);
        temporary.Destroy();
    } else {
        Create(w, h, opts);
    }
    Tesmar.SetState(STATE_RUNNING);
}

// The first matching layout bit decides. Embedded alpha adds one byte, so high colour grows from 2
// to 3, except in IMG_TRUECOLOR32, whose 4 bytes stay the same.
unsigned ImageQ::BytesPerPixel(uint8_t f) {
    const bool embedded = (f & IMG_EMBEDALPHA) != 0;
    if (f & IMG_8BIT)
        return embedded ? 2 : 1;
    if (f & 0x08)
        return embedded ? 2 : 0;
    if (f & IMG_HIGHCOLOR)
        return embedded ? 3 : 2;
    if (f & IMG_TRUECOLOR)
        return embedded ? 4 : 3;
    if (f & IMG_TRUECOLOR32)
        return 4;
    return 0;
}

// Returns the lowest layout bit that is set and ignores the alpha flags. Size takes 0 as a missing
// format.
unsigned ImageQ::FormatBit(uint8_t f) {
    for (unsigned bit : {0x04u, 0x08u, 0x10u, 0x20u, 0x40u}) {
        if (f & bit) {
            return bit;
        }
    }
    return 0;
}

void ImageQ::ClearFormatBits(uint8_t bits) {
    if (format & bits) {
        format ^= bits;
    }
}

// Uses the width and height of this moment, so call it after changing them; Reset zeroes both
// first and gets an empty area.
void ImageQ::ResetFilterArea() {
    filterArea[0] = 0;
    filterArea[1] = 0;
    filterArea[2] = width;
    filterArea[3] = height;
}
