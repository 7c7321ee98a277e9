// The gauge-inspect command: text and JSON reports, bitmap extraction and exit codes.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "gauge_module.h"
#include "synthetic_module.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// What one run of the command left behind. A status of -1 stands for a run that ended without an
// exit code, so it can never equal a status the tests expect.
struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::vector<uint8_t> bytes = test_files::read(path);
  return std::string(bytes.begin(), bytes.end());
}

// Gives each test its own directory holding a freshly built synthetic module. The process id and
// test name in the path keep tests that run at the same time apart, and clearing the directory
// first stops files left under the same name from satisfying a check.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gauge-inspect-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    module_ = dir_ / "synthetic.gau";
    test_files::write(module_, synthetic::well_formed_gauge().build());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the command through the shell and waits for it, so both redirected files are complete
  // before they are read back. The arguments reach the shell as written, which is why callers wrap
  // each path in quoted(). Each call overwrites the output files of the call before it in the same
  // test.
  CommandResult run(const std::string& arguments) const {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string command = std::string("'") + GAUGE_INSPECT_EXE + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code itself. WEXITSTATUS has a meaning only
    // when WIFEXITED holds, so that is tested first.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
  }
  std::string quoted(const fs::path& path) const { return "'" + path.string() + "'"; }

  fs::path dir_;
  fs::path module_;
};

// A PNG read back as palette indices (when it has a palette) and RGB pixels.
struct Png {
  uint32_t width = 0, height = 0;
  std::vector<inspect::Rgb> pixels;
  std::vector<inspect::Rgb> palette;
  std::vector<uint8_t> indices;
};

// Uses libpng's simplified API in two steps: the first call reads the header, then the caller
// picks an output format and the second call decodes into its buffers. A failure in either step
// throws, which GoogleTest reports as a failed test.
Png read_png(const fs::path& path) {
  Png result;
  png_image image;
  // libpng needs the structure zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error(path.string() + ": " + image.message);
  result.width = image.width;
  result.height = image.height;
  // Taken before image.format is overwritten below, since until then it still describes the file.
  const bool palettised = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  if (palettised) {
    // The format has to be set before the buffers are sized, because both size macros work from
    // it. Here they give three bytes per palette entry and one byte per pixel.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    std::vector<uint8_t> colour_map(PNG_IMAGE_COLORMAP_SIZE(image));
    result.indices.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.indices.data(), 0, colour_map.data())) throw std::runtime_error(image.message);
    for (size_t i = 0; i + 2 < colour_map.size(); i += 3) result.palette.push_back({colour_map[i], colour_map[i + 1], colour_map[i + 2]});
    // at() throws on an index beyond the palette instead of reading past its end.
    for (uint8_t index : result.indices) result.pixels.push_back(result.palette.at(index));
  } else {
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) throw std::runtime_error(image.message);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) result.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
  }
  return result;
}

// Compares a written PNG with the decoded bitmap it should hold. The ASSERT lines leave only this
// function, so a caller looping over bitmaps goes on to the next one.
void expect_png_matches(const fs::path& path, const inspect::DibBitmap& dib, const std::string& name) {
  ASSERT_TRUE(fs::exists(path)) << name << ": " << path << " was not written";
  const Png png = read_png(path);
  EXPECT_EQ(png.width, static_cast<uint32_t>(dib.width)) << name;
  EXPECT_EQ(png.height, dib.rows()) << name;
  // Must stop here on a mismatch, as the loop below indexes both arrays by the same i.
  ASSERT_EQ(png.pixels.size(), dib.pixels.size()) << name;
  // Differences are counted so that a wrong picture gives one failure, not one per pixel.
  size_t wrong = 0;
  for (size_t i = 0; i < dib.pixels.size(); ++i) wrong += !(png.pixels[i] == dib.pixels[i]);
  EXPECT_EQ(wrong, 0u) << name << ": pixels whose colour differs from the bitmap";
  // Equal colours are not enough for a palettised bitmap: a PNG written as plain RGB would pass
  // the pixel check but leaves png.indices empty and fails here.
  if (!dib.indices.empty()) {
    EXPECT_EQ(png.indices, dib.indices) << name << ": palette indices should be kept";
    EXPECT_EQ(png.palette, dib.palette) << name << ": palette should be kept";
  }
}

TEST_F(CommandLine, TextReportNamesEveryFieldOfTheRecords) {
  const CommandResult result = run(quoted(module_));
  ASSERT_EQ(result.status, 0) << result.err;
  // Each entry is matched as an exact substring, so the column spacing inside it counts too.
  for (const char* line : {"gauge 1: \"Synthetic\"", "+116  point_count       2", "+248  font_face         \"Courier New\"", "+60   source.token      144",
                           "mouse list 1 at 0x10002378, 5 records", "variable 1 (units selector)", "version 1, language 1033: file version 1.2.3.4", "warnings: none"})
    EXPECT_NE(result.out.find(line), std::string::npos) << "expected the line \"" << line << "\" in:\n" << result.out;
}

