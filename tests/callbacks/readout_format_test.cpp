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

std::string Format(double value, uint32_t width) {
    char out[16];
    std::memset(out, 0xCC, sizeof out);
    FormatReadout(out, value, width);
    for (size_t i = width + 1; i < sizeof out; ++i)
        if (static_cast<unsigned char>(out[i]) != 0xCC) return "(wrote beyond the zero byte)";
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

}  // namespace
