// The file a host loads: a 32-bit x86 DLL for Windows 4.0, laid out as that Windows loads it (512-byte
// file units, 4096-byte pages, no section both writable and executable, constants read-only), that
// keeps its base relocations, imports nothing beyond kernel32.dll, exports exactly ImportTable @1
// and Linkage @2 as data under its own file name, and carries no time stamp, so that the same
// sources give the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "module_under_test.h"
#include "module_image.h"

namespace {

// Checks one module as it stands in memory once loaded: its headers, sections, relocations,
// imports, exports and resource stamps. The fixture loads the module, SetUp wraps its handle in a
// ModuleImage, and the tests read the PE tables through that view. The export test also asks the
// Windows loader through GetProcAddress and compares its answers with the tables. A fatal failure
// in SetUp keeps the test body from running, so the bodies use image without a null check. Each
// test gets a fixture of its own.
class PeImage : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        ASSERT_TRUE(module.loaded()) << module.error();
        image = std::make_unique<ModuleImage>(module.handle());
    }
    // Built with the fixture, before SetUp runs, so a failed load is reported there through
    // loaded() and error(). It stands before image because members are destroyed in reverse order:
    // the view goes first, while the module it was made from still exists.
    GaugeModule module{ModulePath(GetParam())};
    std::unique_ptr<ModuleImage> image;
};

TEST_P(PeImage, HeadersDescribeAWindows4DllForI386) {
    const IMAGE_FILE_HEADER& file = image->nt().FileHeader;
    const IMAGE_OPTIONAL_HEADER32& optional = image->nt().OptionalHeader;
    // The flag rows mask out a single bit of Characteristics: a set DLL bit gives 0x2000, equal to
    // the flag itself, and a clear one gives 0. RELOCS_STRIPPED must be clear, so that row expects
    // 0.
    const struct {
        const char* field;
        uint32_t expected;
        uint32_t got;
    } fields[] = {
        {"FileHeader.Machine", IMAGE_FILE_MACHINE_I386, file.Machine},
        {"FileHeader.Characteristics & DLL", IMAGE_FILE_DLL, uint32_t(file.Characteristics & IMAGE_FILE_DLL)},
        {"FileHeader.Characteristics & 32BIT_MACHINE", IMAGE_FILE_32BIT_MACHINE,
         uint32_t(file.Characteristics & IMAGE_FILE_32BIT_MACHINE)},
        {"FileHeader.Characteristics & RELOCS_STRIPPED", 0,
         uint32_t(file.Characteristics & IMAGE_FILE_RELOCS_STRIPPED)},
        {"FileHeader.TimeDateStamp", 0, file.TimeDateStamp},
        {"OptionalHeader.Magic (PE32)", IMAGE_NT_OPTIONAL_HDR32_MAGIC, optional.Magic},
        {"OptionalHeader.MajorSubsystemVersion", 4, optional.MajorSubsystemVersion},
        {"OptionalHeader.MinorSubsystemVersion", 0, optional.MinorSubsystemVersion},
        // What the host's Windows loads: sections in 512-byte units of the file, 4096-byte pages.
        {"OptionalHeader.FileAlignment", 512, optional.FileAlignment},
        {"OptionalHeader.SectionAlignment", 4096, optional.SectionAlignment},
    };
    // EXPECT and not ASSERT, so one run reports every field that is wrong.
    for (const auto& row : fields)
        EXPECT_EQ(row.got, row.expected) << row.field << ": expected 0x" << std::hex
                                         << row.expected << ", got 0x" << row.got;
}

TEST_P(PeImage, NoSectionIsBothWritableAndExecutable) {
    for (const ImageSection& section : image->sections())
        EXPECT_FALSE(section.writable() && section.executable())
            << section.name << " is writable and executable (characteristics 0x" << std::hex
            << section.characteristics << ")";
}

