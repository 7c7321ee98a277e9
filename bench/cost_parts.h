// The ingredients of the modules' callbacks, one added at a time, each in a routine of the needle
// shape (handed a HostVariable, returning a double) and built from the framework's own primitives
// with the modules' flags, so that the gap between a callback and its floor or its conventional
// build can be split into what each ingredient costs. A few are what a conventional build does, or
// alternatives the modules do not use; their labels say so.
#pragma once

#include "../framework/host_variable.h"

using PartRoutine = double(HOST_CALL*)(HostVariable* source);

struct CostPart {
    const char* what;
    PartRoutine routine;
};

// The parts, in the order they are listed.
enum CostPartIndex {
    kPartRead,
    kPartWordTest,
    kPartPlain,
    kPartPlainHeld,
    kPartBitsThenPlain,
    kPartWindow,
    kPartWindowProduct,
    kPartWindowScaledHeld,
    kPartPressureDivision,
    kPartFscaleDivision,
    kPartFormat,
    kPartPressureComputation,
    kCostPartCount,
};
extern const CostPart kCostParts[kCostPartCount];

// Where the division ingredients leave their quotient.
extern double pressure_quotient;
