// The x87 control words a host might call a gauge's callbacks with, as the programs offer them
// (gauge-panel's and the workbench's --control-word, the workbench's choice): Windows' start-up
// word, Wine's and many C runtimes', and what Direct3D leaves unless asked not to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ControlWordChoice {
    uint16_t word;
    const char* meaning;
};
const std::vector<ControlWordChoice>& ControlWordChoices();

// "0x027F", "037f", ...: one of the choices, in hexadecimal with or without 0x. False for anything
// else.
bool ParseControlWord(const std::string& text, uint16_t& word);
