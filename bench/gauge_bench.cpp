// Benchmarks of the two gauge modules, run under Wine by bench/run.sh (or alone, see README.md).
//
// Loads the real tarvik.gau and morvel.gau, binds them to a service table whose services do
// nothing, and times, round by round, every element callback and lifecycle routine beside its
// floor (floor_routines.h), under each of three host x87 control words; beside them the readouts
// of a conventional snprintf build (snprintf_readouts.h) and the callbacks' ingredients one by one
// (cost_parts.h). Then it takes each module file apart by size (module_layout.h).
// Prints its findings as Markdown on standard output.
//
//   gauge_bench.exe [--rounds N] [--round-ms MS]
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_gauges.h"
#include "call_timer.h"
#include "floor_routines.h"
#include "module_layout.h"
#include "result_checks.h"
#include "snprintf_readouts.h"
#include "cost_parts.h"

namespace {

constexpr double kNeedleGoal = 1.5;           // needle callbacks: at most this many floors
constexpr double kTextGoal = 4.0;             // text callbacks
constexpr uint32_t kOverheadGoal = 6 * 1024;  // bytes of a module beyond what its bitmaps need

constexpr Inputs kCases[] = {kFeetInRange, kMetresAtLimits};
constexpr int kCaseCount = 2;
constexpr int kWordCount = 3;

struct Options {
    int rounds = 21;
    double round_ms = 2.0;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) options.rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--round-ms") == 0) options.round_ms = std::atof(argv[i + 1]);
    }
    return options;
}

std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// ---- What is timed ---------------------------------------------------------------------------

struct Setting {
    const Gauges* gauges;
    const Inputs* inputs;
    uint16_t word;
};

// Puts the inputs in place and the host's control word in force, then runs the calls.
CallLoop Under(Setting setting, CallLoop loop) {
    return [setting, loop](uint32_t count) {
        Apply(*setting.gauges, *setting.inputs);
        SetControlWord(setting.word);
        loop(count);
    };
}

enum class Kind { kNeedle, kText };

// One element callback: the module's and its floor's timings in every setting, and for readouts
// the snprintf builds' under Windows' own word.
struct CallbackRuns {
    std::string name;
    Kind kind;
    size_t floor[kCaseCount][kWordCount], module[kCaseCount][kWordCount];
    std::vector<std::pair<std::string, size_t>> conventional[kCaseCount];
};

struct LifecycleRuns {
    std::string name, module_name;
    size_t floor, module;
};

// Each cost part under each host word.
struct PartRuns {
    std::vector<std::array<size_t, kWordCount>> parts;
};

std::vector<CallbackRuns> AddCallbacks(CallTimer& timer, const Gauges& gauges) {
    const Altimeter& a = gauges.altimeter;
    const Thermometer& t = gauges.thermometer;
    struct Callback {
        const char* name;
        Kind kind;
        CallLoop module, floor;
        std::vector<std::pair<std::string, CallLoop>> conventional;
    };
    auto needle = [](const char* name, NeedleElement* element, NeedleValueFn floor) {
        return Callback{name, Kind::kNeedle, CallsOf(element->value_fn, &element->source),
                        CallsOf(floor, &element->source), {}};
    };
    auto text = [](const char* name, StringElement* element, StringTextFn floor,
                   StringTextFn with_snprintf, StringTextFn with_msvcrt) {
        return Callback{name, Kind::kText, CallsOf(element->text_fn, 0u), CallsOf(floor, 0u),
                        {{"toolchain `snprintf`", CallsOf(with_snprintf, 0u)},
                         {"msvcrt.dll `_snprintf`", CallsOf(with_msvcrt, 0u)}}};
    };
    std::vector<Callback> callbacks = {
        needle("ShortHandValue", a.short_hand, floor_routines::HandValue),
        needle("LongHandValue", a.long_hand, floor_routines::HandValue),
        text("AltitudeText", a.altitude_readout, floor_routines::AltitudeText,
             snprintf_readouts::AltitudeText, snprintf_readouts::AltitudeTextMsvcrt),
        text("PressureText", a.pressure_readout, floor_routines::PressureText,
             snprintf_readouts::PressureText, snprintf_readouts::PressureTextMsvcrt),
        needle("MainNeedleValue", t.main_needle, floor_routines::NeedleValue),
        needle("SecondNeedleValue", t.second_needle, floor_routines::NeedleValue),
    };

    std::vector<CallbackRuns> runs;
    for (const auto& c : callbacks) {
        CallbackRuns r{c.name, c.kind, {}, {}, {}};
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w) {
                Setting s = {&gauges, &kCases[i], kHostWords[w].word};
                std::string where = Format(" (%s, 0x%04X)", kCases[i].name, s.word);
                // The floor right before the routines compared with it.
                r.floor[i][w] = timer.Add("floor of " + r.name + where, Under(s, c.floor));
                r.module[i][w] = timer.Add(r.name + where, Under(s, c.module));
                if (w != 0) continue;
                for (const auto& [build, loop] : c.conventional)
                    r.conventional[i].push_back({build, timer.Add(build + " " + r.name + where, Under(s, loop))});
            }
        runs.push_back(r);
    }
    return runs;
}

