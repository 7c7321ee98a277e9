// Every gauge bitmap is in the one form the host loads from a module's resources: a 40-byte
// information header, 8 bits per pixel, no compression, rows bottom-up, a 256-entry palette,
// 11810 pixels per metre.
#include <gtest/gtest.h>

#include "committed_art.h"

namespace art::test {
namespace {

struct BitmapCase {
  const char* path;
  int width, height;
};

// The sizes of the two altimeter hands also appear in the altimeter hands test, so a resized hand
// needs both tables changed.
constexpr BitmapCase kBitmaps[] = {
    {"altimeter/art/face.bmp", 308, 308},         {"altimeter/art/short_hand.bmp", 94, 25},
    {"altimeter/art/long_hand.bmp", 132, 25},     {"temperature/art/face.bmp", 425, 420},
    {"temperature/art/main_needle.bmp", 160, 17}, {"temperature/art/second_needle.bmp", 11, 56},
};

TEST(BitmapFormat, HeadersDescribeAnUncompressedBottomUp8BitBitmap) {
  for (const BitmapCase& c : kBitmaps) {
    SCOPED_TRACE(c.path);
    const BmpHeaders& h = committed(c.path).headers;
    // Rows are padded to a multiple of four bytes: a width of 94 gives 96, 425 gives 428, and 308
    // stays as it is.
    const std::uint32_t stride = (c.width + 3) & ~3;
    // The letters "BM" read as a little-endian 16-bit number.
    EXPECT_EQ(h.magic, 0x4D42);
    EXPECT_EQ(h.file_size, committed(c.path).actual_file_size) << "size in the header vs on disk";
    EXPECT_EQ(h.reserved1, 0);
    EXPECT_EQ(h.reserved2, 0);
    EXPECT_EQ(h.pixel_offset, 14u + 40u + 256u * 4u) << "pixels right after the palette";
    EXPECT_EQ(h.info_size, 40u);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height) << "a positive height: rows stored bottom-up";
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bits_per_pixel, 8);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.image_size, stride * c.height);
    EXPECT_EQ(h.x_pixels_per_metre, 11810);
    EXPECT_EQ(h.y_pixels_per_metre, 11810);
    EXPECT_EQ(h.colours_used, 256u);
    EXPECT_EQ(h.colours_important, 256u);
    // With the comparison against the disk size above, this fixes the file's length exactly. For
    // the short hand it is 1078 + 96 * 25 = 3478 bytes.
    EXPECT_EQ(h.file_size, h.pixel_offset + stride * c.height) << "nothing after the last row";
  }
}

TEST(BitmapFormat, PaletteReservedBytesAreZero) {
  for (const BitmapCase& c : kBitmaps) {
    const BmpFile& file = committed(c.path);
    // Must stop the test here, since the loop below indexes 256 entries.
    ASSERT_EQ(file.palette_reserved.size(), 256u) << c.path;
    for (int i = 0; i < 256; ++i)
      EXPECT_EQ(file.palette_reserved[i], 0) << c.path << ": palette entry " << i;
  }
}

}  // namespace
}  // namespace art::test
