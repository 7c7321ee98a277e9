// The altimeter as the host sees it: header, stand-alone variables, the element chain
//   AltimeterBackground -> AltitudeReadout -> PressureReadout -> ShortHand -> LongHand
// and the mouse list. Every field not named is zero, the host's words included.
#include "altimeter.h"

namespace {
constexpr uint32_t kFaceBitmap = 4096;
constexpr uint32_t kShortHandBitmap = 8192;
constexpr uint32_t kLongHandBitmap = 12288;
constexpr uint32_t kAltitudeToken = 74;
constexpr uint32_t kUnitsToken = 335;
constexpr uint32_t kPressureToken = 342;
constexpr PixelPair kDialCentre = {154, 154};
constexpr PixelPair kHandPivot = {12, 12};
constexpr uint32_t kReadoutText = kTextSingleLine | kTextCentredVertically | kTextCentred;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kWindowGrey = 0x00282828;

// The two readouts differ only in place, size, callback and width.
constexpr StringRow Readout(PixelPair position, BoxSize box, StringTextFn text_fn,
                            uint32_t char_count, ElementList* next) {
    return {
        .position = position,
        .next = next,
        .draw_flags = 6,
        .text_fn = text_fn,
        .box = box,
        .fore_color = kWhite,
        .back_color = kWindowGrey,
        .highlight_color = kWhite,
        .font_face = "Courier New",
        .font_weight = kFontWeightNormal,
        .font_charset = kDefaultCharset,
        .text_format = kReadoutText,
        .char_count = char_count,
    };
}

// The two hands differ only in bitmap and callback: both turn about the dial centre.
constexpr NeedleRow Hand(uint32_t bitmap, NeedleValueFn value_fn, ElementList* next) {
    return {
        .bitmap = bitmap,
        .position = kDialCentre,
        .pivot = kHandPivot,
        .next = next,
        .draw_flags = 7,
        .token = kAltitudeToken,
        .value_fn = value_fn,
        .param_x = 12,
        .param_y = 155,
    };
}
}  // namespace

extern "C" {

constinit GaugeHeader AltimeterHeader =
    GaugeHeaderOf<AltimeterRoutines>("Altimeter", &ListOf<AltimeterBackground>, 80);

constinit LinkageRecord Linkage = LinkageOf(AltimeterHeader);

constinit HostVariable UnitsVar = {.token = kUnitsToken};
constinit HostVariable AltitudeVar = {.token = kAltitudeToken};
constinit HostVariable PressureVar = {.token = kPressureToken};

constinit StaticImageElement AltimeterBackground = StaticImage(AltimeterHeader, {
    .bitmap = kFaceBitmap, .position = {0, 0}, .next = &ListOf<AltitudeReadout>, .draw_flags = 7,
});

//                                                               position   box (w, h)  callback      chars  next
constinit StringElement AltitudeReadout = String(AltimeterHeader, Readout({84, 88},  {135, 40}, AltitudeText, 5, &ListOf<PressureReadout>));
constinit StringElement PressureReadout = String(AltimeterHeader, Readout({104, 174}, {96, 40}, PressureText, 4, &ListOf<ShortHand>));

constinit NeedleElement ShortHand = Needle(AltimeterHeader, Hand(kShortHandBitmap, ShortHandValue, &ListOf<LongHand>));
constinit NeedleElement LongHand = Needle(AltimeterHeader, Hand(kLongHandBitmap, LongHandValue, nullptr));

constinit MouseList<3> AltimeterMouseRects = MouseListOf(
    Region(0, 0, 0, 0, 0xA001),
    EndOfRegion(),
    EndOfList());

}
