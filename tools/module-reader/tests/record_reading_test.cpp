// Reading a well-formed synthetic module: the records it finds, the format rules that only warn, the
// rule by which mouse lists and stand-alone variables are found, and the decoding of bitmaps.

#include <gtest/gtest.h>

#include <functional>

#include "gauge_module.h"
#include "synthetic_module.h"

namespace {

using synthetic::ModuleBuilder;
namespace at = synthetic::at;
namespace field = synthetic::field;

// Gives the place in the built file of an offset inside .data, the form in which warnings report
// it. Records and references carry virtual addresses instead, so they are compared with data()
// below.
uint32_t D(uint32_t data_offset) { return ModuleBuilder::data_file_offset(data_offset); }
uint32_t data(uint32_t data_offset) { return ModuleBuilder::data_va(data_offset); }

// Builds the module and reads it back. The file bytes are gone when this returns, so the report
// must own whatever the tests look at afterwards.
inspect::ModuleReport read(const ModuleBuilder& module, std::string_view file_name = "synthetic.gau") {
  std::vector<uint8_t> file = module.build();
  return inspect::inspect_module(file, file_name);
}

TEST(WellFormedModule, ReadsEveryRecordWithoutWarnings) {
  const inspect::ModuleReport report = read(synthetic::well_formed_gauge());
  for (const inspect::Warning& warning : report.warnings) ADD_FAILURE() << "unexpected warning at " << inspect::hex(warning.file_offset) << ": " << warning.message;
  ASSERT_EQ(report.gauges.size(), 1u);
  const inspect::Gauge& gauge = report.gauges[0];
  EXPECT_EQ(gauge.name, "Synthetic");
  ASSERT_EQ(gauge.elements.size(), 3u);
  // The order follows the links: the header's top list names the background, whose list at byte 40
  // names the needle, whose list names the string. A lost link shortens the chain, and the size
  // check above then stops the test.
  const uint32_t expected_at[] = {data(at::kBackground), data(at::kNeedle), data(at::kString)};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gauge.elements[i].record.va, expected_at[i]) << "element " << i + 1;
  EXPECT_EQ(gauge.elements[1].record.word("point_count"), 2u);
  ASSERT_EQ(gauge.point_tables.size(), 1u);
  EXPECT_EQ(gauge.point_tables[0].entries[1].number("value"), 1200.0);
  ASSERT_EQ(gauge.condition_lists.size(), 1u);
  EXPECT_EQ(gauge.condition_lists[0].entries[0].word("response_code"), 3u);
  EXPECT_EQ(gauge.elements[2].record.field("font_face").text, "Courier New");
  // Holds only while each counted address field has its base relocation; storing an address in the
  // fixture with word() instead of address() would break it.
  EXPECT_EQ(report.address_fields_relocated, report.address_fields);
}

// No record in the fixture points at the mouse list or the variable, so the push instructions in
// its code are the only way to them.
TEST(WellFormedModule, FindsTheMouseListAndVariableThroughTheCode) {
  const inspect::ModuleReport report = read(synthetic::well_formed_gauge());
  ASSERT_EQ(report.mouse_lists.size(), 1u);
  EXPECT_EQ(report.mouse_lists[0].va, data(at::kMouseRects));
  EXPECT_EQ(report.mouse_lists[0].rects.size(), 5u);
  EXPECT_EQ(report.mouse_lists[0].rects[1].word("help_code"), 0xa411u);
  ASSERT_EQ(report.variables.size(), 1u);
  EXPECT_EQ(report.variables[0].record.va, data(at::kUnitsVar));
  EXPECT_EQ(report.variables[0].meaning, "units selector");
  // The other code references lead into records already read: the import table, header, image_ref,
  // and the variable's value.
  for (const inspect::DataReference& reference : report.unexplained_references) ADD_FAILURE() << "unexplained reference to " << inspect::hex8(reference.target);
}

