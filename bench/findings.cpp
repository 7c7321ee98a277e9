/*
 * Turns the finished timings and file layouts into the Markdown paragraphs that say which goals
 * were met. PrintFindings runs four printers in a fixed order; the three that deal with time look
 * up medians and ratios in the CallTimer through the indices kept in the run records, and the size
 * printer uses the layouts alone. The needle and text printers share RangeOf for the summary
 * figures and MissesOf for the list of measurements over the goal. Nothing is measured here, so
 * the timer must have completed its rounds first. The wording also refers to the ingredients
 * table, which has to stand earlier in the report.
 */
#include "findings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cost_parts.h"

namespace {

// The goal ratios of the named callbacks under Windows' own word (index 0) or under the others.
struct RatioRange {
    // The starting values lie outside plausible ratios so that the first Add replaces both. Until
    // then they are placeholders, so Text makes sense only after at least one Add.
    double least = 1e9, most = 0;
    int met = 0, cells = 0;
    std::vector<double> all;
    // A ratio equal to the goal counts as met, which agrees with the test in MissesOf. With a goal
    // of 2, the ratios 1.9, 2.0 and 2.1 leave met at 2 and cells at 3.
    void Add(double ratio, double goal) {
        least = std::min(least, ratio);
        most = std::max(most, ratio);
        met += ratio <= goal;
        ++cells;
        // The extremes can be kept as running values, but the median needs the whole list.
        all.push_back(ratio);
    }
    double Median() const { return SpreadOf(all).median; }
    std::string Text() const { return Format("%.2fx–%.2fx (median %.2fx)", least, most, Median()); }
};

// Gathers one kind of callback over every input. Called once with windows_word true and once with
// false, it covers each measurement of that kind exactly once, so callers may add the two cells
// counts to get the total.
RatioRange RangeOf(const CallTimer& timer, const std::vector<CallbackRuns>& runs, Kind kind,
                   bool windows_word) {
    RatioRange range;
    for (const auto& r : runs) {
        if (r.kind != kind) continue;
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w)
                if ((w == 0) == windows_word) range.Add(GoalRatio(timer, r, i, w), GoalOf(kind, w));
    }
    return range;
}

// A measurement over its goal, and by how many ns per call.
struct Miss {
    // Points into the vector of runs given to MissesOf. That vector must neither go away nor
    // reallocate while the misses are in use.
    const CallbackRuns* callback;
    int input, word;
    double ratio, excess_ns;
    std::string Where() const {
        return Format("`%s` (%s, 0x%04X) %.2fx, %.1f ns over", callback->name.c_str(),
                      kCases[input].name, kHostWords[word].word, ratio, excess_ns);
    }
};

// Lists the measurements over their goal in the order callback, input, word. An empty result is
// what the printers read as "goal met".
std::vector<Miss> MissesOf(const CallTimer& timer, const std::vector<CallbackRuns>& runs, Kind kind) {
    std::vector<Miss> misses;
    for (const auto& r : runs) {
        if (r.kind != kind) continue;
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w) {
                double ratio = GoalRatio(timer, r, i, w), goal = GoalOf(kind, w);
                if (ratio <= goal) continue;
                // The base has to be the one the goal is set on: the conventional build for a
                // needle, the floor for a readout.
                size_t base = kind == Kind::kNeedle ? r.conventional[i][w] : r.floor[i][w];
                // The excess is the module's median less the time the goal would allow. At 30 ns
                // against a base of 20 ns and a goal of 1.25, the allowance is 25 ns and the
                // excess 5 ns.
                misses.push_back({&r, i, w, ratio, Median(timer[r.module[i][w]]) - goal * Median(timer[base])});
            }
    }
    return misses;
}

// Looks a callback up by the exact name AddCallbacks gave it in gauge_bench.cpp. A name that is
// not there ends the process with status 1, so callers can use the reference unchecked; renaming a
// callback means changing the names here too.
const CallbackRuns& Find(const std::vector<CallbackRuns>& runs, const char* name) {
    for (const auto& r : runs)
        if (r.name == name) return r;
    std::fprintf(stderr, "gauge_bench: no runs of %s\n", name);
    std::exit(1);
}

