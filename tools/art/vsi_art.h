// Draws the vertical speed indicator's two bitmaps: the face (resource 4096) and the needle (8192).
#pragma once

#include "coverage_canvas.h"
#include "indexed_bitmap.h"

namespace art::vsi {

IndexedBitmap draw_face(const Typeface& typeface);
IndexedBitmap draw_needle();

}  // namespace art::vsi
