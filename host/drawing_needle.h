// Where the drawing host turns a needle: the angle by which it rotates the needle's bitmap about
// `pivot`, held on `position`. Degrees, clockwise on screen, 0 leaving the bitmap as drawn.
//
// A needle without a PointTable is turned by its value itself. A needle with one is pointed from
// its `position` towards the table's points: each entry's direction is the screen angle from
// `position` to the entry's point, measured from +x (the direction the bitmap is taken to point
// in as drawn). Between two neighbouring entries the needle turns clockwise, from the lower
// value's direction to the higher one's, in proportion to the value; below the first entry and
// above the last it is held at that entry's direction. A NaN value holds it at the first entry.
#pragma once

#include <cstdint>

#include "../framework/element_records.h"

// The screen angle in degrees from `from` to `to`, clockwise from +x, in (-180, 180].
double DirectionDegrees(PixelPair from, PixelPair to);

// The turn for `value` along the table's entries, which must be in ascending order of value. The
// result may lie outside one turn (it grows clockwise from the first entry's direction).
double TableTurn(const PointTableEntry* points, uint32_t count, PixelPair centre, double value);

// The turn for the needle's value by the rules above.
double NeedleTurn(const NeedleElement& needle, double value);
