// Writes an IndexedBitmap as the Windows bitmap form the gauge host loads from a module's
// resources: 40-byte information header, 8 bits per pixel, no compression, rows bottom-up,
// a full 256-entry palette.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "indexed_bitmap.h"

namespace art {

// 300 dots per inch, the resolution the gauge artwork has always carried.
constexpr std::int32_t kPixelsPerMetre = 11810;

std::vector<std::uint8_t> encode_bmp(const IndexedBitmap& bitmap);

// Throws std::runtime_error when the file cannot be written.
void write_bmp(const IndexedBitmap& bitmap, const std::filesystem::path& path);

}  // namespace art
