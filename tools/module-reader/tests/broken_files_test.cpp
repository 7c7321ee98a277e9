// Broken modules: each is a well-formed synthetic module changed in one place, and each must be
// reported with the file offset of the bytes at fault and a message that says what is wrong.

#include <gtest/gtest.h>

#include <functional>

#include "gauge_module.h"
#include "synthetic_module.h"

namespace {

using synthetic::ModuleBuilder;
namespace at = synthetic::at;
namespace field = synthetic::field;

// D gives the place of a .data byte in the file, data its address in memory: for 0xb0 they are
// 0x6b0 and 0x100020b0. Rows write data() into a pointer and expect D() of the word at fault.
uint32_t D(uint32_t data_offset) { return ModuleBuilder::data_file_offset(data_offset); }
uint32_t data(uint32_t data_offset) { return ModuleBuilder::data_va(data_offset); }

// Stores the value little-endian. The checked at() throws when a row aims past the end of the
// file, so a wrong offset cannot write outside the vector.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

// Where a section's bytes start in the unbroken file, for rows that break a table inside it.
uint32_t section_file_offset(const std::vector<uint8_t>& file, const std::string& name) {
  // Parses the file as it stands, so a row must call this before it makes its own change.
  for (const inspect::Section& section : inspect::PeImage::parse(file).sections)
    if (section.name == name) return section.raw_offset;
  throw std::logic_error("no section " + name);
}

// One row of the tables below. Each row sets one of the two hooks and leaves the other null.
struct BrokenFile {
  const char* name;
  std::function<void(ModuleBuilder&)> change_records;          // before the file is built
  std::function<uint64_t(std::vector<uint8_t>&)> change_bytes;  // after; returns the offset expected, or 0 to use `offset`
  uint64_t offset;
  const char* message;  // a part of the expected message
};
// Lets the test framework print a row by its name instead of dumping its bytes.
void PrintTo(const BrokenFile& row, std::ostream* out) { *out << row.name; }

// Builds a good module, applies the row's change and expects inspect_module to throw an
// InspectError with the right offset and text. Any other exception leaves this function and fails
// the test.
void expect_reported(const BrokenFile& row) {
  ModuleBuilder module = synthetic::well_formed_gauge();
  if (row.change_records) row.change_records(module);
  std::vector<uint8_t> file = module.build();
  uint64_t offset = row.offset;
  if (row.change_bytes) {
    // 0 stands for "nothing computed", so a fault expected at offset 0 has to come from
    // row.offset, as in CutInsideDosHeader.
    if (uint64_t computed = row.change_bytes(file)) offset = computed;
  }
  try {
    inspect::inspect_module(file);
    // Reached only when nothing was thrown.
    ADD_FAILURE() << row.name << ": expected the error \"" << row.message << "\" at file offset " << inspect::hex(offset) << ", got no error";
  } catch (const inspect::InspectError& error) {
    // Neither check is fatal, so a wrong offset does not hide a wrong message.
    EXPECT_EQ(error.file_offset(), offset) << row.name << ": expected file offset " << inspect::hex(offset) << ", got " << error.what();
    EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << row.name << ": expected a message with \"" << row.message << "\", got " << error.what();
  }
}

class BrokenFiles : public ::testing::TestWithParam<BrokenFile> {};
TEST_P(BrokenFiles, AreReportedAtTheOffsetAtFault) { expect_reported(GetParam()); }
// The framework accepts only letters, digits and underscores in these names, and they must be
// unique within a suite.
auto row_name = [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); };

// Each length cuts one header. The optional header starts at 0x58 and needs 224 bytes, so a file
// of 0x80 bytes leaves 40. The section table follows at 0x138 with 40 bytes per section, so 0x16a
// cuts the second entry, which starts at 0x160. In the last row, +20 within that entry is the
// field for the raw data's file offset.
const BrokenFile kTruncated[] = {
    {"CutInsideDosHeader", nullptr, [](auto& f) { f.resize(40); return uint64_t{0}; }, 0, "too short for a DOS header"},
    {"CutBeforePeHeader", nullptr, [](auto& f) { f.resize(0x50); return uint64_t{0}; }, 0x3c, "PE header offset 0x40 lies past the end of the file"},
    {"CutInsideOptionalHeader", nullptr, [](auto& f) { f.resize(0x80); return uint64_t{0}; }, 0x58, "optional header is cut short: needs 224 bytes, only 40 left"},
    {"CutInsideSectionTable", nullptr, [](auto& f) { f.resize(0x16a); return uint64_t{0}; }, 0x160, "section table is cut short"},
    {"CutInsideDataSection", nullptr, [](auto& f) { f.resize(0x700); return uint64_t{0}; }, 0x138 + 40 + 20,
     "section .data stores 0x600 bytes at file offset 0x600, past the end of the file (size 0x700)"},
};
INSTANTIATE_TEST_SUITE_P(Truncated, BrokenFiles, ::testing::ValuesIn(kTruncated), row_name);

