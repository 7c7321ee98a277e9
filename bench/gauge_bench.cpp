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

// One element callback: the module's, its floor's and the candidate's timings in every setting,
// and for readouts the snprintf builds' under Windows' own word.
struct CallbackRuns {
    std::string name;
    Kind kind;
    size_t floor[kCaseCount][kWordCount], module[kCaseCount][kWordCount],
        candidate[kCaseCount][kWordCount];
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
    auto needle = [](const char* name, NeedleElement* element, NeedleValueFn floor,
                     NeedleValueFn candidate) {
        return Callback{name, Kind::kNeedle, CallsOf(element->value_fn, &element->source),
                        CallsOf(floor, &element->source), CallsOf(candidate, &element->source), {}};
    };
    auto text = [](const char* name, StringElement* element, StringTextFn floor,
                   StringTextFn candidate, StringTextFn with_snprintf, StringTextFn with_msvcrt) {
        return Callback{name, Kind::kText, CallsOf(element->text_fn, 0u), CallsOf(floor, 0u),
                        CallsOf(candidate, 0u),
                        {{"toolchain `snprintf`", CallsOf(with_snprintf, 0u)},
                         {"msvcrt.dll `_snprintf`", CallsOf(with_msvcrt, 0u)}}};
    };
    std::vector<Callback> callbacks = {
        needle("ShortHandValue", a.short_hand, floor_routines::HandValue, candidate::ShortHandValue),
        needle("LongHandValue", a.long_hand, floor_routines::HandValue, candidate::LongHandValue),
        text("AltitudeText", a.altitude_readout, floor_routines::AltitudeText,
             candidate::AltitudeText, snprintf_readouts::AltitudeText,
             snprintf_readouts::AltitudeTextMsvcrt),
        text("PressureText", a.pressure_readout, floor_routines::PressureText,
             candidate::PressureText, snprintf_readouts::PressureText,
             snprintf_readouts::PressureTextMsvcrt),
        needle("MainNeedleValue", t.main_needle, floor_routines::NeedleValue, candidate::MainNeedleValue),
        needle("SecondNeedleValue", t.second_needle, floor_routines::NeedleValue,
               candidate::SecondNeedleValue),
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
                r.candidate[i][w] = timer.Add("candidate " + r.name + where, Under(s, c.candidate));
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
        if (r.kind != kind) continue;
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
                  l.Overhead() - saved < kOverheadGoal ? ", under the goal" : ", still over the goal");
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

    RatioRange needles_windows = RangeOf(timer, runs, Kind::kNeedle, false, true);
    RatioRange needles_other = RangeOf(timer, runs, Kind::kNeedle, false, false);
    RatioRange texts_windows = RangeOf(timer, runs, Kind::kText, false, true);
    RatioRange texts_other = RangeOf(timer, runs, Kind::kText, false, false);
    RatioRange c_needles_windows = RangeOf(timer, runs, Kind::kNeedle, true, true);
    RatioRange c_needles_other = RangeOf(timer, runs, Kind::kNeedle, true, false);
    RatioRange c_texts_windows = RangeOf(timer, runs, Kind::kText, true, true);
    RatioRange c_texts_other = RangeOf(timer, runs, Kind::kText, true, false);

    const CallbackRuns& hand = Find(runs, "ShortHandValue");
    const CallbackRuns& main_needle = Find(runs, "MainNeedleValue");
    const CallbackRuns& altitude = Find(runs, "AltitudeText");
    double hand_feet_windows = Median(timer[hand.module[0][0]]);
    double hand_feet_other = std::max(Median(timer[hand.module[0][1]]), Median(timer[hand.module[0][2]]));
    double two_windows_most = std::max({part(kPartTwoScaledTwoWindows, 0), part(kPartTwoScaledTwoWindows, 1),
                                        part(kPartTwoScaledTwoWindows, 2)});
    double needle_floor = Median(timer[main_needle.floor[0][0]]);

