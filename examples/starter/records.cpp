// The gauge as the host sees it: the header and the element chain
//   Face -> Pointer
// Every field not named is zero, the host's words included.
#include "gauge.h"

namespace {
// The gauge's name, as the host and a panel's configuration know it: printable ASCII.
constexpr char kGaugeName[] = "Starter";
constexpr uint32_t kFaceBitmap = 4096;     // the resource numbers of gauge.cmake's BITMAPS
constexpr uint32_t kPointerBitmap = 8192;
constexpr uint32_t kAltitudeToken = 74;    // the host variable the pointer shows
}  // namespace

extern "C" {

constinit GaugeHeader Header = GaugeHeaderOf<Routines>(kGaugeName, &ListOf<Face>, 100);

constinit LinkageRecord Linkage = LinkageOf(Header);

// draw_flags: the values our altimeter gives elements of the same kind. What a host makes of them
// it keeps to itself; the stand-in host ignores them.
constinit StaticImageElement Face = StaticImage(Header, {
    .bitmap = kFaceBitmap, .position = {0, 0}, .next = &ListOf<Pointer>, .draw_flags = 7,
});

// Turns about the dial's centre, holding the middle of its hub there.
constinit NeedleElement Pointer = Needle(Header, {
    .bitmap = kPointerBitmap, .position = {100, 100}, .pivot = {16, 5}, .next = nullptr,
    .draw_flags = 7, .token = kAltitudeToken, .value_fn = PointerValue,
});

}
