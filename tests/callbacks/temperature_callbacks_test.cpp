// The temperature gauge's two needle callbacks: the factor, the limits (NaN and infinities
// included), the pair's fixed ratio, and bit-exact results whatever x87 control word the host left.
#include <cmath>
#include <string>
#include <vector>

#include "gauge_callbacks.h"
#include "random_inputs.h"
#include "reference.h"
#include "x87_control.h"

namespace {

constexpr uint32_t kTemperature = 144;
constexpr size_t kSecondNeedle = 1, kMainNeedle = 2;

// GoogleTest builds a new fixture for each test, so no test sees what another left in gauge_, and
// the assertion in SetUp keeps the body from running when the module did not load. Both Call
// overloads end at the needle's value_fn pointer.
class TemperatureCallbacks : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gauge_.module.loaded()) << gauge_.module.error(); }
    double Call(size_t needle, HostVariable& source) { return gauge_.Needle(needle).value_fn(&source); }
    double Call(size_t needle, double value) {
        HostVariable source{.token = kTemperature};
        source.value = value;
        return Call(needle, source);
    }
    LoadedGauge gauge_{"morvel.gau"};
};

TEST_F(TemperatureCallbacks, FactorsAndLimits) {
    struct Row {
        const char* what;
        double host_value, main, second;
    };
    // Both needles reach their limit at the same input, about 22857.14: 1200 / 0.0525 and 4320 /
    // 0.189. So 20000 still gives 20000 * 0.0525 = 1050, while 30000 would give 1575 and 5670 and
    // is held at 1200 and 4320.
    const Row rows[] = {
        {"zero", 0.0, 0.0, 0.0},
        {"1000", 1000.0, 52.5, 189.0},
        {"10000", 10000.0, 525.0, 1890.0},
        {"20000", 20000.0, 1050.0, 3780.0},
        {"30000: held at the upper limits", 30000.0, 1200.0, 4320.0},
        {"-100: held at zero", -100.0, 0.0, 0.0},
        {"NaN: zero, never NaN", NAN, 0.0, 0.0},
        {"negative NaN", -NAN, 0.0, 0.0},
        {"+infinity", INFINITY, 1200.0, 4320.0},
        {"-infinity", -INFINITY, 0.0, 0.0},
        {"-0.0", -0.0, -0.0, -0.0},  // passes v >= 0 and comes back as it was
    };
    for (const Row& row : rows) {
        double main = Call(kMainNeedle, row.host_value);
        double second = Call(kSecondNeedle, row.host_value);
        EXPECT_NEAR(main, row.main, 1e-9) << row.what;
        EXPECT_NEAR(second, row.second, 1e-9) << row.what;
        // EXPECT_NEAR takes -0.0 and 0.0 as equal, so the sign is compared apart: -100 must give
        // +0.0, and -0.0 must keep its sign.
        EXPECT_EQ(std::signbit(main), std::signbit(row.main)) << row.what;
    }
}

TEST_F(TemperatureCallbacks, LeaveTheSourceAsItWasAndRepeat) {
    for (size_t needle : {kMainNeedle, kSecondNeedle}) {
        HostVariable source;
        // The non-zero fill puts a known pattern in the members a callback has no need to write,
        // so even a stray store of zero shows up in the memcmp below.
        std::memset(&source, 0x5A, sizeof source);
        source.token = kTemperature;
        source.value = 12345.678;
        HostVariable before = source;
        double first = Call(needle, source);
        double again = Call(needle, source);
        EXPECT_EQ(std::memcmp(&source, &before, sizeof source), 0) << "needle " << needle;
        EXPECT_EQ(reference::Bits(first), reference::Bits(again)) << "needle " << needle;
    }
    EXPECT_TRUE(gauge_.panel.calls.empty()) << "needles call no service:\n" << Describe(gauge_.panel.calls);
}

TEST_F(TemperatureCallbacks, NeedlesComputeFromTheVariableTheyAreHanded) {
    for (size_t needle : {kMainNeedle, kSecondNeedle}) {
        // The needle's own source holds 20000 while the argument holds 1000: a callback that read
        // its own record would give 1050 instead of 52.5 on the main needle, or 3780 instead of
        // 189 on the second.
        gauge_.Needle(needle).source.value = 20000.0;
        double from_argument = Call(needle, 1000.0);
        gauge_.Needle(needle).source.value = 0.0;
        EXPECT_EQ(from_argument, needle == kMainNeedle ? 1000.0 * 0.0525 : 1000.0 * 0.189);
    }
}

TEST_F(TemperatureCallbacks, SecondIsThreePointSixTimesMainOverTheWholeRange) {
    InputGenerator inputs(144);
    for (int i = 0, n = RandomInputs(5000); i < n; ++i) {
        double value = inputs.Uniform(0.0, 22857.0);
        double main = Call(kMainNeedle, value);
        double second = Call(kSecondNeedle, value);
        // main, second and 3.6 * main are each rounded, so the ratio holds only to a few last
        // places. The bound is second * 2^-51, about 8.4e-13 for a second of 1890, and 1e-300
        // keeps it above zero for tiny results.
        EXPECT_LE(std::fabs(second - 3.6 * main), std::ldexp(std::fabs(second), -51) + 1e-300)
            << "host value " << value << ": main " << main << ", second " << second;
    }
}

