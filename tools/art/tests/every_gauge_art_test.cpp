// Every bitmap under a gauge folder's art/ (a folder at the top of the tree or under examples/ that
// holds gauge.cmake), ours and any new gauge's, is in the one form the host loads from a module's
// resources, with pure black in palette entry 0 as the key colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "committed_art.h"

namespace art::test {
namespace {

namespace fs = std::filesystem;

// Paths relative to the source tree, sorted.
std::vector<std::string> EveryGaugeBitmap() {
  std::vector<std::string> found;
  const fs::path root = ART_SOURCE_DIR;
  for (const fs::path& parent : {root, root / "examples"}) {
    if (!fs::is_directory(parent)) continue;
    for (const fs::directory_entry& folder : fs::directory_iterator(parent)) {
      if (!fs::exists(folder.path() / "gauge.cmake") || !fs::is_directory(folder.path() / "art"))
        continue;
      for (const fs::directory_entry& file : fs::directory_iterator(folder.path() / "art"))
        if (file.path().extension() == ".bmp")
          found.push_back(fs::relative(file.path(), root).generic_string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(EveryGaugeArt, IsFound) {
  const std::vector<std::string> bitmaps = EveryGaugeBitmap();
  for (const char* ours : {"altimeter/art/face.bmp", "temperature/art/face.bmp"})
    EXPECT_NE(std::find(bitmaps.begin(), bitmaps.end(), ours), bitmaps.end())
        << ours << " is not among the gauge bitmaps found";
}

TEST(EveryGaugeArt, IsAnUncompressedBottomUp8BitBitmapKeyedOnEntryZero) {
  for (const std::string& path : EveryGaugeBitmap()) {
    SCOPED_TRACE(path);
    const BmpFile& file = committed(path);
    const BmpHeaders& h = file.headers;
    const std::uint32_t stride = (h.width + 3) & ~3;
    EXPECT_EQ(h.magic, 0x4D42);
    EXPECT_EQ(h.file_size, file.actual_file_size) << "size in the header vs on disk";
    EXPECT_EQ(h.pixel_offset, 14u + 40u + 256u * 4u) << "pixels right after the palette";
    EXPECT_EQ(h.info_size, 40u);
    EXPECT_GT(h.width, 0);
    EXPECT_GT(h.height, 0) << "a positive height: rows stored bottom-up";
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bits_per_pixel, 8);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.image_size, stride * h.height);
    EXPECT_EQ(h.x_pixels_per_metre, 11810);
    EXPECT_EQ(h.y_pixels_per_metre, 11810);
    EXPECT_EQ(h.colours_used, 256u);
    EXPECT_EQ(h.colours_important, 256u);
    EXPECT_EQ(file.bitmap.palette[0], (Rgb{0, 0, 0})) << "palette entry 0, the key colour, is "
                                                      << rgb_text(file.bitmap.palette[0]);
    for (int i = 0; i < 256 && i < int(file.palette_reserved.size()); ++i)
      EXPECT_EQ(file.palette_reserved[i], 0) << "palette entry " << i << ": reserved byte";
  }
}

}  // namespace
}  // namespace art::test
