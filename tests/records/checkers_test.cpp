// The two checkers the record tests lean on, shown catching the faults they are there for: a field
// that holds the wrong value, a layout table that leaves bytes out, and badly nested mouse lists.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "field_table.h"
#include "host_walk.h"

namespace {

// A 16-byte record in this program's own writable data: 7, 0, a double 2.5.
unsigned char sample_record[16] = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40};
// A file-level pointer rather than a fixture member, because the statement inside
// EXPECT_NONFATAL_FAILURE cannot name local variables or non-static members of the fixture.
ModuleImage* this_program = nullptr;

class Checkers : public testing::Test {
protected:
    // A null name gives the handle of the running executable, the image that holds sample_record,
    // so the record lies in writable data as ExpectLayout demands.
    static void SetUpTestSuite() { this_program = new ModuleImage(GetModuleHandleA(nullptr)); }
    static void TearDownTestSuite() { delete this_program; }
};

// The rows add up to the whole record, 4 + 4 + 8 = 16 bytes. 2.5 has the bits 0x4004000000000000,
// which little-endian storage puts as 0x04 at byte 14 and 0x40 at byte 15.
TEST_F(Checkers, RecordThatMatchesPasses) {
    ExpectLayout("Sample", Address(sample_record), 16,
                 {Word("kind", 0, 7), Zero("reserved", 4, 4), Double("value", 8, 2.5)},
                 *this_program);
}

TEST_F(Checkers, WrongFieldIsNamedWithBothValues) {
    // The macro wants exactly one non-fatal failure containing this text, so it also shows that
    // the two matching rows stay silent.
    EXPECT_NONFATAL_FAILURE(
        ExpectLayout("Sample", Address(sample_record), 16,
                     {Word("kind", 0, 8), Zero("reserved", 4, 4), Double("value", 8, 2.5)},
                     *this_program),
        "Sample.kind (byte 0, 4 bytes): expected 8 (0x00000008), got 7 (0x00000007)");
}

TEST_F(Checkers, NonzeroReservedByteIsFound) {
    EXPECT_NONFATAL_FAILURE(
        ExpectLayout("Sample", Address(sample_record), 16,
                     {Zero("head", 0, 8), Double("value", 8, 2.5)}, *this_program),
        "Sample.head (byte 0, 8 bytes): expected all zero, got 0x07 at byte 0");
}

TEST_F(Checkers, TableThatLeavesBytesOutIsRejected) {
    // After kind, 4 bytes are covered but value starts at 8. ExpectLayout returns on a table fault
    // before it compares fields, which keeps this to the single failure the macro accepts.
    EXPECT_NONFATAL_FAILURE(
        ExpectLayout("Sample", Address(sample_record), 16,
                     {Word("kind", 0, 7), Double("value", 8, 2.5)}, *this_program),
        "the layout table jumps from byte 4 to row value at byte 8");
    EXPECT_NONFATAL_FAILURE(
        ExpectLayout("Sample", Address(sample_record), 16,
                     {Word("kind", 0, 7), Zero("reserved", 4, 4)}, *this_program),
        "the layout table covers 8 bytes, the record is 16");
}

// Mouse lists given as their kinds, 44 bytes a record.
std::vector<unsigned char> MouseList(std::initializer_list<uint32_t> kinds) {
    // The vector starts zeroed, so a record differs from zero only in its first word, the one
    // ReadMouseList looks at.
    std::vector<unsigned char> bytes(kinds.size() * 44);
    size_t i = 0;
    for (uint32_t kind : kinds) std::memcpy(&bytes[44 * i++], &kind, 4);
    return bytes;
}

TEST(MouseListShape, NestingIsCheckedAsAStack) {
    const struct {
        const char* name;
        std::initializer_list<uint32_t> kinds;
        const char* problem;
    } cases[] = {
        {"one region", {1, 3, 0}, ""},
        {"nested regions", {1, 1, 3, 3, 0}, ""},
        {"regions side by side", {1, 3, 1, 3, 0}, ""},
        {"no region", {0}, ""},
        {"unclosed region", {1, 0}, "record 2 ends the list with 1 region(s) still open"},
        {"one of two closed", {1, 1, 3, 0}, "record 4 ends the list with 1 region(s) still open"},
        {"close without open", {1, 3, 3, 0}, "record 3 ends a region, but none is open"},
        {"unknown kind", {1, 2, 3, 0}, "record 2 has kind 2, expected 1, 3 or 0"},
        {"no end of list", {1, 3}, "no end of list within 2 records"},
    };
    for (const auto& row : cases) {
        std::vector<unsigned char> list = MouseList(row.kinds);
        // The number of kinds is also the read limit, so {1, 3} runs out after record 2 instead of
        // reading past the vector.
        MouseListShape shape = ReadMouseList(list.data(), row.kinds.size());
        EXPECT_EQ(shape.problem, row.problem) << row.name;
    }
}

}  // namespace