// Continues the paragraph the caller has begun, which is why it starts with a space and prints no
// line break. Two misses come out as " Over the goal: first; second."
void PrintMisses(const std::vector<Miss>& misses) {
    if (misses.empty()) return;
    std::printf(" Over the goal:");
    for (size_t m = 0; m < misses.size(); ++m) std::printf("%s %s", m ? ";" : "", misses[m].Where().c_str());
    std::printf(".");
}

// How far apart two timings of one and the same floor routine came out in this run, typically (the
// median over the settings) and at most: the hands share a floor, and so do the temperature
// needles. A goal missed by less than this is within what the measurement itself moves.
struct FloorAgreement {
    // Both are fractions, 0.05 for 5%; the caller multiplies by 100 to print them.
    double typical, most;
};
// Each pair names two callbacks that were registered with the same floor function but timed as
// separate entries, so any gap between their medians comes from the measurement. The two pairs
// also ensure that the list is not empty when its largest element is taken.
FloorAgreement FloorSpread(const CallTimer& timer, const std::vector<CallbackRuns>& runs) {
    std::vector<double> spreads;
    for (const auto& [a, b] : {std::pair{"ShortHandValue", "LongHandValue"},
                               std::pair{"MainNeedleValue", "SecondNeedleValue"}})
        for (int i = 0; i < kCaseCount; ++i)
            for (int w = 0; w < kWordCount; ++w) {
                double x = Median(timer[Find(runs, a).floor[i][w]]), y = Median(timer[Find(runs, b).floor[i][w]]);
                // Dividing by the smaller time makes the result independent of which callback
                // comes first: 10 ns and 11 ns give 0.1 either way.
                spreads.push_back(std::fabs(x - y) / std::min(x, y));
            }
    return {SpreadOf(spreads).median, *std::max_element(spreads.begin(), spreads.end())};
}

// Prints the verdict, the misses if there are any, and then the explanation drawn from the cost
// parts. Word index 0 is Windows' own word and 1 and 2 are the others, in the order of kHostWords;
// the sentences rely on that order.
void PrintNeedleFindings(const CallTimer& timer, const std::vector<CallbackRuns>& runs, const PartRuns& parts) {
    auto part = [&](CostPartIndex p, int w) { return Median(timer[parts.parts[p][w]]); };
    // Subtracts the bare read timed under the same word. Both routines have the same shape, so the
    // cost of the call itself largely cancels and the ingredient's own cost is left.
    auto over_read = [&](CostPartIndex p, int w) { return part(p, w) - part(kPartRead, w); };
    RatioRange windows = RangeOf(timer, runs, Kind::kNeedle, true);
    RatioRange other = RangeOf(timer, runs, Kind::kNeedle, false);
    std::vector<Miss> misses = MissesOf(timer, runs, Kind::kNeedle);
    int cells = windows.cells + other.cells;
    // The count after "met" or "missed" changes its meaning with the verdict: without misses it is
    // the total, as in "met in 12 of 12", otherwise the number of misses, as in "missed in 3 of
    // 12".
    std::printf("**Needle callbacks, goal at most %gx their conventional build under 0x%04X and "
                "%gx under 0x%04X and 0x%04X: %s in %zu of %d measurements.** Under 0x%04X they "
                "take %s of their conventional build (met in %d of %d), under the other two words %s "
                "(met in %d of %d).",
                kNeedleGoalWindowsWord, kHostWords[0].word, kNeedleGoalOtherWords, kHostWords[1].word,
                kHostWords[2].word, misses.empty() ? "met" : "missed",
                misses.empty() ? static_cast<size_t>(cells) : misses.size(), cells, kHostWords[0].word,
                windows.Text().c_str(), windows.met, windows.cells, other.Text().c_str(), other.met,
                other.cells);
    PrintMisses(misses);
    std::printf("\n\nWhere the time goes, from the ingredients above:\n\n");
    std::printf("- Under 0x%04X a needle in range does its conventional build's work with the x87 "
                "compares left out and the word test added: the temperature needle's limits come "
                "from the input's high word by integer compares, so the module's needle in range "
                "costs %+.1f ns over a bare read against %+.1f ns for the conventional one, "
                "though the word test alone (fnstcw and one compare) costs %+.1f ns. Above the "
                "limit the module returns the limit after two integer compares, with no x87 work "
                "at all.\n",
                kHostWords[0].word, over_read(kPartBitsThenPlain, 0), over_read(kPartPlainHeld, 0),
                over_read(kPartWordTest, 0));
    std::printf("- Under 0x%04X and 0x%04X the module switches the x87 to 53 bits and back, which "
                "its conventional build does not: %+.1f and %+.1f ns over a bare read for the "
                "switch around a multiply (`ieee::DoubleWindow`), against %+.1f and %+.1f ns for "
                "the conventional multiply alone.\n",
                kHostWords[1].word, kHostWords[2].word, over_read(kPartWindowProduct, 1),
                over_read(kPartWindowProduct, 2), over_read(kPartPlain, 1), over_read(kPartPlain, 2));
    // Both floors are read at input 0 and word 0, so the two figures differ by the service call
    // and not by the setting.
    std::printf("- The altimeter's hands carry a service call in both builds (their floor, %.1f ns), "
                "so the same few instructions weigh less in their ratios than in the temperature "
                "needles', whose floor is a bare read (%.1f ns).\n",
                Median(timer[Find(runs, "ShortHandValue").floor[0][0]]),
                Median(timer[Find(runs, "MainNeedleValue").floor[0][0]]));
    if (!misses.empty()) {
        double most = 0;
        // Each miss is measured against the goal of its own word, since the needle goals differ
        // between words. A ratio of 1.32 against a goal of 1.2 gives 1.32 / 1.2 - 1 = 0.10,
        // printed as 10%.
        for (const Miss& m : misses) most = std::max(most, m.ratio / GoalOf(Kind::kNeedle, m.word) - 1);
        FloorAgreement spread = FloorSpread(timer, runs);
        std::printf("- The misses exceed the goal by at most %.0f%%. One and the same floor routine, "
                    "timed for two callbacks, came out %.0f%% apart in this run typically and %.0f%% "
                    "at most: a miss within that says more about the measurement than about the "
                    "work the callback does.\n",
                    100 * most, 100 * spread.typical, 100 * spread.most);
    }
    std::printf("\n");
}

