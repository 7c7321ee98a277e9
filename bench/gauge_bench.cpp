// Benchmarks of the two gauge modules, run under Wine by bench/run.sh (or alone, see README.md).
//
// Loads the real tarvik.gau and morvel.gau, binds them to a service table whose services do
// nothing, and times, round by round, every element callback and lifecycle routine beside its
// floor (floor_routines.h) and every callback beside its conventional build
// (conventional_callbacks.h), under each of three host x87 control words; beside them the readouts
// of snprintf builds (snprintf_readouts.h) and the callbacks' ingredients one by one
// (cost_parts.h). Then it takes each module file apart by size (module_layout.h), and says which
// goals are met and, for each one missed, where the time or the bytes go (findings.h).
// Prints its findings as Markdown on standard output.
//
//   gauge_bench.exe [--rounds N] [--round-ms MS]
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_gauges.h"
#include "bench_runs.h"
#include "call_timer.h"
#include "conventional_callbacks.h"
#include "cost_parts.h"
#include "findings.h"
#include "floor_routines.h"
#include "module_layout.h"
#include "result_checks.h"
#include "snprintf_readouts.h"

namespace {

// The values used when an option is not given. Every figure in the report is a median over the
// rounds, so at least one round is needed.
struct Options {
    int rounds = 21;
    double round_ms = 2.0;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    // Arguments are read as pairs of name and value. A last name without a value is ignored, and
    // an unknown name is skipped together with the argument after it.
    for (int i = 1; i + 1 < argc; i += 2) {
        // atoi gives 0 for text that is not a number, and the max turns that, or a negative count,
        // into a single round.
        if (std::strcmp(argv[i], "--rounds") == 0) options.rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--round-ms") == 0) options.round_ms = std::atof(argv[i + 1]);
    }
    return options;
}

// ---- What is timed ---------------------------------------------------------------------------

struct Setting {
    // Both pointers are borrowed. Settings are copied into the loops the timer keeps, so the
    // gauges and the inputs must outlive the timer's run.
    const Gauges* gauges;
    const Inputs* inputs;
    uint16_t word;
};

// Puts the inputs in place and the host's control word in force, then runs the calls.
CallLoop Under(Setting setting, CallLoop loop) {
    // Captures by value, because the loop runs long after the arguments of Under are gone. The
    // preparation happens once per batch and not once per call, so for 1000 calls its cost is
    // spread over all of them.
    return [setting, loop](uint32_t count) {
        Apply(*setting.gauges, *setting.inputs);
        // Set last, right before the calls, so that the routine starts under exactly this word. It
        // is not put back here; main restores the starting word once the run is over.
        SetControlWord(setting.word);
        loop(count);
    };
}

// Registers every callback with its comparison builds for each combination of input and host word,
// and returns the timer's indices for them. The times themselves exist only after Run, so the
// result is of use to the printers and not before.
std::vector<CallbackRuns> AddCallbacks(CallTimer& timer, const Gauges& gauges) {
    const Altimeter& a = gauges.altimeter;
    const Thermometer& t = gauges.thermometer;
    // One callback with the builds it is compared against. The formatting list stays empty for
    // needles, which produce no text.
    struct Callback {
        const char* name;
        Kind kind;
        CallLoop module, floor, conventional;
        std::vector<std::pair<std::string, CallLoop>> formatting;
    };
    // All three builds are handed the address of the same source variable, so they read the same
    // input and differ only in what they do with it.
    auto needle = [](const char* name, NeedleElement* element, NeedleValueFn floor,
                     NeedleValueFn conventional) {
        return Callback{name, Kind::kNeedle, CallsOf(element->value_fn, &element->source),
                        CallsOf(floor, &element->source), CallsOf(conventional, &element->source), {}};
    };
    // A text routine is not handed a source variable: the 0u merely fills its parameter, and the
    // floor, for one, reads the Bench records instead.
    auto text = [](const char* name, StringElement* element, StringTextFn floor,
                   StringTextFn conventional, StringTextFn with_snprintf, StringTextFn with_msvcrt) {
        return Callback{name, Kind::kText, CallsOf(element->text_fn, 0u), CallsOf(floor, 0u),
                        CallsOf(conventional, 0u),
                        {{"toolchain `snprintf`", CallsOf(with_snprintf, 0u)},
                         {"msvcrt.dll `_snprintf`", CallsOf(with_msvcrt, 0u)}}};
    };
    // PrintFindings looks some of these up by name and ends the program if one is missing. The two
    // hands share a floor, and so do the two temperature needles; the findings use those pairs to
    // estimate the measurement's own scatter, so the sharing has to stay.
    std::vector<Callback> callbacks = {
        needle("ShortHandValue", a.short_hand, floor_routines::HandValue, conventional::ShortHandValue),
        needle("LongHandValue", a.long_hand, floor_routines::HandValue, conventional::LongHandValue),
        text("AltitudeText", a.altitude_readout, floor_routines::AltitudeText, conventional::AltitudeText,
             snprintf_readouts::AltitudeText, snprintf_readouts::AltitudeTextMsvcrt),
        text("PressureText", a.pressure_readout, floor_routines::PressureText, conventional::PressureText,
             snprintf_readouts::PressureText, snprintf_readouts::PressureTextMsvcrt),
        needle("MainNeedleValue", t.main_needle, floor_routines::NeedleValue, conventional::MainNeedleValue),
        needle("SecondNeedleValue", t.second_needle, floor_routines::NeedleValue,
               conventional::SecondNeedleValue),
    };

    std::vector<CallbackRuns> runs;
    for (const auto& c : callbacks) {
        CallbackRuns r{c.name, c.kind, {}, {}, {}, {}};
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w) {
                // Points at the entry in kCases itself, not at a copy, so it stays valid after
                // this loop ends.
                Setting s = {&gauges, &kCases[i], kHostWords[w].word};
                std::string where = Format(" (%s, 0x%04X)", kCases[i].name, s.word);
                // The floor and the conventional build right before the module's routine.
                r.floor[i][w] = timer.Add("floor of " + r.name + where, Under(s, c.floor));
                // The order of the Add calls matters: it keeps a routine's comparisons next to it
                // in each round, so that slow drifts in the machine's speed affect them alike.
                r.conventional[i][w] = timer.Add("conventional " + r.name + where, Under(s, c.conventional));
                r.module[i][w] = timer.Add(r.name + where, Under(s, c.module));
                // The snprintf builds are timed under word 0 alone, so formatting has no index for
                // the word and must be compared with entries of word 0. With three words, a needle
                // adds 9 entries per input and a readout 9 + 2 = 11.
                if (w != 0) continue;
                for (const auto& [build, loop] : c.formatting)
                    r.formatting[i].push_back({build, timer.Add(build + " " + r.name + where, Under(s, loop))});
            }
        runs.push_back(r);
    }
    return runs;
}

