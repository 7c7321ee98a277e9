// A gauge module wrong in exactly one way, for the preview command to refuse. Built twice:
//   wrong_tag.dll       its Linkage carries module tag 18, not the gauge modules' 19
//   missing_bitmap.dll  good records, but the background names bitmap 4096, which it lacks
#include "../../framework/gauge_routines.h"

#ifndef FIXTURE_MODULE_TAG
#error "build with FIXTURE_MODULE_TAG set"
#endif

extern "C" {
extern GaugeHeader FixtureHeader;
extern StaticImageElement FixtureBackground;
}

using FixtureRoutines = GaugeRoutines<FixtureHeader, FixtureBackground>;

namespace {
constinit ElementList FixtureTop = {&FixtureBackground.header, nullptr};

constexpr LinkageRecord FixtureLinkage() {
    LinkageRecord linkage = LinkageOf(FixtureHeader);
    linkage.module_tag = FIXTURE_MODULE_TAG;
    return linkage;
}
}  // namespace

extern "C" {
constinit GaugeHeader FixtureHeader = GaugeHeaderOf<FixtureRoutines>("Fixture", &FixtureTop, 100);
constinit LinkageRecord Linkage = FixtureLinkage();
constinit StaticImageElement FixtureBackground = {
    .header = {.kind = kStaticImage, .resource_id = 4096, .position = {0, 0}, .gauge = &FixtureHeader},
};
}
