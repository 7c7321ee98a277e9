// How the drawing host turns a needle with a point table, on small tables that show each rule:
// clockwise from one entry's direction to the next, evenly by value, held beyond the ends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "drawing_needle.h"

namespace {

constexpr PixelPair kCentre = {100, 100};

PointTableEntry Entry(int x, int y, double value) { return {x, y, value, {}}; }

struct PlacementCase {
    const char* name;
    std::vector<PointTableEntry> table;
    double value;
    double turn;  // exactly as the host must return it, not reduced
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Directions from the centre: right 0°, down 90°, left 180°, up -90°.
const PointTableEntry kRight = Entry(150, 100, 0), kDown = Entry(100, 150, 10),
                      kLeft = Entry(50, 100, 20), kUp = Entry(100, 50, 30);

const PlacementCase kCases[] = {
    {"at the first entry", {kRight, kDown}, 0, 0},
    {"halfway, right to down: clockwise through 45°", {kRight, kDown}, 5, 45},
    {"down to right is clockwise the long way, 270°", {Entry(100, 150, 0), Entry(150, 100, 10)}, 5, 225},
    {"below the first entry: held", {kRight, kDown}, -100, 0},
    {"above the last entry: held", {kRight, kDown}, 100, 90},
    {"NaN: held at the first entry", {kRight, kDown}, kNaN, 0},
    {"three segments: into the third", {kRight, kDown, kLeft, kUp}, 25, 225},
    {"three segments: at the last", {kRight, kDown, kLeft, kUp}, 30, 270},
    {"uneven values: a third of the way by value", {Entry(150, 100, 0), Entry(100, 150, 300)}, 100, 30},
    {"one entry: always its direction", {kUp}, 1e9, -90},
    {"two entries, one direction: no turn between them",
     {Entry(150, 100, 0), Entry(200, 100, 10)}, 5, 0},
    {"two entries with one value: the needle jumps to the later one's direction",
     {kRight, Entry(100, 150, 0), kLeft}, 10, 135},
};

TEST(NeedlePlacement, TableTurnFollowsTheTableClockwise) {
    for (const PlacementCase& c : kCases) {
        double turn = TableTurn(c.table.data(), uint32_t(c.table.size()), kCentre, c.value);
        EXPECT_NEAR(turn, c.turn, 1e-9) << c.name;
    }
}

TEST(NeedlePlacement, NeedleWithoutTableTurnsByItsValueUnreduced) {
    NeedleElement needle{};
    needle.header.position = kCentre;
    EXPECT_EQ(NeedleTurn(needle, 3510.0), 3510.0);
    PointTableEntry table[] = {kRight, kDown};
    needle.points = table;
    needle.point_count = 2;
    EXPECT_NEAR(NeedleTurn(needle, 5), 45.0, 1e-9) << "with a table the value goes through it";
}

}  // namespace
