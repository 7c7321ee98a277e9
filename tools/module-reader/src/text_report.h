#pragma once
// The report for people: every record with each field by name, offset and value.

#include <ostream>
#include <string>

#include "gauge_module.h"

namespace inspect {

void write_text_report(std::ostream& out, const ModuleReport& report, const std::string& file_name);
// One field's value as the text report shows it.
std::string field_text(const Field& field);

}  // namespace inspect