    std::printf("**Needle callbacks, goal 1.5x the floor: missed by the modules in %d of %d "
                "measurements.** Under 0x%04X they take %s of their floor, under the other two "
                "words %s.\n\n",
                needles_windows.cells + needles_other.cells - needles_windows.met - needles_other.met,
                needles_windows.cells + needles_other.cells, kHostWords[0].word,
                needles_windows.Text().c_str(), needles_other.Text().c_str());
    std::printf("Why, from the ingredients above (under 0x%04X):\n\n", kHostWords[0].word);
    std::printf("- The switch of the control word and its restore cost %+.1f ns over a bare read, "
                "even when the word written is the one already in force (under 0x027F); the "
                "temperature needles' whole floor is %.1f ns. Part of it is how the host's word is "
                "read back: the compiler loads fnstcw's 16-bit store with a 32-bit move, which "
                "cannot be forwarded from the store; with a 16-bit load the switch costs %+.1f ns. "
                "Reading the word and testing it, without switching, costs %+.1f ns.\n",
                over_read(kPartSwitch, 0), needle_floor, over_read(kPartSwitchNarrowRead, 0),
                over_read(kPartWordTest, 0));
    std::printf("- The scaled multiply (`ieee::Multiply`) costs %+.1f ns where a plain multiply "
                "costs %+.1f ns: the x87 is slow on values scaled into its own subnormal range "
                "(exponents near 2^-15360), and the result goes through memory as a volatile "
                "double. Switched, the scaled multiply costs %+.1f ns, the plain one %+.1f ns.\n",
                over_read(kPartScaled, 0), over_read(kPartPlain, 0), over_read(kPartScaledSwitched, 0),
                over_read(kPartPlainSwitched, 0));
    std::printf("- A constant factor handed to `IeeeDouble` as an input (as `HandAngle` hands the "
                "hand's rate and `Held` the factor and the limit) is pinned to the stack: the "
                "compiler builds it from two 32-bit stores and the x87 loads it back at once, "
                "which the CPU cannot forward from those stores: %+.1f ns against %+.1f ns with "
                "the factor a constant in the computation.\n",
                over_read(kPartScaledSwitchedPinned, 0), over_read(kPartScaledSwitched, 0));
    if (hand_feet_other > 2 * hand_feet_windows)
        std::printf("- The hands with the altitude in feet run the units rule and the angle in two "
                    "windows. Under the words that the switch really changes (0x037F, 0x007F) "
                    "they take up to %.1f ns against %.1f ns under 0x027F, while the ingredient "
                    "routine with the same two windows takes at most %.1f ns under any word. The "
                    "extra time belongs to where the module's code falls, not to what it does: on "
                    "this CPU code that really changes the control word stalls at some placements "
                    "and not at others. One window per callback halves the changes; no window at "
                    "all, where the host's word allows it, leaves nothing to stall.\n",
                    hand_feet_other, hand_feet_windows, two_windows_most);
    double least_needle = part(kPartPlainHeld, 0) + over_read(kPartWordTest, 0);
    double least_ratio = least_needle / part(kPartRead, 0);
    std::printf("\nWhat would close it: the candidate rewrites (`bench/candidate_callbacks.h`: "
                "plain multiplies unless the input is below 2^-959, constants kept out of the "
                "pinned inputs, the host's word read with a 16-bit load, one window per callback "
                "and none when the host's word already rounds to 53 bits and to nearest), equal to "
                "the modules bit for bit, take %s of the floor under 0x%04X, where they never "
                "switch (goal met in %d of %d), and %s under the other words (met in %d of %d).",
                c_needles_windows.Text().c_str(), kHostWords[0].word, c_needles_windows.met,
                c_needles_windows.cells, c_needles_other.Text().c_str(), c_needles_other.met,
                c_needles_other.cells);
    if (c_needles_other.most > 3 * c_needles_other.Median())
        std::printf(" Under those words their cost is not stable: %.2fx for %s but %.2fx for %s, "
                    "code that differs in a constant and in where it falls. It is the stall the "
                    "modules' hands meet: on this CPU a routine that really changes the control "
                    "word is cheap at some code placements and dear at others, and nothing in the "
                    "source decides which. Only arithmetic that does not depend on the control "
                    "word at all (the significands multiplied and rounded in integer registers; "
                    "not measured here) would make the other words as cheap as 0x%04X for sure.",
                    c_needles_other.least, c_needles_other.least_at.c_str(), c_needles_other.most,
                    c_needles_other.most_at.c_str(), kHostWords[0].word);
    std::printf("\n\nHow far down it can go: the temperature needles' floor is a bare read (%.1f ns in the ingredients table). "
                "Reading and testing the host's word, a plain multiply and the two limit tests, "
                "with no switch at all, add %+.1f ns: %.2fx that floor%s. Where the host's word "
                "needs the switch, the switch alone adds %+.1f ns even with the 16-bit load, "
                "%.1fx the floor. The altimeter's hands, whose floor holds a service call, have "
                "room: the candidates' best is %.2fx, for %s.\n\n",
                part(kPartRead, 0), least_needle - part(kPartRead, 0), least_ratio,
                least_ratio > kNeedleGoal
                    ? ", so on this CPU no callback that multiplies on the x87 meets 1.5x for them"
                    : "",
                over_read(kPartSwitchNarrowRead, 0),
                part(kPartSwitchNarrowRead, 0) / part(kPartRead, 0), c_needles_windows.least,
                c_needles_windows.least_at.c_str());

