// The gauge's own tests: where its pointer points for the figures of its dial, held at both ends,
// bit for bit the double a plain computation gives whatever x87 control word the host left, and
// drawn by the host on the figure it names. Every module also gets the tests that need no
// knowledge of its values; `ctest --preset windows -R <module name>` runs them all.
#include <cmath>

#include "gauge_test.h"

namespace {

constexpr size_t kPointer = 1;  // the chain: Face, Pointer
constexpr uint32_t kAltitude = 74;

// What the pointer must turn by, computed the plain way: this file is compiled for SSE2, so each
// operation is rounded once, as a double.
double Expected(double feet) {
    double turn = feet * 0.027;
    if (turn > 270.0) turn = 270.0;
    if (!(turn >= 0.0)) turn = 0.0;
    return turn + 135.0;
}

class PointerNeedle : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        ASSERT_TRUE(gauge_.module.loaded()) << gauge_.module.error();
        ASSERT_EQ(gauge_.chain.size(), 2u) << "the chain is Face, then Pointer";
    }
    double Turn(double feet) {
        HostVariable source{.token = kAltitude};
        source.value = feet;
        return gauge_.Needle(kPointer).value_fn(&source);
    }
    LoadedGauge gauge_{ModuleUnderTest()};
};

TEST_F(PointerNeedle, PointsAtTheDialsFigures) {
    const struct {
        const char* what;
        double feet, degrees;
    } rows[] = {
        {"0 ft: the 0, lower left", 0.0, 135.0},
        {"1000 ft: the 1", 1000.0, 162.0},
        {"5000 ft: the 5, at the top", 5000.0, 270.0},
        {"10000 ft: the 10, lower right", 10000.0, 405.0},
        {"above the scale: held at 10", 25000.0, 405.0},
        {"below the scale: held at 0", -500.0, 135.0},
        {"NaN: at 0", NAN, 135.0},
        {"+infinity: at 10", INFINITY, 405.0},
        {"-infinity: at 0", -INFINITY, 135.0},
    };
    for (const auto& row : rows) EXPECT_NEAR(Turn(row.feet), row.degrees, 1e-9) << row.what;
}

TEST_F(PointerNeedle, BitExactUnderEveryHostControlWord) {
    InputGenerator inputs(74);
    std::string mismatches;
    int count = 0;
    for (int i = 0; i < 20000; ++i) {
        double feet = i % 4 == 3 ? inputs.Uniform(-1e-305, 1e-305) : inputs.Either(-1000.0, 11000.0);
        uint64_t expected = std::bit_cast<uint64_t>(Expected(feet));
        for (uint16_t word : kHostControlWords) {
            UnderControlWord got = CallUnderControlWord(word, [&] { return Turn(feet); });
            if ((got.result_bits != expected || got.word_after != word) && ++count <= 20)
                mismatches += "  " + Hex(std::bit_cast<uint64_t>(feet)) + " under " + std::to_string(word) +
                              ": expected " + Hex(expected) + ", got " + Hex(got.result_bits) + "\n";
        }
    }
    EXPECT_EQ(count, 0) << "mismatches (first 20):\n" << mismatches;
}

TEST_F(PointerNeedle, IsDrawnOnTheFigureItNames) {
    DrawnGauge drawn(ModuleUnderTest());
    ASSERT_EQ(drawn.problem(), "");
    for (double thousands : {0.0, 2.5, 5.0, 10.0}) {
        Tip tip = FarthestOpaquePixel(drawn.ShowOnly(kPointer, {{kAltitude, thousands * 1000.0}}), {100, 100});
        EXPECT_LT(AngleGap(tip.degrees, 135.0 + 27.0 * thousands), 2.0)
            << thousands << " thousand feet: the pointer's tip is at " << tip.degrees << " degrees";
    }
}

}  // namespace
