#pragma once
// Finds the records that no record points to: a gauge's mouse list and its stand-alone host
// variables reach the host only through the module's code, which this program does not run.
//
// The rule: take every word in a code section that a base relocation covers (so the word is an
// address the code uses), keep those that lead into writable data, and drop those that lead into a
// record already read from Linkage. What is left is classified by the record it starts:
//  - a MouseRect list, when the records there form a whole list by its rules: kinds 1, 3 and 0 only,
//    every region closed before the kind-0 end, cursor_code -1 in every record, reserved words zero,
//    and end records zero apart from their kind and cursor_code. A lone end record is a list too:
//    the empty list of a gauge without mouse areas. Records that begin like a list (a well-formed
//    first region) but break a rule further on are warned about: a host would walk them;
//  - a HostVariable, of any token, when the code also holds the address of its value (12 or 16
//    bytes on, which it reads after the host refreshes it) and the host words between token and
//    value are zero; or when the 28 bytes hold a token this system's gauges use (74, 144, 335, 342)
//    and zero in every other byte, as every variable is at load;
//  - otherwise it stays unexplained (constants the code reads, or records of another shape).
// This cannot tell which routine uses which record.

#include "gauge_module.h"

namespace inspect {

void scan_code_references(ModuleReport& report);

// What a host variable's token means, or empty for a token this program does not know.
std::string_view token_meaning(uint32_t token);

}  // namespace inspect
