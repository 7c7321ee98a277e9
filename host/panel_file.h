// A panel configuration as pilots write one: windows, each a background bitmap with gauges placed
// on it.
//
//   [Window00]                               a window: [Window] and two digits
//   file=background.bmp                      its background, a BMP file beside the panel file
//   gauge00=tarvik!Altimeter, 20, 36         MODULE!GAUGE, X, Y: the gauge's top-left corner at
//   gauge01=morvel!morvel, 340, 10, 360      X, Y of the background; a WIDTH scales it (keeping its
//                                            proportions), WIDTH, HEIGHT to both
//
// `//` and `;` start a comment; keys are case-insensitive; sections other than [WindowNN] and keys
// other than file= and gaugeNN= are the simulator's (views, titles, sizes) and are passed over. The
// gauges of a window are drawn in the order of their numbers, each over those before. Every error
// names the file and the line ("panel.cfg:4: ...").
#pragma once

#include <string>
#include <vector>

struct PanelGaugeLine {
    int line = 0;          // in the file, counted from 1
    int number = 0;        // NN of gaugeNN
    std::string module;    // as written before '!', without ".gau"
    std::string gauge;     // as written after '!': the name the module's Linkage gives it
    int x = 0, y = 0;
    int width = 0;         // 0: the gauge's own size
    int height = 0;        // 0: kept in proportion to the width (or the gauge's own size)

    // "tarvik!Altimeter"
    std::string name() const { return module + "!" + gauge; }
};

struct PanelWindowSection {
    std::string section;   // "Window00", as written
    int line = 0;          // of the section's heading
    std::string background;  // file= as written
    int background_line = 0;
    std::vector<PanelGaugeLine> gauges;  // in the order of their numbers
};

struct PanelFile {
    std::string path;      // as given: messages name it so
    std::vector<PanelWindowSection> windows;  // in the file's order
};

// Parses the text of a panel file; `path` names it in messages. False with `error` set
// ("panel.cfg:7: ...") on the first mistake.
bool ParsePanelFile(const std::string& text, const std::string& path, PanelFile& panel,
                    std::string& error);
// Reads the file at `path` and parses it.
bool ReadPanelFile(const std::string& path, PanelFile& panel, std::string& error);
