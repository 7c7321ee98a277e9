// Readout texts: the module's own rendering of printf's "%<width>.0f", with no C runtime behind it.
//
// As printf: right-aligned in `width` characters with leading spaces, no decimal point, and a minus
// sign on every negative value, also on one that rounds to zero ("-0"). Unlike most printf builds,
// a value exactly halfway between two whole numbers rounds away from zero (2.5 -> "3").
//
// The text never takes more than `width` characters and the zero byte. A value whose text would
// need more (at width 5: above 99999 or below -9999 once rounded), and a NaN or an infinity, shows
// as `width` asterisks instead.
//
// The work is done on the double's bits in integer arithmetic, so the x87 control word plays no
// part. The value is taken where it lies in memory: its words are read as integers, never loaded
// onto the x87.
#pragma once

#include <stdint.h>

constexpr char kReadoutOverflowFill = '*';
constexpr uint32_t kReadoutMaxWidth = 9;

// Writes exactly `width` characters (1 to kReadoutMaxWidth) and a zero byte to `out`.
void FormatReadout(char* out, const double& value, uint32_t width);
