// Draws the altimeter's three bitmaps: the face (resource 4096), the short hand (8192) and the
// long hand (12288).
#pragma once

#include "coverage_canvas.h"
#include "indexed_bitmap.h"

namespace art::altimeter {

// Face palette entries. The face is drawn in these five only, without anti-aliasing: the host
// may key on the colour black as well as on entry 0, and a blend into either black would show as
// a fringe of holes.
constexpr std::uint8_t kKeyEntry = 0;     // outside the bezel and inside the windows
constexpr std::uint8_t kBezelEntry = 28;  // black, but not the key entry
constexpr std::uint8_t kDialEntry = 64;
constexpr std::uint8_t kWindowEdgeEntry = 128;
constexpr std::uint8_t kMarkEntry = 255;  // ticks, numerals, letters

// Hand palette entries used by the two hands.
constexpr std::uint8_t kShortHubEntry = 122;    // (130, 130, 130)
constexpr std::uint8_t kLongHubEntry = 123;     // (97, 97, 97)
constexpr std::uint8_t kLongHubRimEntry = 124;  // (113, 113, 113)
constexpr std::uint8_t kBladeEntry = 125;       // (235, 235, 235)
constexpr std::uint8_t kShortEdgeEntry = 126;   // (178, 178, 178)
constexpr std::uint8_t kLongEdgeEntry = 127;    // (195, 195, 195)

Palette face_palette();
Palette hand_palette();

struct FaceTypefaces {
  const Typeface& numerals;
  const Typeface& regular;
  const Typeface& bold;
};

IndexedBitmap draw_face(const FaceTypefaces& typefaces);
IndexedBitmap draw_short_hand();
IndexedBitmap draw_long_hand();

}  // namespace art::altimeter
