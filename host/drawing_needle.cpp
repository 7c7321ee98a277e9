/*
 * Turns a gauge value into a needle angle in degrees, clockwise on a canvas whose y runs downward.
 * NeedleTurn reads it from the point table when there is one and otherwise takes the value as the
 * angle.
 */
#include "drawing_needle.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// How far clockwise one must turn from `from` to reach `to`, in [0, 360).
double ClockwiseGap(double from, double to) {
    double gap = std::fmod(to - from, 360.0);
    return gap < 0 ? gap + 360.0 : gap;
}
}  // namespace

double DirectionDegrees(PixelPair from, PixelPair to) {
    if (from.x == to.x && from.y == to.y) return 0.0;
    return std::atan2(double(to.y - from.y), double(to.x - from.x)) * 180.0 / kPi;
}

// Needs at least one point, with values ascending. The turn adds up clockwise gaps and is not
// reduced: from 170 to -170 degrees the gap is -340 + 360 = 20, so a value halfway gives 180, not
// 0.
double TableTurn(const PointTableEntry* points, uint32_t count, PixelPair centre, double value) {
    double turn = DirectionDegrees(centre, {points[0].x, points[0].y});
    if (std::isnan(value) || value <= points[0].value) return turn;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const PointTableEntry& low = points[i];
        const PointTableEntry& high = points[i + 1];
        double gap = ClockwiseGap(turn, DirectionDegrees(centre, {high.x, high.y}));
        if (value < high.value) {
            double span = high.value - low.value;  // > 0: value lies strictly inside it
            return turn + gap * (value - low.value) / span;
        }
        turn += gap;
    }
    return turn;  // at or beyond the last entry: held there
}

double NeedleTurn(const NeedleElement& needle, double value) {
    if (needle.points && needle.point_count > 0)
        return TableTurn(needle.points, needle.point_count, needle.header.position, value);
    return value;
}
