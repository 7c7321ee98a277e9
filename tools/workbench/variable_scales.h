// What each variable row of the workbench offers: a label, and a slider over a range that fits the
// variable, in steps a pilot would turn it by. The box beside the slider holds the exact value.
//
//   74   altitude         -1,000 to 15,000 in the current unit (feet, or metres when 335 is 2),
//                         in steps of 5
//   342  pressure         900 to 1100 mb, in steps of one sixteenth of a millibar
//   144  temperature      0 to 1500 °C on the temperature gauge's scale, in steps of 1 °C
//   any other            -1000 to 1000 in steps of 1
//   335  units selector   no slider: a choice of feet (0) or metres (2)
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kUnitsToken = 335;

struct SliderScale {
    double first = 0;        // the value at position 0, in host units
    double step = 1;         // host units per position
    int positions = 0;       // positions 0 to `positions`
    std::string low_label;   // what the ends mean: "-1000 ft", "15000 ft"
    std::string high_label;

    // The host value at slider position `position`.
    double ValueAt(int position) const;
    // The position nearest `value`, held to the slider's ends; a NaN sits at 0.
    int PositionOf(double value) const;
};

// The slider for `token`; `metres` says whether the altitude is in metres now.
SliderScale ScaleFor(uint32_t token, bool metres);

// The row's label: "74 altitude", "999 (not known to this host)".
std::string RowLabel(uint32_t token);

// A value as the box shows it, in the --set syntax: the shortest decimal that reads back to the
// same double ("2500", "0.1", "11428.571428571428"), or nan, inf, -inf.
std::string ValueText(double value);
