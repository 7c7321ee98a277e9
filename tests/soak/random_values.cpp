/*
 * Draws test values from one seeded generator and writes a frame's values out as a command line
 * that draws it again. Next picks one of eight kinds of value with equal chance, and each kind
 * takes further numbers from the same generator, so a value depends on the seed and on every draw
 * before it.
 */
#include "random_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

double FromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

double RandomValues::Next() {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    switch (random_() % 8) {
        case 0: return Uniform(-2000.0, 40000.0);  // where the gauges' readings lie
        case 1: return Uniform(-1e7, 1e7);         // far beyond any dial
        case 2: return random_() % 2 ? 2.0 : 0.0;  // the units selector's two meanings
        case 3: return random_() % 2 ? kInfinity : -kInfinity;
        case 4: return Nan();
        case 5: return (random_() % 2 ? 1 : -1) * (random_() % 2 ? std::numeric_limits<double>::max() : 1e300);
        // A multiple of the smallest subnormal, 2^-1074. The largest, 1023 x 2^-1035, is still
        // below 2^-1022, where normal doubles begin; a factor of 0 gives a zero of either sign.
        case 6: return (random_() % 2 ? 1 : -1) * std::ldexp(double(random_() % 1024), -1074 + int(random_() % 40));
        default: return AnyBits();
    }
}

double RandomValues::Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

double RandomValues::Nan() {
    // All exponent bits set, with 52 random bits below them.
    uint64_t bits = 0x7FF0000000000000ull | ((uint64_t{random_()} << 20 | random_()) & 0x000FFFFFFFFFFFFFull);
    bits |= 1;  // never an infinity
    if (random_() % 2) bits |= 0x8000000000000000ull;
    return FromBits(bits);
}

double RandomValues::AnyBits() { return FromBits(uint64_t{random_()} << 32 | random_()); }

std::string DescribeFrame(const std::string& module, long frame, const std::map<uint32_t, double>& values) {
    std::string preview = "gauge-preview " + module, bits;
    for (const auto& [token, value] : values) {
        char text[64];
        if (std::isnan(value)) std::snprintf(text, sizeof text, "nan");
        else if (std::isinf(value)) std::snprintf(text, sizeof text, value > 0 ? "inf" : "-inf");
        else std::snprintf(text, sizeof text, "%.17g", value);
        preview += " --set " + std::to_string(token) + "=" + text;
        // The command line says only "nan", so the raw bits are listed too, to keep its sign and
        // payload.
        uint64_t raw;
        std::memcpy(&raw, &value, sizeof raw);
        std::snprintf(text, sizeof text, " %u=0x%016llx", token, static_cast<unsigned long long>(raw));
        bits += text;
    }
    return "frame " + std::to_string(frame) + ": " + preview + " -o frame.png   (bits:" + bits + ")";
}
