/*
 * Compares a record in memory with a table of expected fields and reports each difference as a
 * non-fatal test failure. The small builder functions turn typed expectations into rows, packing
 * integers, double bits, addresses and sizes into one 64-bit value. ExpectLayout first proves that
 * the table is gapless and that the record can be read, then passes the rows one at a time to
 * Mismatch, which answers with an empty string or a message. Rows keep the character pointers they
 * are given, so those strings must outlive the layout.
 */
#include "field_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Output is cut at 255 characters, so text of open length, such as byte dumps and names, is joined
// as std::string outside this function.
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Shows both readings of a word: 0xFFFFFFFF becomes "-1 (0xffffffff)".
std::string WordText(uint32_t word) {
    return Format("%" PRId32 " (0x%08" PRIx32 ")", static_cast<int32_t>(word), word);
}

std::string HexBytes(const unsigned char* bytes, uint32_t width) {
    std::string text;
    for (uint32_t i = 0; i < width; ++i) text += Format(i ? " %02x" : "%02x", bytes[i]);
    return text;
}

// Bytes outside 0x20 to 0x7e become escapes, so a terminating zero shows up as \x00 instead of
// cutting the message short.
std::string Printable(const unsigned char* bytes, uint32_t width) {
    std::string text = "\"";
    for (uint32_t i = 0; i < width; ++i)
        text += bytes[i] >= 0x20 && bytes[i] < 0x7f ? std::string(1, char(bytes[i]))
                                                    : Format("\\x%02x", bytes[i]);
    return text + "\"";
}

// What is wrong with one field, or "" when it holds what the row says.
std::string Mismatch(const FieldRow& row, const unsigned char* bytes, const ModuleImage& image) {
    const unsigned char* field = bytes + row.offset;
    // Zero and Text rows may be narrower than a word, and reading four bytes there would run past
    // the field.
    uint32_t word = row.width >= 4 ? WordIn(field, 0) : 0;
    using Rule = FieldRow::Rule;
    switch (row.rule) {
    case Rule::Word:
        if (word == static_cast<uint32_t>(row.value)) return "";
        return "expected " + WordText(static_cast<uint32_t>(row.value)) + ", got " + WordText(word);
    // The offset reported counts from the start of the record, while the dump starts at the field:
    // a stray byte 3 in a row at offset 12 is reported at byte 15.
    case Rule::Zero:
        for (uint32_t i = 0; i < row.width; ++i)
            if (field[i] != 0)
                return Format("expected all zero, got 0x%02x at byte %u; bytes: ", field[i],
                              row.offset + i) + HexBytes(field, row.width);
        return "";
    // Bits are compared, not numbers, so 0.0 and -0.0 differ and a NaN equals its own pattern.
    // Printing the bits as well tells apart values that look alike in decimal.
    case Rule::Double: {
        uint64_t bits;
        std::memcpy(&bits, field, 8);
        if (bits == row.value) return "";
        double expected, got;
        std::memcpy(&expected, &row.value, 8);
        std::memcpy(&got, &bits, 8);
        return Format("expected %.17g (bits 0x%016" PRIx64 "), got %.17g (bits 0x%016" PRIx64 ")",
                      expected, row.value, got, bits);
    }
    case Rule::Text: {
        // The expected bytes are padded with zeros to the full width, so leftovers behind the
        // terminator count as a mismatch: "ABC" in 8 bytes needs five zeros after it. Text as long
        // as the field or longer is cut to the width and then needs no terminator.
        std::vector<unsigned char> expected(row.width, 0);
        std::memcpy(expected.data(), row.text, std::min<size_t>(std::strlen(row.text), row.width));
        if (std::memcmp(expected.data(), field, row.width) == 0) return "";
        return "expected " + Printable(expected.data(), row.width) + ", got " +
               Printable(field, row.width);
    }
    // Only the address decides; row.text is a label for the message.
    case Rule::AddressOf:
        if (word == static_cast<uint32_t>(row.value)) return "";
        return "expected the address of " + std::string(row.text) + ", " +
               image.describe(static_cast<uint32_t>(row.value)) + ", got " + image.describe(word);
    case Rule::Routine:
        if (image.in_code(word)) return "";
        return "expected an address in the module's code, got " + image.describe(word);
    // Here value is a size: all of the bytes pointed to must fit in writable data, not just the
    // first.
    case Rule::WritableRecord:
        if (image.in_writable_data(word, static_cast<uint32_t>(row.value))) return "";
        return Format("expected the address of %u bytes in the module's writable data, got ",
                      static_cast<unsigned>(row.value)) + image.describe(word);
    case Rule::Name: {
        // Counting the zero byte makes the end of the name part of the comparison: "AB" compares
        // three bytes, so a stored "ABC" fails.
        uint32_t length = static_cast<uint32_t>(std::strlen(row.text)) + 1;
        const ImageSection* section = image.section_of(word, length);
        // The pointer must be known to lie in a section, for the whole length, before the bytes
        // behind it are read.
        if (!section)
            return "expected the address of " + Printable(Bytes(Address(row.text)), length) +
                   " inside the module, got " + image.describe(word);
        if (std::memcmp(Bytes(word), row.text, length) == 0) return "";
        return "expected it to point to " + Printable(Bytes(Address(row.text)), length) +
               ", found " + Printable(Bytes(word), length) + " at " + image.describe(word);
    }
    }
    // Reached only when rule holds no listed enumerator; the non-empty answer turns that into a
    // failure.
    return "unknown rule";
}

