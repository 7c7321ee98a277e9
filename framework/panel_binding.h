// How the module reaches the host: the host writes the address of its service table into the
// ImportTable before it calls anything, and the module takes that word afresh before every call,
// never caching it and never testing it.
#pragma once

#include "module_records.h"

inline PanelServices& Panel() {
    // A volatile read: the host may rewrite the word between two calls, even within one routine.
    return **static_cast<PanelServices* volatile*>(&ImportTable.panel.services);
}