void AddLifecycle(CallTimer& timer, std::vector<LifecycleRuns>& runs, const GaugeHeader& header,
                  const char* module, GaugeRoutine floor_initialize) {
    auto add = [&](const char* name, CallLoop routine, CallLoop floor) {
        size_t f = timer.Add(std::string(module) + " floor of " + name, std::move(floor));
        size_t m = timer.Add(std::string(module) + " " + name, std::move(routine));
        runs.push_back({name, module, f, m});
    };
    add("GaugeQuery", CallsOf(header.GaugeQuery), CallsOf(floor_routines::Query));
    add("GaugeInstall", CallsOf(header.GaugeInstall, 0u), CallsOf(floor_routines::Install, 0u));
    add("GaugeInitialize", CallsOf(header.GaugeInitialize), CallsOf(floor_initialize));
    add("GaugeUpdate", CallsOf(header.GaugeUpdate), CallsOf(floor_routines::Update));
    add("GaugeGenerate", CallsOf(header.GaugeGenerate, 0u), CallsOf(floor_routines::Generate, 0u));
    add("GaugeDraw", CallsOf(header.GaugeDraw), CallsOf(floor_routines::Draw));
    add("GaugeKill", CallsOf(header.GaugeKill), CallsOf(floor_routines::Kill));
}

PartRuns AddCostParts(CallTimer& timer, const Gauges& gauges, HostVariable* source) {
    PartRuns runs;
    for (int p = 0; p < kCostPartCount; ++p) {
        std::array<size_t, kWordCount> indices;
        for (int w = 0; w < kWordCount; ++w) {
            Setting s = {&gauges, &kFeetInRange, kHostWords[w].word};
            indices[w] = timer.Add(Format("%s (0x%04X)", kCostParts[p].what, s.word),
                                   Under(s, CallsOf(kCostParts[p].routine, source)));
        }
        runs.parts.push_back(indices);
    }
    return runs;
}

// ---- Report ----------------------------------------------------------------------------------

double Median(const TimedRoutine& routine) { return SpreadOf(routine.ns_per_call).median; }
double RatioMedian(const CallTimer& timer, size_t routine, size_t floor) {
    return SpreadOf(RoundRatios(timer[routine], timer[floor])).median;
}
double GoalOf(Kind kind) { return kind == Kind::kNeedle ? kNeedleGoal : kTextGoal; }

// One table per input: a row per callback, a column per host control word.
void PrintCallbackTable(const CallTimer& timer, const std::vector<CallbackRuns>& runs, int input) {
    std::printf("| callback | floor | ");
    for (const auto& host : kHostWords) std::printf("host word 0x%04X | ", host.word);
    std::printf("goal |\n|---|---:|");
    for (int w = 0; w < kWordCount; ++w) std::printf("---:|");
    std::printf("---:|\n");
    for (const auto& r : runs) {
        double goal = GoalOf(r.kind);
        std::printf("| `%s` | %.1f ns |", r.name.c_str(), Median(timer[r.floor[input][0]]));
        for (int w = 0; w < kWordCount; ++w) {
            size_t subject = r.module[input][w];
            double ratio = RatioMedian(timer, subject, r.floor[input][w]);
            std::printf(ratio <= goal ? " %.2fx (%.1f ns) |" : " **%.2fx** (%.1f ns) |", ratio,
                        Median(timer[subject]));
        }
        std::printf(" %.1fx |\n", goal);
    }
}

void PrintReadoutFormatting(const CallTimer& timer, const std::vector<CallbackRuns>& runs) {
    std::printf("| readout | input | build | ns/call | ratio to floor | ns over the floor | ours saves |\n");
    std::printf("|---|---|---|---:|---:|---:|---:|\n");
    for (const auto& r : runs) {
        if (r.kind != Kind::kText) continue;
        for (int i = 0; i < kCaseCount; ++i) {
            size_t module = r.module[i][0], floor = r.floor[i][0];
            double ours = Median(timer[module]), floor_ns = Median(timer[floor]);
            std::printf("| `%s` | %s | the module's (`FormatReadout`) | %.1f | %.2fx | %.1f | — |\n",
                        r.name.c_str(), kCases[i].name, ours, RatioMedian(timer, module, floor),
                        ours - floor_ns);
            for (const auto& [build, index] : r.conventional[i]) {
                double ns = Median(timer[index]);
                std::printf("| | | %s | %.1f | %.2fx | %.1f | %.1f ns (%.1fx) |\n", build.c_str(), ns,
                            RatioMedian(timer, index, floor), ns - floor_ns, ns - ours, ns / ours);
            }
        }
    }
}

