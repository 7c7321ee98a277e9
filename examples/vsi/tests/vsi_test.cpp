// The vertical speed indicator's own tests: where the pointer points and what the readout shows
// for the figures of the dial, held beyond full scale, NaN and infinities included; both bit for
// bit the doubles a plain computation gives whatever x87 control word the host left; the readout
// refreshing its variable and the pointer calling nothing; and the pointer drawn on the mark it
// names. Every module also gets the tests that need no knowledge of its values;
// `ctest --preset windows -R vsi` runs them all.
#include <cmath>

#include "gauge_test.h"

namespace {

constexpr size_t kReadout = 1, kPointer = 2;  // the chain: Face, Readout, Pointer
constexpr uint32_t kVerticalSpeed = 96;
constexpr double kMetresPerSecondPerFootPerMinute = 0.3048 / 60.0;

// What the callbacks must give, computed the plain way: this file is compiled for SSE2, so each
// operation is rounded once, as a double.
double ExpectedFeetPerMinute(double metres_per_second) { return metres_per_second * (60.0 / 0.3048); }
double ExpectedTurn(double metres_per_second) {
    double fpm = ExpectedFeetPerMinute(metres_per_second);
    if (fpm > 2000.0) fpm = 2000.0;
    if (fpm < -2000.0) fpm = -2000.0;
    if (std::isnan(fpm)) fpm = 0.0;
    return fpm * 0.085 + 180.0;
}

class VerticalSpeed : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        ASSERT_TRUE(gauge_.module.loaded()) << gauge_.module.error();
        ASSERT_EQ(gauge_.chain.size(), 3u) << "the chain is Face, Readout, Pointer";
    }
    double Turn(double metres_per_second) {
        HostVariable source{.token = kVerticalSpeed};
        source.value = metres_per_second;
        return gauge_.Needle(kPointer).value_fn(&source);
    }
    double Text(double metres_per_second, GuardedBuffer& buffer) {
        gauge_.panel.variables[kVerticalSpeed] = metres_per_second;
        gauge_.String(kReadout).text = buffer.Poison();
        return gauge_.String(kReadout).text_fn(0);
    }
    LoadedGauge gauge_{ModuleUnderTest()};
};

TEST_F(VerticalSpeed, PointerAndReadoutForTheDialsFigures) {
    const struct {
        const char* what;
        double feet_per_minute;  // the host gives metres per second
        double degrees;
        const char* text;
    } rows[] = {
        {"level: 9 o'clock", 0.0, 180.0, "    0"},
        {"climbing 500 ft/min: the 5 above", 500.0, 222.5, "  500"},
        {"climbing 1000 ft/min: the 10, near 12 o'clock", 1000.0, 265.0, " 1000"},
        {"climbing 2000 ft/min: the 20 above 3 o'clock", 2000.0, 350.0, " 2000"},
        {"climbing 2500 ft/min: held at 20, the readout says it", 2500.0, 350.0, " 2500"},
        {"descending 1800 ft/min", -1800.0, 27.0, "-1800"},
        {"descending 6000 ft/min: held at 20 below", -6000.0, 10.0, "-6000"},
        {"a slow sink rounds to -0", -0.4, 180.0 - 0.034, "   -0"},
        {"beyond the readout's five characters", 123456.0, 350.0, "*****"},
    };
    for (const auto& row : rows) {
        const double mps = row.feet_per_minute * kMetresPerSecondPerFootPerMinute;
        EXPECT_NEAR(Turn(mps), row.degrees, 1e-9) << row.what;
        GuardedBuffer buffer;
        EXPECT_NEAR(Text(mps, buffer), row.feet_per_minute, 1e-9) << row.what;
        EXPECT_EQ(buffer.Text(), row.text) << row.what;
    }
    const struct {
        const char* what;
        double value, degrees;
        const char* text;
    } specials[] = {
        {"NaN: the pointer rests at 0", NAN, 180.0, "*****"},
        {"+infinity", INFINITY, 350.0, "*****"},
        {"-infinity", -INFINITY, 10.0, "*****"},
    };
    for (const auto& row : specials) {
        EXPECT_EQ(Turn(row.value), row.degrees) << row.what;
        GuardedBuffer buffer;
        Text(row.value, buffer);
        EXPECT_EQ(buffer.Text(), row.text) << row.what;
    }
}

TEST_F(VerticalSpeed, ReadoutRefreshesItsVariableAndThePointerCallsNothing) {
    GuardedBuffer buffer;
    gauge_.panel.calls.clear();
    Text(1.0, buffer);
    ASSERT_EQ(gauge_.panel.calls.size(), 1u) << Describe(gauge_.panel.calls);
    EXPECT_EQ(gauge_.panel.calls[0].service, Service::RefreshVariable);
    auto* refreshed = reinterpret_cast<HostVariable*>(gauge_.panel.calls[0].args.at(0));
    EXPECT_EQ(refreshed->token, kVerticalSpeed);
    EXPECT_NE(refreshed, &gauge_.Needle(kPointer).source) << "the readout's variable is its own";
    gauge_.panel.calls.clear();
    Turn(1.0);
    EXPECT_TRUE(gauge_.panel.calls.empty()) << "the pointer reads its own source, which the host "
                                               "keeps current:\n" << Describe(gauge_.panel.calls);
}

TEST_F(VerticalSpeed, BitExactUnderEveryHostControlWord) {
    InputGenerator inputs(96);
    std::string mismatches;
    int count = 0;
    GuardedBuffer buffer;
    for (int i = 0; i < 20000; ++i) {
        double mps = i % 4 == 3 ? inputs.Uniform(-1e-305, 1e-305) : inputs.Either(-15.0, 15.0);
        const uint64_t turn = std::bit_cast<uint64_t>(ExpectedTurn(mps));
        const uint64_t fpm = std::bit_cast<uint64_t>(ExpectedFeetPerMinute(mps));
        for (uint16_t word : kHostControlWords) {
            UnderControlWord pointer = CallUnderControlWord(word, [&] { return Turn(mps); });
            UnderControlWord readout = CallUnderControlWord(word, [&] { return Text(mps, buffer); });
            gauge_.panel.calls.clear();
            if ((pointer.result_bits != turn || readout.result_bits != fpm || pointer.word_after != word ||
                 readout.word_after != word) && ++count <= 20)
                mismatches += "  " + Hex(std::bit_cast<uint64_t>(mps)) + " under word " + std::to_string(word) +
                              ": pointer " + Hex(pointer.result_bits) + " (expected " + Hex(turn) +
                              "), readout " + Hex(readout.result_bits) + " (expected " + Hex(fpm) + ")\n";
        }
    }
    EXPECT_EQ(count, 0) << "mismatches (first 20):\n" << mismatches;
}

TEST_F(VerticalSpeed, PointerIsDrawnOnTheMarkItNames) {
    DrawnGauge drawn(ModuleUnderTest());
    ASSERT_EQ(drawn.problem(), "");
    for (double fpm : {-2000.0, -1000.0, -500.0, 0.0, 500.0, 1500.0, 2000.0}) {
        Picture picture = drawn.ShowOnly(kPointer, {{kVerticalSpeed, fpm * kMetresPerSecondPerFootPerMinute}});
        Tip tip = FarthestOpaquePixel(picture, {150, 150});
        EXPECT_LT(AngleGap(tip.degrees, 180.0 + 0.085 * fpm), 1.5)
            << fpm << " ft/min: the pointer's tip is at " << tip.degrees << " degrees";
        EXPECT_GT(tip.distance, 110.0) << fpm << " ft/min: the pointer reaches into the ticks";
    }
}

}  // namespace