// Appends one entry per lifecycle routine to runs, so that both modules end up in one list. The
// floor for GaugeInitialize is a parameter because the altimeter initializes three variables
// before its elements and the temperature gauge initializes elements only.
void AddLifecycle(CallTimer& timer, std::vector<LifecycleRuns>& runs, const GaugeHeader& header,
                  const char* module, GaugeRoutine floor_initialize) {
    auto add = [&](const char* name, CallLoop routine, CallLoop floor) {
        // Two separate statements, so that the floor is certain to be registered before the
        // module's routine.
        size_t f = timer.Add(std::string(module) + " floor of " + name, std::move(floor));
        size_t m = timer.Add(std::string(module) + " " + name, std::move(routine));
        runs.push_back({name, module, f, m});
    };
    // Each stage is looped by itself, GaugeKill many times in a row for instance, without the
    // other stages in between. That is possible because the bound services do nothing.
    add("GaugeQuery", CallsOf(header.GaugeQuery), CallsOf(floor_routines::Query));
    // Both sides receive the same 0u, here and for GaugeGenerate, so that the argument costs the
    // same in each.
    add("GaugeInstall", CallsOf(header.GaugeInstall, 0u), CallsOf(floor_routines::Install, 0u));
    add("GaugeInitialize", CallsOf(header.GaugeInitialize), CallsOf(floor_initialize));
    add("GaugeUpdate", CallsOf(header.GaugeUpdate), CallsOf(floor_routines::Update));
    add("GaugeGenerate", CallsOf(header.GaugeGenerate, 0u), CallsOf(floor_routines::Generate, 0u));
    add("GaugeDraw", CallsOf(header.GaugeDraw), CallsOf(floor_routines::Draw));
    add("GaugeKill", CallsOf(header.GaugeKill), CallsOf(floor_routines::Kill));
}

