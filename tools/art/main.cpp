// gauge-art: draws the gauges' bitmaps.
//
//   gauge-art OUTPUT_ROOT [--font-dir DIR]
//
// writes OUTPUT_ROOT/altimeter/art/{face,short_hand,long_hand}.bmp,
// OUTPUT_ROOT/temperature/art/{face,main_needle,second_needle}.bmp and the example gauges'
// OUTPUT_ROOT/examples/{starter,vsi}/art/{face,needle}.bmp, and the shipped panel's
// OUTPUT_ROOT/panels/demo/background.bmp. Run with the source tree as
// OUTPUT_ROOT (the regenerate-art build target does) to refresh the committed files.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "altimeter_art.h"
#include "bmp_writer.h"
#include "panel_art.h"
#include "starter_art.h"
#include "temperature_art.h"
#include "vsi_art.h"

namespace fs = std::filesystem;

#ifndef GAUGE_ART_FONT_DIR
#error "GAUGE_ART_FONT_DIR names the folder of the Liberation fonts"
#endif

// Returns 0 when every bitmap is written, 1 when loading, drawing or writing throws, and 2 for a
// bad command line. The bitmaps are written one after another, so those finished before a failure
// stay on disk.
int main(int argc, char** argv) {
  fs::path root;
  fs::path font_dir = GAUGE_ART_FONT_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A trailing --font-dir with no value fails this test, and its leading dash also keeps it from
    // being taken as the root, so it ends in the usage message.
    if (arg == "--font-dir" && i + 1 < argc) {
      // Steps over the value so that the loop does not read it as the root; if the option is
      // repeated, the last one counts.
      font_dir = argv[++i];
    } else if (root.empty() && !arg.starts_with("-")) {
      root = arg;
    } else {
      // An empty root doubles as the error mark: an unknown option or a second root clears the one
      // already found and leads to the usage message.
      root.clear();
      break;
    }
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: %s OUTPUT_ROOT [--font-dir DIR]\n", argv[0]);
    return 2;
  }
  try {
    // Both fonts load before any folder is made, so a wrong font folder stops the run with the
    // output tree untouched.
    const art::Typeface sans(font_dir / "LiberationSans-Regular.ttf");
    const art::Typeface sans_bold(font_dir / "LiberationSans-Bold.ttf");

    const fs::path altimeter = root / "altimeter" / "art";
    // Creates missing parents as well and accepts folders that already exist, so both a fresh root
    // and a refresh of an existing tree work.
    fs::create_directories(altimeter);
    art::write_bmp(art::altimeter::draw_face({sans_bold, sans, sans_bold}), altimeter / "face.bmp");
    art::write_bmp(art::altimeter::draw_short_hand(), altimeter / "short_hand.bmp");
    art::write_bmp(art::altimeter::draw_long_hand(), altimeter / "long_hand.bmp");

    const fs::path temperature = root / "temperature" / "art";
    fs::create_directories(temperature);
    art::write_bmp(art::temperature::draw_face(sans), temperature / "face.bmp");
    art::write_bmp(art::temperature::draw_main_needle(), temperature / "main_needle.bmp");
    art::write_bmp(art::temperature::draw_second_needle(), temperature / "second_needle.bmp");

    const fs::path starter = root / "examples" / "starter" / "art";
    fs::create_directories(starter);
    art::write_bmp(art::starter::draw_face(sans), starter / "face.bmp");
    art::write_bmp(art::starter::draw_needle(), starter / "needle.bmp");

    const fs::path vsi = root / "examples" / "vsi" / "art";
    fs::create_directories(vsi);
    art::write_bmp(art::vsi::draw_face(sans_bold), vsi / "face.bmp");
    art::write_bmp(art::vsi::draw_needle(), vsi / "needle.bmp");

    const fs::path panel = root / "panels" / "demo";
    fs::create_directories(panel);
    art::write_bmp(art::panel::draw_background(sans_bold), panel / "background.bmp");

  } catch (const std::exception& e) {
    std::fprintf(stderr, "gauge-art: %s\n", e.what());
    return 1;
  }
  return 0;
}
