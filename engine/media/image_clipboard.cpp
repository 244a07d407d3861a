// An image's picture onto the clipboard, through the engine's clipboard copy of its surface.
#include "engine/media/image.h"
#include "engine/media/image_files.h"
#include "engine/runtime/windx.h"

bool ImageExt::CopyToClipboard(ImageQ* source) {
    return Tesmar.CopyToClipboard(source);
}

bool ImageQ::CopyToClipboard() {
    ImageExt copier;
    return copier.CopyToClipboard(this);
}
