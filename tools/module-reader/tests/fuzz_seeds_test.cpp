// The fuzz run's seeds: every module the Windows build made, linked again with each bitmap
// replaced by a 4 x 2 one (tests/fuzz_seeds/, into fuzz-seeds/ beside GAUGE_MODULE_DIR). A seed
// must carry its module's records exactly, at the module's addresses, so that the fuzzer starts
// from what the modules hold; and be a few KB, so that each input is cheap. Skips while no module
// is built.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gauge_module.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The fuzz run's -max_len allows a page on top of the largest seed; a seed past this would mean
// its bitmaps were not replaced.
constexpr size_t kMostSeedBytes = 16 * 1024;

std::vector<fs::path> BuiltModules() {
  std::vector<fs::path> modules;
  if (fs::is_directory(GAUGE_MODULE_DIR))
    for (const fs::directory_entry& entry : fs::directory_iterator(GAUGE_MODULE_DIR))
      if (entry.path().extension() == ".gau") modules.push_back(entry.path());
  std::sort(modules.begin(), modules.end());
  return modules;
}

fs::path SeedOf(const fs::path& module) { return module.parent_path().parent_path() / "fuzz-seeds" / module.filename(); }

// Differences between two records, field by field: value, bytes of a double, text.
void CompareRecords(const std::string& where, const inspect::Record& module, const inspect::Record& seed, std::string& differences) {
  if (module.layout != seed.layout || module.va != seed.va || module.fields.size() != seed.fields.size()) {
    differences += where + ": " + module.label + " at " + inspect::hex(module.va) + " is " + seed.label + " at " + inspect::hex(seed.va) + " in the seed\n";
    return;
  }
  for (size_t i = 0; i < module.fields.size(); ++i) {
    const inspect::Field& a = module.fields[i];
    const inspect::Field& b = seed.fields[i];
    if (a.word != b.word || std::memcmp(&a.number, &b.number, sizeof a.number) != 0 || a.text != b.text || a.relocated != b.relocated)
      differences += where + ": " + module.label + "." + std::string(a.def->name) + " is " + inspect::hex(a.word) + " in the module, " + inspect::hex(b.word) +
                     " in the seed\n";
  }
}

void CompareLists(const std::string& where, const std::vector<inspect::Record>& module, const std::vector<inspect::Record>& seed,
                  std::string& differences) {
  if (module.size() != seed.size()) {
    differences += where + ": " + std::to_string(module.size()) + " records in the module, " + std::to_string(seed.size()) + " in the seed\n";
    return;
  }
  for (size_t i = 0; i < module.size(); ++i) CompareRecords(where, module[i], seed[i], differences);
}

// Every record the inspector finds: import table, Linkage, each gauge's header, elements, point
// tables and condition lists, mouse lists and stand-alone variables.
std::string RecordDifferences(const inspect::ModuleReport& module, const inspect::ModuleReport& seed) {
  std::string differences;
  CompareLists("import table", module.import_table, seed.import_table, differences);
  CompareRecords("Linkage", module.linkage, seed.linkage, differences);
  if (module.gauges.size() != seed.gauges.size() || module.mouse_lists.size() != seed.mouse_lists.size() ||
      module.variables.size() != seed.variables.size())
    return differences + "the seed holds other numbers of gauges, mouse lists or stand-alone variables\n";
  for (size_t g = 0; g < module.gauges.size(); ++g) {
    const inspect::Gauge& a = module.gauges[g];
    const inspect::Gauge& b = seed.gauges[g];
    const std::string where = "gauge " + std::to_string(g + 1);
    CompareRecords(where, a.header, b.header, differences);
    if (a.elements.size() != b.elements.size() || a.point_tables.size() != b.point_tables.size() ||
        a.condition_lists.size() != b.condition_lists.size()) {
      differences += where + ": the seed's element tree has another shape\n";
      continue;
    }
    for (size_t e = 0; e < a.elements.size(); ++e) CompareRecords(where, a.elements[e].record, b.elements[e].record, differences);
    for (size_t t = 0; t < a.point_tables.size(); ++t) CompareLists(where + " point table", a.point_tables[t].entries, b.point_tables[t].entries, differences);
    for (size_t c = 0; c < a.condition_lists.size(); ++c)
      CompareLists(where + " condition list", a.condition_lists[c].entries, b.condition_lists[c].entries, differences);
  }
  for (size_t m = 0; m < module.mouse_lists.size(); ++m) CompareLists("mouse list", module.mouse_lists[m].rects, seed.mouse_lists[m].rects, differences);
  for (size_t v = 0; v < module.variables.size(); ++v) CompareRecords("stand-alone variable", module.variables[v].record, seed.variables[v].record, differences);
  return differences;
}

TEST(FuzzSeeds, EachModuleHasASmallSeedWithItsRecordsAndTinyBitmaps) {
  const std::vector<fs::path> modules = BuiltModules();
  if (modules.empty()) GTEST_SKIP() << "no module is built yet in " << GAUGE_MODULE_DIR;
  for (const fs::path& path : modules) {
    const std::string name = path.filename().string();
    const fs::path seed_path = SeedOf(path);
    if (!fs::exists(seed_path)) {
      ADD_FAILURE() << name << ": no fuzz seed at " << seed_path;
      continue;
    }
    const std::vector<uint8_t> module_bytes = test_files::read(path);
    const std::vector<uint8_t> seed_bytes = test_files::read(seed_path);
    EXPECT_LE(seed_bytes.size(), kMostSeedBytes) << name << ": the seed is " << seed_bytes.size() << " bytes";
    try {
      const inspect::ModuleReport module = inspect::inspect_module(module_bytes, name);
      const inspect::ModuleReport seed = inspect::inspect_module(seed_bytes, name);
      EXPECT_EQ(RecordDifferences(module, seed), "") << name;
      ASSERT_EQ(seed.resources.bitmaps.size(), module.resources.bitmaps.size()) << name;
      for (size_t i = 0; i < seed.resources.bitmaps.size(); ++i) {
        const inspect::BitmapResource& bitmap = seed.resources.bitmaps[i];
        EXPECT_EQ(bitmap.entry.id, module.resources.bitmaps[i].entry.id) << name;
        ASSERT_TRUE(bitmap.bitmap) << name << ": bitmap " << bitmap.entry.id << ": " << bitmap.note;
        EXPECT_EQ(bitmap.bitmap->width, 4) << name << ": bitmap " << bitmap.entry.id;
        EXPECT_EQ(bitmap.bitmap->rows(), 2u) << name << ": bitmap " << bitmap.entry.id;
      }
    } catch (const inspect::InspectError& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
}

}  // namespace