TEST(WellFormedModule, DecodesItsBitmapAndVersionRecord) {
  const inspect::ModuleReport report = read(synthetic::well_formed_gauge());
  ASSERT_EQ(report.resources.bitmaps.size(), 2u);
  const auto& bitmap = report.resources.bitmaps[0];
  EXPECT_EQ(bitmap.entry.id, 4096u);
  ASSERT_TRUE(bitmap.bitmap) << bitmap.note;
  // Stored bottom-up; decoded top row first.
  EXPECT_EQ(bitmap.bitmap->indices, (std::vector<uint8_t>{1, 2, 11, 12}));
  EXPECT_EQ(bitmap.bitmap->pixels[3], (inspect::Rgb{12, 12, 12}));
  ASSERT_EQ(report.resources.versions.size(), 1u);
  const inspect::VersionResource& version = report.resources.versions[0];
  // Taken from the two fixed 32-bit words: 0x00010002 gives 1.2 and 0x00030004 gives 3.4. The
  // FileVersion string says 1.2.3, so a reader that used the text would fail here.
  EXPECT_EQ(inspect::version_text(version.file_version_ms, version.file_version_ls), "1.2.3.4");
  ASSERT_EQ(version.string_tables.size(), 1u);
  EXPECT_EQ(version.string_tables[0].key, "040904b0");
  ASSERT_EQ(version.string_tables[0].strings.size(), 2u);
  EXPECT_EQ(version.string_tables[0].strings[1].key, "ProductName");
  EXPECT_EQ(version.string_tables[0].strings[1].value, "Synthetic");
  // The language is the low half and the code page the high half, two little-endian 16-bit words
  // read as one. The table key 040904b0 spells the same pair in hex, since 0x04b0 is 1200.
  EXPECT_EQ(version.translations, (std::vector<uint32_t>{0x0409u | 1200u << 16}));
}

// Format rules that do not stop the reading: each row breaks one and expects its warning.
struct WarningCase {
  // Becomes part of the test's name, so it must be unique in its table and use only letters,
  // digits and underscores.
  const char* name;
  std::function<void(ModuleBuilder&)> change;
  // File offset that the warning must carry exactly, while the message below need only be a part
  // of the warning's text.
  uint32_t offset;
  const char* message;
  const char* file_name = "synthetic.gau";  // the name the module is read under
};
// Googletest finds this by argument type when it prints a parameter; without it a failing case
// would show the struct's raw bytes.
void PrintTo(const WarningCase& row, std::ostream* out) { *out << row.name; }

class FormatWarnings : public ::testing::TestWithParam<WarningCase> {};

// Passes when a single warning has both the expected offset and the expected text. Further
// warnings are allowed, since one change may break more than one rule.
TEST_P(FormatWarnings, AreReportedAtTheirField) {
  const WarningCase& row = GetParam();
  ModuleBuilder module = synthetic::well_formed_gauge();
  row.change(module);
  const inspect::ModuleReport report = read(module, row.file_name);
  std::string got;
  bool found = false;
  for (const inspect::Warning& warning : report.warnings) {
    got += "\n  " + inspect::hex(warning.file_offset) + ": " + warning.message;
    found |= warning.file_offset == row.offset && warning.message.find(row.message) != std::string::npos;
  }
  EXPECT_TRUE(found) << row.name << ": expected a warning at " << inspect::hex(row.offset) << " with \"" << row.message << "\", got:" << (got.empty() ? " none" : got);
}

