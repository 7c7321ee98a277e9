// The temperature gauge as the host sees it: header, the element chain
//   TemperatureBackground -> SecondNeedle -> MainNeedle
// the main needle's calibration table, the needles' shared condition list and the mouse list.
// Every field not named is zero, the host's words included.
#include "temperature.h"

namespace {
constexpr uint32_t kFaceBitmap = 4096;
constexpr uint32_t kMainNeedleBitmap = 8192;
constexpr uint32_t kSecondNeedleBitmap = 12288;
constexpr uint32_t kTemperatureToken = 144;
}  // namespace

extern "C" {

constinit GaugeHeader TemperatureHeader =
    GaugeHeaderOf<TemperatureRoutines>("morvel", &ListOf<TemperatureBackground>, 100);

constinit LinkageRecord Linkage = LinkageOf(TemperatureHeader);

constinit StaticImageElement TemperatureBackground = StaticImage(TemperatureHeader, {
    .bitmap = kFaceBitmap, .position = {0, 0}, .next = &ListOf<SecondNeedle>, .draw_flags = 5,
});

constinit NeedleElement SecondNeedle = Needle(TemperatureHeader, {
    .bitmap = kSecondNeedleBitmap, .position = {214, 315}, .pivot = {5, 7},
    .next = &ListOf<MainNeedle>, .conditions = &NeedleConditions, .draw_flags = 7,
    .token = kTemperatureToken, .value_fn = SecondNeedleValue,
    .param_x = 0, .param_y = 0, .points = {}, .param_c = 6,
});

constinit NeedleElement MainNeedle = Needle(TemperatureHeader, {
    .bitmap = kMainNeedleBitmap, .position = {212, 210}, .pivot = {26, 7},
    .next = nullptr, .conditions = &NeedleConditions, .draw_flags = 7,
    .token = kTemperatureToken, .value_fn = MainNeedleValue,
    .param_x = 0, .param_y = 0, .points = MainNeedlePoints, .param_c = 6,
});

constinit PointTable<2> MainNeedlePoints = {{
    //  x    y    value
    {.x = 120, .y = 300, .value = 0.0},
    {.x = 302, .y = 300, .value = 1200.0},
}};

constinit ConditionList NeedleConditions = {{
    {.condition_code = 1, .response_code = 3},
    {},
    {},
}};

constinit MouseList<5> TemperatureMouseRects = MouseListOf(
    Region(0, 0, 0, 0, 0),
    Region(0, 0, 380, 370, 0xA411),  // the whole dial, nested in the first region
    EndOfRegion(),
    EndOfRegion(),
    EndOfList());

}
