// The framework's exact-arithmetic helpers on factors the gauges do not use: a tiny factor, whose
// plain path starts far above the subnormals, and a chain whose first factor is above one, so that
// its first product can overflow. For inputs on both sides of each boundary the helpers' product,
// the plain one where ProductsStayNormal and the host's word allow it and the exact one elsewhere,
// has the bits of the SSE2 product, under every host control word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../framework/ieee_double.h"
#include "../callbacks/reference.h"
#include "../callbacks/x87_control.h"

namespace {

std::string Hex(uint64_t bits, int digits = 16) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(bits));
    return text;
}

// What a callback does with the helpers: the plain x87 products where they are exact, each
// product in a window of its own elsewhere. Out of line, so that the product leaves in st(0).
template <double... factors>
[[gnu::noinline]] double Products(const double& value) {
    ieee::HostWord host;
    double product = value;
    if (ieee::ProductsStayNormal<factors...>(value) && host.RoundsLikeDoubles()) {
        ((product = product * factors), ...);
    } else {
        ((product = ieee::ExactProduct(product, factors)), ...);
    }
    return product;
}

struct Chain {
    const char* name;
    double (*products)(const double&);
    bool (*plain)(const double&);
    std::vector<double> factors;
    // The exponent from which, by the factors' own exponents, every product stays normal: the
    // inputs are picked around it, and around the top of the range, where products can overflow.
    uint32_t least_normal;
};

constexpr double kTiny = 1.2345e-7;  // in [2^-23, 2^-22), not a power of two: its products round
const Chain kChains[] = {
    {"a tiny factor", Products<kTiny>, ieee::ProductsStayNormal<kTiny>, {kTiny}, 1 + 23},
    // 3.6 in [2, 4): the first product overflows from inputs above 2^1024 / 3.6.
    {"3.6 then 0.1", Products<3.6, 0.1>, ieee::ProductsStayNormal<3.6, 0.1>, {3.6, 0.1}, 1 + 3},
    {"0.3 then 1e-5", Products<0.3, 1e-5>, ieee::ProductsStayNormal<0.3, 1e-5>, {0.3, 1e-5}, 1 + 19},
};

// Inputs of either sign at and around the boundary exponents, and the specials.
std::vector<double> InputsAround(const Chain& chain, std::mt19937& random) {
    std::vector<double> inputs = {0.0, -0.0, INFINITY, -INFINITY, NAN, 5e-324, 1.0, -1.0};
    auto with_exponent = [&](uint32_t exponent) {
        uint64_t bits = (uint64_t{exponent} << 52) | ((uint64_t{random()} << 32 | random()) & ((1ull << 52) - 1));
        if (random() % 2) bits |= 1ull << 63;
        return reference::FromBits(bits);
    };
    for (int i = 0; i < 3000; ++i) {
        // Two below the boundary up to three above it; every third from the five top exponents.
        uint32_t exponent = i % 3 == 0 ? ieee::kExponentAllOnes - 5 + i % 5 : chain.least_normal - 2 + i % 6;
        inputs.push_back(with_exponent(exponent));
    }
    return inputs;
}

TEST(ExactProducts, MatchDoublesOnBothSidesOfEveryBoundary) {
    std::mt19937 random(1221);
    for (const Chain& chain : kChains) {
        std::string mismatches;
        int count = 0, plain = 0;
        for (double value : InputsAround(chain, random)) {
            uint64_t expected = reference::Products(value, chain.factors.data(), int(chain.factors.size()));
            for (uint16_t word : kHostControlWords) {
                UnderControlWord got = CallUnderControlWord(word, [&] { return chain.products(value); });
                if ((got.result_bits != expected || got.word_after != word) && ++count <= 10)
                    mismatches += "  cw " + Hex(word, 4) + " input " + Hex(reference::Bits(value)) +
                                  ": expected " + Hex(expected) + ", got " + Hex(got.result_bits) +
                                  ", cw after " + Hex(got.word_after, 4) + "\n";
            }
            plain += chain.plain(value);
        }
        EXPECT_EQ(count, 0) << chain.name << ", mismatches (first 10):\n" << mismatches;
        EXPECT_GT(plain, 0) << chain.name << ": no input took the plain path";
    }
}

}  // namespace
