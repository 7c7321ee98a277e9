// Shared rules for the records the host reads and writes by byte offset.
//
// Every record is a plain struct compiled under 4-byte packing, so an 8-byte double may sit on any
// 4-byte boundary exactly as the host expects. Each record is followed by RECORD_SIZE and FIELD_AT
// checks: a field that drifts by one byte stops the build instead of confusing the host.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define RECORD_SIZE(type, bytes) \
    static_assert(sizeof(type) == (bytes), #type " must be " #bytes " bytes")
#define FIELD_AT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " must sit at byte " #offset)

// The host is a 32-bit program: every address in a record is one 32-bit word.
static_assert(sizeof(void*) == 4, "records are laid out for a 32-bit address space");
static_assert(sizeof(double) == 8, "values are IEEE 754 64-bit doubles");

// A point or size in whole pixels of the gauge's background bitmap, x right and y down.
struct PixelPair {
    int32_t x;
    int32_t y;
};
RECORD_SIZE(PixelPair, 8);
FIELD_AT(PixelPair, x, 0);
FIELD_AT(PixelPair, y, 4);

// Calling convention of every routine that crosses between module and host: arguments are 32-bit
// words, removed by the called routine.
#define HOST_CALL __stdcall
