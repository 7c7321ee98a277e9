// Every callback of every module, whatever it computes: the same bits under each x87 control word
// a host may leave (53- and 64-bit precision, 24-bit, truncating), the host's word as it was on
// return, and a readout text that stays within its char_count characters and a zero byte. A
// callback that computes without the framework's exact helpers gives other bits under 64-bit or
// 24-bit precision, and one that leaves its own word behind changes the host's arithmetic.
#include <bit>
#include <cmath>
#include <set>

#include "gauge_callbacks.h"
#include "module_under_test.h"
#include "random_inputs.h"
#include "x87_control.h"

namespace {

// Knows no module's formulas: each callback is compared with its own result under the
// double-precision word. A wrong formula that gives steady bits therefore passes here and has to
// be caught by tests with a reference.
class EveryCallback : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        ASSERT_TRUE(gauge_.module.loaded()) << gauge_.module.error();
        // The tokens of the stand-alone variables, which the text callbacks refresh.
        gauge_.module.header()->GaugeInitialize();
        // Stand-alone variables are not in the element chain, so their tokens are collected from
        // the InitializeVariable calls that GaugeInitialize has just made. Clearing the log before
        // this loop would lose them.
        for (const ServiceCall& call : gauge_.panel.calls)
            if (call.service == Service::InitializeVariable)
                tokens_.insert(reinterpret_cast<HostVariable*>(call.args[0])->token);
        // A needle's source belongs to the element, so its token is read from there; the set drops
        // tokens already found.
        for (ElementHeader* element : gauge_.chain)
            if (element->kind == kNeedle) tokens_.insert(reinterpret_cast<NeedleElement*>(element)->source.token);
    }
    // All variables get the same value, so an input of 2.0 is at once the altitude and the units
    // selector. Clearing the log for each input keeps it from growing through the whole run.
    void SetEveryVariable(double value) {
        for (uint32_t token : tokens_) gauge_.panel.variables[token] = value;
        gauge_.panel.calls.clear();
    }
    // The inputs: hand-picked hard cases, then seeded random bit patterns and values in flight's range.
    std::vector<double> Inputs() {
        // Includes both signed zeros, halves that show the rounding rule, the smallest subnormal
        // (5e-324) and the smallest normal double. -9999.6 rounds to -10000, one character more
        // than a five-wide box holds.
        std::vector<double> inputs = {0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 2.5, -2.5, 1e300, -1e300,
                                      5e-324, -5e-324, 2.2250738585072014e-308, INFINITY, -INFINITY,
                                      NAN, 12345.678, 99999.4, -9999.6};
        // The fixed seed gives each element the same list, although the list is built anew for
        // each one.
        InputGenerator generator(0x6A7A);
        for (int i = 0, n = RandomInputs(3000); i < n; ++i)
            inputs.push_back(i % 4 == 3 ? generator.Uniform(-1e-305, 1e-305)
                                        : generator.Either(-50000.0, 50000.0));
        return inputs;
    }
    LoadedGauge gauge_{ModuleUnderTest()};
    std::set<uint32_t> tokens_;
};

TEST_F(EveryCallback, NeedlesGiveTheSameBitsUnderEveryHostControlWord) {
    std::string mismatches;
    int count = 0;
    for (size_t index = 0; index < gauge_.chain.size(); ++index) {
        if (gauge_.chain[index]->kind != kNeedle) continue;
        NeedleElement& needle = gauge_.Needle(index);
        for (double input : Inputs()) {
            SetEveryVariable(input);
            // A copy keeps the token and other fields as the module set them and leaves the
            // element itself unchanged.
            HostVariable source = needle.source;
            source.value = input;
            const HostVariable before = source;
            UnderControlWord first = CallUnderControlWord(
                kDoublePrecisionWord, [&] { return needle.value_fn(&source); });
            for (uint16_t word : kHostControlWords) {
                UnderControlWord got = CallUnderControlWord(word, [&] { return needle.value_fn(&source); });
                // Comparing bytes catches a change to any field and still works when the value is
                // NaN, which never equals itself.
                bool same_source = std::memcmp(&source, &before, sizeof source) == 0;
                // NaN results get no exception here: they too must have the same bits under each
                // word.
                if ((got.result_bits != first.result_bits || got.word_after != word || !same_source) &&
                    ++count <= 20) {
                    char line[200];
                    std::snprintf(line, sizeof line,
                                  "  element %zu, input %s, cw 0x%04x: got %s, under 0x027F %s, cw after 0x%04x%s\n",
                                  index + 1, Hex(std::bit_cast<uint64_t>(input)).c_str(), word,
                                  Hex(got.result_bits).c_str(), Hex(first.result_bits).c_str(),
                                  got.word_after, same_source ? "" : ", source changed");
                    mismatches += line;
                }
            }
        }
    }
    EXPECT_EQ(count, 0) << "needle results that depend on the host's control word (first 20):\n"
                        << mismatches;
}

TEST_F(EveryCallback, ReadoutsWriteTheSameTextUnderEveryHostControlWordWithinTheirWidth) {
    std::string mismatches;
    int count = 0;
    for (size_t index = 0; index < gauge_.chain.size(); ++index) {
        if (gauge_.chain[index]->kind != kString) continue;
        StringElement& string = gauge_.String(index);
        const uint32_t width = string.char_count;
        // The buffer has 32 bytes for text between its guards. A wider readout could run through
        // the rear guard, so the test stops before calling it.
        ASSERT_LE(width, 32u) << "element " << index + 1 << ": char_count beyond this test's buffer";
        GuardedBuffer buffer;
        for (double input : Inputs()) {
            SetEveryVariable(input);
            string.text = buffer.Poison();
            UnderControlWord first = CallUnderControlWord(kDoublePrecisionWord, [&] { return string.text_fn(0); });
            // Must be copied now, because the next Poison wipes the buffer.
            const std::string first_text = buffer.Text();
            for (uint16_t word : kHostControlWords) {
                // Poisoned before each call, so a callback that writes nothing cannot pass on the
                // text left by the previous one.
                string.text = buffer.Poison();
                UnderControlWord got = CallUnderControlWord(word, [&] { return string.text_fn(0); });
                std::string problem;
                if (got.result_bits != first.result_bits) problem += " result differs from 0x027F's;";
                if (got.word_after != word) problem += " control word left changed;";
                if (buffer.Text() != first_text) problem += " text differs from 0x027F's \"" + first_text + "\";";
                // A text without a zero byte reads as "(unterminated)", 14 characters, so it also
                // counts as too long for a five-wide box.
                if (buffer.Text().size() > width) problem += " text longer than char_count;";
                if (buffer.BytesWrittenOutside(width) != 0) problem += " bytes written beyond the text's width and zero byte;";
                if (!problem.empty() && ++count <= 20) {
                    // Holds only the fixed-size prefix; the text and the problems vary in length
                    // and are appended as strings.
                    char where[96];
                    std::snprintf(where, sizeof where, "  element %zu, input %s, cw 0x%04x: ", index + 1,
                                  Hex(std::bit_cast<uint64_t>(input)).c_str(), word);
                    mismatches += where + ("\"" + buffer.Text() + "\":" + problem + "\n");
                }
            }
        }
        // The buffer ends with this iteration, and the element must not keep a pointer to it.
        string.text = nullptr;
    }
    EXPECT_EQ(count, 0) << "readouts that depend on the host's control word or run past their width "
                        << "(first 20):\n" << mismatches;
}

}  // namespace
