// The altimeter's four callbacks: hand angles, the units rule, the readouts, which variables each
// refreshes, and bit-exact results whatever x87 control word the host left.
#include <cmath>

#include "gauge_callbacks.h"
#include "random_inputs.h"
#include "reference.h"
#include "x87_control.h"

namespace {

// Tokens are the keys of the panel's variables, which Set fills and the callbacks refresh from.
constexpr uint32_t kAltitude = 74, kUnits = 335, kPressure = 342;
// Zero-based positions in the element chain. Needle and String cast whatever stands there without
// checking its kind, so an element added or moved in the gauge means changing these.
constexpr size_t kAltitudeReadout = 1, kPressureReadout = 2, kShortHand = 3, kLongHand = 4;

// GoogleTest builds a new fixture for each test, so variables set and calls recorded in one test
// do not reach the next.
class AltimeterCallbacks : public testing::Test {
protected:
    // LoadedGauge returns early when the module fails to load, leaving the chain empty. The fatal
    // assertion keeps the test body from running in that state.
    void SetUp() override { ASSERT_TRUE(gauge_.module.loaded()) << gauge_.module.error(); }

    double ShortHand(double altitude) { return CallHand(kShortHand, altitude); }
    double LongHand(double altitude) { return CallHand(kLongHand, altitude); }
    // Hands the callback a variable built here, not the needle's own source. The altitude is in
    // metres or feet depending on the units variable, so Set(kUnits, ...) has to come first.
    double CallHand(size_t index, double altitude) {
        HostVariable source{.token = kAltitude};
        source.value = altitude;
        return gauge_.Needle(index).value_fn(&source);
    }
    // Calls a text callback into a guarded buffer; returns its result.
    double Text(size_t index, GuardedBuffer& buffer, uint32_t argument = 0) {
        // The callback gets no buffer argument and writes through the element's text field, so the
        // field must be set before the call. Poison returns the address just past the 16 leading
        // guard bytes.
        gauge_.String(index).text = buffer.Poison();
        return gauge_.String(index).text_fn(argument);
    }
    void Set(uint32_t token, double value) { gauge_.panel.variables[token] = value; }

