// The temperature gauge's two needle callbacks, its only computation.
//
// Input:   the needle's own source (token 144), kept current by the host.
// Outputs: MainNeedleValue: degrees Celsius, 0 to 1200, which the host places through
//          MainNeedlePoints; SecondNeedleValue: the second needle's turn in degrees, 3.6 per degree
//          Celsius, 0 to 4320 (twelve turns).
#include "temperature.h"

#include "../framework/ieee_double.h"

namespace {

constexpr double kMainFactor = 0.0525;      // degrees Celsius per unit of the host value
constexpr double kMainUpperLimit = 1200.0;
constexpr double kSecondFactor = 0.189;     // 3.6 x kMainFactor: degrees of turn per unit
constexpr double kSecondUpperLimit = 4320.0; // 3.6 x kMainUpperLimit
constexpr double kLowerLimit = 0.0;

// The upper test comes first, so that a NaN fails both tests and ends at the lower limit.
template <double factor, double upper_limit>
double Held(const HostVariable& source) {
    bool tiny = ieee::MayLeaveNormalRange(source.value);
    return ieee::AsDoubles(
        [tiny](double v) {
            double product = ieee::Multiply(v, factor, tiny);
            if (product > upper_limit) return upper_limit;
            if (!(product >= kLowerLimit)) return kLowerLimit;
            return product;
        },
        source.value);
}

}  // namespace

extern "C" {

double HOST_CALL MainNeedleValue(HostVariable* source) {
    return Held<kMainFactor, kMainUpperLimit>(*source);
}

double HOST_CALL SecondNeedleValue(HostVariable* source) {
    return Held<kSecondFactor, kSecondUpperLimit>(*source);
}

}