// Counts that ask for more than the file holds. PointCount needs 268435456 x 24 = 6442450944
// bytes, which does not fit in 32 bits, so a product cut to 32 bits would give the wrong figure.
// The store left is 0x600 - 0xe0 = 1312 bytes.
const BrokenFile kOversizedCounts[] = {
    {"PointCount", [](auto& m) { m.word(at::kNeedle + field::kPointCount, 0x10000000); }, nullptr, D(at::kNeedle + field::kPointCount),
     "point_count = 268435456 asks for 6442450944 bytes of PointTable at 0x100020e0, but the file stores only 1312"},
    {"SectionCount", nullptr, [](auto& f) { f[0x46] = 0xff, f[0x47] = 0xff; return uint64_t{0}; }, 0x46, "65535 sections: more than the 96"},
    {"ResourceDirectoryEntries", nullptr,
     [](auto& f) {
       const uint32_t rsrc = section_file_offset(f, ".rsrc");
       // The count of numbered entries is the last word of the 16-byte directory header; the fault
       // is expected where the entries begin, at +16.
       f[rsrc + 14] = 0xff, f[rsrc + 15] = 0xff;
       return uint64_t{rsrc + 16};
     },
     0, "resource directory of 65535 entries is cut short"},
    {"ExportFunctions", nullptr,
     [](auto& f) {
       const uint32_t edata = section_file_offset(f, ".edata");
       // Changes the count at +20, but the fault is expected at +28, the field that holds the
       // table's address.
       put32(f, edata + 20, 0x40000000);
       return uint64_t{edata + 28};
     },
     0, "export address table (1073741824 entries)"},
    {"RelocationBlockSize", nullptr,
     [](auto& f) {
       const uint32_t reloc = section_file_offset(f, ".reloc");
       // A relocation block starts with its page address, then its size at +4.
       put32(f, reloc + 4, 0x7ffffff0);
       return uint64_t{reloc + 4};
     },
     0, "base relocation block of 2147483632 bytes does not fit"},
};
INSTANTIATE_TEST_SUITE_P(OversizedCounts, BrokenFiles, ::testing::ValuesIn(kOversizedCounts), row_name);

// Links that would make a careless walk run forever or visit something twice. In the first two
// rows the fault is the list word that leads to a known element, not the next_list that was
// changed. In the third, the list's address is read as an element's kind: 0x100020b0 is 268443824.
const BrokenFile kSelfReferencing[] = {
    {"LastElementLinksBackToTheTopList", [](auto& m) { m.address(at::kString + field::kNextList, data(at::kTopList)); }, nullptr, D(at::kTopList),
     "leads back to element 1 (StaticImageElement at 0x10002110), whose next_list the walk is in: the element links loop"},
    {"ElementLinksToItsOwnList", [](auto& m) { m.address(at::kString + field::kNextList, data(at::kStringList)); }, nullptr, D(at::kStringList),
     "leads back to element 3 (StringElement at 0x10002240), whose next_list the walk is in"},
    {"ListHoldsItsOwnAddress", [](auto& m) { m.address(at::kTopList, data(at::kTopList)); }, nullptr, D(at::kTopList),
     "element at 0x100020b0 (from ElementList top list[0]) has kind 268443824, not 0 (static image), 1 (needle) or 2 (string)"},
    {"ElementLinkedFromTwoLists", [](auto& m) { m.address(at::kTopList + 4, data(at::kNeedle)); }, nullptr, D(at::kTopList + 4),
     "leads to element 2 (NeedleElement at 0x10002160) a second time"},
    {"ResourceDirectoryLeadsToItself", nullptr,
     [](auto& f) {
       const uint32_t rsrc = section_file_offset(f, ".rsrc");
       // In a directory entry the high bit marks a subdirectory and the other bits are its offset,
       // so this value leads back to the root at +0.
       put32(f, rsrc + 20, 0x80000000u);
       return uint64_t{rsrc + 20};
     },
     0, "resource directory at +0x0 is reached a second time"},
    {"TwoResourcesShareTheirData", nullptr,
     [](auto& f) {
       // Directories as built: root (32 bytes), bitmap type (32), bitmap 4096's language (24) and
       // data entry at +0x58, bitmap 8192's language whose entry at +0x7c leads to its own data entry.
       const uint32_t rsrc = section_file_offset(f, ".rsrc");
       // The high bit is clear, so the entry leads to a data entry: the one already used by bitmap
       // 4096.
       put32(f, rsrc + 0x7c, 0x58);
       return uint64_t{rsrc + 0x7c};
     },
     0, "resource data entry at +0x58 is reached a second time: two resources share it"},
};
INSTANTIATE_TEST_SUITE_P(SelfReferencing, BrokenFiles, ::testing::ValuesIn(kSelfReferencing), row_name);

