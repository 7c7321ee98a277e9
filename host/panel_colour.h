// The panel colour as a person gives it, on gauge-preview's and the workbench's command lines
// (--panel) and in the workbench's colour box: six hexadecimal digits RRGGBB.
#pragma once

#include <cstdint>
#include <string>

// Exactly six hexadecimal digits, either case; nothing else.
bool ParsePanelColour(const std::string& text, uint32_t& colour);