// Times every ingredient under each word with one fixed input. The caller chooses the source
// variable, which has to be one that Apply fills from that input.
PartRuns AddCostParts(CallTimer& timer, const Gauges& gauges, HostVariable* source) {
    PartRuns runs;
    for (int p = 0; p < kCostPartCount; ++p) {
        std::array<size_t, kWordCount> indices;
        for (int w = 0; w < kWordCount; ++w) {
            Setting s = {&gauges, &kFeetInRange, kHostWords[w].word};
            indices[w] = timer.Add(Format("%s (0x%04X)", kCostParts[p].what, s.word),
                                   Under(s, CallsOf(kCostParts[p].routine, source)));
        }
        // The parts are added in the order of CostPartIndex, which lets the findings use an enum
        // value directly as the index into parts.
        runs.parts.push_back(indices);
    }
    return runs;
}

// ---- Report ----------------------------------------------------------------------------------

// One table per input: two rows per callback, the module's and its conventional build's, and a
// column per host control word. A cell of the module's row leads with the ratio its goal is set on.
void PrintCallbackTable(const CallTimer& timer, const std::vector<CallbackRuns>& runs, int input) {
    std::printf("| callback | floor | build |");
    for (const auto& host : kHostWords) std::printf(" host word 0x%04X |", host.word);
    std::printf(" goal |\n|---|---:|---|");
    for (int w = 0; w < kWordCount; ++w) std::printf("---:|");
    std::printf("---|\n");
    // Each callback takes two rows. The second, for the conventional build, leaves the callback,
    // floor and goal cells blank.
    for (const auto& r : runs) {
        bool needle = r.kind == Kind::kNeedle;
        // The floor column shows word 0 only, while the ratios in the cells use the floor timed
        // under their own word.
        std::printf("| `%s` | %.1f ns | ours |", r.name.c_str(), Median(timer[r.floor[input][0]]));
        for (int w = 0; w < kWordCount; ++w) {
            size_t ours = r.module[input][w];
            double ratio = GoalRatio(timer, r, input, w);
            // Picks the format by the verdict, plain for a ratio up to and including the goal and
            // bold above it, the same boundary the findings use.
            std::string lead = Format(ratio <= GoalOf(r.kind, w) ? "%.2fx %s" : "**%.2fx %s**", ratio,
                                      GoalBase(r.kind));
            // The comparison that the goal is not set on. With steady times of 22 ns for the
            // module, 20 ns conventional and 10 ns for the floor, a needle's cell leads with 1.10x
            // and gives 2.20x floor in brackets.
            double other = needle ? RatioMedian(timer, ours, r.floor[input][w])
                                  : RatioMedian(timer, ours, r.conventional[input][w]);
            std::printf(" %s (%.1f ns; %.2fx %s) |", lead.c_str(), Median(timer[ours]), other,
                        needle ? "floor" : "conventional");
        }
        if (needle)
            std::printf(" %gx conventional under 0x%04X, %gx under the others |\n",
                        kNeedleGoalWindowsWord, kHostWords[0].word, kNeedleGoalOtherWords);
        else
            std::printf(" %gx floor under every word |\n", kTextGoal);
        std::printf("| | | conventional |");
        for (int w = 0; w < kWordCount; ++w) {
            size_t conventional = r.conventional[input][w];
            std::printf(" %.2fx floor (%.1f ns) |", RatioMedian(timer, conventional, r.floor[input][w]),
                        Median(timer[conventional]));
        }
        std::printf(" |\n");
    }
}

