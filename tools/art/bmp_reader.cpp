/*
 * Loads the whole file into memory, then decodes it by absolute byte offsets through a
 * bounds-checked reader. The header fields are copied out first and checked afterwards, but before
 * the bitmap is allocated, so a refused size never reaches the allocation. Palette and pixels
 * follow, with the rows put in top-down order whichever way they were stored. A failed check
 * throws, so the caller gets no partly filled result.
 */
#include "bmp_reader.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace art {
namespace {

class ByteReader {
 public:
  ByteReader(const std::vector<std::uint8_t>& bytes, const std::string& name)
      : bytes_(bytes), name_(name) {}
  std::uint32_t u(std::size_t offset, int size) const {
    if (offset + size > bytes_.size()) throw std::runtime_error(name_ + ": file cut short");
    std::uint32_t v = 0;
    // Values are little-endian, so the loop starts at the highest byte: bytes 36 04 (hex) read
    // with size 2 give 0x0436, or 1078.
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes_[offset + i];
    return v;
  }
  std::uint8_t byte(std::size_t offset) const { return static_cast<std::uint8_t>(u(offset, 1)); }

 private:
  // Both members are references, so the bytes and the name must outlive the reader.
  const std::vector<std::uint8_t>& bytes_;
  const std::string& name_;
};

}  // namespace

BmpFile read_bmp(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error(name + ": cannot open");
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  const ByteReader in(bytes, name);

  BmpFile out;
  out.actual_file_size = bytes.size();
  BmpHeaders& h = out.headers;
  h.magic = static_cast<std::uint16_t>(in.u(0, 2));
  h.file_size = in.u(2, 4);
  h.reserved1 = static_cast<std::uint16_t>(in.u(6, 2));
  h.reserved2 = static_cast<std::uint16_t>(in.u(8, 2));
  h.pixel_offset = in.u(10, 4);
  h.info_size = in.u(14, 4);
  h.width = static_cast<std::int32_t>(in.u(18, 4));
  h.height = static_cast<std::int32_t>(in.u(22, 4));
  h.planes = static_cast<std::uint16_t>(in.u(26, 2));
  h.bits_per_pixel = static_cast<std::uint16_t>(in.u(28, 2));
  h.compression = in.u(30, 4);
  h.image_size = in.u(34, 4);
  h.x_pixels_per_metre = static_cast<std::int32_t>(in.u(38, 4));
  h.y_pixels_per_metre = static_cast<std::int32_t>(in.u(42, 4));
  h.colours_used = in.u(46, 4);
  h.colours_important = in.u(50, 4);
  if (h.magic != 0x4D42) throw std::runtime_error(name + ": not a bitmap");
  if (h.info_size != 40 || h.bits_per_pixel != 8 || h.compression != 0)
    throw std::runtime_error(name + ": not an uncompressed 8-bit bitmap with a 40-byte header");
  // Zero height is refused but a negative one passes, because its sign gives the row order used
  // below.
  if (h.width <= 0 || h.height == 0 || std::abs(h.width) > 4096 || std::abs(h.height) > 4096)
    throw std::runtime_error(name + ": implausible size");

  const int palette_entries = h.colours_used == 0 ? 256 : static_cast<int>(h.colours_used);
  const int width = h.width, height = std::abs(h.height);
  out.bitmap = IndexedBitmap(width, height);
  const std::size_t palette_at = 14 + h.info_size;
  // Entries past 256 are ignored, since a one-byte pixel cannot index them.
  for (int i = 0; i < palette_entries && i < 256; ++i) {
    const std::size_t at = palette_at + 4 * static_cast<std::size_t>(i);
    out.bitmap.palette[i] = {in.byte(at + 2), in.byte(at + 1), in.byte(at)};
    out.palette_reserved.push_back(in.byte(at + 3));
  }
  // Stored rows are padded to a multiple of four bytes, so a width of 94 takes 96.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  for (int row = 0; row < height; ++row) {
    const int y = h.height > 0 ? height - 1 - row : row;
    for (int x = 0; x < width; ++x)
      out.bitmap.at(x, y) = in.byte(h.pixel_offset + row * stride + x);
  }
  return out;
}

}  // namespace art
