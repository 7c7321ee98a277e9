// A host loads many modules into one process: the module beside each other module of the build, and
// two copies of it under different file names. Each keeps its own records, and the loader's relocations
// make every pointer in a copy's records and code lead into that copy's own image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "module_image.h"
#include "module_under_test.h"
#include "raw_call.h"
#include "recording_panel.h"

namespace {

struct NamedPointer {
    std::string name;
    uint32_t address;
};

// Every address a host meets in a module's records, and the ones its code hands the host, found
// by raw words from the exports and by calling GaugeQuery, GaugeKill and GaugeInitialize.
std::vector<NamedPointer> PointersOf(GaugeModule& module, const ModuleImage& image) {
    std::vector<NamedPointer> found;
    auto note = [&](std::string name, uint32_t address) {
        found.push_back({std::move(name), address});
        return address;
    };
    uint32_t linkage = note("Linkage", Address(module.linkage()));
    note("ImportTable", Address(module.import_table()));
    note("Linkage.ModuleStart", WordAt(linkage + 4));
    note("Linkage.ModuleStop", WordAt(linkage + 8));
    uint32_t header = note("Linkage.gauges[0]", WordAt(linkage + 24));
    if (!image.contains(header, 88)) return found;
    note("GaugeHeader.gauge_name", WordAt(header + 4));
    uint32_t list = note("GaugeHeader.top_elements", WordAt(header + 8));
    const char* routines[] = {"GaugeQuery", "GaugeInstall", "GaugeInitialize", "GaugeUpdate",
                              "GaugeGenerate", "GaugeDraw", "GaugeKill"};
    for (int i = 0; i < 7; ++i)
        note(std::string("GaugeHeader.") + routines[i], WordAt(header + 12 + 4 * i));

    for (int n = 1; list != 0 && image.contains(list, 8) && n <= 16; ++n) {
        std::string name = "element " + std::to_string(n);
        uint32_t element = note(name, WordAt(list));
        if (!image.contains(element, 60)) break;
        note(name + ".gauge", WordAt(element + 32));
        if (WordAt(element + 44)) note(name + ".conditions", WordAt(element + 44));
        if (WordAt(element) == 1) {
            note(name + ".value_fn", WordAt(element + 88));
            if (WordAt(element + 112)) note(name + ".points", WordAt(element + 112));
        }
        if (WordAt(element) == 2) note(name + ".text_fn", WordAt(element + 168));
        list = WordAt(element + 40);
        if (list) note(name + ".next_list", list);
    }

    // The addresses the code itself holds: what the routines pass to the services.
    RecordingPanel panel;
    module.bind(panel.services());
    for (int offset : {12, 36, 20})  // GaugeQuery, GaugeKill, GaugeInitialize
        if (image.in_code(WordAt(header + offset))) CallRoutine(WordAt(header + offset));
    module.bind(nullptr);
    for (const ServiceCall& call : panel.calls)
        for (size_t a = 0; a < call.args.size(); ++a)
            note(std::string(ServiceName(call.service)) + " argument " + std::to_string(a + 1),
                 call.args[a]);
    return found;
}

void ExpectAllInside(const char* module_name, const std::vector<NamedPointer>& pointers,
                     const ModuleImage& image) {
    for (const NamedPointer& pointer : pointers)
        EXPECT_TRUE(image.contains(pointer.address))
            << module_name << ": " << pointer.name << " = " << image.describe(pointer.address)
            << ", expected inside the image at 0x" << std::hex << image.base() << "..0x"
            << image.base() + image.size();
}

bool Overlap(const ModuleImage& a, const ModuleImage& b) {
    return a.base() < b.base() + b.size() && b.base() < a.base() + a.size();
}

// Whether the bare services word of each module's ImportTable is its own: writing one leaves the other.
void ExpectOwnServicesWords(const char* first_name, GaugeModule& first, const char* second_name,
                            GaugeModule& second) {
    uint32_t* first_word = &reinterpret_cast<uint32_t*>(first.import_table())[1];
    uint32_t* second_word = &reinterpret_cast<uint32_t*>(second.import_table())[1];
    *first_word = 0x7A7A0001;
    EXPECT_EQ(*second_word, 0u) << "writing " << first_name << "'s services word changed "
                                << second_name << "'s";
    *second_word = 0x30300002;
    EXPECT_EQ(*first_word, 0x7A7A0001u) << "writing " << second_name << "'s services word changed "
                                        << first_name << "'s";
    *first_word = *second_word = 0;
}

class SideBySide : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ModuleUnderTestProblem(), ""); }
};