void PrintLifecycle(const CallTimer& timer, const std::vector<LifecycleRuns>& runs) {
    std::printf("| routine | module | ns/call | floor ns/call | ratio to floor | quartiles |\n");
    std::printf("|---|---|---:|---:|---:|---:|\n");
    for (const auto& r : runs) {
        Spread ratio = SpreadOf(RoundRatios(timer[r.module], timer[r.floor]));
        std::printf("| `%s` | %s | %.1f | %.1f | %.2fx | %.2f–%.2f |\n", r.name.c_str(),
                    r.module_name.c_str(), Median(timer[r.module]), Median(timer[r.floor]),
                    ratio.median, ratio.lower_quartile, ratio.upper_quartile);
    }
}

void PrintCostParts(const CallTimer& timer, const PartRuns& runs) {
    std::printf("| ingredient |");
    for (const auto& host : kHostWords) std::printf(" 0x%04X: ns | over the read |", host.word);
    std::printf("\n|---|");
    for (int w = 0; w < kWordCount; ++w) std::printf("---:|---:|");
    std::printf("\n");
    for (int p = 0; p < kCostPartCount; ++p) {
        std::printf("| %s |", kCostParts[p].what);
        for (int w = 0; w < kWordCount; ++w) {
            double ns = Median(timer[runs.parts[p][w]]);
            double read = Median(timer[runs.parts[0][w]]);
            std::printf(" %.1f | %+.1f |", ns, ns - read);
        }
        std::printf("\n");
    }
}

void PrintSizes(const std::vector<std::pair<std::string, ModuleLayout>>& modules) {
    auto row = [&](const std::string& what, auto text_of) {
        std::printf("| %s |", what.c_str());
        for (const auto& [name, layout] : modules) std::printf(" %s |", text_of(layout).c_str());
        std::printf("\n");
    };
    auto section = [](const ModuleLayout& layout, const char* name) {
        for (const auto& s : layout.sections)
            if (s.name == name) return Format("%u (%u in the file)", s.content, s.file_bytes);
        return std::string("—");
    };
    std::printf("| bytes |");
    for (const auto& [name, layout] : modules) std::printf(" `%s` |", name.c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i < modules.size(); ++i) std::printf("---:|");
    std::printf("\n");

    row("file", [](const ModuleLayout& l) { return Format("%u", l.file_size); });
    row("bitmaps (id: size, bytes needed)", [](const ModuleLayout& l) {
        std::string text;
        for (const auto& b : l.bitmaps)
            text += Format("%s%u: %dx%d, %u", text.empty() ? "" : "; ", b.id, b.width, b.height, b.needed);
        return text;
    });
    row("bitmaps: what they must take (40-byte info header, 256-colour palette, rows padded to 4 bytes)",
        [](const ModuleLayout& l) { return Format("%u", l.BitmapBytesNeeded()); });
    row("**overhead: the file less what its bitmaps must take**", [](const ModuleLayout& l) {
        return Format("**%u** (%.2f KiB)", l.Overhead(), l.Overhead() / 1024.0);
    });
    row("– PE headers: DOS header and stub, PE headers, section table", [](const ModuleLayout& l) {
        return Format("%u (%u in the file)", l.header_content, l.header_bytes);
    });
    static const std::pair<const char*, const char*> kSections[] = {
        {".text", "code and read-only constants"}, {".rdata", "read-only constants"},
        {".data", "the records"}, {".bss", "zeroed data"}, {".edata", "export table"},
        {".idata", "import table"}, {".reloc", "base relocations"}};
    for (const auto& [name, meaning] : kSections) {
        bool present = false;
        for (const auto& [n, layout] : modules)
            for (const auto& s : layout.sections) present = present || s.name == name;
        if (present)
            row(Format("– `%s`, %s", name, meaning), [&](const ModuleLayout& l) { return section(l, name); });
    }
    row("– `.rsrc` less the bitmaps' data (in the file)", [](const ModuleLayout& l) {
        uint32_t stored = 0;
        for (const auto& b : l.bitmaps) stored += b.stored;
        for (const auto& s : l.sections)
            if (s.name == ".rsrc") return Format("%u", s.file_bytes - stored);
        return std::string("—");
    });
    row("&nbsp;&nbsp;of which the version record", [](const ModuleLayout& l) { return Format("%u", l.version_bytes); });
    row("&nbsp;&nbsp;of which the resource directory and the gaps between resources",
        [](const ModuleLayout& l) { return Format("%u", l.resource_directory_bytes); });
    row("&nbsp;&nbsp;of which bitmap bytes beyond what the bitmaps need", [](const ModuleLayout& l) {
        uint32_t extra = 0;
        for (const auto& b : l.bitmaps) extra += b.stored - b.needed;
        return Format("%u", extra);
    });
    row("padding to the file alignment, headers and sections together", [](const ModuleLayout& l) {
        return Format("%u (alignment %u)", l.AlignmentPadding(), l.file_alignment);
    });
    row("goal: overhead under 6 KiB (6144)", [](const ModuleLayout& l) {
        return std::string(l.Overhead() < kOverheadGoal ? "met" : "**missed**");
    });
}


