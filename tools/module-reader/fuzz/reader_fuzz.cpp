// libFuzzer target: the whole reading of a module and both reports, on any bytes. A broken file may
// only end in InspectError; any other exception escapes and counts as a finding, as does anything
// AddressSanitizer or UndefinedBehaviorSanitizer catches.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "gauge_module.h"
#include "json_report.h"
#include "text_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const inspect::ModuleReport report = inspect::inspect_module({data, size});
    std::ostringstream text;
    inspect::write_text_report(text, report, "fuzz.gau");
    const std::string json = inspect::json_text(inspect::json_report(report, "fuzz.gau"));
    if (text.str().empty() || json.empty()) __builtin_trap();
  } catch (const inspect::InspectError&) {
  }
  return 0;
}
