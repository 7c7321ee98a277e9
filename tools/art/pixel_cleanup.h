// Tidying of pictures drawn without anti-aliasing.
#pragma once

#include <functional>

#include "indexed_bitmap.h"

namespace art {

// Repaints every pixel for which `applies` holds and that shares its entry with none of its eight
// neighbours, in the entry most of those neighbours have (the lowest such entry on a tie), until
// no such pixel is left. A shape thresholded from smooth coverage can leave single pixels at
// sharp corners and in narrow gaps; at the size of a gauge they read as dirt.
void remove_lone_pixels(IndexedBitmap& bitmap, const std::function<bool(int x, int y)>& applies);

}  // namespace art