TEST_F(SideBySide, EachOtherModuleKeepsItsOwnRecords) {
    const std::string name = ModuleUnderTest();
    for (const std::string& other_name : EveryModule()) {
        if (other_name == name) continue;
        GaugeModule module(ModulePath(name.c_str()));
        GaugeModule other(ModulePath(other_name.c_str()));
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(other.loaded()) << other.error();
        ModuleImage image(module.handle()), other_image(other.handle());
        EXPECT_FALSE(Overlap(image, other_image)) << name << " and " << other_name << " overlap";
        ExpectAllInside(name.c_str(), PointersOf(module, image), image);
        ExpectAllInside(other_name.c_str(), PointersOf(other, other_image), other_image);
        // The host binds each module on its own: one's services word is not the other's.
        ExpectOwnServicesWords(name.c_str(), module, other_name.c_str(), other);
    }
}

// A copy of a module under another name in the temporary folder, removed again at the end.
class CopiedModule {
public:
    CopiedModule(const std::string& original, const char* new_name) {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        path_ = std::string(folder) + new_name + std::to_string(GetCurrentProcessId()) + ".gau";
        copied_ = CopyFileA(original.c_str(), path_.c_str(), FALSE);
    }
    ~CopiedModule() {
        if (copied_) DeleteFileA(path_.c_str());
    }
    bool copied() const { return copied_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool copied_ = false;
};

TEST_F(SideBySide, TwoCopiesOfOneModuleEachPointIntoItsOwnImage) {
    const std::string original = ModulePath(ModuleUnderTest());
    CopiedModule copy(original, (TestNameOf(ModuleUnderTest()) + "-second-").c_str());
    ASSERT_TRUE(copy.copied()) << "cannot copy " << original << " to " << copy.path();
    std::vector<unsigned char> file = ReadWholeFile(original);
    ASSERT_GT(file.size(), 0x200u) << "cannot read " << original;
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(file.data() + dos->e_lfanew);
    const uint32_t preferred_base = nt->OptionalHeader.ImageBase;
    {
        GaugeModule first(original);
        GaugeModule second(copy.path());
        ASSERT_TRUE(first.loaded()) << first.error();
        ASSERT_TRUE(second.loaded()) << second.error();
        ASSERT_NE(first.handle(), second.handle()) << "the copy was not loaded as a module of its own";
        ModuleImage first_image(first.handle()), second_image(second.handle());
        EXPECT_FALSE(Overlap(first_image, second_image)) << "the two copies overlap";
        EXPECT_TRUE(first_image.base() != preferred_base || second_image.base() != preferred_base);

        std::vector<NamedPointer> first_pointers = PointersOf(first, first_image);
        std::vector<NamedPointer> second_pointers = PointersOf(second, second_image);
        ExpectAllInside("first copy", first_pointers, first_image);
        ExpectAllInside("second copy", second_pointers, second_image);
        // Same file, so each pointer sits at the same place within its own image.
        ASSERT_EQ(first_pointers.size(), second_pointers.size());
        for (size_t i = 0; i < first_pointers.size(); ++i)
            EXPECT_EQ(first_pointers[i].address - first_image.base(),
                      second_pointers[i].address - second_image.base())
                << first_pointers[i].name << ": expected the same offset in both copies";

        ExpectOwnServicesWords("the first copy", first, "the second copy", second);
    }
}

}  // namespace
