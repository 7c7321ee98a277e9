// gauge-inspect: reads a gauge module file from its bytes and reports what it finds.
//   gauge-inspect FILE.gau [--json] [--extract DIR]
// Exit status: 0 for a readable module, 1 for a module the inspector cannot follow (the message names
// the file offset), 2 for wrong usage or a file that cannot be read or written.

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "read_error.h"
#include "json_report.h"
#include "png_export.h"
#include "text_report.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "own_console.h"
#endif

namespace {

constexpr std::uintmax_t kMaxFileSize = 64u << 20;  // a gauge module is a few hundred kilobytes

int usage() {
  std::cerr << "usage: gauge-inspect FILE.gau [--json] [--extract DIR]\n"
               "  --json         write the report as JSON instead of text\n"
               "  --extract DIR  also write each bitmap resource to DIR as bitmap-<number>.png\n";
  return 2;
}

int inspect_command(int argc, char** argv) {
  std::string path, extract_dir;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--extract" && i + 1 < argc) {
      extract_dir = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else if (path.empty()) {
      path = arg;
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();

  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    std::cerr << "gauge-inspect: " << path << ": " << error.message() << "\n";
    return 2;
  }
  if (size > kMaxFileSize) {
    std::cerr << "gauge-inspect: " << path << ": " << size << " bytes is more than the " << kMaxFileSize << " a gauge module may have\n";
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "gauge-inspect: " << path << ": cannot read: " << std::strerror(errno) << "\n";
    return 2;
  }

  const std::string name = std::filesystem::path(path).filename().string();
  inspect::ModuleReport report;
  try {
    report = inspect::inspect_module(bytes, name);
  } catch (const inspect::InspectError& failure) {
    std::cerr << "gauge-inspect: " << path << ": " << failure.what() << "\n";
    return 1;
  }

  if (json)
    std::cout << inspect::json_text(inspect::json_report(report, name)) << "\n";
  else
    inspect::write_text_report(std::cout, report, name);

  if (!extract_dir.empty()) {
    std::filesystem::create_directories(extract_dir, error);
    if (error) {
      std::cerr << "gauge-inspect: " << extract_dir << ": " << error.message() << "\n";
      return 2;
    }
    for (const inspect::BitmapResource& resource : report.resources.bitmaps) {
      // A named resource's name comes from the file: keep only letters and digits in the file name.
      std::string id = resource.entry.name.empty() ? std::to_string(resource.entry.id) : resource.entry.name;
      for (char& c : id)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      if (!resource.bitmap) {
        std::cerr << "gauge-inspect: bitmap " << id << " not extracted: " << resource.note << "\n";
        continue;
      }
      const std::string out = (std::filesystem::path(extract_dir) / ("bitmap-" + id + ".png")).string();
      if (std::string problem = inspect::write_png(*resource.bitmap, out); !problem.empty()) {
        std::cerr << "gauge-inspect: " << out << ": " << problem << "\n";
        return 2;
      }
      std::cerr << "gauge-inspect: wrote " << out << "\n";
    }
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
// gauge-inspect.exe: the reports byte for byte as the Linux build writes them (lines end in a line
// feed alone, which Windows consoles and editors read as well); double-clicked, the usage, and the
// console window kept open until a key.
int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (!InOwnConsoleWindow()) return inspect_command(argc, argv);
  int status = 2;
  if (argc > 1) {
    status = inspect_command(argc, argv);
  } else {
    usage();
    std::cerr << kRunFromCommandPrompt;
  }
  std::cout.flush();
  HoldOwnConsoleWindow();
  return status;
}
#else
int main(int argc, char** argv) { return inspect_command(argc, argv); }
#endif