TEST_F(CommandLine, JsonReportHasTheSameRecords) {
  const CommandResult result = run("--json " + quoted(module_));
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = nlohmann::json::parse(result.out);
  const auto& gauge = document.at("gauges").at(0);
  EXPECT_EQ(gauge.at("name"), "Synthetic");
  ASSERT_EQ(gauge.at("elements").size(), 3u);
  const auto& needle = gauge.at("elements").at(1).at("record");
  EXPECT_EQ(needle.at("type"), "NeedleElement");
  const auto& fields = needle.at("fields");
  // Finds a field by name, so the checks don't depend on field order. The spelled-out return type
  // hands back a reference into the document where plain auto would copy, and an absent name
  // throws with that name in the message.
  auto named = [&](const std::string& name) -> const nlohmann::json& {
    for (const auto& f : fields)
      if (f.at("name") == name) return f;
    throw std::runtime_error("no field " + name);
  };
  EXPECT_EQ(named("source.token").at("value"), 144);
  EXPECT_EQ(named("source.value").at("offset"), 72);
  EXPECT_EQ(named("points").at("relocated"), true);
  EXPECT_EQ(named("points").at("target"), "PointTable 1");
  // Indexes count from zero: the third field of the second entry in the first point table.
  EXPECT_EQ(gauge.at("point_tables").at(0).at("entries").at(1).at("fields").at(2).at("value"), 1200.0);
  EXPECT_EQ(document.at("mouse_lists").at(0).at("rects").size(), 5u);
  EXPECT_EQ(document.at("resources").at("versions").at(0).at("file_version"), "1.2.3.4");
  EXPECT_TRUE(document.at("warnings").empty());
}

TEST_F(CommandLine, ExtractWritesEachBitmapAsPng) {
  const CommandResult result = run(quoted(module_) + " --extract " + quoted(dir_ / "art"));
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<uint8_t> bytes = test_files::read(module_);
  const inspect::ModuleReport report = inspect::inspect_module(bytes);
  // The expected pixels come from decoding the same module in this process, and the file name
  // carries the bitmap's resource id.
  expect_png_matches(dir_ / "art" / "bitmap-4096.png", *report.resources.bitmaps.at(0).bitmap, "synthetic bitmap 4096");
}

TEST_F(CommandLine, ExtractWritesTheBuiltModulesBitmaps) {
  for (const char* name : {"tarvik.gau", "morvel.gau"}) {
    const fs::path path = test_files::module_path(name);
    // The skip leaves the whole test, not just this pass of the loop.
    if (!fs::exists(path)) GTEST_SKIP() << path << " is not built yet";
    const fs::path out = dir_ / name;
    const CommandResult result = run(quoted(path) + " --extract " + quoted(out));
    ASSERT_EQ(result.status, 0) << name << ": " << result.err;
    const std::vector<uint8_t> bytes = test_files::read(path);
    const inspect::ModuleReport report = inspect::inspect_module(bytes);
    ASSERT_FALSE(report.resources.bitmaps.empty()) << name;
    for (const inspect::BitmapResource& bitmap : report.resources.bitmaps) {
      // Has to hold before the bitmap is dereferenced below.
      ASSERT_TRUE(bitmap.bitmap) << name << " bitmap " << bitmap.entry.id << ": " << bitmap.note;
      expect_png_matches(out / ("bitmap-" + std::to_string(bitmap.entry.id) + ".png"), *bitmap.bitmap, std::string(name) + " bitmap " + std::to_string(bitmap.entry.id));
    }
  }
}

TEST_F(CommandLine, ExitCodesSayWhatWentWrong) {
  std::vector<uint8_t> broken = synthetic::well_formed_gauge().build();
  // Cuts the file short of its section data: 0x600 bytes stored anywhere past offset 0x174 end
  // beyond 0x774, more than the 0x700 kept.
  broken.resize(0x700);
  test_files::write(dir_ / "broken.gau", broken);
  // Status 1 is for a file that was read but is malformed, 2 for a file that can't be opened or a
  // wrong command line.
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    const char* message;
  } cases[] = {
      {"broken module", quoted(dir_ / "broken.gau"), 1, "broken.gau: file offset 0x174: section .data stores 0x600 bytes"},
      {"missing file", quoted(dir_ / "absent.gau"), 2, "absent.gau: No such file or directory"},
      {"no file named", "--json", 2, "usage: gauge-inspect FILE.gau"},
      {"unknown option", "--frobnicate " + quoted(module_), 2, "usage: gauge-inspect FILE.gau"},
  };
  for (const Case& c : cases) {
    const CommandResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.name << ": stderr " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": expected \"" << c.message << "\" on stderr, got " << result.err;
    EXPECT_TRUE(result.out.empty()) << c.name << ": nothing should be reported on stdout, got " << result.out;
  }
}

}  // namespace
