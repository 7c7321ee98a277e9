// The gauge's one callback, its only computation.
//
// Input:  the pointer's own source (token 74, the host's altitude), kept current by the host.
// Output: the pointer's turn in degrees, clockwise from the needle bitmap's own direction (+x):
//         135 at 0 ft (the dial's 0, lower left), 27 more per 1000 ft, held from 0 to 10000 ft
//         (405, the dial's 10, lower right).
#include "gauge.h"

#include "framework/ieee_double.h"

namespace {

constexpr double kZeroDegrees = 135.0;
constexpr double kDegreesPerFoot = 0.027;  // 27 degrees per 1000 ft
constexpr double kFullScaleDegrees = 270.0;

}  // namespace

extern "C" {

double HOST_CALL PointerValue(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    return ieee::AsDoubles(
        [tiny](double feet) {
            double turn = ieee::Multiply(feet, kDegreesPerFoot, tiny);
            if (turn > kFullScaleDegrees) turn = kFullScaleDegrees;
            if (!(turn >= 0.0)) turn = 0.0;  // below the scale, and a NaN
            return turn + kZeroDegrees;
        },
        source->value);
}

}
