// Draws the temperature gauge's three bitmaps: the face (resource 4096), the main needle (8192)
// and the second needle (12288).
#pragma once

#include "coverage_canvas.h"
#include "indexed_bitmap.h"

namespace art::temperature {

// The two dial tones.
constexpr Rgb kCharcoal{33, 36, 33};
constexpr Rgb kSlate{65, 74, 98};
// The marks are near-white: the face palette ends on this colour.
constexpr Rgb kMarkWhite{254, 254, 254};

// Needle palette entries used by the needles.
constexpr std::uint8_t kNeedleKeyEntry = 0;
constexpr std::uint8_t kCounterweightEntry = 16;  // (16, 0, 8)
constexpr std::uint8_t kPointerEntry = 255;       // white

Palette needle_palette();

IndexedBitmap draw_face(const Typeface& typeface);
IndexedBitmap draw_main_needle();
IndexedBitmap draw_second_needle();

}  // namespace art::temperature
