// The records of every module, byte for byte at load, by the rules that hold whatever a gauge's
// values: Linkage and ImportTable (the exports), the GaugeHeader that Linkage names, the element
// chain walked as a host walks it with every host-owned and reserved word zero, point tables,
// condition lists, the mouse list and the stand-alone variables. The gauges' own test files check
// the values their tables give.
#include <gtest/gtest.h>

#include <cstring>

#include "module_under_test.h"
#include "raw_call.h"
#include "record_layouts.h"
#include "recording_panel.h"
#include "walked_gauge.h"

namespace {

class ModuleRecords : public WalkedGauge {
protected:
    ModuleRecords() : WalkedGauge(ModuleUnderTest()) {}
    void SetUp() override {
        // A fatal failure here leaves SetUp before the base class does its own set-up, and the
        // test body is then skipped, so a module with a known problem gives one clear message.
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        WalkedGauge::SetUp();
    }
    // The kind is the first word of an element. Indexes count from 0, while the names in messages
    // count from 1.
    uint32_t Kind(size_t index) const { return WordAt(element(index)); }
    // Whatever is neither 0 nor 1 gets the string size, so the result means something only once
    // kinds above 2 are ruled out.
    static uint32_t BytesOfKind(uint32_t kind) {
        return kind == 0 ? kStaticImageBytes : kind == 1 ? kNeedleBytes : kStringBytes;
    }
    // The range test guards the lookup in kinds. Index 1 with kind 1 gives "element 2
    // (NeedleElement)", and with kind 7 "element 2 (kind 7)".
    std::string Name(size_t index) const {
        static const char* const kinds[] = {"StaticImageElement", "NeedleElement", "StringElement"};
        return "element " + std::to_string(index + 1) + " (" +
               (Kind(index) <= 2 ? kinds[Kind(index)] : "kind " + std::to_string(Kind(index))) + ")";
    }
};

// The rows fill 4 + 4 + 4 + 12 + 4 + 4 = 32 bytes. The 88 asked for behind gauges[0] is the size
// that GaugeHeaderAtLoad checks in full.
TEST_F(ModuleRecords, LinkageAtLoad) {
    ExpectLayout("Linkage", gauge.linkage, 32, {
        Word("module_tag", 0, 19),
        Routine("ModuleStart", 4),
        Routine("ModuleStop", 8),
        Zero("reserved", 12, 12),
        WritableRecord("gauges[0]", 24, 88),
        Word("gauges[1] (end of the list)", 28, 0),
    }, *gauge.image);
}

// The services word must be zero here, so a test that binds a panel has to unbind it again; one
// left bound in the same image would fail this row.
TEST_F(ModuleRecords, ImportTableAtLoad) {
    ExpectLayout("ImportTable", gauge.import_table, 16, {
        Word("entry 0 import_id", 0, 15),
        Word("entry 0 services (the host's, zero at load)", 4, 0),
        Word("entry 1 import_id (end of the list)", 8, 0),
        Word("entry 1 services", 12, 0),
    }, *gauge.image);
}

// The name goes to the host as single-byte text: printable ASCII, ended inside the module (in
// whichever section holds it).
std::string NameProblem(const ModuleImage& image, uint32_t name) {
    // At most 256 bytes are looked at, the terminator among them, so the longest name accepted has
    // 255 characters.
    for (uint32_t i = 0; i < 256; ++i) {
        // Checked for each character before it is read, because the name may start inside the
        // module and still run off its end.
        if (!image.contains(name + i)) return "the name runs out of the module at character " + std::to_string(i);
        unsigned char c = Bytes(name)[i];
        if (c == 0) return i == 0 ? "the name is empty" : "";
        // The byte is unsigned, so values from 0x80 up compare as large numbers and are refused
        // along with control characters and 0x7F.
        if (c < 0x20 || c > 0x7E)
            return "character " + std::to_string(i) + " is byte " + std::to_string(c) +
                   ", not printable ASCII";
    }
    return "the name has no zero byte within 256 characters";
}

TEST_F(ModuleRecords, GaugeHeaderAtLoad) {
    const uint32_t header = gauge.header;
    // The gauge_name and nominal_size rows compare a word with itself and cannot fail. They are in
    // the table because ExpectLayout demands that rows cover all 88 bytes.
    ExpectLayout("GaugeHeader", header, 88, {
        Word("layout_version", 0, 610),
        Word("gauge_name (its text checked below)", 4, WordAt(header + 4)),
        WritableRecord("top_elements", 8, 8),
        Routine("GaugeQuery", 12),
        Routine("GaugeInstall", 16),
        Routine("GaugeInitialize", 20),
        Routine("GaugeUpdate", 24),
        Routine("GaugeGenerate", 28),
        Routine("GaugeDraw", 32),
        Routine("GaugeKill", 36),
        Zero("reserved", 40, 4),
        Word("nominal_size (the gauge's own)", 44, WordAt(header + 44)),
        Zero("reserved", 48, 40),
    }, *gauge.image);
    // Checks the text behind the pointer, which the row above left open.
    EXPECT_EQ(NameProblem(*gauge.image, WordAt(header + 4)), "") << "GaugeHeader.gauge_name";
}

// Which routine sits at which header offset shows in the service it ends with, and in the number
// of argument bytes it removes (one word for GaugeInstall and GaugeGenerate, none for the rest).
struct RoutineCase {
    const char* routine;
    // Byte offset of the routine's address within the GaugeHeader.
    uint32_t offset;
    Service last_service;
    // True when the routine takes one 4-byte argument and must remove it from the stack itself.
    bool takes_word;
};
const RoutineCase kRoutines[] = {
    {"GaugeQuery", 12, Service::QueryElements, false},
    {"GaugeInstall", 16, Service::RegisterMouseRects, true},
    {"GaugeInitialize", 20, Service::InitializeElements, false},
    {"GaugeUpdate", 24, Service::UpdateElements, false},
    {"GaugeGenerate", 28, Service::GenerateElements, true},
    {"GaugeDraw", 32, Service::DrawElements, false},
    {"GaugeKill", 36, Service::KillElements, false},
};

// Two routines swapped in the header would still pass as code addresses in GaugeHeaderAtLoad;
// calling them and watching their effect tells them apart.
TEST_F(ModuleRecords, HeaderRoutinesStandInTheirOrder) {
    for (const RoutineCase& row : kRoutines) {
        uint32_t routine = WordAt(gauge.header + row.offset);
        // The address is about to be called, so one outside the code must be skipped. The loop
        // goes on, and the remaining routines still get their check.
        if (!gauge.image->in_code(routine)) {
            ADD_FAILURE() << row.routine << " (header byte " << row.offset
                          << "): not in the module's code: " << gauge.image->describe(routine);
            continue;
        }
        // A fresh panel for each routine, so that the last recorded call belongs to this routine
        // and not to the one before.
        RecordingPanel panel;
        gauge.module.bind(panel.services());
        RoutineCall call = row.takes_word ? CallRoutine(routine, {0x1111}) : CallRoutine(routine);
        // Unbound straight after the call, ahead of the early continue below, because the panel is
        // destroyed at the end of this pass and the module must not keep its table.
        gauge.module.bind(nullptr);
        // Must come before back(), which has no meaning on an empty list.
        if (panel.calls.empty()) {
            ADD_FAILURE() << row.routine << " (header byte " << row.offset << "): expected calls "
                          << "ending with " << ServiceName(row.last_service) << ", got none";
            continue;
        }
        // Compared as names rather than enum values, so that a failure prints which service was
        // called.
        EXPECT_STREQ(ServiceName(panel.calls.back().service), ServiceName(row.last_service))
            << row.routine << " (header byte " << row.offset << "): expected its last call to be "
            << ServiceName(row.last_service) << ", got:\n" << Describe(panel.calls);
        // The routine has to pass on what the panel returned for its last service, unchanged.
        EXPECT_EQ(call.result, panel.results[row.last_service])
            << row.routine << ": expected the last service's result back";
        // A wrong count would leave the caller's stack off by a word: 4 bytes for GaugeInstall and
        // GaugeGenerate, 0 for the others.
        EXPECT_EQ(call.bytes_removed, row.takes_word ? 4 : 0)
            << row.routine << ": argument bytes removed on return";
    }
}

TEST_F(ModuleRecords, ChainOfOneElementListsFromTheBackground) {
    // Fatal, because the next check reads the kind of element 0.
    ASSERT_FALSE(chain.elements.empty()) << "the top list holds no element";
    EXPECT_EQ(Kind(0), 0u) << "the first element, the one every lifecycle routine hands the host, "
                              "must be the background: a static image";
    // Still non-null when the walk stopped early, at its limit or at an address outside the
    // module.
    EXPECT_EQ(chain.last_next_list, 0u) << "the last element's next_list must be null";
    for (size_t i = 0; i < chain.elements.size(); ++i) {
        const uint32_t address = element(i);
        const uint32_t kind = Kind(i);
        // Fatal, because the sizes used below, also for earlier elements in the overlap check,
        // rest on a known kind.
        ASSERT_LE(kind, 2u) << Name(i) << ": kind must be 0, 1 or 2";
        const uint32_t bytes = BytesOfKind(kind);
        // Asks for the full size of the kind; the walk itself only made sure of the first 60
        // bytes.
        EXPECT_TRUE(gauge.image->in_writable_data(address, bytes))
            << Name(i) << ": expected " << bytes << " bytes of writable data at "
            << gauge.image->describe(address);
        EXPECT_EQ(WordAt(address + 32), gauge.header)
            << Name(i) << ": expected gauge to point to the GaugeHeader";
        // Each list holds one element's address, then the null end.
        const std::string holder = i == 0 ? "top_elements" : Name(i - 1);
        EXPECT_TRUE(gauge.image->in_writable_data(chain.lists[i], 8))
            << "the list of " << holder << " at " << gauge.image->describe(chain.lists[i]);
        EXPECT_EQ(WordAt(chain.lists[i] + 4), 0u)
            << "the list of " << holder << ": expected its second word to end it";
        // No element overlaps another, the header or a list.
        for (size_t j = 0; j < i; ++j) {
            uint32_t other = element(j);
            // Ranges are half-open, so neighbours may touch: 60 bytes at 100 and a record at 160
            // do not overlap. With j below i, each pair is compared once.
            EXPECT_TRUE(address + bytes <= other || other + BytesOfKind(Kind(j)) <= address)
                << Name(i) << " overlaps " << Name(j);
        }
        EXPECT_TRUE(address + bytes <= gauge.header || gauge.header + 88 <= address)
            << Name(i) << " overlaps the GaugeHeader";
        // Runs over all lists of the chain, those of later elements included, at 8 bytes each.
        for (uint32_t list : chain.lists)
            EXPECT_TRUE(address + bytes <= list || list + 8 <= address) << Name(i) << " overlaps a list";
    }
}

// The layout of an element with the values it holds itself: what is checked is every rule that
// holds whatever the values (host-owned and reserved words zero, addresses that lead where they
// must, the words a kind fixes). `face` keeps a string's font name for the layout's rows.
Layout OwnLayout(uint32_t address, uint32_t header, char (&face)[33]) {
    auto word = [&](uint32_t offset) { return WordAt(address + offset); };
    const uint32_t kind = word(0);
    // Words copied from the record match themselves. What can fail is what is fixed here: a
    // string's resource_id of 0xFFFFFFFF, zero pivots on all but needles, and the gauge address.
    // The two has_ flags pass on only whether a link is null.
    ElementHeaderValues values = {
        .kind = kind,
        .resource_id = kind == 2 ? 0xFFFFFFFF : word(4),
        .position_x = int32_t(word(8)), .position_y = int32_t(word(12)),
        .pivot_x = kind == 1 ? int32_t(word(24)) : 0, .pivot_y = kind == 1 ? int32_t(word(28)) : 0,
        .gauge = header,
        .has_next = word(40) != 0,
        .has_conditions = word(44) != 0,
        .draw_flags = word(48),
    };
    // Kinds above 2 would fall through to the string layout, so the caller has to filter them out
    // first.
    if (kind == 0) return StaticImageLayout(values);
    if (kind == 1)
        return NeedleLayout(values, {.token = word(60), .param_x = int32_t(word(104)),
                                     .param_y = int32_t(word(108)), .point_count = word(116),
                                     .param_c = word(120)});
    // The extra 33rd byte ends the copy even when the 32 bytes in the record hold no zero, so
    // strlen on it stays in bounds.
    std::memcpy(face, Bytes(address + 248), 32);
    face[32] = 0;
    return StringLayout(values, {.box_width = int32_t(word(192)), .box_height = int32_t(word(196)),
                                 .fore_color = word(208), .back_color = word(212),
                                 .highlight_color = word(216), .font_face = face,
                                 .font_weight = word(280), .font_charset = word(284),
                                 .text_format = word(288), .char_count = word(292)});
}

TEST_F(ModuleRecords, EveryElementFollowsTheRulesOfItsKind) {
    for (size_t i = 0; i < chain.elements.size(); ++i) {
        const uint32_t address = element(i);
        const uint32_t kind = Kind(i);
        if (kind > 2) continue;  // reported by the chain test
        // Declared in the loop so that it lives through the ExpectLayout call; rows hold pointers,
        // and a buffer inside OwnLayout would be gone by then.
        char face[33];
        ExpectLayout(Name(i), address, BytesOfKind(kind), OwnLayout(address, gauge.header, face),
                     *gauge.image);
        // Values 0 to 7 pass and 8 is the first to fail. OwnLayout takes this word from the
        // record, so the layout cannot catch it.
        EXPECT_EQ(WordAt(address + 48) & ~7u, 0u) << Name(i) << ": draw_flags beyond bits 0 to 2";
        // Strings are left out because their layout already fixes this word at 0xFFFFFFFF.
        if (kind != 2) {
            uint32_t id = WordAt(address + 4);
            EXPECT_TRUE(id >= 1 && id <= 0xFFFF) << Name(i) << ": resource_id " << id
                                                 << " is no resource number (1 to 65535)";
        }
        if (kind == 2) {
            // A zero in the last of the 32 bytes limits the name to 31 characters and guarantees
            // that it ends within its field.
            EXPECT_EQ(Bytes(address + 248)[31], 0) << Name(i) << ": font_face has no zero byte";
            EXPECT_NE(Bytes(address + 248)[0], 0) << Name(i) << ": font_face is empty";
            EXPECT_GT(WordAt(address + 292), 0u) << Name(i) << ": char_count";
            // The top byte must be clear: 0x00FFFFFF passes, 0x01000000 does not.
            for (uint32_t offset : {208u, 212u, 216u})
                EXPECT_EQ(WordAt(address + offset) >> 24, 0u)
                    << Name(i) << " byte " << offset << ": a colour is 0x00BBGGRR";
        }
    }
}

TEST_F(ModuleRecords, PointTablesAscendAndConditionListsEnd) {
    for (size_t i = 0; i < chain.elements.size(); ++i) {
        const uint32_t address = element(i);
        // Only needles have these words, and a null address means the needle has no table.
        if (Kind(i) == 1 && WordAt(address + 112) != 0) {
            const uint32_t points = WordAt(address + 112), count = WordAt(address + 116);
            // Fatal, because the loop below reads all count entries straight from memory.
            ASSERT_TRUE(gauge.image->in_writable_data(points, count * kPointEntryBytes)) << Name(i);
            // This start value is never compared, since the check skips entry 0; a table may
            // therefore begin with a negative value.
            double previous = 0;
            for (uint32_t e = 0; e < count; ++e) {
                const uint32_t entry = points + e * kPointEntryBytes;
                double value;
                std::memcpy(&value, Bytes(entry + 8), 8);
                ExpectLayout(Name(i) + " points[" + std::to_string(e) + "]", entry, kPointEntryBytes,
                             PointEntryLayout(int32_t(WordAt(entry)), int32_t(WordAt(entry + 4)), value),
                             *gauge.image);
                // Strictly greater, so two equal neighbours fail, and so does a NaN.
                if (e > 0)
                    EXPECT_GT(value, previous) << Name(i) << " points[" << e
                                               << "]: a table's values ascend";
                previous = value;
            }
        }
        // A null address means that the element has no conditions, which is allowed.
        if (const uint32_t conditions = WordAt(address + 44); conditions != 0) {
            ASSERT_TRUE(gauge.image->in_writable_data(conditions, kConditionListBytes)) << Name(i);
            bool ended = false;
            // The list has room for three 8-byte entries, and the first one whose first word is
            // zero ends it. One of them must be that end, so at most two conditions fit; entries
            // behind the end are not looked at.
            for (uint32_t e = 0; e < 3 && !ended; ++e) {
                if (WordAt(conditions + 8 * e) != 0) continue;
                ended = true;
                // The end entry needs both of its words zero, not just the first.
                EXPECT_EQ(WordAt(conditions + 8 * e + 4), 0u)
                    << Name(i) << ": the condition list's end entry has a response code";
            }
            EXPECT_TRUE(ended) << Name(i) << ": the condition list has no end entry in its 24 bytes";
        }
    }
}

TEST_F(ModuleRecords, MouseListIsWholeAndItsRecordsPlain) {
    HandedOver handed = CallKillAndInitialize(*gauge.image, gauge.import_table, gauge.header);
    // The address is also zero when CallKillAndInitialize refused to call the routines; the list
    // of calls in the message is then empty.
    ASSERT_NE(handed.mouse_list, 0u) << "GaugeKill made these calls:\n" << handed.calls;
    EXPECT_EQ(handed.mouse_list_header, gauge.header)
        << "expected the mouse list to go with the GaugeHeader";
    const ImageSection* data = gauge.image->section_of(handed.mouse_list, kMouseRectBytes);
    // The null test comes first because data is used again below to work out how far the list may
    // be read.
    ASSERT_TRUE(data && gauge.image->in_writable_data(handed.mouse_list, kMouseRectBytes))
        << "expected the mouse list in writable data, got " << gauge.image->describe(handed.mouse_list);
    // ReadMouseList checks no addresses, so its limit is the number of whole records between the
    // list and the end of its section. With 256 bytes left and 44 bytes a record, that is 5.
    MouseListShape shape = ReadMouseList(Bytes(handed.mouse_list),
                                         (data->start + data->size - handed.mouse_list) / kMouseRectBytes);
    // Fatal, so that the loop below meets no kinds other than 1, 3 and 0.
    ASSERT_EQ(shape.problem, "");
    // The kinds include the end of the list, so that record gets its layout check too.
    for (size_t r = 0; r < shape.kinds.size(); ++r) {
        const uint32_t record = handed.mouse_list + uint32_t(r) * kMouseRectBytes;
        const uint32_t kind = shape.kinds[r];
        // A record that opens a region is compared with its own rectangle and its own word at byte
        // 24. Those that close a region or end the list must have zeros in these places.
        Layout layout = kind == 1 ? MouseRectLayout(1, int32_t(WordAt(record + 4)), int32_t(WordAt(record + 8)),
                                                    int32_t(WordAt(record + 12)), int32_t(WordAt(record + 16)),
                                                    WordAt(record + 24))
                                  : MouseRectLayout(kind, 0, 0, 0, 0, 0);
        ExpectLayout("mouse record " + std::to_string(r + 1), record, kMouseRectBytes, layout, *gauge.image);
    }
}

TEST_F(ModuleRecords, StandaloneVariablesHoldOnlyTheirTokens) {
    HandedOver handed = CallKillAndInitialize(*gauge.image, gauge.import_table, gauge.header);
    // A gauge that hands over no variables passes without any check.
    for (size_t i = 0; i < handed.variables.size(); ++i) {
        const uint32_t address = handed.variables[i];
        const std::string name = "stand-alone variable " + std::to_string(i + 1);
        // Fatal, because the layout below is built from a word read at this address.
        ASSERT_TRUE(gauge.image->in_writable_data(address, kHostVariableBytes))
            << name << " at " << gauge.image->describe(address);
        // The token is taken from the record and so matches itself; the empty name and the zero
        // are what the record can fail on.
        ExpectLayout(name, address, kHostVariableBytes, HostVariableLayout("", 0, WordAt(address)),
                     *gauge.image);
        // The same address handed over twice fails as well, since a range overlaps itself.
        for (size_t j = 0; j < i; ++j)
            EXPECT_TRUE(address + 28 <= handed.variables[j] || handed.variables[j] + 28 <= address)
                << name << " overlaps stand-alone variable " << j + 1;
        // A stand-alone variable is a record of its own, not a needle's embedded source nor any
        // other part of an element.
        for (size_t e = 0; e < chain.elements.size(); ++e) {
            uint32_t start = element(e);
            // Measures against the element's whole size for its kind, so a variable inside a
            // needle's longer tail is found, not just one in the common first part.
            EXPECT_TRUE(address + 28 <= start || start + BytesOfKind(Kind(e)) <= address)
                << name << " at " << gauge.image->describe(address) << " lies inside " << Name(e);
        }
    }
}

}  // namespace