    LoadedGauge gauge_{"tarvik.gau"};
};

// An angle is metres times 0.036 (short hand) or 0.36 (long hand), less 90 degrees. At 2500 m that
// is 90 - 90 = 0 and 900 - 90 = 810; the angles are not wrapped at 360.
TEST_F(AltimeterCallbacks, HandsAndAltitudeReadoutAtTheDialsLandmarks) {
    struct Row {
        const char* what;
        double altitude, units;
        double short_hand, long_hand;
        const char* readout;
    };
    const Row rows[] = {
        {"0 m: both hands on the 0", 0.0, 2.0, -90.0, -90.0, "    0"},
        {"2500 m", 2500.0, 2.0, 0.0, 810.0, " 2500"},
        {"10000 m: short hand round once", 10000.0, 2.0, 270.0, 3510.0, "10000"},
        {"-100 m", -100.0, 2.0, -93.6, -126.0, " -100"},
        {"10000 ft, units 0", 10000.0, 0.0, 3048.0 * 0.036 - 90.0, 3048.0 * 0.36 - 90.0, " 3048"},
        {"10000 ft, units 1", 10000.0, 1.0, 3048.0 * 0.036 - 90.0, 3048.0 * 0.36 - 90.0, " 3048"},
        {"0.5 m rounds up", 0.5, 2.0, 0.5 * 0.036 - 90.0, 0.5 * 0.36 - 90.0, "    1"},
        {"-0.3 m keeps its sign", -0.3, 2.0, -0.3 * 0.036 - 90.0, -0.3 * 0.36 - 90.0, "   -0"},
        {"99999.4 m, the largest that fits", 99999.4, 2.0, 99999.4 * 0.036 - 90.0,
         99999.4 * 0.36 - 90.0, "99999"},
    };
    for (const Row& row : rows) {
        Set(kUnits, row.units);
        // The hands get the altitude as an argument, but the readout takes it from the panel, so
        // both need the same value.
        Set(kAltitude, row.altitude);
        // A tolerance is needed because some expected angles are worked out by another route:
        // 3048.0 * 0.036 here, against 10000 * 0.3048 * 0.036, may differ in the last bit.
        EXPECT_NEAR(ShortHand(row.altitude), row.short_hand, 1e-9) << row.what;
        EXPECT_NEAR(LongHand(row.altitude), row.long_hand, 1e-9) << row.what;
        GuardedBuffer buffer;
        double metres = Text(kAltitudeReadout, buffer);
        EXPECT_EQ(buffer.Text(), row.readout) << row.what;
        EXPECT_EQ(buffer.BytesWrittenOutside(5), 0) << row.what;
        // The result is the unrounded value: at 0.5 m the text shows 1 while the callback returns
        // 0.5.
        double expected_metres = row.units == 2.0 ? row.altitude : row.altitude * 0.3048;
        EXPECT_EQ(metres, expected_metres) << row.what << ": the text callback returns the metres";
    }
}

// At 1000 the two readings are far apart: metres give 36 - 90 = -54 degrees, feet give 304.8 *
// 0.036 - 90, about -79.03.
TEST_F(AltimeterCallbacks, OnlyExactlyTwoSelectsMetres) {
    // The first two are the doubles next to 2.0 on either side, which a comparison with a
    // tolerance or in single precision would take for 2. NaN catches a comparison that treats
    // unordered as equal.
    const double selectors[] = {std::nextafter(2.0, 0.0), std::nextafter(2.0, 3.0), -2.0, 0.0,
                                1.0, NAN, INFINITY};
    for (double selector : selectors) {
        Set(kUnits, selector);
        EXPECT_EQ(reference::Bits(ShortHand(1000.0)), reference::ShortHand(1000.0, 0.0))
            << "units " << Hex(reference::Bits(selector)) << " must mean feet";
    }
    Set(kUnits, 2.0);
    EXPECT_EQ(ShortHand(1000.0), 1000.0 * 0.036 - 90.0);
}

TEST_F(AltimeterCallbacks, PressureReadout) {
    struct Row {
        double sixteenths;
        double millibars;
        const char* readout;
    };
    const Row rows[] = {
        {16212, 1013.25, "1013"}, {16216, 1013.5, "1014"}, {16200, 1012.5, "1013"},
        {15200, 950.0, " 950"},   {0, 0.0, "   0"},      {-8, -0.5, "  -1"},
        {159984, 9999.0, "9999"}, {-15984, -999.0, "-999"},
    };
    for (const Row& row : rows) {
        Set(kPressure, row.sixteenths);
        GuardedBuffer buffer;
        EXPECT_EQ(Text(kPressureReadout, buffer), row.millibars) << row.sixteenths;
        EXPECT_EQ(buffer.Text(), row.readout) << row.sixteenths;
        EXPECT_EQ(buffer.BytesWrittenOutside(4), 0) << row.sixteenths;
    }
}

// The limit applies after rounding and counts the sign. -9999.4 becomes -9999 and fills five
// characters, while -9999.5 becomes -10000 and needs six, so stars fill the box. NaN and the
// infinities give stars too.
TEST_F(AltimeterCallbacks, ReadoutsThatCannotShowTheirValueStayInsideTheBox) {
    struct Row {
        size_t readout;
        uint32_t token;
        double value;
        const char* text;
    };
    const Row rows[] = {
        {kAltitudeReadout, kAltitude, 99999.5, "*****"},
        {kAltitudeReadout, kAltitude, -9999.5, "*****"},
        {kAltitudeReadout, kAltitude, -9999.4, "-9999"},
        {kAltitudeReadout, kAltitude, 1e300, "*****"},
        {kAltitudeReadout, kAltitude, NAN, "*****"},
        {kAltitudeReadout, kAltitude, -NAN, "*****"},
        {kAltitudeReadout, kAltitude, INFINITY, "*****"},
        {kAltitudeReadout, kAltitude, -INFINITY, "*****"},
        {kPressureReadout, kPressure, 9999.5 * 16, "****"},
        {kPressureReadout, kPressure, -999.5 * 16, "****"},
        {kPressureReadout, kPressure, 4e9 * 16, "****"},
        {kPressureReadout, kPressure, NAN, "****"},
        {kPressureReadout, kPressure, -INFINITY, "****"},
    };
    Set(kUnits, 2.0);
    for (const Row& row : rows) {
        Set(row.token, row.value);
        GuardedBuffer buffer;
        Text(row.readout, buffer);
        // The width comes from the gauge's own element, so the guard check follows the box the
        // module declares.
        size_t width = gauge_.String(row.readout).char_count;
        EXPECT_EQ(buffer.Text(), row.text) << row.value;
        EXPECT_EQ(buffer.BytesWrittenOutside(width), 0) << row.value;
    }
}

TEST_F(AltimeterCallbacks, EachCallbackRefreshesItsOwnVariablesInOrder) {
    Set(kUnits, 2.0);
    // Addresses are checked besides tokens, since two variables can carry the same token and the
    // token list alone would not tell them apart.
    const HostVariable* hand_sources[] = {&gauge_.Needle(kShortHand).source,
                                          &gauge_.Needle(kLongHand).source};
    struct Row {
        const char* callback;
        std::function<void()> call;
        std::vector<uint32_t> tokens;
    };
    // The lambdas below hold this buffer by reference, so it must outlive the rows.
    GuardedBuffer buffer;
    const Row rows[] = {
        {"ShortHandValue", [&] { ShortHand(100.0); }, {kUnits}},
        {"LongHandValue", [&] { LongHand(100.0); }, {kUnits}},
        {"AltitudeText", [&] { Text(kAltitudeReadout, buffer); }, {kAltitude, kUnits}},
        {"PressureText", [&] { Text(kPressureReadout, buffer); }, {kPressure}},
    };
    for (const Row& row : rows) {
        // Drops the calls logged by loading and by earlier rows, so that the list holds this
        // callback's calls alone.
        gauge_.panel.calls.clear();
        row.call();
        std::vector<uint32_t> tokens;
        for (const ServiceCall& call : gauge_.panel.calls) {
            EXPECT_EQ(call.service, Service::RefreshVariable) << row.callback << " called " << Describe(call);
            auto* variable = reinterpret_cast<HostVariable*>(call.args.at(0));
            tokens.push_back(variable->token);
            for (const HostVariable* source : hand_sources)
                EXPECT_NE(variable, source) << row.callback << " refreshed a hand's own source";
        }
        // Comparing whole vectors makes the order count, and a variable refreshed twice or left
        // out fails as well.
        EXPECT_EQ(tokens, row.tokens) << row.callback;
    }
}

TEST_F(AltimeterCallbacks, HandsComputeFromTheVariableTheyAreHanded) {
    Set(kUnits, 2.0);
    for (size_t hand : {kShortHand, kLongHand}) {
        gauge_.Needle(hand).source.value = 7777.0;  // the needle's own source must not be used
        // With 1000 the short hand gives -54; had it read the 7777 planted in the needle's source,
        // it would give 189.972.
        double from_argument = CallHand(hand, 1000.0);
        gauge_.Needle(hand).source.value = 0.0;
        double rate = hand == kShortHand ? 0.036 : 0.36;
        EXPECT_EQ(from_argument, 1000.0 * rate - 90.0) << "hand " << hand;
    }
}

TEST_F(AltimeterCallbacks, TextCallbacksWriteWhereTheTextFieldPointsNow) {
    Set(kUnits, 2.0);
    Set(kAltitude, 1234.0);
    for (size_t readout : {kAltitudeReadout, kPressureReadout}) {
        GuardedBuffer first, second;
        Set(kPressure, 16000.0);
        gauge_.String(readout).text = first.Poison();
        double a = gauge_.String(readout).text_fn(0);
        std::string first_text = first.Text();
        // Only the pointer moves between the two calls. A callback that had kept the first address
        // would leave the second buffer poisoned and its text different.
        gauge_.String(readout).text = second.Poison();
        double b = gauge_.String(readout).text_fn(0xFFFFFFFF);  // the argument carries nothing
        EXPECT_EQ(second.Text(), first_text) << "readout " << readout;
        EXPECT_EQ(first.Text(), first_text) << "the old buffer is left alone";
        EXPECT_EQ(a, b);
        // Checked after both calls, so a stray write by the second call into the first buffer's
        // guard bytes would show here too.
        EXPECT_EQ(first.BytesWrittenOutside(gauge_.String(readout).char_count), 0);
    }
}

// Every callback's result bits, under every host word, against the SSE2 reference; mismatches are
// counted and the first 20 described.
class AltimeterBitExact : public AltimeterCallbacks {
protected:
    // Runs the four callbacks for one input under each host word and adds failures to the shared
    // count and report. It asserts nothing itself; TearDown does that once for all inputs of the
    // test.
    void Check(double altitude, double units, double sixteenths) {
        // Only results are compared here: the recording host's log of every service call would
        // otherwise grow by some thirty calls an input, past what a 32-bit process can hold over
        // a million inputs.
        gauge_.panel.calls.clear();
        Set(kAltitude, altitude);
        Set(kUnits, units);
        Set(kPressure, sixteenths);
        GuardedBuffer buffer;
        struct Case {
            const char* name;
            std::function<double()> call;
            uint64_t expected;
        };
        // Expected bits are computed once per input, as the table is built; the lambdas run the
        // callbacks later, once for each control word.
        const Case cases[] = {
            {"ShortHandValue", [&] { return ShortHand(altitude); }, reference::ShortHand(altitude, units)},
            {"LongHandValue", [&] { return LongHand(altitude); }, reference::LongHand(altitude, units)},
            {"AltitudeText", [&] { return Text(kAltitudeReadout, buffer); }, reference::Metres(altitude, units)},
            {"PressureText", [&] { return Text(kPressureReadout, buffer); }, reference::Millibars(sixteenths)},
        };
        for (uint16_t word : kHostControlWords) {
            for (const Case& c : cases) {
                UnderControlWord got = CallUnderControlWord(word, c.call);
                // Bits are compared, so 0.0 and -0.0 differ. Any NaN matches any other NaN,
                // because its sign and payload may depend on the unit that computed it.
                bool same = got.result_bits == c.expected ||
                            (reference::IsNan(c.expected) && reference::IsNan(got.result_bits));
                // The increment comes last in the condition, so it runs for mismatches only and
                // goes on counting past 20, when no more lines are written.
                if ((got.word_after != word || !same) && ++count_ <= 20) {
                    // The longest line comes to about 180 characters. Should the format grow past
                    // 200, snprintf cuts the line short and does not overrun.
                    char line[200];
                    std::snprintf(line, sizeof line,
                                  "  %s cw 0x%04x altitude %s units %s sixteenths %s: expected %s, got %s, cw after 0x%04x\n",
                                  c.name, word, Hex(reference::Bits(altitude)).c_str(),
                                  Hex(reference::Bits(units)).c_str(), Hex(reference::Bits(sixteenths)).c_str(),
                                  Hex(c.expected).c_str(), Hex(got.result_bits).c_str(), got.word_after);
                    mismatches_ += line;
                }
            }
        }
        // The texts follow the values they return.
        std::string altitude_text = (Text(kAltitudeReadout, buffer), buffer.Text());
        // Taken from the reference and not from the callback's result, so a wrong value cannot
        // confirm its own text.
        double metres = reference::FromBits(reference::Metres(altitude, units));
        if (altitude_text != reference::Readout(metres, 5) && ++count_ <= 20)
            mismatches_ += "  altitude text for " + Hex(reference::Bits(metres)) + ": expected '" +
                           reference::Readout(metres, 5) + "', got '" + altitude_text + "'\n";
    }
    void TearDown() override { EXPECT_EQ(count_, 0) << "mismatches (first 20):\n" << mismatches_; }

