// Calls into a gauge module that survive the module faulting. A module is foreign code running in
// the host's process: a null pointer read in a callback, an integer division by zero or an illegal
// instruction would otherwise end the whole program. Every call the host makes into a module (its
// Linkage routines, the gauge's seven routines, each element's callback) goes through GuardedCall,
// which turns such an exception into a Fault saying which call it was, what happened and where.
//
// How: a vectored exception handler, and a per-thread stack of active guards. An exception raised
// at an address inside the guarded module's image, while a guard is active on that thread, is
// recorded and the thread resumes at the innermost guard, which returns false. An exception raised
// elsewhere (in the host's own services, called back by the module), or one for which the call
// set up an SEH frame of its own (a module built with __try), is left to every handler that could
// want it first and is caught only as a last resort, still only while a guard is active.
// Faults in the host's own code outside a guarded call are not touched: they crash as they always
// would. After a fault the x87 is reset and given back the control word it had when the guard began.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gauge_module.h"

struct Fault {
    uint32_t code = 0;      // the exception code, e.g. 0xC0000005
    std::string exception;  // "access violation (0xC0000005) reading 0x00000000"
    std::string where;      // the call, by its place in the records:
                            // "gauge \"Altimeter\": element 4 (needle, bitmap 8192): value callback"
    std::string address;    // the faulting instruction, "tarvik.gau+0x1234"

    // "<where>: <exception> at <address>"
    std::string Describe() const;
};

// Runs `call`. True when it returned normally; false, with `fault` filled, when it raised an
// exception. `where` becomes fault.where.
bool GuardedCall(const GaugeModule& module, const std::string& where,
                 const std::function<void()>& call, Fault& fault);

// The name and code of an exception code alone: "integer division by zero (0xC0000094)".
std::string ExceptionName(uint32_t code);
