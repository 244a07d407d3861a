// IDirectDrawSurface7::Blt: checks the call, clips the destination (scaling the source with it),
// copies through a temporary buffer when the source overlaps the destination or has another
// format, and shows the primary surface when it was written.
#include <vector>

#include "platform/ddraw/blit.h"
#include "platform/ddraw/clipper.h"
#include "platform/ddraw/layer_state.h"
#include "platform/ddraw/presentation.h"
#include "platform/ddraw/rect_math.h"
#include "platform/ddraw/surface.h"

namespace ddraw_internal {

namespace {

// The Blt flags this layer carries out; the others are refused as unsupported.
constexpr DWORD HandledFlags =
    DDBLT_COLORFILL | DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE | DDBLT_WAIT | DDBLT_DONOTWAIT;

// The four-byte case is separate because shifting a 32-bit value by 32 is undefined. Two bytes
// give 0xFFFF and three give 0xFFFFFF.
uint32_t ValueMask(const PixelFormat& format) {
    return format.bytesPerPixel >= 4 ? 0xFFFFFFFFu : (1u << (format.bytesPerPixel * 8)) - 1;
}

// A buffer a blit copies its source into first.
struct Scratch {
    // resize never gives memory back, so after the largest blit so far later ones need no
    // allocation.
    std::vector<uint8_t> bytes;
    int pitch = 0;

    // Rows are packed without padding: 100 pixels of 2 bytes give a pitch of 200. The returned
    // view points into `bytes`, so it holds only until the next Prepare on the same buffer, which
    // may move the memory.
    Pixels Prepare(int width, int height, int bytesPerPixel) {
        pitch = width * bytesPerPixel;
        bytes.resize(static_cast<size_t>(pitch) * height);
        return Pixels{bytes.data(), pitch};
    }
};

// One buffer per thread, so blits on different threads never write into each other's copy.
Scratch& BlitScratch() {
    thread_local Scratch scratch;
    return scratch;
}

RECT Moved(const RECT& r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

HRESULT Surface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 sourceInterface, LPRECT sourceRect, DWORD flags,
                     LPDDBLTFX effects) {
    // Draws still queued on either surface must land before its pixels are read or overwritten, so
    // both are finished before any check can return.
    FinishQueuedDraws();
    if (Surface* source = From(sourceInterface); source != nullptr && source != this) {
        source->FinishQueuedDraws();
    }
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::Blt")) {
        return *failure;
    }
    if ((flags & ~HandledFlags) != 0) {
        return DDERR_UNSUPPORTED;
    }
    // Runs before `lost` is read, so a loss it applies already refuses this blit.
    TakeScheduledLoss();
    if (lost) {
        return DDERR_SURFACELOST;
    }
    // A busy surface is refused at once; neither DDBLT_WAIT nor DDBLT_DONOTWAIT changes that here.
    if (Busy()) {
        return DDERR_SURFACEBUSY;
    }
    // Only emptiness is checked here. Whether the rectangle may reach past the surface depends on
    // the clipper, which DestinationParts decides.
    const RECT dest = destRect != nullptr ? *destRect : Bounds();
    if (IsEmpty(dest)) {
        return DDERR_INVALIDRECT;
    }
    const bool needsEffects = (flags & (DDBLT_COLORFILL | DDBLT_KEYSRCOVERRIDE)) != 0;
    if (needsEffects && (effects == nullptr || effects->dwSize != sizeof(DDBLTFX))) {
        return DDERR_INVALIDPARAMS;
    }
    // A fill wins over any source or key passed with it, and neither is looked at.
    if ((flags & DDBLT_COLORFILL) != 0) {
        return ColorFill(dest, effects->dwFillColor);
    }