// A warning may sit at the start of a record instead of the changed word: lowering the second
// point's value at kPoints + 32 is reported at its entry, kPoints + 24, and a bad mouse record at
// the start of its list. In FontFaceNotZeroFilled, "Courier New" takes bytes 0 to 10 and its
// terminator byte 11, so the x at byte 12 is the first byte after the text.
const WarningCase kWarnings[] = {
    {"AddressWithoutRelocation", [](auto& m) { m.drop_relocation(at::kHeader + field::kTopElements); }, D(at::kHeader + field::kTopElements),
     "GaugeHeader.top_elements holds the address 0x100020b0 but no base relocation covers it"},
    {"ReservedNotZero", [](auto& m) { m.word(at::kNeedle + 124, 1); }, D(at::kNeedle + 124), "NeedleElement.reserved_124 (bytes 124 to 223) is not zero"},
    {"HostWordNotZero", [](auto& m) { m.word(at::kString + 184, 0x1234); }, D(at::kString + 184), "StringElement.text (bytes 184 to 187) is not zero"},
    {"RelocationOnANumber", [](auto& m) { m.address(at::kNeedle + 104, data(0)); }, D(at::kNeedle + 104),
     "a base relocation covers byte 104 of element 2 NeedleElement (in param_x), which is not a non-zero address field"},
    {"ElementOfAnotherGauge", [](auto& m) { m.address(at::kString + 32, data(at::kLinkage)); }, D(at::kString + 32), "has gauge 0x10002010 (.data), not its own header 0x10002040"},
    {"FontFaceNotZeroFilled", [](auto& m) { m.text(at::kString + 248 + 12, "x"); }, D(at::kString + 248), "StringElement.font_face is not filled with zero bytes after its text"},
    {"PointValuesNotAscending", [](auto& m) { m.number(at::kPoints + 32, -1.0); }, D(at::kPoints + 24), "point table 1 entry 1 does not have a larger value"},
    {"CallbackIntoData", [](auto& m) { m.address(at::kNeedle + field::kValueFn, data(0)); }, D(at::kNeedle + field::kValueFn), "leads into section .data, which is not code"},
    {"PointCountWithoutTable", [](auto& m) { m.word(at::kNeedle + field::kPoints, 0), m.drop_relocation(at::kNeedle + field::kPoints); }, D(at::kNeedle + field::kPointCount),
     "has point_count 2 but no PointTable"},
    {"ConditionEndWithResponse", [](auto& m) { m.word(at::kConditions + 12, 9); }, D(at::kConditions + 12), "ends with an entry whose response_code is 9, not 0"},
    // What a host would do wrong.
    {"BitmapTheResourcesLack", [](auto& m) { m.word(at::kNeedle + 4, 8193); }, D(at::kNeedle + 4),
     "element 2 NeedleElement.resource_id names bitmap 8193, which the module's resources do not hold: the host finds nothing to draw"},
    // The export directory's name word: .edata starts at file offset 0xc00.
    {"ExportTableNamesAnotherFile", [](auto&) {}, 0xc0c,
     "the export table names the library \"synthetic.gau\", but this file is \"vsi.gau\": a host or tool that goes by the export table's name takes the module for another one",
     "vsi.gau"},
    {"MouseRegionLeftOpen", [](auto& m) { m.word(at::kMouseRects + 44 * 3, 0); }, D(at::kMouseRects),
     "begin a MouseRect list, but the list ends with 1 region(s) still open: a host reaches the list's end with regions still open"},
    {"MouseListWithoutItsEnd", [](auto& m) { m.word(at::kMouseRects + 44 * 4, 7); }, D(at::kMouseRects),
     "begin a MouseRect list, but record 5 has kind 7 where a list's next record or its end should be: a host walking the list reads on past its end"},
    {"MouseEndClosesNothing", [](auto& m) { m.word(at::kMouseRects + 44, 3), m.word(at::kMouseRects + 44 + 12, 0), m.word(at::kMouseRects + 44 + 16, 0), m.word(at::kMouseRects + 44 + 24, 0); },
     D(at::kMouseRects), "but record 3 closes a region that is not open: a host closes a region that was never opened"},
    {"NeedleWithoutItsKind", [](auto& m) { m.word(at::kNeedle, 0); }, D(at::kNeedle),
     "element 2 is a StaticImageElement (kind 0, 80 bytes), but its byte 88 holds the address of code, where a NeedleElement keeps its value_fn: if it is a "
     "NeedleElement whose kind was left out, a host draws it as a static image and never turns it"},
    {"ElementRunsIntoTheNext", [](auto& m) { m.word(at::kNeedle, 2); }, D(at::kNeedle),
     "element 2 is a StringElement (kind 2, 312 bytes), but element 3 (StringElement) starts at its byte 224: its kind says more bytes than the record has"},
    {"VariableWithAValueAtLoad", [](auto& m) { m.number(at::kUnitsVar + 12, 2.0); }, D(at::kUnitsVar + 12),
     "variable 1 HostVariable.value is 2 in the file, not 0: the value is the host's to write"},
};
INSTANTIATE_TEST_SUITE_P(WellFormedModule, FormatWarnings, ::testing::ValuesIn(kWarnings), [](const auto& info) { return std::string(info.param.name); });

// The records found through the code must meet their rules in full; a near miss stays unexplained.
struct ScanCase {
  const char* name;
  std::function<void(ModuleBuilder&)> change;
  size_t mouse_lists;
  size_t variables;
  uint32_t unexplained;  // the target expected among the unexplained references, or 0
  const char* note;      // expected part of its note, or ""
};
void PrintTo(const ScanCase& row, std::ostream* out) { *out << row.name; }

class ReferenceScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ReferenceScan, ClassifiesOnlyWholeRecords) {
  const ScanCase& row = GetParam();
  ModuleBuilder module = synthetic::well_formed_gauge();
  row.change(module);
  const inspect::ModuleReport report = read(module);
  EXPECT_EQ(report.mouse_lists.size(), row.mouse_lists) << row.name << ": mouse lists";
  EXPECT_EQ(report.variables.size(), row.variables) << row.name << ": stand-alone variables";
  if (row.unexplained == 0) return;
  auto found = std::find_if(report.unexplained_references.begin(), report.unexplained_references.end(), [&](const auto& r) { return r.target == row.unexplained; });
  ASSERT_NE(found, report.unexplained_references.end()) << row.name << ": expected " << inspect::hex8(row.unexplained) << " among the unexplained references";
  EXPECT_NE(found->note.find(row.note), std::string::npos) << row.name << ": expected a note with \"" << row.note << "\", got \"" << found->note << "\"";
}

// A broken rule refuses the whole mouse list, not just the bad record. In RegionLeftOpen the kinds
// become 1, 1, 3, 0, 0: two regions open, one closes, and the list ends at record 4 with one still
// open. With the token 999, the variable is still accepted because the code also pushes the
// address of its value, but no longer once the word at byte 4 is set.
const ScanCase kScans[] = {
    {"RegionLeftOpen", [](auto& m) { m.word(at::kMouseRects + 44 * 3, 0); }, 0, 1, data(at::kMouseRects), "the list ends with 1 region(s) still open"},
    {"EndClosesNothing",
     [](auto& m) {
       // Record 2 turns from a region into an end, so its box and help code are cleared to leave
       // the closing as the only thing wrong. The kinds become 1, 3, 3, 3, 0: record 2 closes the
       // one region and record 3 finds none open.
       for (uint32_t offset : {12u, 16u, 24u}) m.word(at::kMouseRects + 44 + offset, 0);
       m.word(at::kMouseRects + 44, 3);
     },
     0, 1, data(at::kMouseRects), "record 3 closes a region that is not open"},
    {"CursorCodeNotMinusOne", [](auto& m) { m.word(at::kMouseRects + 44 * 2 + 20, 0); }, 0, 1, data(at::kMouseRects), "record 3 has cursor_code 0, not -1"},
    {"EndRecordWithABox", [](auto& m) { m.word(at::kMouseRects + 44 * 4 + 12, 5); }, 0, 1, data(at::kMouseRects), "record 5 ends a list but has box_w 5"},
    // A variable of any token, found by how the code reaches it: its address and its value's.
    {"UnknownTokenWhoseValueTheCodeReads", [](auto& m) { m.word(at::kUnitsVar, 999); }, 1, 1, 0, ""},
    {"UnknownTokenWithHostWordsSet", [](auto& m) { m.word(at::kUnitsVar, 999), m.word(at::kUnitsVar + 4, 1); }, 1, 0, data(at::kUnitsVar), ""},
    {"VariableWithAValue", [](auto& m) { m.number(at::kUnitsVar + 12, 2.0); }, 1, 1, 0, ""},
    {"EachKnownTokenIsAVariable", [](auto& m) { m.word(at::kUnitsVar, 144); }, 1, 1, 0, ""},
    // A gauge without mouse areas hands the host its end record alone.
    {"EmptyMouseList", [](auto& m) { m.word(at::kMouseRects, 0); }, 1, 1, 0, ""},
};
INSTANTIATE_TEST_SUITE_P(WellFormedModule, ReferenceScan, ::testing::ValuesIn(kScans), [](const auto& info) { return std::string(info.param.name); });

// Bitmap rows at each pixel size the decoder handles: the bit order within bytes, row padding and
// row order are where decoders go wrong.
struct DibCase {
  const char* name;
  // A negative height means the rows are stored top first, a positive one bottom first.
  int32_t width, height;
  uint16_t bits;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  // Rows are filled to a multiple of 4 bytes, so the padding bytes belong in this list.
  std::vector<uint8_t> rows;      // as stored
  std::vector<uint32_t> pixels;   // expected, top row first, 0x00RRGGBB
};
void PrintTo(const DibCase& row, std::ostream* out) { *out << row.name; }

