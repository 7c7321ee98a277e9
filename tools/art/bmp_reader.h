// Reads an 8-bit palettised Windows bitmap, keeping every header field as stored so that callers
// can check them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "indexed_bitmap.h"

namespace art {

struct BmpHeaders {
  // File header.
  std::uint16_t magic = 0;
  std::uint32_t file_size = 0;
  std::uint16_t reserved1 = 0, reserved2 = 0;
  std::uint32_t pixel_offset = 0;
  // Information header.
  std::uint32_t info_size = 0;
  std::int32_t width = 0, height = 0;  // a positive height means rows bottom-up
  std::uint16_t planes = 0, bits_per_pixel = 0;
  std::uint32_t compression = 0, image_size = 0;
  std::int32_t x_pixels_per_metre = 0, y_pixels_per_metre = 0;
  std::uint32_t colours_used = 0, colours_important = 0;
};

struct BmpFile {
  BmpHeaders headers;
  std::uint64_t actual_file_size = 0;
  std::vector<std::uint8_t> palette_reserved;  // the fourth byte of each palette entry
  IndexedBitmap bitmap{0, 0};
};

// Throws std::runtime_error naming the problem when the file is missing, cut short, or not an
// uncompressed 8-bit bitmap with a 40-byte information header.
BmpFile read_bmp(const std::filesystem::path& path);

}  // namespace art
