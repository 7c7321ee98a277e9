// The vertical speed indicator as the host sees it: the header, one stand-alone variable and the
// element chain
//   Face -> Readout -> Pointer
// so that the pointer is drawn last, over the readout's window. Every field not named is zero, the
// host's words included.
#include "gauge.h"

namespace {
// The gauge's name, as the host and a panel's configuration know it: printable ASCII.
constexpr char kGaugeName[] = "Vertical speed";
constexpr uint32_t kFaceBitmap = 4096;     // the resource numbers of gauge.cmake's BITMAPS
constexpr uint32_t kPointerBitmap = 8192;
// The host variable both callbacks read: vertical speed in metres per second, climb positive.
// Which token means what is the host's; check yours and change this and the callbacks' factor.
constexpr uint32_t kVerticalSpeedToken = 96;
constexpr PixelPair kDialCentre = {150, 150};
constexpr uint32_t kAmber = 0x0000C8FF;        // 0x00BBGGRR
constexpr uint32_t kWindowBlack = 0x00101010;
}  // namespace

extern "C" {

constinit GaugeHeader Header = GaugeHeaderOf<Routines>(kGaugeName, &ListOf<Face>, 100);

constinit LinkageRecord Linkage = LinkageOf(Header);

constinit HostVariable VerticalSpeedVar = {.token = kVerticalSpeedToken};

// draw_flags: the values our altimeter gives elements of the same kind. What a host makes of them
// it keeps to itself; the stand-in host ignores them.
constinit StaticImageElement Face = StaticImage(Header, {
    .bitmap = kFaceBitmap, .position = {0, 0}, .next = &ListOf<Readout>, .draw_flags = 7,
});

// The window on the face: x 168-233, y 139-161.
constinit StringElement Readout = String(Header, {
    .position = {168, 139}, .next = &ListOf<Pointer>, .draw_flags = 6,
    .text_fn = ReadoutText, .box = {66, 23},
    .fore_color = kAmber, .back_color = kWindowBlack, .highlight_color = kAmber,
    .font_face = "Courier New", .char_count = 5,
});

constinit NeedleElement Pointer = Needle(Header, {
    .bitmap = kPointerBitmap, .position = kDialCentre, .pivot = {24, 7}, .next = nullptr,
    .draw_flags = 7, .token = kVerticalSpeedToken, .value_fn = PointerValue,
});

}