// Follows the same plan as the needle findings, but the goal is one figure for every word and is
// set on the floor instead of the conventional build.
void PrintTextFindings(const CallTimer& timer, const std::vector<CallbackRuns>& runs, const PartRuns& parts) {
    auto part = [&](CostPartIndex p, int w) { return Median(timer[parts.parts[p][w]]); };
    auto over_read = [&](CostPartIndex p, int w) { return part(p, w) - part(kPartRead, w); };
    RatioRange windows = RangeOf(timer, runs, Kind::kText, true);
    RatioRange other = RangeOf(timer, runs, Kind::kText, false);
    std::vector<Miss> misses = MissesOf(timer, runs, Kind::kText);
    int cells = windows.cells + other.cells;
    std::printf("**Text callbacks, goal at most %gx their floor under every word: %s in %zu of %d "
                "measurements.** Under 0x%04X they take %s of their floor, under the other words %s.",
                kTextGoal, misses.empty() ? "met" : "missed",
                misses.empty() ? static_cast<size_t>(cells) : misses.size(), cells, kHostWords[0].word,
                windows.Text().c_str(), other.Text().c_str());
    PrintMisses(misses);

    const CallbackRuns& altitude = Find(runs, "AltitudeText");
    // Input 1 and word 0 have to match the entries read in the loop below: the snprintf builds are
    // timed under word 0 alone, so a floor from another word would not be comparable.
    double floor_ns = Median(timer[altitude.floor[1][0]]);
    // Keeps the smallest excess among the snprintf builds, so that "at least" in the text holds
    // for each of them.
    double least_snprintf = 1e9;
    for (const auto& [build, index] : altitude.formatting[1])
        least_snprintf = std::min(least_snprintf, Median(timer[index]) - floor_ns);
    std::printf("\n\nWhere the time goes, from the ingredients above:\n\n");
    // The last two figures show how much room the goal leaves for work of the module's own: a
    // floor of 20 ns and a goal of 1.5 would leave 20 * 0.5 = 10 ns.
    std::printf("- The formatting: `FormatReadout` of a 5-digit value costs %+.1f ns over a bare "
                "read, on the double's bits in integer arithmetic with the digits two at a time, "
                "each pair split by one division and no table; the snprintf builds spend at least %.0f ns over the floor "
                "on the same text. %gx leaves a readout %.1f ns beside its floor's %.1f ns.\n",
                over_read(kPartFormat, 0), least_snprintf, kTextGoal, floor_ns * (kTextGoal - 1), floor_ns);
    std::printf("- The altitude in feet adds the product with 0.3048: plain under 0x%04X, in a "
                "window under the other words (%+.1f and %+.1f ns over a bare read for the switch "
                "around a multiply).\n",
                kHostWords[0].word, over_read(kPartWindowProduct, 1), over_read(kPartWindowProduct, 2));
    std::printf("- The pressure readout divides by 16 by lowering the exponent in the value's high "
                "word, with no x87 work under any word: its division and formatting together cost "
                "%+.1f, %+.1f and %+.1f ns over a bare read under the three words.\n\n",
                over_read(kPartPressureComputation, 0), over_read(kPartPressureComputation, 1),
                over_read(kPartPressureComputation, 2));
}