// ---- Findings: the goals, why each missed one is missed, and what would close it -------------

struct RatioRange {
    double least = 1e9, most = 0;
    int met = 0, cells = 0;
    std::vector<double> all;
    std::string least_at, most_at;
    void Add(double ratio, double goal, const std::string& where) {
        if (ratio < least) least = ratio, least_at = where;
        if (ratio > most) most = ratio, most_at = where;
        met += ratio <= goal;
        ++cells;
        all.push_back(ratio);
    }
    double Median() const { return SpreadOf(all).median; }
    std::string Text() const { return Format("%.2fx–%.2fx (median %.2fx)", least, most, Median()); }
};

// The ratios of the named callbacks under Windows' own word (index 0) or under the other words.
RatioRange RangeOf(const CallTimer& timer, const std::vector<CallbackRuns>& runs,
                   const std::vector<std::string>& names, bool windows_word) {
    RatioRange range;
    for (const auto& r : runs) {
        if (std::find(names.begin(), names.end(), r.name) == names.end()) continue;
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w) {
                if ((w == 0) != windows_word) continue;
                range.Add(RatioMedian(timer, r.module[i][w], r.floor[i][w]), GoalOf(r.kind),
                          Format("`%s`, %s, 0x%04X", r.name.c_str(), kCases[i].name, kHostWords[w].word));
            }
    }
    return range;
}

// A measurement over its goal, and by how many ns per call.
struct Miss {
    const CallbackRuns* callback;
    int input, word;
    double ratio, excess_ns;
    std::string Where() const {
        return Format("`%s` (%s, 0x%04X) %.2fx, %.1f ns over", callback->name.c_str(),
                      kCases[input].name, kHostWords[word].word, ratio, excess_ns);
    }
};

std::vector<Miss> MissesOf(const CallTimer& timer, const std::vector<CallbackRuns>& runs, Kind kind) {
    std::vector<Miss> misses;
    for (const auto& r : runs) {
        if (r.kind != kind) continue;
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w) {
                double ratio = RatioMedian(timer, r.module[i][w], r.floor[i][w]);
                if (ratio <= GoalOf(kind)) continue;
                double excess = Median(timer[r.module[i][w]]) - GoalOf(kind) * Median(timer[r.floor[i][w]]);
                misses.push_back({&r, i, w, ratio, excess});
            }
    }
    return misses;
}

const CallbackRuns& Find(const std::vector<CallbackRuns>& runs, const char* name) {
    for (const auto& r : runs)
        if (r.name == name) return r;
    std::fprintf(stderr, "gauge_bench: no runs of %s\n", name);
    std::exit(1);
}

std::string SectionsMergeEstimate(const ModuleLayout& l) {
    // Everything but code, records and resources in .text instead of sections of their own: the
    // padding of each small section goes, and with fewer section headers the headers may fit in
    // fewer file-alignment units.
    uint32_t small_content = 0, small_file = 0, removed = 0, text_content = 0, text_file = 0;
    for (const auto& section : l.sections) {
        if (section.name == ".text") {
            text_content = section.content;
            text_file = section.file_bytes;
        } else if (section.name != ".data" && section.name != ".rsrc") {
            small_content += (section.content + 3) / 4 * 4;
            small_file += section.file_bytes;
            ++removed;
        }
    }
    auto up = [&](uint32_t n) { return (n + l.file_alignment - 1) / l.file_alignment * l.file_alignment; };
    uint32_t headers = up(l.header_content - removed * 40);
    uint32_t saved = (l.header_bytes - headers) + small_file + text_file - up(text_content + small_content);
    return Format("%u sections of %u bytes' content take %u bytes of the file; in `.text` they would "
                  "take %u more bytes there, and the headers, %u section entries shorter, %u bytes "
                  "instead of %u: the file would be **%u bytes smaller, %u bytes of overhead**%s",
                  removed, small_content, small_file, up(text_content + small_content) - text_file,
                  removed, headers, l.header_bytes, saved, l.Overhead() - saved,
                  l.Overhead() - saved < kOverheadGoal
                      ? ", under the goal"
                      : Format(", still %u bytes too many for the goal, which would have to come "
                               "from the version record (%u bytes), the code or the records",
                               l.Overhead() - saved - (kOverheadGoal - 1), l.version_bytes).c_str());
}

// What stands in the way of the estimate above with the toolchain as it is.
constexpr const char* kSectionMergeNote =
    "GNU ld finds the export table and the base relocations by the names of their sections: a "
    "linker script that moves them into `.text` links, but leaves both directory entries empty. "
    "Moving them takes a step after the link that rewrites the section table and the two "
    "directory entries (what Microsoft's linker does with /MERGE).";

const SectionBytes* SectionNamed(const ModuleLayout& l, const char* name) {
    for (const auto& s : l.sections)
        if (s.name == name) return &s;
    return nullptr;
}

