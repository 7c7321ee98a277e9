// Reads the built tarvik.gau and morvel.gau and compares every record field with the values the
// altimeter and temperature faces define. Skips while the Windows build has not produced them.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "expect_fields.h"
#include "gauge_module.h"
#include "test_files.h"

namespace {

using expect::Value;
using inspect::Record;

// One expected element. role serves only the messages; layout is compared as a pointer, so it must
// be the address of one of the reader's own layout objects. The two flags say whether the
// conditions and points words are non-zero, since the addresses themselves depend on the link.
struct ChainEntry {
  const char* role;
  const inspect::RecordLayout* layout;
  std::vector<Value> values;
  bool has_conditions;
  bool has_points;
};

// One expected mouse record. cursor_code is not here because the test expects -1 in each of them.
struct MouseRow {
  unsigned kind;
  int x, y, w, h;
  unsigned help_code;
};

struct BitmapRow {
  uint32_t id;
  int32_t width;
  uint32_t height;
};

// What one built module should contain. The chain and the mouse rows must follow the order in the
// module, while bitmaps are looked up by id.
struct ModuleCase {
  const char* file;
  const char* gauge_name;
  unsigned nominal_size;
  std::vector<ChainEntry> chain;
  std::vector<MouseRow> mouse_rects;
  // Compared with a sorted vector, so an unsorted list here would fail. An empty one means that no
  // stand-alone variable may be found.
  std::vector<uint32_t> variable_tokens;  // sorted
  std::vector<BitmapRow> bitmaps;
  const char* version;
  // Only the strings listed are checked; others in the module are ignored.
  std::vector<std::pair<const char*, const char*>> version_strings;  // those the face fixes
};
void PrintTo(const ModuleCase& row, std::ostream* out) { *out << row.file; }

// Fields of a text element. The altimeter's two readouts differ only in position, width and
// character count. The all-ones resource_id is the value the text report shows as "none".
std::vector<Value> readout(int x, int y, int width, unsigned chars) {
  return {{"kind", 2}, {"resource_id", 0xffffffffu}, {"position_x", x}, {"position_y", y}, {"pivot_x", 0}, {"pivot_y", 0}, {"draw_flags", 6},
          {"box_width", width}, {"box_height", 40}, {"fore_color", 0x00ffffff}, {"back_color", 0x00282828}, {"highlight_color", 0x00ffffff},
          {"font_face", "Courier New"}, {"font_weight", 400}, {"font_charset", 1}, {"text_format", 0x25}, {"char_count", chars}};
}

// The altimeter's two hands differ only in their bitmap.
std::vector<Value> altimeter_hand(int resource) {
  return {{"kind", 1}, {"resource_id", resource}, {"position_x", 154}, {"position_y", 154}, {"pivot_x", 12}, {"pivot_y", 12}, {"draw_flags", 7},
          {"source.token", 74}, {"source.value", 0.0}, {"param_x", 12}, {"param_y", 155}, {"point_count", 0}, {"param_c", 0}};
}

// Expected contents of the altimeter. Each chain row is the element that the previous row's
// next_list should lead to.
const ModuleCase kAltimeter{
    "tarvik.gau",
    "Altimeter",
    80,
    {
        {"AltimeterBackground", &inspect::kStaticImageElement, {{"kind", 0}, {"resource_id", 4096}, {"position_x", 0}, {"position_y", 0}, {"draw_flags", 7}}, false, false},
        {"AltitudeReadout", &inspect::kStringElement, readout(84, 88, 135, 5), false, false},
        {"PressureReadout", &inspect::kStringElement, readout(104, 174, 96, 4), false, false},
        {"ShortHand", &inspect::kNeedleElement, altimeter_hand(8192), false, false},
        {"LongHand", &inspect::kNeedleElement, altimeter_hand(12288), false, false},
    },
    {{1, 0, 0, 0, 0, 0xa001}, {3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {74, 335, 342},
    {{4096, 308, 308}, {8192, 94, 25}, {12288, 132, 25}},
    "21.3.0.99",
    {},
};

// Expected contents of the temperature gauge. Both needles have conditions, but only the main one
// has points, which matches their point counts of 2 and 0. Its empty token list demands that no
// stand-alone variable is found.
const ModuleCase kTemperature{
    "morvel.gau",
    "morvel",
    100,
    {
        {"TemperatureBackground", &inspect::kStaticImageElement, {{"kind", 0}, {"resource_id", 4096}, {"position_x", 0}, {"position_y", 0}, {"draw_flags", 5}}, false, false},
        {"SecondNeedle", &inspect::kNeedleElement,
         {{"kind", 1}, {"resource_id", 12288}, {"position_x", 214}, {"position_y", 315}, {"pivot_x", 5}, {"pivot_y", 7}, {"draw_flags", 7},
          {"source.token", 144}, {"param_x", 0}, {"param_y", 0}, {"point_count", 0}, {"param_c", 6}},
         true, false},
        {"MainNeedle", &inspect::kNeedleElement,
         {{"kind", 1}, {"resource_id", 8192}, {"position_x", 212}, {"position_y", 210}, {"pivot_x", 26}, {"pivot_y", 7}, {"draw_flags", 7},
          {"source.token", 144}, {"param_x", 0}, {"param_y", 0}, {"point_count", 2}, {"param_c", 6}},
         true, true},
    },
    {{1, 0, 0, 0, 0, 0}, {1, 0, 0, 380, 370, 0xa411}, {3, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {},
    {{4096, 425, 420}, {8192, 160, 17}, {12288, 11, 56}},
    "1.0.0.0",
    {{"FileVersion", "1.0.0"}, {"ProductVersion", "1.0.0"}},
};

// Runs every TEST_P below once per module, reading and parsing the file afresh each time.
class BuiltModule : public ::testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    const auto path = test_files::module_path(GetParam().file);
    // A skip in SetUp also keeps the test body from running, so a missing build shows as skipped
    // and not as failed.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built yet (cmake --preset windows && cmake --build --preset windows)";
    bytes_ = test_files::read(path);
    try {
      report_ = inspect::inspect_module(bytes_);
    } catch (const inspect::InspectError& error) {
      // FAIL is fatal, so after a parse error the body does not run on an empty report.
      FAIL() << GetParam().file << ": " << error.what();
    }
  }
  std::string where(const std::string& what) const { return std::string(GetParam().file) + " " + what; }
  // at() throws when the module has no gauge, which fails the test instead of reading past the
  // vector.
  const inspect::Gauge& gauge() const { return report_.gauges.at(0); }

  // Declared before report_, so the bytes are destroyed after the report made from them.
  std::vector<uint8_t> bytes_;
  inspect::ModuleReport report_;
};

TEST_P(BuiltModule, ExportsTwoDataRecordsByNameAndOrdinal) {
  const inspect::Exports& exports = report_.exports;
  EXPECT_EQ(exports.library_name, GetParam().file);
  // Ordinals 1 and 2 and nothing else: the address table has no empty slot either.
  EXPECT_EQ(exports.ordinal_base, 1u) << where("export ordinal base");
  EXPECT_EQ(exports.address_slots, 2u) << where("export address slots");
  // Fatal, because the loop below indexes two entries.
  ASSERT_EQ(exports.entries.size(), 2u) << where("exports");
  const std::pair<uint32_t, const char*> expected[] = {{1, "ImportTable"}, {2, "Linkage"}};
  for (size_t i = 0; i < 2; ++i) {
    const inspect::Export& entry = exports.entries[i];
    EXPECT_EQ(entry.ordinal, expected[i].first) << where("export ") << expected[i].second;
    EXPECT_EQ(entry.name, expected[i].second) << where("export @") << expected[i].first;
    const inspect::Section* section = report_.image.section_of_rva(entry.rva);
    // section_of_rva gives null for an RVA outside every section; the next line dereferences it.
    ASSERT_NE(section, nullptr) << where(entry.name);
    // Both exports should be data records. An exported routine would lie in an executable section
    // and fail here.
    EXPECT_TRUE(section->writable() && !section->executable()) << where(entry.name) << " lies in " << section->name << ", expected writable data";
  }
  // A module without imports passes, as the loop then does nothing. The comparison is
  // case-sensitive, so both spellings are listed.
  for (const inspect::ImportedLibrary& library : report_.imports)
    EXPECT_TRUE(library.name == "kernel32.dll" || library.name == "KERNEL32.dll") << where("imports from ") << library.name << ", expected nothing or kernel32.dll";
}

TEST_P(BuiltModule, ImportTableIsOneEntryForTheServicesAndAnEnd) {
  ASSERT_EQ(report_.import_table.size(), 2u) << where("ImportTable entries");
  // The services word is zero in the file.
  expect::fields(report_.import_table[0], {{"import_id", 15}, {"services", 0}}, {}, where("ImportTable entry 0"));
  expect::fields(report_.import_table[1], {}, {}, where("ImportTable entry 1"));
}

TEST_P(BuiltModule, LinkageListsTheOneGaugeHeader) {
  const Record& linkage = report_.linkage;
  // The two routine addresses change from link to link, so they are named apart from the fixed
  // value. The next line checks where they lead.
  expect::fields(linkage, {{"module_tag", 19}}, {"ModuleStart", "ModuleStop"}, where("Linkage"));
  for (const char* routine : {"ModuleStart", "ModuleStop"}) EXPECT_EQ(linkage.field(routine).target, "code in .text") << where("Linkage.") << routine;
  // Fatal, since element 0 is read below.
  ASSERT_EQ(report_.gauge_pointers.size(), 1u) << where("Linkage gauges");
  ASSERT_EQ(report_.gauges.size(), 1u);
  // The address listed in Linkage must be the one at which the header was read.
  EXPECT_EQ(report_.gauge_pointers[0], gauge().header.va);
}

TEST_P(BuiltModule, GaugeHeaderHasItsNameSizeAndSevenRoutines) {
  const Record& header = gauge().header;
  const char* routines[] = {"GaugeQuery", "GaugeInstall", "GaugeInitialize", "GaugeUpdate", "GaugeGenerate", "GaugeDraw", "GaugeKill"};
  // nominal_size differs between the modules, layout_version does not. The last list names the
  // address fields, which have no fixed value; the lines below check the name, the routines and
  // the list address.
  expect::fields(header, {{"layout_version", 610}, {"nominal_size", GetParam().nominal_size}},
                 {"gauge_name", "top_elements", "GaugeQuery", "GaugeInstall", "GaugeInitialize", "GaugeUpdate", "GaugeGenerate", "GaugeDraw", "GaugeKill"},
                 where("GaugeHeader"));
  EXPECT_EQ(gauge().name, GetParam().gauge_name);
  // A set drops duplicates, so two header words with the same address would leave fewer than
  // seven. A linker that folds identical routines into one would fail the check this way.
  std::set<uint32_t> distinct;
  for (const char* routine : routines) {
    EXPECT_EQ(header.field(routine).target, "code in .text") << where("GaugeHeader.") << routine << " = " << inspect::hex8(header.word(routine));
    distinct.insert(header.word(routine));
  }
  EXPECT_EQ(distinct.size(), 7u) << where("GaugeHeader: the seven routine words should name seven routines");
  // Stops before lists[0] is read from an empty vector.
  ASSERT_FALSE(gauge().lists.empty());
  EXPECT_EQ(gauge().lists[0].va, header.word("top_elements"));
}

TEST_P(BuiltModule, ElementChainHasEveryFieldItsFaceGives) {
  const std::vector<ChainEntry>& chain = GetParam().chain;
  const std::vector<inspect::Element>& elements = gauge().elements;
  // Fatal, because the loop uses one index for both vectors.
  ASSERT_EQ(elements.size(), chain.size()) << where("elements reached from top_elements");
  // A single member means that everything after the background must be reached through next_list.
  ASSERT_EQ(gauge().lists[0].members, std::vector<uint32_t>{elements[0].record.va}) << where("top list should hold the background alone");
  std::set<uint32_t> callbacks;
  std::set<uint32_t> condition_lists;
  for (size_t i = 0; i < chain.size(); ++i) {
    const ChainEntry& row = chain[i];
    const inspect::Element& element = elements[i];
    const Record& record = element.record;
    const std::string name = where(std::to_string(i + 1) + " " + row.role);
    // Fatal, since the checks that follow look fields up by names that depend on the layout.
    ASSERT_EQ(record.layout, row.layout) << name << ": expected " << row.layout->name << ", got " << record.layout->name;
    // In a straight chain the depth equals the index: the background has depth 0, the third
    // element depth 2. Two elements in one list would have the same depth and fail.
    EXPECT_EQ(element.depth, i) << name << ": each element should be the only member of the previous one's next_list";
    // The last list names address fields from all three layouts, so some are absent from a given
    // record. Their values depend on the link and are checked one by one below.
    expect::fields(record, row.values, {"gauge", "next_list", "conditions", "points", "value_fn", "text_fn"}, name);

    // Every element points back to the header of its gauge.
    EXPECT_EQ(record.word("gauge"), gauge().header.va) << name << ".gauge";
    if (i + 1 < chain.size()) {
      // A negative index means no next list; it must be ruled out before the cast below.
      ASSERT_GE(element.next_list, 0) << name << ".next_list is 0, expected the list holding " << chain[i + 1].role;
      EXPECT_EQ(gauge().lists[static_cast<size_t>(element.next_list)].members, std::vector<uint32_t>{elements[i + 1].record.va})
          << name << ".next_list should hold " << chain[i + 1].role << " alone";
    } else {
      EXPECT_EQ(record.word("next_list"), 0u) << name << " ends the chain";
    }
    // Compares only zero or non-zero. The address itself goes into the set, to be counted after
    // the loop.
    EXPECT_EQ(record.word("conditions") != 0, row.has_conditions) << name << ".conditions = " << inspect::hex8(record.word("conditions"));
    if (row.has_conditions) condition_lists.insert(record.word("conditions"));
    if (record.layout == &inspect::kNeedleElement) {
      EXPECT_EQ(record.word("points") != 0, row.has_points) << name << ".points = " << inspect::hex8(record.word("points"));
      EXPECT_EQ(record.field("value_fn").target, "code in .text") << name << ".value_fn";
      callbacks.insert(record.word("value_fn"));
    }
    if (record.layout == &inspect::kStringElement) {
      EXPECT_EQ(record.field("text_fn").target, "code in .text") << name << ".text_fn";
      callbacks.insert(record.word("text_fn"));
    }
  }
  // Counts the rows that are not static images: four for the altimeter, two for the temperature
  // gauge. The set of callback addresses reaches that size only if no two elements share a
  // routine.
  const size_t with_callbacks = static_cast<size_t>(std::count_if(chain.begin(), chain.end(), [](const ChainEntry& e) { return e.layout != &inspect::kStaticImageElement; }));
  EXPECT_EQ(callbacks.size(), with_callbacks) << where("each needle and string should have a callback of its own");
  // The set is empty for the altimeter and should hold one address for the temperature gauge,
  // whose two needles share a list.
  EXPECT_LE(condition_lists.size(), 1u) << where("elements with conditions should share one list");
}

TEST_P(BuiltModule, MouseListIsFoundWithItsRecords) {
  ASSERT_EQ(report_.mouse_lists.size(), 1u) << where("mouse lists found through the code");
  const inspect::MouseList& list = report_.mouse_lists[0];
  const std::vector<MouseRow>& rows = GetParam().mouse_rects;
  // The rows cover every record, including those that close a region or the list, so a list read
  // too short or too long fails here.
  ASSERT_EQ(list.rects.size(), rows.size()) << where("mouse records");
  for (size_t i = 0; i < rows.size(); ++i) {
    const MouseRow& row = rows[i];
    expect::fields(list.rects[i], {{"kind", row.kind}, {"box_x", row.x}, {"box_y", row.y}, {"box_w", row.w}, {"box_h", row.h}, {"cursor_code", -1}, {"help_code", row.help_code}},
                   {}, where("mouse record " + std::to_string(i + 1)));
  }
  // The module's install and kill routines hand the list to three services.
  EXPECT_GE(list.referenced_from.size(), 2u) << where("code words holding the mouse list's address");
}

TEST_P(BuiltModule, StandaloneVariablesAreFoundApartFromTheNeedleSources) {
  std::vector<uint32_t> tokens;
  for (const inspect::StandaloneVariable& variable : report_.variables) {
    tokens.push_back(variable.record.word("token"));
    // The token is compared with itself here, so this call really checks the value. The tokens are
    // compared together after the loop, whatever order they were found in.
    expect::fields(variable.record, {{"token", variable.record.word("token")}, {"value", 0.0}}, {}, where("variable token " + std::to_string(tokens.back())));
    // A needle holds a token and a value of its own (source.token, source.value), which code may
    // also refer to. A variable must therefore lie outside every element, from its first byte up
    // to but not including end_va().
    for (const inspect::Element& element : gauge().elements)
      EXPECT_FALSE(variable.record.va >= element.record.va && variable.record.va < element.record.end_va())
          << where("variable at ") << inspect::hex8(variable.record.va) << " lies inside " << element.record.label;
  }
  std::sort(tokens.begin(), tokens.end());
  EXPECT_EQ(tokens, GetParam().variable_tokens) << where("tokens of the stand-alone variables");
}

TEST_P(BuiltModule, BitmapsAndVersionRecordMatchTheFace) {
  const inspect::Resources& resources = report_.resources;
  // With equal counts and every expected id found below, no unexpected bitmap can be present.
  ASSERT_EQ(resources.bitmaps.size(), GetParam().bitmaps.size()) << where("bitmap resources");
  for (const BitmapRow& row : GetParam().bitmaps) {
    auto found = std::find_if(resources.bitmaps.begin(), resources.bitmaps.end(), [&](const inspect::BitmapResource& b) { return b.entry.id == row.id; });
    // Fatal, since found is dereferenced below.
    ASSERT_NE(found, resources.bitmaps.end()) << where("bitmap ") << row.id << " is missing";
    const std::string name = where("bitmap " + std::to_string(row.id));
    EXPECT_EQ(found->entry.language, 1033u) << name;
    // An undecoded bitmap has no value, and its note gives the reason.
    ASSERT_TRUE(found->bitmap.has_value()) << name << ": " << found->note;
    const inspect::DibBitmap& dib = *found->bitmap;
    EXPECT_EQ(dib.width, row.width) << name << " width";
    // The height is signed: a top-down bitmap would have a negative one and fail.
    EXPECT_EQ(dib.height, static_cast<int32_t>(row.height)) << name << " height (positive: rows stored bottom-up)";
    EXPECT_EQ(dib.header_size, 40u) << name;
    EXPECT_EQ(dib.bit_count, 8u) << name;
    EXPECT_EQ(dib.compression, 0u) << name;
    EXPECT_EQ(dib.palette.size(), 256u) << name << " palette entries";
    // The size check above is not fatal, so at() guards against an empty palette by throwing.
    EXPECT_EQ(dib.palette.at(0), (inspect::Rgb{0, 0, 0})) << name << ": palette entry 0 is the key colour, pure black";
  }
  ASSERT_EQ(resources.versions.size(), 1u) << where("version records");
  const inspect::VersionResource& version = resources.versions[0];
  EXPECT_EQ(version.entry.id, 1u);
  EXPECT_EQ(version.entry.language, 1033u);
  ASSERT_TRUE(version.has_fixed) << where("version record has no fixed part");
  EXPECT_EQ(inspect::version_text(version.file_version_ms, version.file_version_ls), GetParam().version) << where("file version");
  EXPECT_EQ(inspect::version_text(version.product_version_ms, version.product_version_ls), GetParam().version) << where("product version");
  ASSERT_EQ(version.string_tables.size(), 1u) << where("version string tables");
  // Eight hex digits: language 0x0409, which is the 1033 expected above, then code page 0x04b0,
  // which is 1200.
  EXPECT_EQ(version.string_tables[0].key, "040904b0");
  for (const auto& [key, value] : GetParam().version_strings) {
    const auto& strings = version.string_tables[0].strings;
    // Looks the string up by key, so the order in the table does not matter.
    auto found = std::find_if(strings.begin(), strings.end(), [&](const inspect::VersionString& s) { return s.key == key; });
    ASSERT_NE(found, strings.end()) << where("version string ") << key << " is missing";
    EXPECT_EQ(found->value, value) << where("version string ") << key;
  }
}

TEST_P(BuiltModule, ReadsWithoutWarningsAndEveryAddressIsRelocated) {
  // Each warning becomes a failure of its own, so one run lists them all.
  for (const inspect::Warning& warning : report_.warnings) ADD_FAILURE() << where("warning at file offset ") << inspect::hex(warning.file_offset) << ": " << warning.message;
  // Without this, a report with no address fields would pass the next check as 0 == 0.
  EXPECT_GT(report_.address_fields, 0u);
  EXPECT_EQ(report_.address_fields_relocated, report_.address_fields) << where("address fields covered by base relocations");
}

// Test names cannot contain a dot, so the extension is cut off. This works because both file names
// have six letters before it; a name of another length needs a different cut.
INSTANTIATE_TEST_SUITE_P(BuiltModules, BuiltModule, ::testing::Values(kAltimeter, kTemperature),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.file).substr(0, 6); });

// The temperature gauge alone has a point table and a condition list.
class TemperatureModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto path = test_files::module_path("morvel.gau");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built yet";
    bytes_ = test_files::read(path);
    // An InspectError is not caught here, so the framework itself reports it as a failure.
    report_ = inspect::inspect_module(bytes_);
    ASSERT_EQ(report_.gauges.size(), 1u);
    // Fatal, so the tests below can index elements 1 and 2 without a check of their own.
    ASSERT_EQ(report_.gauges[0].elements.size(), 3u);
  }
  std::vector<uint8_t> bytes_;
  inspect::ModuleReport report_;
};

