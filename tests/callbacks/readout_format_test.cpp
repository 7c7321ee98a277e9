// The module's own "%<width>.0f" against the C library's printf on values rounded beforehand:
// hand-picked hard cases first, then seeded random bit patterns, every mismatch printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "../../framework/readout_format.h"
#include "random_inputs.h"
#include "reference.h"

namespace {

// The text written, in a buffer poisoned on both sides of the readout's width and zero byte.
std::string Format(double value, uint32_t width) {
    constexpr size_t kGuard = 8;
    char buffer[kGuard + 16];
    std::memset(buffer, 0xCC, sizeof buffer);
    char* out = buffer + kGuard;
    FormatReadout(out, value, width);
    for (size_t i = 0; i < kGuard; ++i)
        if (static_cast<unsigned char>(buffer[i]) != 0xCC) return "(wrote before the buffer)";
    for (size_t i = kGuard + width + 1; i < sizeof buffer; ++i)
        if (static_cast<unsigned char>(buffer[i]) != 0xCC) return "(wrote beyond the zero byte)";
    return std::string(out, strnlen(out, width + 1));
}

TEST(ReadoutFormat, HardCases) {
    struct Row {
        double value;
        uint32_t width;
        const char* text;
    };
    const Row rows[] = {
        {0.0, 5, "    0"},          {-0.0, 5, "   -0"},       {0.49999999999999994, 5, "    0"},
        {0.5, 5, "    1"},          {1.5, 5, "    2"},        {2.5, 5, "    3"},
        {-2.5, 5, "   -3"},         {-0.5, 5, "   -1"},       {-0.3, 5, "   -0"},
        {4.9e-324, 5, "    0"},     {-4.9e-324, 5, "   -0"},  {1012.5, 4, "1013"},
        {99999.49999999999, 5, "99999"}, {99999.5, 5, "*****"}, {-9999.5, 5, "*****"},
        {-9999.499999999998, 5, "-9999"}, {9999.5, 4, "****"}, {-999.5, 4, "****"},
        {2147483647.0, 5, "*****"}, {2147483648.0, 5, "*****"}, {4503599627370496.5, 5, "*****"},
        {1e308, 5, "*****"},        {NAN, 5, "*****"},        {-INFINITY, 4, "****"},
        {123456.0, 9, "   123456"}, {-12345678.5, 9, "-12345679"}, {8388607.5, 9, "  8388608"},
        // One character leaves a negative value no room beside its sign, even one that shows as 0.
        {-0.3, 1, "*"},             {-0.0, 1, "*"},           {-7.0, 1, "*"},
        {7.0, 1, "7"},              {0.0, 1, "0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Format(row.value, row.width), row.text) << "value " << row.value << " width " << row.width;
}

TEST(ReadoutFormat, MatchesPrintfOnRandomBitPatterns) {
    std::mt19937 random(5150);
    int mismatches = 0;
    std::string report;
    for (int i = 0, n = RandomInputs(200000); i < n; ++i) {
        uint64_t bits = (uint64_t{random()} << 32) | random();
        // Half the cases near the readouts' range, where every digit matters.
        if (i % 2) {
            double near = std::uniform_real_distribution<double>(-20000.0, 200000.0)(random);
            if (i % 6 == 1) near = std::round(near) + (random() % 2 ? 0.5 : -0.5);  // exact halves
            bits = reference::Bits(near);
        }
        double value = reference::FromBits(bits);
        for (uint32_t width : {4u, 5u}) {
            std::string expected = reference::Readout(value, static_cast<int>(width));
            std::string got = Format(value, width);
            if (got != expected && ++mismatches <= 20)
                report += "  " + std::to_string(value) + " width " + std::to_string(width) +
                          ": expected '" + expected + "', got '" + got + "'\n";
        }
    }
    EXPECT_EQ(mismatches, 0) << report;
}

// Every width, with magnitudes up to 2^31 spread evenly over their exponents, so that each way of
// finding the whole number (from the high word alone below 2^20, with the low word above) and each
// count of digits meets every width, the ones too wide for it included.
TEST(ReadoutFormat, MatchesPrintfAtEveryWidth) {
    std::mt19937 random(4711);
    int mismatches = 0;
    std::string report;
    for (int i = 0; i < 40000; ++i) {
        double magnitude = std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(random),
                                      static_cast<int>(random() % 33) - 2);
        if (i % 5 == 0) magnitude = std::round(magnitude) + 0.5;  // exact halves
        double value = random() % 2 ? -magnitude : magnitude;
        for (uint32_t width = 1; width <= kReadoutMaxWidth; ++width) {
            std::string expected = reference::Readout(value, static_cast<int>(width));
            std::string got = Format(value, width);
            if (got != expected && ++mismatches <= 20)
                report += "  " + std::to_string(value) + " width " + std::to_string(width) +
                          ": expected '" + expected + "', got '" + got + "'\n";
        }
    }
    EXPECT_EQ(mismatches, 0) << report;
}

}  // namespace
