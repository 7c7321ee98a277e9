// A host loads many modules into one process: both gauge modules side by side, and two copies of
// one module under different file names. Each keeps its own records, and the loader's relocations
// make every pointer in a copy's records and code lead into that copy's own image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "module_image.h"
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

TEST(SideBySide, BothGaugeModulesKeepTheirOwnRecords) {
    GaugeModule tarvik(ModulePath("tarvik.gau"));
    GaugeModule morvel(ModulePath("morvel.gau"));
    ASSERT_TRUE(tarvik.loaded()) << tarvik.error();
    ASSERT_TRUE(morvel.loaded()) << morvel.error();
    ModuleImage tarvik_image(tarvik.handle()), morvel_image(morvel.handle());
    EXPECT_FALSE(Overlap(tarvik_image, morvel_image)) << "the two images overlap";

    ExpectAllInside("tarvik.gau", PointersOf(tarvik, tarvik_image), tarvik_image);
    ExpectAllInside("morvel.gau", PointersOf(morvel, morvel_image), morvel_image);

    // The host binds each module on its own: one's services word is not the other's.
    uint32_t* tarvik_word = &reinterpret_cast<uint32_t*>(tarvik.import_table())[1];
    uint32_t* morvel_word = &reinterpret_cast<uint32_t*>(morvel.import_table())[1];
    *tarvik_word = 0x7A7A0001;
    EXPECT_EQ(*morvel_word, 0u) << "writing tarvik's services word changed morvel's";
    *morvel_word = 0x30300002;
    EXPECT_EQ(*tarvik_word, 0x7A7A0001u) << "writing morvel's services word changed tarvik's";
    *tarvik_word = *morvel_word = 0;
}

// A copy of tarvik.gau under another name in the temporary folder, removed again at the end.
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

TEST(SideBySide, TwoCopiesOfOneModuleEachPointIntoItsOwnImage) {
    const std::string original = ModulePath("tarvik.gau");
    CopiedModule copy(original, "tarvik-second-");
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

        uint32_t* first_word = &reinterpret_cast<uint32_t*>(first.import_table())[1];
        uint32_t* second_word = &reinterpret_cast<uint32_t*>(second.import_table())[1];
        *first_word = 0x11110001;
        EXPECT_EQ(*second_word, 0u) << "writing one copy's services word changed the other's";
        *first_word = 0;
    }
}

}  // namespace
