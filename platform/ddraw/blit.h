// The pixel work of Blt: fills, exact and colour-keyed copies, bilinear and nearest stretching,
// and format conversion, on raw surface memory.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ddraw/pixel_format.h"
#include "platform/win32/windows_types.h"

namespace ddraw_internal {

// Pixel memory: `bits` is pixel (0, 0), rows `pitch` bytes apart.
struct Pixels {
    uint8_t* bits = nullptr;
    int pitch = 0;
};

struct ConstPixels {
    const uint8_t* bits = nullptr;
    int pitch = 0;
};

// Which source rectangle maps onto which destination rectangle; a clipped blit writes only part
// of `dest` but samples the source as the whole mapping says.
struct BlitMapping {
    RECT dest;
    RECT source;
};

// Which loops stretches use. By default the fastest the processor has (AVX-512, AVX2, or the
// portable ones) and shortcuts such as copying a row already drawn; tests choose the plain
// portable loops, or AVX2 at most, to compare them all, as they give the same pixels.
enum class BlitLoops { Plain, Avx2, Best };
void ChooseBlitLoops(BlitLoops loops);

void FillPixels(Pixels target, int bytesPerPixel, const RECT& area, uint32_t value);

// Same format on both sides. Equal sizes copy exactly; other sizes stretch, bilinearly, or by
// the nearest pixel when a colour key is given (a key is an exact raw value: filtering would
// blend keyed pixels into their neighbours). Writes the destination pixels inside `clip`.
// Source and destination must not overlap.
void BlitPixels(const PixelFormat& format, Pixels target, ConstPixels source, const BlitMapping& mapping,
                const RECT& clip, std::optional<uint32_t> key);

// Between two formats, by the nearest pixel, comparing the key with raw source values.
void BlitConverting(const PixelFormat& from, ConstPixels source, const PixelFormat& to, Pixels target,
                    const BlitMapping& mapping, const RECT& clip, std::optional<uint32_t> key);

// Copies rectangle `area` of `source` to (0, 0) of `target` converting each pixel.
void ConvertPixels(const PixelFormat& from, ConstPixels source, const RECT& area, const PixelFormat& to,
                   Pixels target);

}  // namespace ddraw_internal
