// The vertical speed indicator's two callbacks, its only computation.
//
// Inputs:  the pointer's own source and VerticalSpeedVar (both token 96): vertical speed in metres
//          per second, climb positive. The host keeps the source current; the readout refreshes
//          the variable.
// Outputs: the pointer's turn in degrees, clockwise from the needle bitmap's own direction (+x):
//          180 (9 o'clock, the dial's 0) at 0, 0.085 more per foot per minute, held at 2000 ft/min
//          either way (350 and 10 degrees, either side of 3 o'clock); a NaN rests it at 0.
//          The readout: the vertical speed in whole feet per minute, "%5.0f".
#include "gauge.h"

#include "framework/ieee_double.h"
#include "framework/readout_format.h"

namespace {

constexpr double kFeetPerMinutePerMetrePerSecond = 60.0 / 0.3048;
constexpr double kDegreesPerFootPerMinute = 0.085;
constexpr double kZeroDegrees = 180.0;
constexpr double kFullScale = 2000.0;      // feet per minute, climb or descent
constexpr uint32_t kReadoutWidth = 5;      // "%5.0f", the readout's char_count

// How a product is taken: plainly where that rounds as a double does, or scaled, which rounds once
// even among the subnormals (valid where the x87 rounds to 53 bits, inside a window).
double PlainProduct(double x, double y) { return x * y; }

template <class Product>
double FeetPerMinute(double metres_per_second, Product product) {
    return product(metres_per_second, kFeetPerMinutePerMetrePerSecond);
}

// The pointer's turn: feet per minute held to full scale either way, then measured from 9 o'clock.
template <class Product>
double Turn(double metres_per_second, Product product) {
    double fpm = FeetPerMinute(metres_per_second, product);
    if (fpm > kFullScale) fpm = kFullScale;
    if (fpm < -kFullScale) fpm = -kFullScale;
    if (!(fpm >= -kFullScale)) fpm = 0.0;  // only a NaN is left to fail this
    return product(fpm, kDegreesPerFootPerMinute) + kZeroDegrees;
}

// The exact paths, for a host word that does not round like doubles and for inputs whose products
// could leave the normal range: every operation inside a window, the products scaled.
[[gnu::noinline, gnu::cold]] double TurnExactly(double metres_per_second, const ieee::HostWord& host) {
    ieee::DoubleWindow window(host);
    return window.Close(Turn(window.Enter(metres_per_second), ieee::ScaledProduct));
}
[[gnu::noinline, gnu::cold]] double FeetPerMinuteExactly(double metres_per_second, const ieee::HostWord& host) {
    ieee::DoubleWindow window(host);
    return window.Close(FeetPerMinute(window.Enter(metres_per_second), ieee::ScaledProduct));
}

}  // namespace

extern "C" {

double HOST_CALL PointerValue(HostVariable* source) {
    ieee::HostWord host;
    if (host.RoundsLikeDoubles() &&
        ieee::ProductsStayNormal<kFeetPerMinutePerMetrePerSecond, kDegreesPerFootPerMinute>(source->value))
        [[likely]] return Turn(source->value, PlainProduct);
    return TurnExactly(source->value, host);
}

double HOST_CALL ReadoutText(uint32_t) {
    Panel().RefreshVariable(&VerticalSpeedVar);
    ieee::HostWord host;
    double fpm = host.RoundsLikeDoubles() &&
                         ieee::ProductsStayNormal<kFeetPerMinutePerMetrePerSecond>(VerticalSpeedVar.value)
                     ? FeetPerMinute(VerticalSpeedVar.value, PlainProduct)
                     : FeetPerMinuteExactly(VerticalSpeedVar.value, host);
    FormatReadout(Readout.text, fpm, kReadoutWidth);
    return fpm;
}

}