// The needles decide the limits from the input's bits: the inputs where that decision changes are
// checked one by one, bit-exact under every host word. Around each needle's upper limit, the 200
// doubles nearest limit / factor and a spread of the high word on either side; around the
// smallest inputs whose product is normal, the 200 doubles nearest 2^-1022 / factor of each sign;
// and the tiny negatives whose product rounds to -0.0, which passes v >= 0 and comes back as -0.0.
TEST_F(TemperatureCallbacks, BitExactWhereTheLimitsAreDecided) {
    struct Needle {
        const char* name;
        size_t index;
        double factor, upper;
        uint64_t (*expected)(double);
    };
    const Needle needles[] = {
        {"MainNeedleValue", kMainNeedle, 0.0525, 1200.0, reference::MainNeedle},
        {"SecondNeedleValue", kSecondNeedle, 0.189, 4320.0, reference::SecondNeedle},
    };
    // Neighbouring doubles of one sign have consecutive bit patterns, so adding i to the bits
    // moves i doubles along; steps = 100 gives 201 inputs, the centre included. For a negative
    // centre, a positive i moves away from zero.
    auto around = [](double centre, int steps, std::vector<double>& out) {
        uint64_t bits = reference::Bits(centre);
        for (int i = -steps; i <= steps; ++i) out.push_back(reference::FromBits(bits + i));
    };
    std::string mismatches;
    int count = 0;
    for (const Needle& needle : needles) {
        std::vector<double> inputs;
        around(needle.upper / needle.factor, 100, inputs);
        uint64_t limit_high = reference::Bits(needle.upper / needle.factor) >> 32;
        // Five high words with six low words each give 30 inputs. The low words 0x7FFFFFFF and
        // 0x80000000 would expose a comparison that takes the low half as signed.
        for (uint64_t high = limit_high - 2; high <= limit_high + 2; ++high)
            for (uint64_t low : {0x0ull, 0x1ull, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFEull, 0xFFFFFFFFull})
                inputs.push_back(reference::FromBits(high << 32 | low));
        around(0x1p-1022 / needle.factor, 100, inputs);
        around(-0x1p-1022 / needle.factor, 100, inputs);
        // These are -1 to -64 times 2^-1074, the smallest subnormal. For the main needle 9 *
        // 0.0525 = 0.4725 units rounds to -0.0, while 10 * 0.0525 = 0.525 rounds to a whole
        // negative unit, which is held at +0.0; for the second needle the change comes between 2
        // and 3.
        for (uint64_t tiny = 1; tiny <= 64; ++tiny) inputs.push_back(-reference::FromBits(tiny));
        for (double value : inputs) {
            uint64_t expected = needle.expected(value);
            for (uint16_t word : kHostControlWords) {
                UnderControlWord got = CallUnderControlWord(word, [&] { return Call(needle.index, value); });
                // ++count stands last, so it runs only for a mismatch: count goes on to the full
                // total while text is kept for the first 20. A right result still counts as a
                // mismatch when the control word comes back changed.
                if ((got.result_bits != expected || got.word_after != word) && ++count <= 20)
                    mismatches += std::string("  ") + needle.name + " cw " + Hex(word).substr(14) + " value " +
                                  Hex(reference::Bits(value)) + ": expected " + Hex(expected) + ", got " +
                                  Hex(got.result_bits) + "\n";
            }
        }
    }
    EXPECT_EQ(count, 0) << "mismatches (first 20):\n" << mismatches;
}

TEST_F(TemperatureCallbacks, BitExactUnderEveryHostControlWord) {
    InputGenerator inputs(20261221);
    std::string mismatches;
    int count = 0;
    for (int i = 0, n = RandomInputs(40000); i < n; ++i) {
        // Every fourth input is tiny, where products fall among the subnormals.
        double value = i % 4 == 3 ? inputs.Uniform(-1e-305, 1e-305) : inputs.Either(-2000.0, 30000.0);
        // The expected bits are worked out once per input, before any host control word is loaded,
        // and the same bits must come back under all four words.
        const struct {
            const char* name;
            size_t needle;
            uint64_t expected;
        } checks[] = {
            {"MainNeedleValue", kMainNeedle, reference::MainNeedle(value)},
            {"SecondNeedleValue", kSecondNeedle, reference::SecondNeedle(value)},
        };
        for (uint16_t word : kHostControlWords) {
            for (const auto& check : checks) {
                UnderControlWord got = CallUnderControlWord(word, [&] { return Call(check.needle, value); });
                if ((got.result_bits != check.expected || got.word_after != word) && ++count <= 20) {
                    char line[200];
                    std::snprintf(line, sizeof line, "  %s cw 0x%04x value %s: expected %s, got %s, cw after 0x%04x\n",
                                  check.name, word, Hex(reference::Bits(value)).c_str(),
                                  Hex(check.expected).c_str(), Hex(got.result_bits).c_str(), got.word_after);
                    mismatches += line;
                }
            }
        }
    }
    EXPECT_EQ(count, 0) << "mismatches (first 20):\n" << mismatches;
}

}  // namespace
