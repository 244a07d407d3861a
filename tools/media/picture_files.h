// The picture formats the games read: 24-bit bottom-up BMP, GIF (giflib), JPEG (stb_image_write) and
// 8-bit RGBA TIFF with an unassociated-alpha extra sample (libtiff). Each throws on failure.
#pragma once

#include <filesystem>

#include "picture.h"

namespace media {

// Colour only; alpha is dropped (the games take alpha from black, from a mask or from a TIFF).
void WriteBmp24(const Picture& picture, const std::filesystem::path& path);
// Up to 256 colours: exact when the picture has no more, otherwise a median-cut palette.
void WriteGif(const Picture& picture, const std::filesystem::path& path);
void WriteJpeg(const Picture& picture, const std::filesystem::path& path, int quality);
// Uncompressed, one strip, alpha as stored.
void WriteTiffRgba(const Picture& picture, const std::filesystem::path& path);

}  // namespace media
