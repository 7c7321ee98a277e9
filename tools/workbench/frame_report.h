// What the gauge did for the frame on screen, for the workbench's diagnostics panel and its
// "Copy report" text: each callback's result to the last bit, each readout's text, the services
// the gauge called with how often, and which results the control word changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "drawing_panel.h"

struct CallbackReport {
    std::string element;      // "element 4 (needle, bitmap 8192)"
    bool text_callback = false;
    double result = 0;
    uint16_t word_given = 0;  // the x87 control word the callback was called with
    uint16_t word_left = 0;   // and the one it left
    // Its result under 0x027F for the same values, when the frame was drawn under another word.
    std::optional<double> under_double_precision;
    std::string text;         // a readout's text as written
    uint32_t char_count = 0;  // the readout's char_count

    // The result differs, to the bit, from its result under 0x027F.
    bool differs() const;
    bool changed_word() const { return word_left != word_given; }
};

struct FrameReport {
    uint16_t word = 0;
    std::vector<CallbackReport> callbacks;  // in link order
    std::vector<std::pair<std::string, int>> services;  // by service, in table order
};

// The report of the frame `panel` drew last, its callbacks called under `word`; `reference` as
// DrawingPanel::CallbackResultsUnder(0x027F) gave it, or nothing when the frame was drawn under
// 0x027F itself.
FrameReport ReportFrame(const DrawingPanel& panel, uint16_t word,
                        const std::optional<std::vector<std::optional<double>>>& reference);

// "%.17g": enough digits that the value reads back to the same double.
std::string ResultText(double value);
// The 64 bits of a double, "0x4052C00000000000".
std::string BitsText(double value);
// "0x027F".
std::string WordText(uint16_t word);
// A readout's text in quotes, every character shown: '    0' [5].
std::string QuotedText(const std::string& text);

// The whole report as plain text, one line per callback and per service.
std::string ReportText(const FrameReport& report);