// The callbacks' factors are read-only data: every copy of them in the loaded image lies in a
// section the module cannot write, and at least one copy is there (they are loaded from memory).
TEST_P(PeImage, CallbackConstantsAreReadOnly) {
    const std::map<std::string, std::vector<double>> factors = {
        {"tarvik.gau", {0.3048, 0.036, 0.36}},
        {"morvel.gau", {0.0525, 0.189}},
    };
    // The parameter becomes a std::string for the lookup, so its text is compared and not its
    // pointer. A module without a row is skipped, not failed.
    auto known = factors.find(GetParam());
    if (known == factors.end()) GTEST_SKIP() << "the factors of " << GetParam() << " are its own: this test knows ours";
    for (double factor : known->second) {
        int copies = 0;
        for (const ImageSection& section : image->sections()) {
            const unsigned char* bytes = Bytes(section.start);
            // Tries every byte offset, so a constant is found whatever its alignment. Adding on
            // the left keeps the unsigned sum from wrapping in a short section: size 7 gives 0 + 8
            // <= 7 and no pass, while 4096 bytes end at offset 4088.
            for (uint32_t at = 0; at + sizeof factor <= section.size; ++at) {
                // Matches the exact bit pattern of the double, so a factor stored as a float does
                // not count as a copy.
                if (std::memcmp(bytes + at, &factor, sizeof factor) != 0) continue;
                ++copies;
                EXPECT_FALSE(section.writable())
                    << factor << " at " << image->describe(section.start + at) << " is writable";
            }
        }
        // Without this count a factor that is nowhere in the image would pass, as the loop above
        // would have nothing to reject.
        EXPECT_GT(copies, 0) << factor << " is not in the image";
    }
}

TEST_P(PeImage, BaseRelocationsAreKept) {
    uint32_t bytes = 0;
    const unsigned char* relocations = image->directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, &bytes);
    ASSERT_NE(relocations, nullptr) << "no base relocation directory";
    // A relocation block opens with an 8-byte header, its page address and its size, so only a
    // larger directory has room for an entry.
    EXPECT_GT(bytes, 8u) << "the base relocation directory holds no block";
}

TEST_P(PeImage, ImportsNothingButKernel32) {
    uint32_t bytes = 0;
    auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        image->directory(IMAGE_DIRECTORY_ENTRY_IMPORT, &bytes));
    if (!descriptor) return;  // no import directory at all
    // The import table carries no count: a descriptor whose Name is zero ends it.
    for (int i = 0; descriptor[i].Name != 0 && i < 64; ++i) {
        const char* name = reinterpret_cast<const char*>(image->at_rva(descriptor[i].Name));
        // Case is ignored, so KERNEL32.dll passes as well.
        EXPECT_EQ(lstrcmpiA(name, "kernel32.dll"), 0)
            << "import " << i << ": expected kernel32.dll at most, got " << name;
    }
}

