/*
 * Turns an indexed bitmap into the bytes of an uncompressed 8-bit Windows bitmap and writes them
 * to disk. The encoder works out its sizes first, because the header holds the file size and the
 * pixel offset, and from then on only appends. The order of the calls is therefore the layout of
 * the file, and moving or dropping one shifts everything after it.
 */
#include "bmp_writer.h"

#include <fstream>
#include <stdexcept>

namespace art {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPaletteSize = 256 * 4;

// Low byte first, as the format requires, whatever the machine's own byte order.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::vector<std::uint8_t> encode_bmp(const IndexedBitmap& bitmap) {
  const std::uint32_t row_stride = (static_cast<std::uint32_t>(bitmap.width) + 3) & ~3u;
  const std::uint32_t image_size = row_stride * static_cast<std::uint32_t>(bitmap.height);
  // 14 + 40 + 1024 = 1078: the pixels start right after the full 256-entry palette.
  const std::uint32_t pixel_offset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;

  std::vector<std::uint8_t> out;
  out.reserve(pixel_offset + image_size);
  // File header.
  out.push_back('B');
  out.push_back('M');
  put32(out, pixel_offset + image_size);
  put16(out, 0);
  put16(out, 0);
  put32(out, pixel_offset);
  // Information header; a positive height means the rows are stored bottom-up.
  put32(out, kInfoHeaderSize);
  put32(out, static_cast<std::uint32_t>(bitmap.width));
  put32(out, static_cast<std::uint32_t>(bitmap.height));
  put16(out, 1);  // planes
  put16(out, 8);  // bits per pixel
  put32(out, 0);  // no compression
  put32(out, image_size);
  put32(out, static_cast<std::uint32_t>(kPixelsPerMetre));
  put32(out, static_cast<std::uint32_t>(kPixelsPerMetre));
  put32(out, 256);  // colours used
  put32(out, 256);  // colours important
  // Palette, stored blue, green, red, reserved.
  for (const Rgb& c : bitmap.palette) {
    out.push_back(c.blue);
    out.push_back(c.green);
    out.push_back(c.red);
    out.push_back(0);
  }
  for (int y = bitmap.height - 1; y >= 0; --y) {
    for (int x = 0; x < bitmap.width; ++x) out.push_back(bitmap.at(x, y));
    // Zero bytes fill each row up to the stride; a width of 94 gets two.
    for (std::uint32_t pad = bitmap.width; pad < row_stride; ++pad) out.push_back(0);
  }
  return out;
}

void write_bmp(const IndexedBitmap& bitmap, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = encode_bmp(bitmap);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed open is reported here too: the stream is already in a failed state, so the write does
  // nothing.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace art
