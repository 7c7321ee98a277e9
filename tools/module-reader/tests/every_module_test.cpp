// Every gauge module the Windows build made (each .gau in GAUGE_MODULE_DIR: ours, the examples and
// any new gauge's), read under its own file name: it reads without error and without a warning of
// anything a host would do wrong. Skips while no module is built.

#include <gtest/gtest.h>

#include <algorithm>

#include "gauge_module.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(EveryBuiltModule, ReadsWithoutAWarning) {
  std::vector<fs::path> modules;
  if (fs::is_directory(GAUGE_MODULE_DIR))
    for (const fs::directory_entry& entry : fs::directory_iterator(GAUGE_MODULE_DIR))
      if (entry.path().extension() == ".gau") modules.push_back(entry.path());
  if (modules.empty()) GTEST_SKIP() << "no module is built yet in " << GAUGE_MODULE_DIR;
  std::sort(modules.begin(), modules.end());
  for (const fs::path& path : modules) {
    const std::string name = path.filename().string();
    const std::vector<uint8_t> bytes = test_files::read(path);
    try {
      const inspect::ModuleReport report = inspect::inspect_module(bytes, name);
      for (const inspect::Warning& warning : report.warnings)
        ADD_FAILURE() << name << ": file offset " << inspect::hex(warning.file_offset) << ": " << warning.message;
      EXPECT_EQ(report.exports.library_name, name);
      EXPECT_EQ(report.gauges.size(), 1u) << name << ": a module offers one gauge";
      EXPECT_EQ(report.mouse_lists.size(), 1u) << name << ": the mouse list its routines hand the host";
    } catch (const inspect::InspectError& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
}

}  // namespace