// Pointers that lead nowhere useful. data(0x700) is inside the image but past the 0x600 bytes of
// .data. A header placed 40 bytes before the section's end lacks room for its 88. The last row
// swaps in a fresh builder without Linkage; its expected offset, 96 bytes into the optional
// header, is the export entry of the data directories.
const BrokenFile kBadPointers[] = {
    {"TopElementsOutsideTheImage", [](auto& m) { m.address(at::kHeader + field::kTopElements, 0x7fff0000); }, nullptr, D(at::kHeader + field::kTopElements),
     "gauge 1 GaugeHeader.top_elements = 0x7fff0000 leads outside the image (0x10000000 to 0x10005fff), where an ElementList should be"},
    {"GaugeNameBetweenSections", [](auto& m) { m.address(at::kHeader + field::kGaugeName, data(0x700)); }, nullptr, D(at::kHeader + field::kGaugeName),
     "GaugeHeader.gauge_name = 0x10002700 falls in no section of the image"},
    {"HeaderCutShortByItsSection", [](auto& m) { m.address(at::kLinkage + 24, data(synthetic::kDataSize - 40)); }, nullptr, D(at::kLinkage + 24),
     "Linkage.gauges[0] = 0x100025d8: the GaugeHeader there needs 88 bytes, but section .data ends after 40"},
    {"ValueCallbackOutsideTheImage", [](auto& m) { m.address(at::kNeedle + field::kValueFn, 0x00401000); }, nullptr, D(at::kNeedle + field::kValueFn),
     "element 2 NeedleElement.value_fn = 0x00401000 leads outside the image"},
    {"ElementListWithoutEnd",
     [](auto& m) {
       // Puts a valid member in the last word of .data, so only the zero end is missing.
       m.address(synthetic::kDataSize - 4, data(at::kString));
       m.address(at::kNeedle + field::kNextList, data(synthetic::kDataSize - 4));
     },
     nullptr, D(at::kNeedle + field::kNextList), "the ElementList there has no zero end before section .data ends"},
    {"ConditionListWithoutEnd",
     [](auto& m) {
       // The same for a condition list: one 8-byte entry fills the section to its end.
       m.word(synthetic::kDataSize - 8, 1), m.word(synthetic::kDataSize - 4, 3);
       m.address(at::kNeedle + field::kConditions, data(synthetic::kDataSize - 8));
     },
     nullptr, D(at::kNeedle + field::kConditions), "the ConditionList there has no zero end before section .data ends"},
    {"UnknownElementKind", [](auto& m) { m.word(at::kNeedle, 7); }, nullptr, D(at::kNeedle), "has kind 7, not 0 (static image), 1 (needle) or 2 (string)"},
    {"NoLinkageExport", [](auto& m) { m = ModuleBuilder(); m.export_data("ImportTable", 0); }, nullptr, 0x58 + 96, "the module exports no \"Linkage\""},
};
INSTANTIATE_TEST_SUITE_P(BadPointers, BrokenFiles, ::testing::ValuesIn(kBadPointers), row_name);

}  // namespace