void PrintLifecycleFindings(const CallTimer& timer, const std::vector<LifecycleRuns>& lifecycle) {
    // The two maxima are kept apart and may come from different routines, because a large ratio
    // over a cheap floor can be few nanoseconds. Starting from 0 means that an excess below zero
    // is reported as 0.0.
    double most = 0, most_ns = 0;
    for (const auto& r : lifecycle) {
        most = std::max(most, RatioMedian(timer, r.module, r.floor));
        most_ns = std::max(most_ns, Median(timer[r.module]) - Median(timer[r.floor]));
    }
    std::printf("**Lifecycle routines** (no goal set): at most %.2fx their floors, which make the "
                "same service calls, and at most %.1f ns over them: beyond the calls they must "
                "make, the framework's routines do next to nothing (`GaugeQuery`, for one, finds "
                "the first element through the header at each call).\n\n", most, most_ns);
}

// What a section holds, for the size findings: by what it allows, and the tables found in it.
std::string Holds(const SectionBytes& s) {
    // Writable is tested first, so a section that is both writable and executable is described as
    // the records. A section that is neither gets no text of its own and is described by its
    // tables alone.
    std::string text = s.writable() ? "the records" : s.executable() ? "code, read-only constants" : "";
    for (const std::string& table : s.tables) text += (text.empty() ? "" : ", ") + table;
    return text;
}

