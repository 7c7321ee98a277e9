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

// The turn for `feet`: the product held to the scale, then measured from the dial's zero.
// `product` takes the product: plainly where that rounds as a double does, scaled otherwise.
template <class Product>
double Turn(double feet, Product product) {
    double turn = product(feet, kDegreesPerFoot);
    if (turn > kFullScaleDegrees) turn = kFullScaleDegrees;
    if (!(turn >= 0.0)) turn = 0.0;  // below the scale, and a NaN
    return turn + kZeroDegrees;
}

// The exact path, for a host word that does not round like doubles and for inputs whose product
// could leave the normal range: every operation inside a window, the product scaled.
[[gnu::noinline, gnu::cold]] double TurnExactly(double feet, const ieee::HostWord& host) {
    ieee::DoubleWindow window(host);
    return window.Close(Turn(window.Enter(feet), ieee::ScaledProduct));
}

}  // namespace

extern "C" {

double HOST_CALL PointerValue(HostVariable* source) {
    ieee::HostWord host;
    if (host.RoundsLikeDoubles() && ieee::ProductsStayNormal<kDegreesPerFoot>(source->value)) [[likely]]
        return Turn(source->value, [](double x, double y) { return x * y; });
    return TurnExactly(source->value, host);
}

}
