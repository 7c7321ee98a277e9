// A module whose Linkage lists two gauges over one background bitmap, for the workbench's gauge
// choice. The two differ in every way the workbench shows:
//
//   "Plain"  the altimeter's face with its short hand on token 74; the hand's callback refreshes
//            UnitsVar (335), which nothing initialises, and computes with the plain x87 multiply,
//            so its result depends on the precision the host's control word sets
//   "Exact"  the same face with the long hand on token 144, turned by the value itself; it
//            initialises PressureVar (342) and carries nested mouse regions
//
// Built twice: two_gauges.gau, and second_gauge_broken.gau, whose second header has another layout
// version.
#include "../../framework/gauge_routines.h"

extern "C" {
extern GaugeHeader PlainHeader;
extern GaugeHeader ExactHeader;
extern StaticImageElement PlainBackground;
extern StaticImageElement ExactBackground;
extern NeedleElement PlainHand;
extern NeedleElement ExactHand;
extern MouseRect PlainMouseRects[3];
extern MouseRect ExactMouseRects[9];
extern HostVariable UnitsVar;
extern HostVariable PressureVar;
}

using PlainRoutines = GaugeRoutines<PlainHeader, PlainBackground, PlainMouseRects>;
using ExactRoutines =
    GaugeRoutines<ExactHeader, ExactBackground, ExactMouseRects, StandaloneVariables<PressureVar>>;

namespace {
constexpr uint32_t kFaceBitmap = 4096;
constexpr uint32_t kShortHandBitmap = 8192;
constexpr uint32_t kLongHandBitmap = 12288;
constexpr PixelPair kDialCentre = {154, 154};
constexpr PixelPair kHandPivot = {12, 12};

constexpr double kDegreesPerUnit = 0.36;
constexpr double kZeroAtTwelveOClock = 90.0;

constinit ElementList PlainTop = {&PlainBackground.header, nullptr};
constinit ElementList AfterPlainBackground = {&PlainHand.header, nullptr};
constinit ElementList ExactTop = {&ExactBackground.header, nullptr};
constinit ElementList AfterExactBackground = {&ExactHand.header, nullptr};

// The Linkage of a module with two gauges: the list runs one entry past the framework's record.
#pragma pack(push, 4)
struct TwoGaugeLinkage {
    uint32_t module_tag;
    ModuleRoutine ModuleStart;
    ModuleRoutine ModuleStop;
    uint32_t reserved_12[3];
    GaugeHeader* gauges[3];
};
#pragma pack(pop)
RECORD_SIZE(TwoGaugeLinkage, 36);
FIELD_AT(TwoGaugeLinkage, module_tag, 0);
FIELD_AT(TwoGaugeLinkage, ModuleStart, 4);
FIELD_AT(TwoGaugeLinkage, ModuleStop, 8);
FIELD_AT(TwoGaugeLinkage, gauges, 24);

// Built a second time with SECOND_GAUGE_LAYOUT set, so that only the second gauge is wrong.
constexpr GaugeHeader SecondHeader() {
    GaugeHeader header = GaugeHeaderOf<ExactRoutines>("Exact", &ExactTop, 80);
#ifdef SECOND_GAUGE_LAYOUT
    header.layout_version = SECOND_GAUGE_LAYOUT;
#endif
    return header;
}
}  // namespace

extern "C" {

// Refreshes UnitsVar, then turns 0.36 degrees per unit from 12 o'clock, computed as the x87 does
// under whatever word it finds: the product and the difference are each rounded to the precision
// the control word sets, and the result goes back on the x87 stack as it is.
double HOST_CALL PlainHandValue(HostVariable* source) {
    Panel().RefreshVariable(&UnitsVar);
    double angle;
    asm("fldl %1\n\t"
        "fmull %2\n\t"
        "fsubl %3"
        : "=t"(angle)
        : "m"(source->value), "m"(kDegreesPerUnit), "m"(kZeroAtTwelveOClock));
    return angle;
}

// The value itself, as the turn: a load, which no precision control rounds.
double HOST_CALL ExactHandValue(HostVariable* source) { return source->value; }

constinit GaugeHeader PlainHeader = GaugeHeaderOf<PlainRoutines>("Plain", &PlainTop, 80);
constinit GaugeHeader ExactHeader = SecondHeader();

constinit TwoGaugeLinkage FixtureLinkage = {
    .module_tag = kModuleTag,
    .ModuleStart = ModuleStart,
    .ModuleStop = ModuleStop,
    .reserved_12 = {},
    .gauges = {&PlainHeader, &ExactHeader, nullptr},
};

constinit HostVariable UnitsVar = {.token = 335};
constinit HostVariable PressureVar = {.token = 342};

constinit StaticImageElement PlainBackground = {
    .header = {.kind = kStaticImage, .resource_id = kFaceBitmap, .position = {0, 0},
               .gauge = &PlainHeader, .next_list = &AfterPlainBackground, .draw_flags = 7},
};
constinit NeedleElement PlainHand = {
    .header = {.kind = kNeedle, .resource_id = kShortHandBitmap, .position = kDialCentre,
               .pivot = kHandPivot, .gauge = &PlainHeader, .draw_flags = 7},
    .source = {.token = 74},
    .value_fn = PlainHandValue,
};

constinit StaticImageElement ExactBackground = {
    .header = {.kind = kStaticImage, .resource_id = kFaceBitmap, .position = {0, 0},
               .gauge = &ExactHeader, .next_list = &AfterExactBackground, .draw_flags = 7},
};
constinit NeedleElement ExactHand = {
    .header = {.kind = kNeedle, .resource_id = kLongHandBitmap, .position = kDialCentre,
               .pivot = kHandPivot, .gauge = &ExactHeader, .draw_flags = 7},
    .source = {.token = 144},
    .value_fn = ExactHandValue,
};

constinit MouseRect PlainMouseRects[3] = {
    Region(0, 0, 0, 0, 0xB001),
    EndOfRegion(),
    EndOfList(),
};

// The whole gauge, holding the upper-left quarter, which holds a small square, and beside that
// quarter the lower-right one, with a cursor code of its own.
constinit MouseRect ExactMouseRects[9] = {
    Region(0, 0, 0, 0, 0xB100),
    Region(0, 0, 154, 154, 0xB110),
    Region(40, 40, 30, 30, 0xB111),
    EndOfRegion(),
    EndOfRegion(),
    {.kind = kRegion, .box = {154, 154, 154, 154}, .cursor_code = 2, .help_code = 0xB120},
    EndOfRegion(),
    EndOfRegion(),
    EndOfList(),
};

}
