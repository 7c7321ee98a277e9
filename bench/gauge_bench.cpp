// Benchmarks of the two gauge modules, run under Wine by bench/run.sh (or alone, see README.md).
//
// Loads the real tarvik.gau and morvel.gau, binds them to a service table whose services do
// nothing, and times, round by round, every element callback and lifecycle routine beside its
// floor (floor_routines.h), under each of three host x87 control words; beside them the readouts
// of a conventional snprintf build (snprintf_readouts.h) and candidate rewrites of the callbacks
// (candidate_callbacks.h). Then it takes each module file apart by size (module_layout.h).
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
#include "candidate_callbacks.h"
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

constexpr size_t kNone = static_cast<size_t>(-1);

// One element callback: the module's and its floor's timings in every setting, the candidate's
// where there is one, and for readouts the snprintf builds' under Windows' own word.
struct CallbackRuns {
    std::string name;
    Kind kind;
    size_t floor[kCaseCount][kWordCount], module[kCaseCount][kWordCount],
        candidate[kCaseCount][kWordCount];
    bool has_candidate() const { return candidate[0][0] != kNone; }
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
        CallLoop module, floor, candidate;
        std::vector<std::pair<std::string, CallLoop>> conventional;
    };
    auto needle = [](const char* name, NeedleElement* element, NeedleValueFn floor) {
        return Callback{name, Kind::kNeedle, CallsOf(element->value_fn, &element->source),
                        CallsOf(floor, &element->source), nullptr, {}};
    };
    auto text = [](const char* name, StringElement* element, StringTextFn floor,
                   StringTextFn candidate, StringTextFn with_snprintf, StringTextFn with_msvcrt) {
        return Callback{name, Kind::kText, CallsOf(element->text_fn, 0u), CallsOf(floor, 0u),
                        candidate ? CallsOf(candidate, 0u) : CallLoop(),
                        {{"toolchain `snprintf`", CallsOf(with_snprintf, 0u)},
                         {"msvcrt.dll `_snprintf`", CallsOf(with_msvcrt, 0u)}}};
    };
    std::vector<Callback> callbacks = {
        needle("ShortHandValue", a.short_hand, floor_routines::HandValue),
        needle("LongHandValue", a.long_hand, floor_routines::HandValue),
        text("AltitudeText", a.altitude_readout, floor_routines::AltitudeText,
             nullptr, snprintf_readouts::AltitudeText,
             snprintf_readouts::AltitudeTextMsvcrt),
        text("PressureText", a.pressure_readout, floor_routines::PressureText,
             candidate::PressureText, snprintf_readouts::PressureText,
             snprintf_readouts::PressureTextMsvcrt),
        needle("MainNeedleValue", t.main_needle, floor_routines::NeedleValue),
        needle("SecondNeedleValue", t.second_needle, floor_routines::NeedleValue),
    };

    std::vector<CallbackRuns> runs;
    for (const auto& c : callbacks) {
        CallbackRuns r{c.name, c.kind, {}, {}, {}, {}};
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w) {
                Setting s = {&gauges, &kCases[i], kHostWords[w].word};
                std::string where = Format(" (%s, 0x%04X)", kCases[i].name, s.word);
                // The floor right before the routines compared with it.
                r.floor[i][w] = timer.Add("floor of " + r.name + where, Under(s, c.floor));
                r.module[i][w] = timer.Add(r.name + where, Under(s, c.module));
                r.candidate[i][w] = c.candidate ? timer.Add("candidate " + r.name + where, Under(s, c.candidate))
                                                : kNone;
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

struct Tally {
    int met = 0, missed = 0;
    double worst = 0;
};

// One table per input: a row per callback, a column per host control word.
void PrintCallbackTable(const CallTimer& timer, const std::vector<CallbackRuns>& runs, int input,
                        bool candidates, Tally tally[kWordCount]) {
    std::printf("| callback | floor | ");
    for (const auto& host : kHostWords) std::printf("host word 0x%04X | ", host.word);
    std::printf("goal |\n|---|---:|");
    for (int w = 0; w < kWordCount; ++w) std::printf("---:|");
    std::printf("---:|\n");
    for (const auto& r : runs) {
        if (candidates && !r.has_candidate()) continue;
        double goal = GoalOf(r.kind);
        std::printf("| `%s` | %.1f ns |", r.name.c_str(), Median(timer[r.floor[input][0]]));
        for (int w = 0; w < kWordCount; ++w) {
            size_t subject = candidates ? r.candidate[input][w] : r.module[input][w];
            Spread ratio = SpreadOf(RoundRatios(timer[subject], timer[r.floor[input][w]]));
            bool met = ratio.median <= goal;
            Tally& t = tally[w];
            (met ? t.met : t.missed)++;
            t.worst = std::max(t.worst, ratio.median / goal);
            std::printf(met ? " %.2fx (%.1f ns) |" : " **%.2fx** (%.1f ns) |", ratio.median,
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

// The ratios of one kind of callback, for the modules or the candidates, under Windows' own word
// (index 0) or under the other words.
RatioRange RangeOf(const CallTimer& timer, const std::vector<CallbackRuns>& runs, Kind kind,
                   bool candidates, bool windows_word) {
    RatioRange range;
    for (const auto& r : runs) {
        if (r.kind != kind || (candidates && !r.has_candidate())) continue;
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w) {
                if ((w == 0) != windows_word) continue;
                size_t subject = candidates ? r.candidate[i][w] : r.module[i][w];
                range.Add(RatioMedian(timer, subject, r.floor[i][w]), GoalOf(kind),
                          Format("`%s`, %s, 0x%04X", r.name.c_str(), kCases[i].name, kHostWords[w].word));
            }
    }
    return range;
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
    "directory entries (what Microsoft's linker does with /MERGE). The 20-byte `.idata` is the "
    "default linker script's end-of-imports marker, which a module that imports nothing does not "
    "need. The version record's texts are the implementer's choice; fewer of them take fewer bytes.";

void PrintFindings(const CallTimer& timer, const std::vector<CallbackRuns>& runs,
                   const PartRuns& parts, const std::vector<LifecycleRuns>& lifecycle,
                   const std::vector<std::pair<std::string, ModuleLayout>>& layouts) {
    auto part = [&](CostPartIndex p, int w) { return Median(timer[parts.parts[p][w]]); };
    auto over_read = [&](CostPartIndex p, int w) { return part(p, w) - part(kPartRead, w); };
    auto worst_other_word = [&](CostPartIndex p) { return std::max(over_read(p, 1), over_read(p, 2)); };

    RatioRange needles_windows = RangeOf(timer, runs, Kind::kNeedle, false, true);
    RatioRange needles_other = RangeOf(timer, runs, Kind::kNeedle, false, false);
    RatioRange texts_windows = RangeOf(timer, runs, Kind::kText, false, true);
    RatioRange texts_other = RangeOf(timer, runs, Kind::kText, false, false);
    RatioRange c_texts_windows = RangeOf(timer, runs, Kind::kText, true, true);
    RatioRange c_texts_other = RangeOf(timer, runs, Kind::kText, true, false);
    auto missed = [](const RatioRange& a, const RatioRange& b) { return a.cells + b.cells - a.met - b.met; };

    // ---- Needles
    int needle_misses = missed(needles_windows, needles_other);
    std::printf("**Needle callbacks, goal 1.5x the floor: %s in %d of %d measurements.** Under 0x%04X "
                "they take %s of their floor (met in %d of %d), under the other two words %s (met "
                "in %d of %d).\n\n",
                needle_misses ? "missed" : "met", needle_misses ? needle_misses : needles_windows.met + needles_other.met,
                needles_windows.cells + needles_other.cells, kHostWords[0].word,
                needles_windows.Text().c_str(), needles_windows.met, needles_windows.cells,
                needles_other.Text().c_str(), needles_other.met, needles_other.cells);
    if (needle_misses) {
        double least = part(kPartPlainHeld, 0) + over_read(kPartWordTest, 0);
        std::printf("Why, from the ingredients above:\n\n");
        std::printf("- A temperature needle's floor is a bare read of its variable (%.1f ns in the "
                    "ingredients table), so 1.5x leaves it %.1f ns. Reading and testing the host's "
                    "word costs %+.1f ns, a plain multiply with the two limit tests %+.1f ns (each "
                    "test an x87 compare read back through `fnstsw`, as a Pentium has no compare "
                    "that sets the flags): together %.2fx the floor, the least such a callback can "
                    "cost on this CPU with the word test in it. The module's own, under 0x%04X, "
                    "costs %+.1f ns.\n",
                    part(kPartRead, 0), part(kPartRead, 0) * (kNeedleGoal - 1), over_read(kPartWordTest, 0),
                    over_read(kPartPlainHeld, 0), least / part(kPartRead, 0), kHostWords[0].word,
                    over_read(kPartWindowMultiplyHeld, 0));
        std::printf("- Where the host's word needs the switch (0x037F, 0x007F), the window alone "
                    "costs up to %+.1f ns and the temperature needle's whole computation up to "
                    "%+.1f ns: %.1fx the bare read.\n",
                    worst_other_word(kPartWindow), worst_other_word(kPartWindowMultiplyHeld),
                    (part(kPartRead, 0) + worst_other_word(kPartWindowMultiplyHeld)) / part(kPartRead, 0));
        if (needles_other.most > 3 * needles_other.Median())
            std::printf("- Under those words the cost is not even stable: %.2fx for %s but %.2fx for "
                        "%s. On this CPU a routine that really changes the control word is cheap "
                        "at some code placements and dear at others, and nothing in the source "
                        "decides which; the same routine can move between the two when unrelated "
                        "code moves.\n",
                        needles_other.least, needles_other.least_at.c_str(), needles_other.most,
                        needles_other.most_at.c_str());
        double least_ratio = least / part(kPartRead, 0);
        if (least_ratio > kNeedleGoal)
            std::printf("\nWhat would close it: for the temperature needles, nothing on the x87, by "
                        "the figures above: the least they can cost is %.2fx.", least_ratio);
        else
            std::printf("\nWhat would close it: for the temperature needles, no more than the word "
                        "test, a plain multiply and the limit tests (%.2fx); the module's cost "
                        "%+.1f ns more than that under 0x%04X.", least_ratio,
                        over_read(kPartWindowMultiplyHeld, 0) - (least - part(kPartRead, 0)),
                        kHostWords[0].word);
        std::printf(" The altimeter's hands, whose floor holds a service call, have more room "
                    "(%.2fx of theirs is the best). Under the words that need the switch only "
                    "arithmetic that does not depend on the control word at all would help: the "
                    "significands multiplied and rounded in integer registers (not measured here). "
                    "Otherwise the goal would have to allow for what exact doubles under every "
                    "host word cost: the modules' medians in this run, rounded up, are %.1fx under "
                    "0x%04X and %.1fx under the other words.\n\n",
                    needles_windows.least, std::ceil(needles_windows.Median() * 2) / 2,
                    kHostWords[0].word, std::ceil(needles_other.Median() * 2) / 2);
    }

    // ---- Readouts
    const CallbackRuns& altitude = Find(runs, "AltitudeText");
    double format_share = Median(timer[altitude.module[1][0]]) - Median(timer[altitude.floor[1][0]]);
    double format_floor = Median(timer[altitude.floor[1][0]]);
    int text_misses = missed(texts_windows, texts_other);
    std::printf("**Text callbacks, goal 4x the floor: %s in %d of %d measurements.** Under 0x%04X "
                "they take %s of their floor, under the other words %s.",
                text_misses ? "missed" : "met", text_misses ? text_misses : texts_windows.met + texts_other.met,
                texts_windows.cells + texts_other.cells, kHostWords[0].word,
                texts_windows.Text().c_str(), texts_other.Text().c_str());
    if (text_misses) {
        std::printf(" With the altitude already in metres `AltitudeText` does no arithmetic: its "
                    "%.1f ns over a %.1f ns floor (%.1fx the floor by itself) are the module's "
                    "`FormatReadout` and the call to it, against about ten times that for snprintf "
                    "(table above); alone, `FormatReadout` of a 5-digit value costs %+.1f ns over a "
                    "bare read. So 4x leaves `AltitudeText` three floors, %.1f ns, for formatting "
                    "and the units rule together. The "
                    "framework's `ieee::Divide` by 16 in a window, as the pressure readout's "
                    "division, costs %+.1f ns under 0x%04X and up to %+.1f ns where the word needs "
                    "the switch; as an exact product with 1/16 it needs the switch only at 24-bit "
                    "precision (%+.1f ns under 0x037F).\n\n",
                    format_share, format_floor, format_share / format_floor, over_read(kPartFormat, 0),
                    format_floor * (kTextGoal - 1), over_read(kPartWindowDivide, 0), kHostWords[0].word,
                    worst_other_word(kPartWindowDivide), over_read(kPartWindowExactSixteenth, 1));
        int c_misses = missed(c_texts_windows, c_texts_other);
        std::printf("What would close it: for `PressureText`, the division as an exact product "
                    "with 1/16 (`bench/candidate_callbacks.h`; equal to the module's bit for bit): "
                    "the candidate takes %s under 0x%04X and %s under the other words (goal met in "
                    "%d of %d); at 24-bit precision it still switches. For `AltitudeText`, a "
                    "cheaper `FormatReadout` (its cost alone is in the ingredients table).\n\n",
                    c_texts_windows.Text().c_str(), kHostWords[0].word, c_texts_other.Text().c_str(),
                    c_texts_windows.cells + c_texts_other.cells - c_misses,
                    c_texts_windows.cells + c_texts_other.cells);
    } else {
        std::printf("\n\n");
    }

    // ---- Lifecycle and size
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
    if (std::any_of(layouts.begin(), layouts.end(),
                    [](const auto& m) { return m.second.Overhead() >= kOverheadGoal; }))
        std::printf("%s\n\n", kSectionMergeNote);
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
    CandidateCheck candidate_check = CheckCandidates(gauges);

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
    Tally module_tally[kWordCount] = {}, candidate_tally[kWordCount] = {};
    for (int i = 0; i < kCaseCount; ++i) {
        std::printf("\n#### The modules' callbacks: %s\n\n", kCases[i].name);
        PrintCallbackTable(timer, callbacks, i, false, module_tally);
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
                "result rounds once; only inputs below 2^-959 take it.\n\n");
    PrintCostParts(timer, parts);

    std::printf("\n### A candidate rewrite of the pressure readout\n\n");
    std::printf("Measured in the same rounds as the tables above, against the same floors; "
                "`bench/candidate_callbacks.h` says what it changes. ");
    if (candidate_check.mismatches.empty()) {
        std::printf("Before the runs the candidate was compared with the module's callback on "
                    "%zu input values (hand-picked hard cases, random bit patterns, random values "
                    "across the shown ranges), 4 units selectors and the 3 control words: results "
                    "equal bit for bit, texts equal, the control word left as found.\n",
                    candidate_check.values);
    } else {
        std::printf("**The candidate does not match the module**, so its timings show cost "
                    "only, not a drop-in change. First differences:\n\n");
        for (const auto& m : candidate_check.mismatches) std::printf("- %s\n", m.c_str());
    }
    for (int i = 0; i < kCaseCount; ++i) {
        std::printf("\n#### Candidate: %s\n\n", kCases[i].name);
        PrintCallbackTable(timer, callbacks, i, true, candidate_tally);
    }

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
