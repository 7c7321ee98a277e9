// The temperature gauge as the drawing host draws it: the main needle placed through its two-point
// table, from the 0.0 entry's direction clockwise over the top of the dial to the 1200.0 entry's,
// and held there; the second needle, all key colour, showing nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "drawn_gauge.h"

namespace {

constexpr uint32_t kTemperature = 144;
constexpr double kCelsiusPerUnit = 0.0525;
// The chain, in link order.
constexpr size_t kFace = 0, kSecondNeedle = 1, kMainNeedle = 2;
constexpr PixelPair kMainCentre = {212, 210};
// The table's directions seen from the main needle's centre: towards (120, 300) for 0.0 and
// (302, 300) for 1200.0, which are 269.4° apart clockwise over the top.
constexpr double kColdDirection = 135.6, kHotDirection = 45.0, kSweep = 269.4;
constexpr double kMainReach = 133, kReachTolerance = 3, kAngleTolerance = 1.5;

double Units(double celsius) { return celsius / kCelsiusPerUnit; }

class TemperaturePictures : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gauge.problem(), "");
        ASSERT_EQ(gauge.element(kMainNeedle)->kind, kNeedle);
        ASSERT_EQ(gauge.element(kSecondNeedle)->kind, kNeedle);
    }
    DrawnGauge gauge{"morvel.gau"};
};

struct MainNeedleCase {
    const char* name;
    double host_value;
    double direction;  // screen angle of the tip from the needle's centre
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const MainNeedleCase kMainNeedleCases[] = {
    {"0 °C: the 0.0 entry's direction", Units(0), kColdDirection},
    {"300 °C: a quarter of the way, clockwise", Units(300), kColdDirection + kSweep / 4},
    {"600 °C: halfway, over the top of the dial", Units(600), kColdDirection + kSweep / 2},
    {"900 °C", Units(900), kColdDirection + kSweep * 3 / 4},
    {"1200 °C: the 1200.0 entry's direction", Units(1200) + 0.001, kHotDirection},
    {"beyond 1200 °C: held at the 1200.0 entry", 1e6, kHotDirection},
    {"below 0 °C: held at the 0.0 entry", -500, kColdDirection},
    {"NaN: at the 0.0 entry", kNaN, kColdDirection},
};

TEST_F(TemperaturePictures, MainNeedleTurnsClockwiseBetweenItsTableDirections) {
    for (const MainNeedleCase& c : kMainNeedleCases) {
        Tip tip = FarthestOpaquePixel(gauge.ShowOnly(kMainNeedle, {{kTemperature, c.host_value}}),
                                      kMainCentre);
        EXPECT_LE(AngleGap(tip.degrees, c.direction), kAngleTolerance)
            << c.name << ": expected the tip at " << std::fmod(c.direction, 360.0) << "°, got "
            << tip.degrees << "° (pixel " << tip.x << ", " << tip.y << ")";
        EXPECT_NEAR(tip.distance, kMainReach, kReachTolerance) << c.name << ": the tip's reach";
    }
}

TEST_F(TemperaturePictures, MainNeedlePassesOverTheTopNotThroughTheBottom) {
    // Halfway between the two entries the tip stands high above the centre; the short way round
    // would put it near the bottom of the dial.
    Tip tip = FarthestOpaquePixel(gauge.ShowOnly(kMainNeedle, {{kTemperature, Units(600)}}),
                                  kMainCentre);
    EXPECT_LT(tip.y, kMainCentre.y - 120) << "expected the 600 °C tip near the top, got pixel ("
                                          << tip.x << ", " << tip.y << ")";
}

TEST_F(TemperaturePictures, SecondNeedleShowsNothingAndLeavesTheFaceAsItIs) {
    for (double celsius : {0.0, 55.0, 600.0, 1200.0}) {
        std::map<uint32_t, double> values = {{kTemperature, Units(celsius)}};
        Picture second = gauge.ShowOnly(kSecondNeedle, values);
        int shown = 0;
        for (uint32_t pixel : second.pixels) shown += pixel >> 24 != 0;
        EXPECT_EQ(shown, 0) << celsius << " °C: pixels of the second needle that show";
    }
}

TEST_F(TemperaturePictures, WholePictureIsTheElementsLaidInLinkOrder) {
    std::map<uint32_t, double> values = {{kTemperature, Units(600)}};
    Picture whole = gauge.Show(values);
    Picture laid = Over(gauge.ShowOnly(kMainNeedle, values),
                        Over(gauge.ShowOnly(kSecondNeedle, values), gauge.ShowOnly(kFace, values)));
    int worst = 0;
    for (size_t i = 0; i < whole.pixels.size(); ++i) {
        Argb a = Unpack(whole.pixels[i]), b = Unpack(laid.pixels[i]);
        worst = std::max({worst, std::abs(a.a - b.a), std::abs(a.r - b.r), std::abs(a.g - b.g),
                          std::abs(a.b - b.b)});
    }
    EXPECT_LE(worst, 2) << "largest difference between the whole picture and its layers";
    // Outside the dial disc (297 px across about (217, 211)) the panel shows through.
    EXPECT_EQ(whole.argb(5, 5).a, 0);
    EXPECT_EQ(whole.argb(217, 211 - 155).a, 0);
    EXPECT_EQ(whole.argb(217, 211 - 140).a, 255);
}

}  // namespace
