// What the callbacks must return and write, computed the plain way: SSE2 doubles (one rounding per
// operation, whatever the x87 is set to) and the C library's printf. Results come back as bit
// patterns so no x87 load or store touches them on the way.
#pragma once

#include <cstdint>
#include <string>

namespace reference {

uint64_t Bits(double value);
double FromBits(uint64_t bits);
bool IsNan(uint64_t bits);

uint64_t Metres(double altitude, double units);
uint64_t ShortHand(double altitude, double units);
uint64_t LongHand(double altitude, double units);
uint64_t Millibars(double sixteenths);
uint64_t MainNeedle(double host_value);
// host_value times each of `factors` in turn, each product rounded.
uint64_t Products(double value, const double* factors, int count);
uint64_t SecondNeedle(double host_value);

// printf("%<width>.0f") of the value rounded half away from zero beforehand; `width` asterisks
// when that text would not fit in `width` characters or the value is not a finite number.
std::string Readout(double value, int width);

}  // namespace reference