void PrintNeedleFindings(const CallTimer& timer, const std::vector<CallbackRuns>& runs,
                         const PartRuns& parts) {
    auto part = [&](CostPartIndex p, int w) { return Median(timer[parts.parts[p][w]]); };
    auto over_read = [&](CostPartIndex p, int w) { return part(p, w) - part(kPartRead, w); };
    auto worst_other_word = [&](CostPartIndex p) { return std::max(over_read(p, 1), over_read(p, 2)); };
    const std::vector<std::string> hands = {"ShortHandValue", "LongHandValue"};
    const std::vector<std::string> needles = {"MainNeedleValue", "SecondNeedleValue"};
    std::vector<std::string> all = hands;
    all.insert(all.end(), needles.begin(), needles.end());

    RatioRange all_windows = RangeOf(timer, runs, all, true), all_other = RangeOf(timer, runs, all, false);
    RatioRange hands_windows = RangeOf(timer, runs, hands, true), hands_other = RangeOf(timer, runs, hands, false);
    RatioRange needles_windows = RangeOf(timer, runs, needles, true),
               needles_other = RangeOf(timer, runs, needles, false);
    int misses = all_windows.cells + all_other.cells - all_windows.met - all_other.met;
    std::printf("**Needle callbacks, goal %.1fx the floor: %s in %d of %d measurements.** Under 0x%04X "
                "they take %s of their floor (met in %d of %d), under the other two words %s (met "
                "in %d of %d).\n\n",
                kNeedleGoal, misses ? "missed" : "met", misses ? misses : all_windows.met + all_other.met,
                all_windows.cells + all_other.cells, kHostWords[0].word, all_windows.Text().c_str(),
                all_windows.met, all_windows.cells, all_other.Text().c_str(), all_other.met, all_other.cells);
    if (!misses) return;

    double read = part(kPartRead, 0), leeway = read * (kNeedleGoal - 1);
    double bare = over_read(kPartPlainHeld, 0), word_test = over_read(kPartWordTest, 0);
    double module_needle = over_read(kPartWindowMultiplyHeld, 0);
    double hand_floor = Median(timer[Find(runs, "ShortHandValue").floor[0][0]]);
    std::printf("Why, from the ingredients above:\n\n");
    std::printf("- The altimeter's hands (`tarvik.gau`) take %s of their floor under 0x%04X (met in "
                "%d of %d) and %s under the words that need the switch (met in %d of %d). Their "
                "floor holds a service call (%.1f ns), so %.1fx leaves them %.1f ns.\n",
                hands_windows.Text().c_str(), kHostWords[0].word, hands_windows.met, hands_windows.cells,
                hands_other.Text().c_str(), hands_other.met, hands_other.cells, hand_floor, kNeedleGoal,
                hand_floor * (kNeedleGoal - 1));
    std::printf("- The temperature needles (`morvel.gau`) take %s under 0x%04X (met in %d of %d) and "
                "%s under the other words (met in %d of %d). Their floor is a bare read of the "
                "variable (%.1f ns in the ingredients table), so %.1fx leaves them %.1f ns. Reading "
                "and testing the host's word, which every window does even when it does not "
                "switch, costs %+.1f ns%s; the window around the multiply and the limit tests, as the "
                "module's needle has it, costs %+.1f ns over the read under 0x%04X, where it does "
                "not switch (%.2fx).",
                needles_windows.Text().c_str(), kHostWords[0].word, needles_windows.met,
                needles_windows.cells, needles_other.Text().c_str(), needles_other.met,
                needles_other.cells, read, kNeedleGoal, leeway, word_test,
                word_test > leeway ? ", by itself more than that" : "", module_needle,
                kHostWords[0].word, (read + module_needle) / read);
    std::printf(" For comparison, a plain multiply with the two limit tests and no word test at all "
                "costs %+.1f ns (%.2fx): each limit test is an x87 compare read back through "
                "`fnstsw`, as a Pentium has no compare that sets the flags.\n",
                bare, (read + bare) / read);
    std::printf("- Where the host's word needs the switch (0x%04X, 0x%04X), the window alone costs up "
                "to %+.1f ns over the read and the temperature needle's whole computation up to "
                "%+.1f ns: %.1fx the bare read.\n",
                kHostWords[1].word, kHostWords[2].word, worst_other_word(kPartWindow),
                worst_other_word(kPartWindowMultiplyHeld),
                (read + worst_other_word(kPartWindowMultiplyHeld)) / read);
    if (all_other.most > 3 * all_other.Median())
        std::printf("- Under those words the cost is not even stable: %.2fx for %s but %.2fx for "
                    "%s. On this CPU a routine that really changes the control word is cheap "
                    "at some code placements and dear at others, and nothing in the source "
                    "decides which; the same routine can move between the two when unrelated "
                    "code moves.\n",
                    all_other.least, all_other.least_at.c_str(), all_other.most, all_other.most_at.c_str());

    std::printf("\nWhat would close it: ");
    if ((read + bare) / read > kNeedleGoal)
        std::printf("for the temperature needles, nothing on the x87: even without the word test "
                    "their multiply and limit tests cost %.2fx a bare read, and exact doubles "
                    "under any host word need the test.", (read + bare) / read);
    else
        std::printf("for the temperature needles under 0x%04X, the word test and the window's "
                    "bookkeeping are the gap (%+.1f ns between the module's needle and the bare "
                    "multiply with its tests).", kHostWords[0].word, module_needle - bare);
    std::printf(" Under the words that need the switch, only arithmetic that does not depend on "
                "the control word would avoid it: the significands multiplied and rounded in "
                "integer registers (not measured here; a rounded 53-bit product is many integer "
                "operations on a 32-bit CPU). Otherwise the goal would have to allow for what "
                "exact doubles under every host word cost: the needles' medians in this run, "
                "rounded up to a half, are %.1fx under 0x%04X and %.1fx under the other words.\n\n",
                std::ceil(all_windows.Median() * 2) / 2, kHostWords[0].word,
                std::ceil(all_other.Median() * 2) / 2);
}