// Everything here is read at word index 0, the only word under which the snprintf builds were
// timed.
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
            // A copy, so that the conventional build can be appended and printed by the same loop
            // without changing the runs that the findings read later.
            std::vector<std::pair<std::string, size_t>> builds = r.formatting[i];
            builds.push_back({"conventional (plain arithmetic, msvcrt.dll `sprintf`)", r.conventional[i][0]});
            for (const auto& [build, index] : builds) {
                double ns = Median(timer[index]);
                // The last column compares with the module's build: at 100 ns against 25 ns it
                // prints a saving of 75.0 ns (4.0x). A negative saving would mean that the other
                // build was faster.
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
        // The ratio is taken round by round and then summarized, so it can differ from the
        // quotient of the two medians beside it. Floors of 10, 20 and 12 ns with routines at 15,
        // 22 and 12 ns give the ratios 1.5, 1.1 and 1.0 and a median of 1.10, whereas the medians
        // 15 and 12 give 1.25.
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
            // Entry 0 is kPartRead, the bare read, so the first row shows +0.0 in its difference
            // columns. Moving another part to the front of the enum would change the base of the
            // whole table.
            double read = Median(timer[runs.parts[0][w]]);
            std::printf(" %.1f | %+.1f |", ns, ns - read);
        }
        std::printf("\n");
    }
}

void PrintSizes(const std::vector<std::pair<std::string, ModuleLayout>>& modules) {
    // Prints one line of the table by applying text_of to each module's layout. The cells follow
    // the order of modules, as the heading does, so each stays under its own module.
    auto row = [&](const std::string& what, auto text_of) {
        std::printf("| %s |", what.c_str());
        for (const auto& [name, layout] : modules) std::printf(" %s |", text_of(layout).c_str());
        std::printf("\n");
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
    // Each section by its name in either module, with its access and the tables it holds.
    std::vector<std::string> names;
    // Collects the section names in the order they are first seen. Sections A and B in the first
    // module and A and C in the second give the rows A, B and C.
    for (const auto& [n, layout] : modules)
        for (const auto& section : layout.sections)
            if (std::find(names.begin(), names.end(), section.name) == names.end())
                names.push_back(section.name);
    for (const std::string& name : names) {
        row(Format("– `%s`", name.c_str()), [&](const ModuleLayout& l) {
            for (const auto& section : l.sections) {
                if (section.name != name) continue;
                std::string text = Format("%u (%u in the file); %s", section.content,
                                          section.file_bytes, section.Access().c_str());
                for (const std::string& table : section.tables) text += "; " + table;
                return text;
            }
            // A module without a section of this name still needs a cell, or the cells after it
            // would move under the wrong module.
            return std::string("—");
        });
    }
    row("– resources less the bitmaps' data (in the file)", [](const ModuleLayout& l) {
        uint32_t stored = 0;
        for (const auto& b : l.bitmaps) stored += b.stored;
        // What is left still includes the version record, the resource directory and the section's
        // padding, because the section's size in the file is the starting point.
        return Format("%u", l.resource_section_file_bytes - stored);
    });
    row("&nbsp;&nbsp;of which the version record", [](const ModuleLayout& l) { return Format("%u", l.version_bytes); });
    row("&nbsp;&nbsp;of which the resource directory and the gaps between resources",
        [](const ModuleLayout& l) { return Format("%u", l.resource_directory_bytes); });
    row("&nbsp;&nbsp;of which bitmap bytes beyond what the bitmaps need", [](const ModuleLayout& l) {
        uint32_t extra = 0;
        // The difference is unsigned, so it relies on each bitmap storing at least the bytes it
        // needs.
        for (const auto& b : l.bitmaps) extra += b.stored - b.needed;
        return Format("%u", extra);
    });
    row("padding to the file alignment, headers and sections together", [](const ModuleLayout& l) {
        return Format("%u (alignment %u)", l.AlignmentPadding(), l.file_alignment);
    });
    row("goal: overhead under 6 KiB (6144)", [](const ModuleLayout& l) {
        // Strictly below the goal, as in PrintSizeFindings, so the table and the findings agree:
        // with a goal of 6144, 6143 is met and 6144 is missed.
        return std::string(l.Overhead() < kOverheadGoal ? "met" : "**missed**");
    });
}

}  // namespace


