// The numbers of the TIFF format that the engine's reader and writer share: field types and the
// reader's pixel modes.
#pragma once

#include <cstdint>

namespace tiff {

inline constexpr uint16_t kTypeShort = 3;
inline constexpr uint16_t kTypeLong = 4;
inline constexpr uint16_t kTypeRational = 5;

// ImageExt's tiffMode.
inline constexpr int32_t kModeBilevel = 0;
inline constexpr int32_t kModeGrey = 1;
inline constexpr int32_t kModeRgb = 2;
inline constexpr int32_t kModePalette = 3;
inline constexpr int32_t kModeRgba = 4;

}  // namespace tiff