TEST_F(TemperatureModule, MainNeedlePointsAreTheTwoCalibrationEntries) {
  const inspect::Gauge& gauge = report_.gauges[0];
  const inspect::Element& main_needle = gauge.elements[2];
  // A negative index means no table, and must be ruled out before the cast on the next line.
  ASSERT_GE(main_needle.point_table, 0) << "MainNeedle has no PointTable";
  const inspect::PointTable& table = gauge.point_tables[static_cast<size_t>(main_needle.point_table)];
  ASSERT_EQ(table.entries.size(), 2u);
  // Two points at the same height: x goes from 120 to 302 while the value goes from 0 to 1200.
  expect::fields(table.entries[0], {{"x", 120}, {"y", 300}, {"value", 0.0}}, {}, "morvel.gau MainNeedlePoints entry 0");
  expect::fields(table.entries[1], {{"x", 302}, {"y", 300}, {"value", 1200.0}}, {}, "morvel.gau MainNeedlePoints entry 1");
  // The second needle must have no table, so its index stays negative.
  EXPECT_LT(gauge.elements[1].point_table, 0) << "SecondNeedle should have no PointTable";
}

TEST_F(TemperatureModule, BothNeedlesShareOneConditionListOfOneEntry) {
  const inspect::Gauge& gauge = report_.gauges[0];
  // Two needles but one list: the reader must recognise the shared address and not store the list
  // twice.
  ASSERT_EQ(gauge.condition_lists.size(), 1u) << "distinct condition lists";
  const inspect::ConditionList& list = gauge.condition_lists[0];
  // The indexes count from zero, so 1 and 2 are the second and third elements.
  EXPECT_EQ(list.used_by, (std::vector<size_t>{1, 2})) << "the two needles (elements 2 and 3) should name the list";
  ASSERT_EQ(list.entries.size(), 2u) << "entries up to and including the end";
  expect::fields(list.entries[0], {{"condition_code", 1}, {"response_code", 3}}, {}, "morvel.gau NeedleConditions entry 0");
  // The closing entry is part of the entries, which is why two are expected for one condition.
  expect::fields(list.entries[1], {}, {}, "morvel.gau NeedleConditions entry 1");
  // Stored as 24 bytes: the entry and two all-zero entries.
  inspect::ByteView stored = report_.image.read_va(list.va, 24, {0, "NeedleConditions"}, "ConditionList");
  // Reading stops at the first closing entry, so the third 8-byte entry is not in list.entries and
  // only the raw bytes can show it. The arguments are a start and a length: 16 bytes from byte 8.
  EXPECT_TRUE(stored.all_zero(8, 16, "ConditionList")) << "bytes 8 to 23 of NeedleConditions should be zero";
}

}  // namespace
