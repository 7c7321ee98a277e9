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

constinit ElementList TemperatureTop = {&TemperatureBackground.header, nullptr};
constinit ElementList AfterBackground = {&SecondNeedle.header, nullptr};
constinit ElementList AfterSecondNeedle = {&MainNeedle.header, nullptr};

constexpr NeedleElement Needle(uint32_t bitmap, PixelPair position, PixelPair pivot,
                               NeedleValueFn value_fn, PointTableEntry* points,
                               uint32_t point_count, ElementList* next) {
    return {
        .header = {.kind = kNeedle, .resource_id = bitmap, .position = position, .pivot = pivot,
                   .gauge = &TemperatureHeader, .next_list = next,
                   .conditions = &NeedleConditions, .draw_flags = 7},
        .source = {.token = kTemperatureToken},
        .value_fn = value_fn,
        .param_x = 0,
        .param_y = 0,
        .points = points,
        .point_count = point_count,
        .param_c = 6,
    };
}
}  // namespace

extern "C" {

constinit GaugeHeader TemperatureHeader =
    GaugeHeaderOf<TemperatureRoutines>("morvel", &TemperatureTop, 100);

constinit LinkageRecord Linkage = LinkageOf(TemperatureHeader);

constinit StaticImageElement TemperatureBackground = {
    .header = {.kind = kStaticImage, .resource_id = kFaceBitmap, .position = {0, 0},
               .gauge = &TemperatureHeader, .next_list = &AfterBackground, .draw_flags = 5},
};

//                                       bitmap               position    pivot    callback
constinit NeedleElement SecondNeedle = Needle(kSecondNeedleBitmap, {214, 315}, {5, 7},  SecondNeedleValue,
                                              nullptr, 0, &AfterSecondNeedle);
constinit NeedleElement MainNeedle = Needle(kMainNeedleBitmap, {212, 210}, {26, 7}, MainNeedleValue,
                                            MainNeedlePoints.entries, MainNeedlePoints.kCount,
                                            nullptr);

//                                            point        value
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

constinit MouseRect TemperatureMouseRects[5] = {
    Region(0, 0, 0, 0, 0),
    Region(0, 0, 380, 370, 0xA411),  // the whole dial, nested in the first region
    EndOfRegion(),
    EndOfRegion(),
    EndOfList(),
};

}