// Prepares the thread, loads and binds the modules, registers everything to be timed, runs the
// rounds and only then prints. Keeping the output after Run means that no console writes fall
// between the timed batches.
int main(int argc, char** argv) {
    Options options = ParseOptions(argc, argv);

    // One CPU and a high priority: fewer migrations and interruptions inside a round.
    DWORD cpu = GetCurrentProcessorNumber();
    // The mask has one bit per processor, so CPU 3 gives 8. The 1 is widened to DWORD_PTR before
    // the shift, since that is the width of the mask.
    SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << cpu);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    // Read before any timed loop changes the word; it is both reported and put back after the run.
    uint16_t start_word = CurrentControlWord();

    // The timed loops call functions inside these modules, so both objects have to stay alive
    // until the timer has finished.
    GaugeModule tarvik(ModulePath("tarvik.gau"));
    GaugeModule morvel(ModulePath("morvel.gau"));
    for (const GaugeModule* module : {&tarvik, &morvel})
        if (!module->loaded()) {
            std::fprintf(stderr, "gauge_bench: %s\n", module->error().c_str());
            return 1;
        }
    Gauges gauges = StartGauges(tarvik, morvel);
    // Comes before the timing because the routines' results are not looked at while they are being
    // timed.
    CheckKnownResults(gauges);

    // The order from here is fixed: every Add comes first, then Calibrate, which needs the
    // complete list, then Run. The indices handed out by Add are what the printers use afterwards.
    CallTimer timer;
    std::vector<CallbackRuns> callbacks = AddCallbacks(timer, gauges);
    std::vector<LifecycleRuns> lifecycle;
    AddLifecycle(timer, lifecycle, *gauges.altimeter.header, "tarvik",
                 floor_routines::InitializeThreeVariables);
    AddLifecycle(timer, lifecycle, *gauges.thermometer.header, "morvel",
                 floor_routines::InitializeElementsOnly);
    // The short hand's source holds the altitude, which is 10000 under the input that AddCostParts
    // applies.
    PartRuns parts = AddCostParts(timer, gauges, &gauges.altimeter.short_hand->source);
    timer.Calibrate(options.round_ms);
    timer.Run(options.rounds);
    // The loops leave the last setting's word in force. Restoring the first one lets the report's
    // own floating-point work run as the process started.
    SetControlWord(start_word);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::printf("Every figure is the median over %d rounds. A round times each routine for about "
                "%.0f ms of back-to-back calls through a pointer, right after its floor (and a "
                "callback right after its conventional build), so that what is compared is "
                "measured moments apart. Timer: QueryPerformanceCounter at "
                "%lld Hz; the thread was held on CPU %lu at high priority; the process started "
                "with x87 control word 0x%04X.\n\n",
                options.rounds, options.round_ms, static_cast<long long>(frequency.QuadPart), cpu,
                start_word);

    std::printf("### Element callbacks\n\n");
    std::printf("Each callback is timed beside its floor (the same service calls, returning the "
                "variable it reads) and its conventional build (the same computation in plain double "
                "arithmetic, as a gauge is usually written: exact only where the host's word already "
                "rounds to 53 bits; `bench/conventional_callbacks.cpp`). The module's cells lead "
                "with the ratio its goal is set on: a needle's to its conventional build, a "
                "readout's to its floor; ratios over the goal are in bold. The floor column gives "
                "the floor under 0x%04X. The host's control word is the host's, and the callbacks "
                "must work under any:\n\n", kHostWords[0].word);
    for (const auto& host : kHostWords) std::printf("- 0x%04X: %s\n", host.word, host.meaning);
    std::printf("\nInputs: *%s*: units selector 0.0, altitude 10000 ft, pressure 16212 sixteenths, "
                "temperature 10000; *%s*: units selector 2.0, altitude 2500 m, pressure 16216 "
                "sixteenths (a halfway readout), temperature 30000 (above both needles' limits).\n",
                kFeetInRange.name, kMetresAtLimits.name);
    // One table per input, in the order of kCases, the same index that the run records use.
    for (int i = 0; i < kCaseCount; ++i) {
        std::printf("\n#### The modules' callbacks: %s\n\n", kCases[i].name);
        PrintCallbackTable(timer, callbacks, i);
    }

    std::printf("\n### Readout formatting: the module's own against snprintf and sprintf builds\n\n");
    std::printf("Under 0x%04X. The snprintf builds are the module's callbacks with the formatting "
                "alone replaced; the conventional build also computes plainly and formats with "
                "sprintf.\n\n", kHostWords[0].word);
    PrintReadoutFormatting(timer, callbacks);

    std::printf("\n### Where the time goes: the callbacks' ingredients one by one\n\n");
    std::printf("Routines of the needle shape built from the framework's own primitives "
                "(`framework/ieee_double.h`), each handed a variable holding 10000; "
                "`bench/cost_parts.cpp` has them. The *word test* is `ieee::HostWord`: the host's "
                "word stored once and its high byte compared with 0x02, which decides whether plain "
                "x87 arithmetic rounds as doubles do. A *window* is `ieee::DoubleWindow`: the switch "
                "to 53 bits and round-to-nearest from that stored word, and back, which the modules "
                "take only when the word needs it. `ieee::ScaledProduct` shifts one operand down by "
                "2^-15360 and back so that a subnormal product rounds once; only inputs whose "
                "products can leave the normal range take it. Rows marked *conventional* are what a "
                "conventional build does, *for comparison* an alternative the modules do not use.\n\n");
    PrintCostParts(timer, parts);

    std::printf("\n### Lifecycle routines\n\n");
    std::printf("Under 0x%04X; they do no floating-point work. Their floors make the same service "
                "calls with the same arguments, so a ratio near 1 means the routine adds nothing "
                "beyond the calls it must make. No goal is set for them.\n\n", kHostWords[0].word);
    PrintLifecycle(timer, lifecycle);

    std::printf("\n### Module size\n\n");
    // The layouts are read from the files on disk, separately from the loaded modules, because the
    // sizes in question are those of the file.
    std::vector<std::pair<std::string, ModuleLayout>> layouts = {
        {"tarvik.gau", ReadModuleLayout(ModulePath("tarvik.gau"))},
        {"morvel.gau", ReadModuleLayout(ModulePath("morvel.gau"))},
    };
    // A non-empty error marks a layout that could not be read, and its figures must not be
    // printed. The timing sections are already on standard output at this point, so status 1 is
    // what tells a caller that the report is incomplete.
    for (const auto& [name, layout] : layouts)
        if (!layout.error.empty()) {
            std::fprintf(stderr, "gauge_bench: %s\n", layout.error.c_str());
            return 1;
        }
    PrintSizes(layouts);

    std::printf("\n### Goals: met, missed, why, and what would close them\n\n");
    // Printed last because its text points back to the ingredients "above" and repeats figures
    // from the tables before it.
    PrintFindings(timer, callbacks, parts, lifecycle, layouts);
    return 0;
}
