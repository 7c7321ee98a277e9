// Expected layouts as tables: one row per field with its byte offset, width and what it must hold,
// checked against the raw bytes of a record in the loaded module. The rows of one record must
// cover it exactly, reserved ranges included, so that no byte goes unchecked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module_image.h"

struct FieldRow {
    enum class Rule {
        Word,           // a 32-bit word equal to `value` (a signed value as its bit pattern)
        Zero,           // every byte zero
        Double,         // an IEEE double whose 64 bits are those of `value`
        Text,           // `text`, then zero bytes up to `width`
        AddressOf,      // a word equal to the address `value` (a record named by `text`)
        Routine,        // a word pointing into the module's code
        WritableRecord, // a word pointing to `value` bytes inside the module's writable data
        Name,           // a word pointing to `text` and its zero byte inside the module
    };
    const char* field;
    uint32_t offset;
    uint32_t width;
    Rule rule;
    uint64_t value = 0;
    const char* text = nullptr;
};

FieldRow Word(const char* field, uint32_t offset, int64_t value);
FieldRow Zero(const char* field, uint32_t offset, uint32_t width);
FieldRow Double(const char* field, uint32_t offset, double value);
FieldRow Text(const char* field, uint32_t offset, uint32_t width, const char* text);
FieldRow AddressOf(const char* field, uint32_t offset, uint32_t address, const char* record);
FieldRow Routine(const char* field, uint32_t offset);
FieldRow WritableRecord(const char* field, uint32_t offset, uint32_t record_bytes);
FieldRow Name(const char* field, uint32_t offset, const char* name);

using Layout = std::vector<FieldRow>;
Layout operator+(Layout first, const Layout& second);

// Checks the record of `size` bytes at `address` row by row, and that the rows cover it exactly.
// Every mismatch is one failure naming the record, the field and its byte offset, with what was
// expected and what was found.
void ExpectLayout(const std::string& record, uint32_t address, uint32_t size, const Layout& rows,
                  const ModuleImage& image);
