/*
 * Sweeps the bitmap in place, row by row, so pixels visited later already see earlier repaints,
 * and sweeps again until a whole pass changes nothing.
 */
#include "pixel_cleanup.h"

#include <array>

namespace art {

void remove_lone_pixels(IndexedBitmap& bitmap, const std::function<bool(int x, int y)>& applies) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int y = 0; y < bitmap.height; ++y) {
      for (int x = 0; x < bitmap.width; ++x) {
        if (!applies(x, y)) continue;
        const std::uint8_t own = bitmap.at(x, y);
        std::array<int, 256> votes{};
        bool alone = true;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || !bitmap.contains(x + dx, y + dy)) continue;
            const std::uint8_t other = bitmap.at(x + dx, y + dy);
            if (other == own) alone = false;
            ++votes[other];
          }
        }
        // A lone pixel matches no neighbour, so repainting it breaks no existing match and, given
        // a neighbour, makes at least one. Matches only grow, which ends the outer loop.
        if (!alone) continue;
        int best = 0;
        for (int entry = 1; entry < 256; ++entry)
          if (votes[entry] > votes[best]) best = entry;
        bitmap.at(x, y) = static_cast<std::uint8_t>(best);
        changed = true;
      }
    }
  }
}

}  // namespace art
