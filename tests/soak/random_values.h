// The random values the soak's frames are drawn with, and a frame's values written so that a person
// can draw the frame again.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>

// Values in and far beyond the gauges' ranges, the units selector's two meanings, infinities, NaN
// of either sign with any payload, the largest and the subnormal doubles, and any bit pattern.
class RandomValues {
public:
    explicit RandomValues(unsigned seed) : random_(seed) {}
    double Next();
    uint32_t Pick(uint32_t count) { return random_() % count; }

private:
    double Uniform(double low, double high);
    double Nan();
    double AnyBits();
    std::mt19937 random_;
};

// "frame 12: gauge-preview tarvik.gau --set 74=nan --set 335=2 -o frame.png   (bits: 74=0x...)".
std::string DescribeFrame(const std::string& module, long frame, const std::map<uint32_t, double>& values);