    std::string mismatches_;
    int count_ = 0;
};

TEST_F(AltimeterBitExact, UnderEveryHostControlWord) {
    InputGenerator inputs(20261220);
    for (int i = 0, n = RandomInputs(20000); i < n; ++i) {
        // Every fourth altitude is tiny, where metres fall among the subnormals.
        double altitude = i % 4 == 3 ? inputs.Uniform(-1e-305, 1e-305) : inputs.Either(-3000.0, 40000.0);
        // Half the inputs are in metres and a quarter use 0.0. The rest are random bits, which
        // practically never equal 2.0 and so mean feet, NaN selectors included.
        double units = inputs.Next() % 2 ? 2.0 : (inputs.Next() % 2 ? 0.0 : inputs.AnyBits());
        Check(altitude, units, inputs.Either(14000.0, 17000.0));
    }
}

// Where the plain path ends: the callbacks decide from the input's exponent whether every product
// stays normal. The boundaries lie at biased exponent 8 for the short hand (0.3048 then 0.036, at
// least 2^-2 and 2^-5), 5 for the long hand (0.3048 then 0.36), 3 for the altitude readout's metres
// and 5 for the pressure readout's quotient by 16: inputs of either sign at every exponent from 0
// (zeros and subnormals) to 11, in feet and in metres.
TEST_F(AltimeterBitExact, WhereThePlainPathEnds) {
    InputGenerator inputs(1999);
    // Puts the biased exponent in bits 52 to 62 over a random fraction, with a random sign.
    // Exponent 8 gives magnitudes from 2^-1015, and 2^-1015 * 2^-2 * 2^-5 = 2^-1022, the smallest
    // normal double; exponent 7 can fall below it.
    auto with_exponent = [&](uint64_t exponent) {
        uint64_t bits = exponent << 52 | ((uint64_t{inputs.Next()} << 32 | inputs.Next()) & ((1ull << 52) - 1));
        return reference::FromBits(inputs.Next() % 2 ? bits | 1ull << 63 : bits);
    };
    for (uint64_t exponent = 0; exponent <= 11; ++exponent)
        for (int i = 0; i < 100; ++i)
            Check(with_exponent(exponent), i % 2 ? 2.0 : 0.0, with_exponent(exponent));
    // Random fractions practically never come out as zero, so both signed zeros are given
    // explicitly.
    Check(0.0, 0.0, 0.0);
    Check(-0.0, 2.0, -0.0);
}

}  // namespace
