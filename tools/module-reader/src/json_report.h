#pragma once
// The report for tools: the same content as the text report, as one JSON document.

#include <string>

#include <nlohmann/json.hpp>

#include "gauge_module.h"

namespace inspect {

nlohmann::ordered_json json_report(const ModuleReport& report, const std::string& file_name);
// Serialised with texts from the file made valid UTF-8.
std::string json_text(const nlohmann::ordered_json& document);

}  // namespace inspect
