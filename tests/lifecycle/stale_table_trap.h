// Copies of the host's service table between which the services word is moved after every call.
// Every copy but the current one has every slot pointed at a trap that counts the call (and still does
// the real work, so the routine goes on), so a module that reused a services address it read
// earlier is caught.
#pragma once

#include "../../framework/module_records.h"

class StaleTableTrap {
public:
    StaleTableTrap(ImportTableRecord& import_table, const PanelServices& real);
    ~StaleTableTrap();
    static void Move();
    int stale_calls() const;
    size_t moves() const;
};
