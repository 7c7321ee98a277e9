// A loaded module with a recording host bound, and its elements found the way the host finds them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "recording_panel.h"

class LoadedGauge {
public:
    explicit LoadedGauge(const char* file) : module(ModulePath(file)) {
        if (!module.loaded()) return;
        module.bind(panel.services());
        chain = WalkElements(*module.header());
    }
    NeedleElement& Needle(size_t index) { return *reinterpret_cast<NeedleElement*>(chain.at(index)); }
    StringElement& String(size_t index) { return *reinterpret_cast<StringElement*>(chain.at(index)); }

    GaugeModule module;
    RecordingPanel panel;
    std::vector<ElementHeader*> chain;
};

// A text buffer with guard bytes on both sides, poisoned before each call.
struct GuardedBuffer {
    static constexpr size_t kGuard = 16;
    static constexpr unsigned char kPoison = 0xCC;
    unsigned char bytes[kGuard + 32 + kGuard];

    char* Poison() {
        std::memset(bytes, kPoison, sizeof bytes);
        return reinterpret_cast<char*>(bytes + kGuard);
    }
    // Text written, up to the zero byte (or "(unterminated)").
    std::string Text() const {
        const unsigned char* start = bytes + kGuard;
        const void* end = std::memchr(start, 0, 32);
        if (!end) return "(unterminated)";
        return std::string(reinterpret_cast<const char*>(start), static_cast<const unsigned char*>(end) - start);
    }
    // Bytes changed outside the readout's own `width` characters and zero byte.
    int BytesWrittenOutside(size_t width) const {
        int outside = 0;
        for (size_t i = 0; i < sizeof bytes; ++i) {
            bool inside = i >= kGuard && i <= kGuard + width;
            if (!inside && bytes[i] != kPoison) ++outside;
        }
        return outside;
    }
};

// Seeded inputs: random bit patterns (every class of double: NaN, infinities, subnormals) and
// values in the range the gauges meet in flight.
class InputGenerator {
public:
    explicit InputGenerator(uint32_t seed) : random_(seed) {}
    double AnyBits() {
        uint64_t bits = (uint64_t{random_()} << 32) | random_();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    double Either(double low, double high) { return random_() % 2 ? AnyBits() : Uniform(low, high); }
    uint32_t Next() { return random_(); }

private:
    std::mt19937 random_;
};

inline std::string Hex(uint64_t bits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(bits));
    return text;
}