// Treats each module on its own: a met goal gets one line with the room left, a missed one gets a
// breakdown by part and the cheapest way back under the goal. The goal is a strict bound, so the
// largest overhead that passes is kOverheadGoal - 1.
void PrintSizeFindings(const std::vector<std::pair<std::string, ModuleLayout>>& layouts) {
    for (const auto& [name, l] : layouts) {
        bool met = l.Overhead() < kOverheadGoal;
        uint32_t unit = l.file_alignment;
        std::printf("**`%s`, goal under 6 KiB (%u) of overhead: %s** with %u bytes", name.c_str(),
                    kOverheadGoal, met ? "met" : "missed", l.Overhead());
        if (met) {
            // How far each part is from taking one more unit of the file: the room it has left.
            std::printf(", %u to spare. Room left in each part before it takes one more %u-byte "
                        "unit: headers %u", kOverheadGoal - 1 - l.Overhead(), unit,
                        l.header_bytes - l.header_content);
            for (const SectionBytes& s : l.sections)
                std::printf(", `%s` %u", s.name.c_str(), s.file_bytes - s.content);
            std::printf(".\n\n");
            continue;
        }
        // With a goal of 6144, an overhead of 6843 is 6843 - 6143 = 700 bytes too many.
        uint32_t over = l.Overhead() - (kOverheadGoal - 1);
        // Rounds up, because the file shrinks by whole units only: 700 bytes over with units of
        // 512 gives (700 + 511) / 512 = 2.
        uint32_t units = (over + unit - 1) / unit;
        std::printf(", %u too many: %u of the file's %u-byte units would have to go. Each part of "
                    "the file takes whole units; by part, and what a unit fewer would take:\n\n",
                    over, units, unit);
        uint32_t sections = static_cast<uint32_t>(l.sections.size());
        std::printf("- headers: %u bytes for %u of content: the linker's DOS header and stub (%u), "
                    "the PE headers (%u) and %u section entries of 40. ",
                    l.header_bytes, l.header_content, l.dos_bytes, l.pe_header_bytes, sections);
        // Whole 40-byte entries that fit after the stub and the PE headers, rounded down. With a
        // unit of 512, a stub of 128 and PE headers of 248, 136 bytes are left, enough for 3
        // entries.
        uint32_t entries_that_fit = (unit - l.dos_bytes - l.pe_header_bytes) / 40;
        if (l.header_bytes > unit)
            std::printf("One unit holds %u entries beside this stub: it would take %u section%s fewer "
                        "(but code, records, resources and relocations need four: lld merges neither "
                        "resources nor relocations into another section, and GNU ld finds them, and "
                        "the export table, only by their sections' names), or a stub %u bytes "
                        "shorter (neither linker here writes a shorter one).\n",
                        entries_that_fit, sections - entries_that_fit,
                        sections - entries_that_fit == 1 ? "" : "s", l.header_content - unit);
        else
            std::printf("They fit one unit.\n");
        // The units that could go at all, by how many bytes each would take: not the headers', nor
        // the records', whose sizes are fixed, nor a section's last.
        std::vector<std::pair<uint32_t, std::string>> savable;
        for (const SectionBytes& s : l.sections) {
            std::printf("- `%s` (%s): %u bytes in %u", s.name.c_str(), Holds(s).c_str(), s.content,
                        s.file_bytes);
            // The content must shrink to fill one unit fewer. With 1100 bytes of content in 1536
            // and units of 512, 1100 - 1024 = 76 bytes have to go. For a section of a single unit
            // the value is not used.
            uint32_t to_save = s.content - (s.file_bytes - unit);
            if (s.file_bytes <= unit)
                std::printf(": one unit, the least a section takes");
            else
                std::printf(": %u bytes fewer would save a unit", to_save);
            // rfind with position 0 can match only at the start, so this tests a prefix, and only
            // of the first table listed.
            bool resources = !s.tables.empty() && s.tables.front().rfind("resources", 0) == 0;
            if (s.writable())
                std::printf(" (the records' sizes are fixed)");
            else if (s.file_bytes > unit)
                savable.push_back({to_save, Format("`%s` %u bytes", s.name.c_str(), to_save)});
            if (resources)
                std::printf(" (the bitmaps take %u of them; the version record %u, its texts the "
                            "implementer's choice; the resource directory %u)",
                            l.BitmapBytesNeeded(), l.version_bytes, l.resource_directory_bytes);
            std::printf(".\n");
        }
        // Pairs compare by their first member, so the sections that need the fewest bytes removed
        // come first; equal counts are ordered by their text.
        std::sort(savable.begin(), savable.end());
        // units is at least 1 here, since a missed goal is at least one byte over. In the example
        // above, two units of 512 take the overhead from 6843 to 5819.
        if (savable.size() >= units) {
            uint32_t bytes = 0;
            std::string which;
            for (uint32_t i = 0; i < units; ++i) {
                bytes += savable[i].first;
                which += (i ? " and " : "") + savable[i].second;
            }
            std::printf("\nThe %u cheapest units to save: %s, %u bytes of content in all, which would "
                        "leave %u bytes of overhead.\n",
                        units, which.c_str(), bytes, l.Overhead() - units * unit);
        } else {
            std::printf("\nFewer than %u units can go at all without fewer sections or a shorter "
                        "stub.\n", units);
        }
        std::printf("\n");
    }
}

}  // namespace

// Call this after the timer's Run and after the tables are printed; every paragraph goes straight
// to standard output.
void PrintFindings(const CallTimer& timer, const std::vector<CallbackRuns>& callbacks,
                   const PartRuns& parts, const std::vector<LifecycleRuns>& lifecycle,
                   const std::vector<std::pair<std::string, ModuleLayout>>& layouts) {
    PrintNeedleFindings(timer, callbacks, parts);
    PrintTextFindings(timer, callbacks, parts);
    PrintLifecycleFindings(timer, lifecycle);
    PrintSizeFindings(layouts);
}