    Surface* source = From(sourceInterface);
    if (source == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (source->lost) {
        return DDERR_SURFACELOST;
    }
    if (source != this && source->Busy()) {
        return DDERR_SURFACEBUSY;
    }
    // Unlike the destination, the source rectangle is never cut: one that reaches past its surface
    // by a single pixel fails the blit.
    const RECT from = sourceRect != nullptr ? *sourceRect : source->Bounds();
    if (IsEmpty(from) || !Contains(source->Bounds(), from)) {
        return DDERR_INVALIDRECT;
    }
    // The override in `effects` wins over the surface's own key. Only the low value counts, so one
    // colour is left out rather than a range, and masking drops bits no pixel can hold: 0xFFFFF81F
    // becomes 0xF81F for two-byte pixels.
    std::optional<uint32_t> key;
    if ((flags & DDBLT_KEYSRCOVERRIDE) != 0) {
        key = effects->ddckSrcColorkey.dwColorSpaceLowValue & ValueMask(source->format);
    } else if ((flags & DDBLT_KEYSRC) != 0 && source->sourceKey) {
        // A source without a key has nothing to leave out: the copy is opaque.
        key = source->sourceKey->dwColorSpaceLowValue & ValueMask(source->format);
    }
    return Copy(dest, *source, from, key);
}

// The parts of `dest` that a blit writes: cut by the clipper, or the whole rectangle, which must
// then lie on the surface.
static HRESULT DestinationParts(const Surface& target, const RECT& dest, std::vector<RECT>& parts) {
    thread_local std::vector<RECT> clips;
    // ClipRects returns false when there is nothing to clip by, which falls through to the strict
    // bounds check. When it returns true, `parts` may end up empty and the blit still succeeds,
    // writing nothing.
    if (target.AttachedClipper() != nullptr && target.AttachedClipper()->ClipRects(target.Bounds(), clips)) {
        parts.clear();
        for (const RECT& clip : clips) {
            const RECT part = Intersection(clip, dest);
            if (!IsEmpty(part)) {
                parts.push_back(part);
            }
        }
        return DD_OK;
    }
    if (!Contains(target.Bounds(), dest)) {
        return DDERR_INVALIDRECT;
    }
    parts.assign(1, dest);
    return DD_OK;
}

// `parts` must not be empty, since front() is undefined then; both callers rule that out first.
static RECT BoundingBox(const std::vector<RECT>& parts) {
    RECT box = parts.front();
    for (const RECT& r : parts) {
        box = RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                   std::max(box.bottom, r.bottom)};
    }
    return box;
}

HRESULT Surface::ColorFill(const RECT& dest, DWORD fillValue) {
    if (format.depth) {
        return DDERR_UNSUPPORTED;
    }
    thread_local std::vector<RECT> parts;
    const HRESULT clipped = DestinationParts(*this, dest, parts);
    if (FAILED(clipped)) {
        return clipped;
    }
    for (const RECT& part : parts) {
        FillPixels(Pixels{bits.get(), pitch}, format.bytesPerPixel, part, fillValue & ValueMask(format));
    }
    if (IsPrimary() && !parts.empty()) {
        ShowPrimary(*this, BoundingBox(parts));
    }
    return DD_OK;
}

// Clips first, then decides whether to go through the scratch buffer, then blits part by part with
// one shared mapping.
HRESULT Surface::Copy(const RECT& dest, Surface& source, const RECT& from, std::optional<uint32_t> key) {
    if (format.depth != source.format.depth) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    thread_local std::vector<RECT> parts;
    const HRESULT clipped = DestinationParts(*this, dest, parts);
    if (FAILED(clipped)) {
        return clipped;
    }
    if (parts.empty()) {
        return DD_OK;
    }

    const bool converting = !(format == source.format);
    // Tested against the box around all parts, so it may report an overlap that no single part
    // has. That costs an extra copy but never a wrong pixel.
    const bool overlapping = &source == this && Intersects(BoundingBox(parts), from);
    const bool stretching = RectWidth(dest) != RectWidth(from) || RectHeight(dest) != RectHeight(from);
    // The mapping keeps the uncut rectangles, so clipping doesn't change the scale: with 100
    // source pixels stretched to 200, a part starting 50 pixels into the destination reads from 25
    // pixels into the source.
    BlitMapping mapping{dest, from};
    ConstPixels pixels{source.bits.get(), source.pitch};
    const PixelFormat* pixelFormat = &source.format;

    // Work on a copy of the source rectangle when the blit would read what it writes, or when a
    // filtered stretch needs the source in the destination's format.
    if (overlapping || (converting && stretching && !key)) {
        // A key is a value in the source's format, so a keyed blit keeps that format in the copy
        // and compares before converting.
        const bool convertFirst = converting && !key;
        const PixelFormat& copyFormat = convertFirst ? format : source.format;
        Pixels copy = BlitScratch().Prepare(RectWidth(from), RectHeight(from), copyFormat.bytesPerPixel);
        const RECT whole{0, 0, RectWidth(from), RectHeight(from)};
        if (convertFirst) {
            ConvertPixels(source.format, pixels, from, copyFormat, copy);
        } else {
            // Copied one to one and without the key, so pixels of the key colour are still in the
            // copy for the final blit to leave out.
            BlitPixels(copyFormat, copy, pixels, BlitMapping{whole, from}, whole, std::nullopt);
        }
        pixels = ConstPixels{copy.bits, copy.pitch};
        pixelFormat = &copyFormat;
        // The copy starts at its own origin, so a source of (10, 20, 50, 60) becomes (0, 0, 40,
        // 40).
        mapping.source = Moved(from, -from.left, -from.top);
    }
    for (const RECT& part : parts) {
        // Compares the current format instead of using `converting`, because the copy may already
        // be in the destination's format.
        if (*pixelFormat == format) {
            BlitPixels(format, Pixels{bits.get(), pitch}, pixels, mapping, part, key);
        } else {
            BlitConverting(*pixelFormat, pixels, format, Pixels{bits.get(), pitch}, mapping, part, key);
        }
    }
    if (IsPrimary()) {
        ShowPrimary(*this, BoundingBox(parts));
    }
    return DD_OK;
}

}  // namespace ddraw_internal