TEST_P(PeImage, ExportsExactlyTheTwoRecordsAsData) {
    uint32_t bytes = 0;
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        image->directory(IMAGE_DIRECTORY_ENTRY_EXPORT, &bytes));
    ASSERT_NE(exports, nullptr) << "no export directory";
    const char* dll_name = reinterpret_cast<const char*>(image->at_rva(exports->Name));
    EXPECT_STREQ(dll_name, GetParam()) << "the library name recorded with the exports";
    EXPECT_EQ(exports->TimeDateStamp, 0u) << "export directory TimeDateStamp";
    ASSERT_EQ(exports->NumberOfNames, 2u) << "exported names";

    // The address table holds ordinals 1 and 2 and nothing else: no empty slot, no third export.
    auto* functions = reinterpret_cast<const DWORD*>(image->at_rva(exports->AddressOfFunctions));
    // With base 1 and two slots the ordinals are 1 and 2. Both checks are fatal because the record
    // loop below indexes functions with ordinal - Base, which must come to 0 or 1.
    ASSERT_EQ(exports->Base, 1u) << "ordinal base";
    ASSERT_EQ(exports->NumberOfFunctions, 2u) << "slots of the export address table";
    for (uint32_t i = 0; i < exports->NumberOfFunctions; ++i)
        EXPECT_NE(functions[i], 0u) << "ordinal " << exports->Base + i << " is an empty slot";
    auto* names = reinterpret_cast<const DWORD*>(image->at_rva(exports->AddressOfNames));
    auto* ordinals = reinterpret_cast<const WORD*>(image->at_rva(exports->AddressOfNameOrdinals));
    std::map<std::string, uint32_t> ordinal_by_name;
    // The name ordinal table holds slot indexes without the base: slot 1 plus base 1 is ordinal 2.
    // Collecting into a map makes the comparison independent of the order of the names.
    for (uint32_t i = 0; i < exports->NumberOfNames; ++i)
        ordinal_by_name[reinterpret_cast<const char*>(image->at_rva(names[i]))] =
            exports->Base + ordinals[i];
    EXPECT_EQ(ordinal_by_name, (std::map<std::string, uint32_t>{{"ImportTable", 1}, {"Linkage", 2}}));

    const uint32_t export_start = Address(exports);
    const struct {
        const char* name;
        uint32_t ordinal;
        uint32_t bytes;
    } records[] = {{"ImportTable", 1, 16}, {"Linkage", 2, 32}};
    for (const auto& row : records) {
        uint32_t by_name = uint32_t(reinterpret_cast<uintptr_t>(GetProcAddress(module.handle(), row.name)));
        uint32_t by_ordinal =
            uint32_t(reinterpret_cast<uintptr_t>(
                GetProcAddress(module.handle(), MAKEINTRESOURCEA(row.ordinal))));
        EXPECT_NE(by_name, 0u) << row.name << " is not found by name";
        EXPECT_EQ(by_ordinal, by_name) << row.name << ": ordinal " << row.ordinal << " gives "
                                       << image->describe(by_ordinal) << ", the name gives "
                                       << image->describe(by_name);
        // A slot whose address falls inside the export directory itself holds the text of a
        // forwarder, not the record. The directory's start and size were kept for this comparison.
        uint32_t entry = image->base() + functions[row.ordinal - exports->Base];
        EXPECT_FALSE(entry >= export_start && entry < export_start + bytes)
            << row.name << " is forwarded elsewhere";
        // The lookup takes the record's size, 16 or 32 bytes, along with its address. A null
        // result must stop the test here, as the next check reads through the pointer.
        const ImageSection* section = image->section_of(by_name, row.bytes);
        ASSERT_NE(section, nullptr) << row.name << " at " << image->describe(by_name);
        EXPECT_TRUE(section->writable() && !section->executable() &&
                    (section->characteristics & IMAGE_SCN_CNT_INITIALIZED_DATA))
            << row.name << ": expected initialised, writable, non-executable data; section "
            << section->name << " has characteristics 0x" << std::hex << section->characteristics;
    }
    // Ordinal 3 is the first one past the two slots, so the loader must find nothing there.
    EXPECT_EQ(GetProcAddress(module.handle(), MAKEINTRESOURCEA(3)), nullptr)
        << "something is exported at ordinal 3";
}

TEST_P(PeImage, ResourcesCarryNoTimeStamp) {
    auto* resources = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(
        image->directory(IMAGE_DIRECTORY_ENTRY_RESOURCE));
    ASSERT_NE(resources, nullptr) << "no resource directory";
    EXPECT_EQ(resources->TimeDateStamp, 0u) << "resource directory TimeDateStamp";
    uint32_t debug_bytes = 0;
    EXPECT_EQ(image->directory(IMAGE_DIRECTORY_ENTRY_DEBUG, &debug_bytes), nullptr)
        << "a debug directory (which carries time stamps) is present, " << debug_bytes << " bytes";
}

// Values gets a single name, so the suite runs for the module under test alone, with TestNameOf
// supplying the test's suffix.
INSTANTIATE_TEST_SUITE_P(EveryModule, PeImage, testing::Values(ModuleUnderTest()),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