void PrintTextFindings(const CallTimer& timer, const std::vector<CallbackRuns>& runs,
                       const PartRuns& parts) {
    auto part = [&](CostPartIndex p, int w) { return Median(timer[parts.parts[p][w]]); };
    auto over_read = [&](CostPartIndex p, int w) { return part(p, w) - part(kPartRead, w); };
    const std::vector<std::string> texts = {"AltitudeText", "PressureText"};
    RatioRange windows = RangeOf(timer, runs, texts, true), other = RangeOf(timer, runs, texts, false);
    std::vector<Miss> misses = MissesOf(timer, runs, Kind::kText);
    std::printf("**Text callbacks, goal %.1fx the floor: %s in %zu of %d measurements.** Under "
                "0x%04X they take %s of their floor, under the other words %s.",
                kTextGoal, misses.empty() ? "met" : "missed",
                misses.empty() ? static_cast<size_t>(windows.met + other.met) : misses.size(),
                windows.cells + other.cells, kHostWords[0].word, windows.Text().c_str(),
                other.Text().c_str());
    if (misses.empty()) {
        std::printf("\n\n");
        return;
    }
    std::printf(" Over the goal:");
    for (size_t m = 0; m < misses.size(); ++m)
        std::printf("%s %s", m ? ";" : "", misses[m].Where().c_str());
    std::printf(".\n\n");

    const CallbackRuns& altitude = Find(runs, "AltitudeText");
    double format_share = Median(timer[altitude.module[1][0]]) - Median(timer[altitude.floor[1][0]]);
    double format_floor = Median(timer[altitude.floor[1][0]]);
    double snprintf_least = 1e9;
    for (const auto& [build, index] : altitude.conventional[1])
        snprintf_least = std::min(snprintf_least, Median(timer[index]) - format_floor);
    std::printf("Why, from the ingredients above:\n\n");
    std::printf("- With the altitude already in metres `AltitudeText` does no arithmetic and reads "
                "no control word: its %.1f ns over a %.1f ns floor (%.1fx the floor by itself) are "
                "the module's `FormatReadout` and the call to it, against at least %.0f ns over the "
                "floor for the snprintf builds (%.0fx; table above). Alone, `FormatReadout` of a "
                "5-digit value costs %+.1f ns over a bare read. So %.0fx leaves a readout %.0f "
                "floors, %.1f ns, for its formatting and its arithmetic together.\n",
                format_share, format_floor, format_share / format_floor, snprintf_least,
                snprintf_least / format_share, over_read(kPartFormat, 0), kTextGoal, kTextGoal - 1,
                format_floor * (kTextGoal - 1));
    std::printf("- In feet `AltitudeText` adds the conversion in a window: `ieee::AsDoubles` around "
                "`ieee::Multiply` costs %+.1f ns over the read under 0x%04X, %+.1f ns under 0x%04X "
                "and %+.1f ns under 0x%04X, where it switches.\n",
                over_read(kPartWindowMultiply, 0), kHostWords[0].word, over_read(kPartWindowMultiply, 1),
                kHostWords[1].word, over_read(kPartWindowMultiply, 2), kHostWords[2].word);
    std::printf("- `PressureText` divides by 16 with `fscale` by -4, which needs no switch under any "
                "word: %+.1f ns under 0x%04X, %+.1f ns under 0x%04X and %+.1f ns under 0x%04X "
                "(a product with 1/16, which must switch under 0x%04X, costs %+.1f ns there).\n\n",
                over_read(kPartPressureDivision, 0), kHostWords[0].word,
                over_read(kPartPressureDivision, 1), kHostWords[1].word,
                over_read(kPartPressureDivision, 2), kHostWords[2].word, kHostWords[2].word,
                over_read(kPartProductSixteenth, 2));

    // A miss far above what its floor and its operations cost in the benchmark's own build is not
    // explained by the operations: it is named as such.
    auto expected_ns = [&](const Miss& m) {
        double floor_ns = Median(timer[m.callback->floor[m.input][m.word]]);
        if (m.callback->name == "PressureText") return floor_ns + over_read(kPartPressureComputation, m.word);
        double conversion = m.input == 0 ? over_read(kPartWindowMultiply, m.word) : 0.0;
        return floor_ns + conversion + over_read(kPartFormat, m.word);
    };
    double most_excess = 0, most_explained_excess = 0;
    std::vector<const Miss*> unexplained;
    for (const auto& m : misses) {
        double got = Median(timer[m.callback->module[m.input][m.word]]);
        most_excess = std::max(most_excess, m.excess_ns);
        if (got > 2 * expected_ns(m)) unexplained.push_back(&m);
        else most_explained_excess = std::max(most_explained_excess, m.excess_ns);
    }
    const CallbackRuns& altitude_runs = Find(runs, "AltitudeText");
    for (const Miss* m : unexplained) {
        int w = m->word;
        std::printf("- `%s` (%s) under 0x%04X costs %.1f ns, where its floor and the ingredient "
                    "that is its whole computation come to %.1f ns: the ingredients do not account "
                    "for the rest. Under that word the ingredients show an interaction as well: the "
                    "division and `FormatReadout` together cost %+.1f ns over the read, against "
                    "%+.1f and %+.1f ns apart. `AltitudeText` in feet, which also switches under "
                    "0x%04X before it formats, takes %.2fx its floor there.\n",
                    m->callback->name.c_str(), kCases[m->input].name, kHostWords[w].word,
                    Median(timer[m->callback->module[m->input][w]]), expected_ns(*m),
                    over_read(kPartPressureComputation, w), over_read(kPartPressureDivision, w),
                    over_read(kPartFormat, w), kHostWords[w].word,
                    RatioMedian(timer, altitude_runs.module[0][w], altitude_runs.floor[0][w]));
    }
    if (!unexplained.empty()) std::printf("\n");

    double format_cost = over_read(kPartFormat, 0);
    std::printf("What would close it:");
    if (most_explained_excess > 0)
        std::printf(" the other misses are by at most %.1f ns per call; a "
                    "`FormatReadout` cheaper by that much (%.0f%% of its %.1f ns) would close them.",
                    most_explained_excess, 100 * most_explained_excess / format_cost, format_cost);
    if (!unexplained.empty())
        std::printf(" Finding what stalls in the module's copy (its disassembly and the CPU's "
                    "performance counters; not done here) would say for certain.");
    std::printf("\n\n");
}

