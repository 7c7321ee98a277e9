// The shipped panel's background: a matte instrument panel with a recess where each dial sits, a
// placard below it and a screw in each corner.
#pragma once

#include "coverage_canvas.h"
#include "indexed_bitmap.h"

namespace art::panel {

IndexedBitmap draw_background(const Typeface& typeface);

}  // namespace art::panel