    double format_share = Median(timer[altitude.module[1][0]]) - Median(timer[altitude.floor[1][0]]);
    double format_floor = Median(timer[altitude.floor[1][0]]);
    std::printf("**Text callbacks, goal 4x the floor: missed by the modules in %d of %d "
                "measurements.** Under 0x%04X they take %s of their floor, under the other words "
                "%s. With the altitude already in metres `AltitudeText` does no arithmetic: its "
                "%.1f ns over a %.1f ns floor (%.1fx the floor by itself) are the module's "
                "`FormatReadout` and the call to it, against about ten times that for snprintf "
                "(table above). The rest is the arithmetic the needles have too: `PressureText` "
                "divides by 16 with a scaled, switched `ieee::Divide`; `AltitudeText` in feet "
                "runs the units rule in a window of its own.\n\n",
                texts_windows.cells + texts_other.cells - texts_windows.met - texts_other.met,
                texts_windows.cells + texts_other.cells, kHostWords[0].word,
                texts_windows.Text().c_str(), texts_other.Text().c_str(), format_share,
                format_floor, format_share / format_floor);
    std::printf("What would close it: the candidates, with the same arithmetic changes as for the "
                "needles and the module's own `FormatReadout`, take %s under 0x%04X and %s under "
                "the other words (goal met in %d of %d); `PressureText` needs no switch at 53 or "
                "64 bits, since a product with 1/16 is exact for every normal result. Meeting 4x "
                "everywhere needs a cheaper `FormatReadout` as well: it takes its digits one "
                "division by 10 after another, each waiting for the one before (two multiplies per "
                "digit in the compiled code), and the candidates do not change it.\n\n",
                c_texts_windows.Text().c_str(), kHostWords[0].word, c_texts_other.Text().c_str(),
                c_texts_windows.met + c_texts_other.met, c_texts_windows.cells + c_texts_other.cells);

    double most = 0;
    for (const auto& r : lifecycle) most = std::max(most, RatioMedian(timer, r.module, r.floor));
    std::printf("**Lifecycle routines** (no goal set): at most %.2fx their floors, which make the "
                "same service calls; the framework's routines add nothing measurable beyond the "
                "calls they must make.\n\n", most);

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
                    [](const auto& m) { return m.second.Overhead() >= kOverheadGoal; })) {
        std::printf("%s\n\n", kSectionMergeNote);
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
                "(`framework/ieee_double.h`), with the altitude in feet as input; "
                "`bench/cost_parts.cpp` has them. A *window* is `ieee::IeeeDouble`: read the host's "
                "word, switch to 53-bit precision and round-to-nearest, compute, restore. A *scaled* "
                "multiply is `ieee::Multiply`, which shifts one operand down by 2^-15360 and back so "
                "that subnormal results round once.\n\n");
    PrintCostParts(timer, parts);

    std::printf("\n### Candidate rewrites of the callbacks\n\n");
    std::printf("Measured in the same rounds as the tables above, against the same floors; "
                "`bench/candidate_callbacks.h` says what each changes. ");
    if (candidate_check.mismatches.empty()) {
        std::printf("Before the runs every candidate was compared with the module's callback on "
                    "%zu input values (hand-picked hard cases, random bit patterns, random values "
                    "across the shown ranges), 4 units selectors and the 3 control words: results "
                    "equal bit for bit, texts equal, the control word left as found.\n",
                    candidate_check.values);
    } else {
        std::printf("**The candidates do not match the modules**, so their timings show cost "
                    "only, not a drop-in change. First differences:\n\n");
        for (const auto& m : candidate_check.mismatches) std::printf("- %s\n", m.c_str());
    }
    for (int i = 0; i < kCaseCount; ++i) {
        std::printf("\n#### Candidates: %s\n\n", kCases[i].name);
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