FieldRow Row(const char* field, uint32_t offset, uint32_t width, FieldRow::Rule rule,
             uint64_t value = 0, const char* text = nullptr) {
    return {field, offset, width, rule, value, text};
}

}  // namespace

// The 64-bit parameter accepts -1 and 0xFFFFFFFF alike, and both are stored as the same low 32
// bits.
FieldRow Word(const char* field, uint32_t offset, int64_t value) {
    return Row(field, offset, 4, FieldRow::Rule::Word, static_cast<uint32_t>(value));
}
FieldRow Zero(const char* field, uint32_t offset, uint32_t width) {
    return Row(field, offset, width, FieldRow::Rule::Zero);
}
FieldRow Double(const char* field, uint32_t offset, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return Row(field, offset, 8, FieldRow::Rule::Double, bits);
}
FieldRow Text(const char* field, uint32_t offset, uint32_t width, const char* text) {
    return Row(field, offset, width, FieldRow::Rule::Text, 0, text);
}
FieldRow AddressOf(const char* field, uint32_t offset, uint32_t address, const char* record) {
    return Row(field, offset, 4, FieldRow::Rule::AddressOf, address, record);
}
FieldRow Routine(const char* field, uint32_t offset) {
    return Row(field, offset, 4, FieldRow::Rule::Routine);
}
FieldRow WritableRecord(const char* field, uint32_t offset, uint32_t record_bytes) {
    return Row(field, offset, 4, FieldRow::Rule::WritableRecord, record_bytes);
}
// The width is that of the pointer in the record, 4 bytes, not that of the name it leads to.
FieldRow Name(const char* field, uint32_t offset, const char* name) {
    return Row(field, offset, 4, FieldRow::Rule::Name, 0, name);
}

// Offsets are not shifted, so the rows of the second part must already count from the start of the
// whole record.
Layout operator+(Layout first, const Layout& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void ExpectLayout(const std::string& record, uint32_t address, uint32_t size, const Layout& rows,
                  const ModuleImage& image) {
    // The table itself: rows in order, back to back, from byte 0 to the record's end.
    uint32_t covered = 0;
    for (const FieldRow& row : rows) {
        // Equality catches overlaps and rows out of order as well as gaps.
        if (row.offset != covered) {
            ADD_FAILURE() << record << ": the layout table jumps from byte " << covered
                          << " to row " << row.field << " at byte " << row.offset;
            return;
        }
        covered += row.width;
    }
    if (covered != size) {
        ADD_FAILURE() << record << ": the layout table covers " << covered << " bytes, the record is "
                      << size;
        return;
    }
    // A record inside the module but outside writable data is reported and still compared, so its
    // field mismatches show too; outside the module the check ends here.
    if (!image.in_writable_data(address, size)) {
        ADD_FAILURE() << record << ": expected " << size
                      << " bytes in the module's writable data, the record is at "
                      << image.describe(address);
        if (!image.contains(address, size)) return;  // nothing safe to read
    }
    const unsigned char* bytes = Bytes(address);
    for (const FieldRow& row : rows) {
        std::string problem = Mismatch(row, bytes, image);
        if (!problem.empty())
            ADD_FAILURE() << record << "." << row.field << " (byte " << row.offset << ", "
                          << row.width << (row.width == 1 ? " byte" : " bytes") << "): " << problem;
    }
}
