// A gauge module that faults on purpose, in one place, for the host's fault guard to catch. Built
// three times, with FIXTURE_FAULT naming the place:
//   null_read.gau        1  the needle's value callback reads through a null pointer, after leaving
//                           the x87 with another control word and values on its stack
//   divide_by_zero.gau   2  the text callback divides an integer by zero, with the direction flag set
//   illegal_install.gau  3  the header routine GaugeInstall executes an illegal instruction (ud2)
//   late_fault.gau       4  the needle turns by its variable's value until the value passes 1000,
//                           then its callback reads through a null pointer: a gauge that draws
//                           for a while and then faults, as a panel meets one
// Otherwise it is an ordinary gauge on the altimeter's artwork: chain background -> text -> needle.
// The faults are written in assembly, so that the compiler cannot turn them into something else.
#include "../../framework/gauge_routines.h"

#ifndef FIXTURE_FAULT
#error "build with FIXTURE_FAULT set to 1, 2, 3 or 4"
#endif
#define FAULT_IN_NEEDLE (FIXTURE_FAULT == 1)
#define FAULT_IN_TEXT (FIXTURE_FAULT == 2)
#define FAULT_IN_INSTALL (FIXTURE_FAULT == 3)
#define FAULT_LATE (FIXTURE_FAULT == 4)

extern "C" {
extern GaugeHeader FixtureHeader;
extern StaticImageElement FixtureBackground;
extern StringElement FixtureText;
extern NeedleElement FixtureNeedle;
extern MouseRect FixtureMouseRects[3];
}

using FixtureRoutines = GaugeRoutines<FixtureHeader, FixtureBackground, FixtureMouseRects>;

namespace {

constexpr uint16_t kStrangeControlWord = 0x0C7F;  // 24-bit precision, rounding towards zero

double HOST_CALL NeedleValue(HostVariable* source) {
#if FAULT_LATE
    constexpr double kLastValueDrawn = 1000.0;
    if (!(source->value > kLastValueDrawn)) return source->value;
    const int* nowhere = nullptr;
    int value;
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(nowhere) : "memory");
    return value;
#elif FAULT_IN_NEEDLE
    (void)source;
    const int* nowhere = nullptr;
    int value;
    asm volatile(
        "fldcw %1\n\t"
        "fld1\n\t"
        "fldpi\n\t"
        "movl (%2), %0"
        : "=r"(value)
        : "m"(kStrangeControlWord), "r"(nowhere)
        : "memory");
    return value;
#else
    (void)source;
    return 0.0;
#endif
}

double HOST_CALL TextValue(uint32_t) {
#if FAULT_IN_TEXT
    int quotient;
    asm volatile(
        "std\n\t"
        "cltd\n\t"
        "idivl %1"
        : "=a"(quotient)
        : "r"(0), "a"(1000)
        : "edx", "cc");
    return quotient;
#else
    char* text = FixtureText.text;
    text[0] = 'O';
    text[1] = 'K';
    text[2] = 0;
    return 0.0;
#endif
}

uint32_t HOST_CALL IllegalInstall(uint32_t) {
    asm volatile("ud2");
    return 0;
}

constinit ElementList FixtureTop = {&FixtureBackground.header, nullptr};
constinit ElementList AfterBackground = {&FixtureText.header, nullptr};
constinit ElementList AfterText = {&FixtureNeedle.header, nullptr};

constexpr GaugeHeader FixtureHeaderRecord() {
    GaugeHeader header = GaugeHeaderOf<FixtureRoutines>(FIXTURE_NAME, &FixtureTop, 80);
    if (FAULT_IN_INSTALL) header.GaugeInstall = IllegalInstall;
    return header;
}

}  // namespace

extern "C" {
constinit GaugeHeader FixtureHeader = FixtureHeaderRecord();
constinit LinkageRecord Linkage = LinkageOf(FixtureHeader);

constinit StaticImageElement FixtureBackground = {
    .header = {.kind = kStaticImage, .resource_id = 4096, .position = {0, 0},
               .gauge = &FixtureHeader, .next_list = &AfterBackground, .draw_flags = 7},
};
constinit StringElement FixtureText = {
    .header = {.kind = kString, .resource_id = kNoResource, .position = {84, 88},
               .gauge = &FixtureHeader, .next_list = &AfterText, .draw_flags = 6},
    .text_fn = TextValue,
    .box = {135, 40},
    .fore_color = 0x00FFFFFF,
    .back_color = 0x00282828,
    .highlight_color = 0x00FFFFFF,
    .font_face = "Courier New",
    .font_weight = kFontWeightNormal,
    .font_charset = kDefaultCharset,
    .text_format = kTextSingleLine | kTextCentredVertically | kTextCentred,
    .char_count = 5,
};
constinit NeedleElement FixtureNeedle = {
    .header = {.kind = kNeedle, .resource_id = 8192, .position = {154, 154}, .pivot = {12, 12},
               .gauge = &FixtureHeader, .draw_flags = 7},
    .source = {.token = 74},
    .value_fn = NeedleValue,
};
constinit MouseRect FixtureMouseRects[3] = {Region(0, 0, 0, 0, 0), EndOfRegion(), EndOfList()};
}