void PrintFindings(const CallTimer& timer, const std::vector<CallbackRuns>& runs,
                   const PartRuns& parts, const std::vector<LifecycleRuns>& lifecycle,
                   const std::vector<std::pair<std::string, ModuleLayout>>& layouts) {
    PrintNeedleFindings(timer, runs, parts);
    PrintTextFindings(timer, runs, parts);

    double most = 0, most_ns = 0;
    for (const auto& r : lifecycle) {
        most = std::max(most, RatioMedian(timer, r.module, r.floor));
        most_ns = std::max(most_ns, Median(timer[r.module]) - Median(timer[r.floor]));
    }
    std::printf("**Lifecycle routines** (no goal set): at most %.2fx their floors, which make the "
                "same service calls, and at most %.1f ns over them: beyond the calls they must "
                "make, the framework's routines do next to nothing (`GaugeQuery`, for one, finds "
                "the first element through the header at each call).\n\n", most, most_ns);

    for (const auto& [name, l] : layouts) {
        bool met = l.Overhead() < kOverheadGoal;
        std::printf("**`%s`, goal under 6 KiB of overhead: %s** with %u bytes. ", name.c_str(),
                    met ? "met" : "missed", l.Overhead());
        if (!met)
            std::printf("Of them, %u bytes are padding to the %u-byte file alignment, which every "
                        "section and the headers pay. %s.", l.AlignmentPadding(), l.file_alignment,
                        SectionsMergeEstimate(l).c_str());
        std::printf("\n\n");
    }
    const ModuleLayout* missed = nullptr;
    for (const auto& [name, l] : layouts)
        if (l.Overhead() >= kOverheadGoal) missed = &l;
    if (missed) {
        std::printf("%s", kSectionMergeNote);
        if (const SectionBytes* imports = SectionNamed(*missed, ".idata"))
            std::printf(" The %u-byte `.idata` is the default linker script's end-of-imports "
                        "marker, which a module that imports nothing does not need.", imports->content);
        std::printf(" The version record's texts are the implementer's choice; fewer of them take "
                    "fewer bytes.\n\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options = ParseOptions(argc, argv);

    // One CPU and a high priority: fewer migrations and interruptions inside a round.
    DWORD cpu = GetCurrentProcessorNumber();
    SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << cpu);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    uint16_t start_word = CurrentControlWord();

    GaugeModule tarvik(ModulePath("tarvik.gau"));
    GaugeModule morvel(ModulePath("morvel.gau"));
    for (const GaugeModule* module : {&tarvik, &morvel})
        if (!module->loaded()) {
            std::fprintf(stderr, "gauge_bench: %s\n", module->error().c_str());
            return 1;
        }
    Gauges gauges = StartGauges(tarvik, morvel);
    CheckKnownResults(gauges);

    CallTimer timer;
    std::vector<CallbackRuns> callbacks = AddCallbacks(timer, gauges);
    std::vector<LifecycleRuns> lifecycle;
    AddLifecycle(timer, lifecycle, *gauges.altimeter.header, "tarvik",
                 floor_routines::InitializeThreeVariables);
    AddLifecycle(timer, lifecycle, *gauges.thermometer.header, "morvel",
                 floor_routines::InitializeElementsOnly);
    PartRuns parts = AddCostParts(timer, gauges, &gauges.altimeter.short_hand->source);
    timer.Calibrate(options.round_ms);
    timer.Run(options.rounds);
    SetControlWord(start_word);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::printf("Every figure is the median over %d rounds. A round times each routine for about "
                "%.0f ms of back-to-back calls through a pointer, right after its floor, so that "
                "what is compared is measured moments apart. Timer: QueryPerformanceCounter at "
                "%lld Hz; the thread was held on CPU %lu at high priority; the process started "
                "with x87 control word 0x%04X.\n\n",
                options.rounds, options.round_ms, static_cast<long long>(frequency.QuadPart), cpu,
                start_word);

    std::printf("### Element callbacks\n\n");
    std::printf("Cost per call as a ratio to the floor, with ns per call in brackets; the floor "
                "column gives the floor under 0x%04X (it does no x87 work, so the word does not "
                "change it). Ratios over the goal are in bold. The host's control word is the "
                "host's, and the callbacks must work under any:\n\n", kHostWords[0].word);
    for (const auto& host : kHostWords) std::printf("- 0x%04X: %s\n", host.word, host.meaning);
    std::printf("\nInputs: *%s*: units selector 0.0, altitude 10000 ft, pressure 16212 sixteenths, "
                "temperature 10000; *%s*: units selector 2.0, altitude 2500 m, pressure 16216 "
                "sixteenths (a halfway readout), temperature 30000 (above both needles' limits).\n",
                kFeetInRange.name, kMetresAtLimits.name);
    for (int i = 0; i < kCaseCount; ++i) {
        std::printf("\n#### The modules' callbacks: %s\n\n", kCases[i].name);
        PrintCallbackTable(timer, callbacks, i);
    }

    std::printf("\n### Readout formatting: the module's own against a conventional snprintf build\n\n");
    std::printf("Under 0x%04X. The snprintf builds are the same callbacks with the same variables, "
                "rule and guarded arithmetic; only the formatting differs.\n\n", kHostWords[0].word);
    PrintReadoutFormatting(timer, callbacks);

    std::printf("\n### Where the time goes: the callbacks' ingredients one by one\n\n");
    std::printf("Routines of the needle shape built from the framework's own primitives "
                "(`framework/ieee_double.h`), each handed a variable holding 10000; "
                "`bench/cost_parts.cpp` has them. A *window* is `ieee::AsDoubles`: read the host's "
                "word and, only if it does not already round to 53 bits and to nearest, switch to "
                "that for the computation and restore the host's word after. The *scaled* "
                "`ieee::Multiply` shifts one operand down by 2^-15360 and back so that a subnormal "
                "result rounds once; only inputs below 2^-959 take it. Rows marked *for "
                "comparison* are alternatives the modules do not use.\n\n");
    PrintCostParts(timer, parts);

    std::printf("\n### Lifecycle routines\n\n");
    std::printf("Under 0x%04X; they do no floating-point work. Their floors make the same service "
                "calls with the same arguments, so a ratio near 1 means the routine adds nothing "
                "beyond the calls it must make. No goal is set for them.\n\n", kHostWords[0].word);
    PrintLifecycle(timer, lifecycle);

    std::printf("\n### Module size\n\n");
    std::vector<std::pair<std::string, ModuleLayout>> layouts = {
        {"tarvik.gau", ReadModuleLayout(ModulePath("tarvik.gau"))},
        {"morvel.gau", ReadModuleLayout(ModulePath("morvel.gau"))},
    };
    for (const auto& [name, layout] : layouts)
        if (!layout.error.empty()) {
            std::fprintf(stderr, "gauge_bench: %s\n", layout.error.c_str());
            return 1;
        }
    PrintSizes(layouts);

    std::printf("\n### Goals: met, missed, why, and what would close them\n\n");
    PrintFindings(timer, callbacks, parts, lifecycle, layouts);
    return 0;
}
