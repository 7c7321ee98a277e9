// Checks that run while a module is compiled. The record builders call Require() on the values a
// gauge gives them; a value no host could use stops the build, and the compiler's message shows the
// call with its reason, under the line of the record at fault.
#pragma once

// Not constexpr, and never defined: reaching it while the module is compiled fails the build.
void GaugeRecordIsWrong(const char* reason);

namespace build_check {

constexpr void Require(bool holds, const char* reason) {
    if (!holds) GaugeRecordIsWrong(reason);
}

}  // namespace build_check
