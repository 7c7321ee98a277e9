/*
 * Loads each requested bitmap from the source tree once, keeping it for the rest of the run, and
 * measures the extent of the pixels a caller's predicate picks.
 */
#include "committed_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#ifndef ART_SOURCE_DIR
#error "ART_SOURCE_DIR names the source tree that holds the committed bitmaps"
#endif

namespace art::test {

const BmpFile& committed(const std::string& relative) {
  static std::map<std::string, std::unique_ptr<BmpFile>> cache;
  auto& slot = cache[relative];
  if (!slot) {
    try {
      slot = std::make_unique<BmpFile>(read_bmp(std::string(ART_SOURCE_DIR) + "/" + relative));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      // Filling the slot with an empty file keeps the returned reference valid and stops later
      // calls from reading the path again.
      slot = std::make_unique<BmpFile>();
    }
  }
  return *slot;
}

PixelBox bounding_box(const IndexedBitmap& bitmap, PixelBox search,
                      const std::function<bool(int x, int y)>& selected) {
  PixelBox found;
  // Clipped to the bitmap, so the predicate is never asked about a pixel outside it.
  for (int y = std::max(search.y0, 0); y <= std::min(search.y1, bitmap.height - 1); ++y)
    for (int x = std::max(search.x0, 0); x <= std::min(search.x1, bitmap.width - 1); ++x)
      if (selected(x, y)) found.add(x, y);
  return found;
}

}  // namespace art::test