// Lays out a bitmap as a resource holds it: a 40-byte header, the palette, then the rows, with no
// file header in front. The compression field at byte 16 stays 0, which means plain uncompressed
// rows.
std::vector<uint8_t> dib_bytes(const DibCase& row) {
  std::vector<uint8_t> bytes(40);
  auto put = [&](size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(0, 40, 4);
  put(4, static_cast<uint32_t>(row.width), 4);
  put(8, static_cast<uint32_t>(row.height), 4);
  put(12, 1, 2);
  put(14, row.bits, 2);
  put(32, static_cast<uint32_t>(row.palette.size()), 4);
  // Stores blue, green, red and a zero byte: 0x00110000 becomes 00 00 11 00.
  for (uint32_t colour : row.palette)
    for (int shift : {0, 8, 16, 24}) bytes.push_back(static_cast<uint8_t>(colour >> shift));
  bytes.insert(bytes.end(), row.rows.begin(), row.rows.end());
  return bytes;
}

class DibDecoding : public ::testing::TestWithParam<DibCase> {};

TEST_P(DibDecoding, GivesEachPixelItsColour) {
  const DibCase& row = GetParam();
  const std::vector<uint8_t> bytes = dib_bytes(row);
  std::string note;
  // The second argument is the file offset of the view's first byte, which counts in the places
  // that errors name; this test expects no error, so 0 will do.
  const auto dib = inspect::decode_dib(inspect::ByteView(bytes, 0), note);
  ASSERT_TRUE(dib) << row.name << ": " << note;
  ASSERT_EQ(dib->pixels.size(), row.pixels.size()) << row.name;
  for (size_t i = 0; i < row.pixels.size(); ++i) {
    const inspect::Rgb& got = dib->pixels[i];
    const uint32_t value = static_cast<uint32_t>(got.red) << 16 | got.green << 8 | got.blue;
    EXPECT_EQ(value, row.pixels[i]) << row.name << ": pixel " << i;
  }
}

// In OneBitTopDown the highest bit is the leftmost pixel: 10110000 01 gives 1, 0, 1, 1, 0, 0, 0,
// 0, 0, 1, and two zero bytes fill the row. In FourBitOddWidth the high half of a byte comes
// first, so 0x12 0x30 gives 1, 2, 3 and the last half is unused. EightBitBottomUp stores index 1
// first but expects the colour of index 2 on top. The bytes 03 02 01 are blue, green, red and give
// 0x010203; a 32-bit pixel's fourth byte is ignored.
const DibCase kDibs[] = {
    {"OneBitTopDown", 10, -1, 1, {0x000000, 0xffffff}, {0b10110000, 0b01000000, 0, 0}, {0xffffff, 0, 0xffffff, 0xffffff, 0, 0, 0, 0, 0, 0xffffff}},
    {"FourBitOddWidth", 3, 1, 4, {0x000000, 0x110000, 0x002200, 0x000033}, {0x12, 0x30, 0, 0}, {0x110000, 0x002200, 0x000033}},
    {"EightBitBottomUp", 1, 2, 8, {0x000000, 0x0000ff, 0x00ff00}, {1, 0, 0, 0, 2, 0, 0, 0}, {0x00ff00, 0x0000ff}},
    {"TwentyFourBitPaddedRows", 1, 2, 24, {}, {0x03, 0x02, 0x01, 0, 0x06, 0x05, 0x04, 0}, {0x040506, 0x010203}},
    {"ThirtyTwoBit", 2, 1, 32, {}, {0x03, 0x02, 0x01, 0xff, 0x0c, 0x0b, 0x0a, 0xff}, {0x010203, 0x0a0b0c}},
};
INSTANTIATE_TEST_SUITE_P(Bitmaps, DibDecoding, ::testing::ValuesIn(kDibs), [](const auto& info) { return std::string(info.param.name); });

TEST(DibDecoding, RejectsAPixelBeyondThePalette) {
  const std::vector<uint8_t> bytes = dib_bytes({"", 1, 1, 8, {0x000000, 0xffffff}, {5, 0, 0, 0}, {}});
  std::string note;
  try {
    inspect::decode_dib(inspect::ByteView(bytes, 0x100), note);
    ADD_FAILURE() << "expected an error for palette entry 5 of 2";
  } catch (const inspect::InspectError& error) {
    // The bad byte lies after the 40-byte header and two 4-byte palette entries, at 48, and the
    // view starts at file offset 0x100, so the error must name 0x130.
    EXPECT_EQ(error.file_offset(), 0x100u + 48) << error.what();
    EXPECT_NE(std::string(error.what()).find("pixel (0, 0) uses palette entry 5 of a palette of 2"), std::string::npos) << error.what();
  }
}

}  // namespace
