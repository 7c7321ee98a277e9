// The resources a host loads by number, read back through the Windows resource, bitmap and version
// APIs: three 8-bit bitmaps in US English and a version record.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gauge_module.h"

namespace {

// Compares each module's bitmaps and version record with fixed tables of expected values. The
// bitmap tests take one table row at a time, first reading the raw resource bytes and then letting
// Windows build a bitmap from them. The resource set tests enumerate instead of looking up, so an
// extra bitmap or language fails as surely as an absent one. The version tests work from the
// file's path and need no loaded module. This language constant is shared by the lookups and the
// enumeration check.
constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// One expected bitmap. The last two fields choose which checks apply: a zero resolution leaves the
// resolution unchecked, and colours_counted decides whether a colour count of 0 is accepted.
struct BitmapCase {
    const char* module;
    const char* role;
    WORD id;
    LONG width, height;
    LONG pixels_per_metre;  // 0: not fixed for this module
    bool colours_counted;   // colours-used and colours-important both 256 (else: a full palette)
};
// Module and id together must be unique, because the test names are built from those two.
const BitmapCase kBitmaps[] = {
    {"tarvik.gau", "face", 4096, 308, 308, 0, false},
    {"tarvik.gau", "short hand", 8192, 94, 25, 0, false},
    {"tarvik.gau", "long hand", 12288, 132, 25, 0, false},
    {"morvel.gau", "face", 4096, 425, 420, 11810, true},
    {"morvel.gau", "main needle", 8192, 160, 17, 11810, true},
    {"morvel.gau", "second needle", 12288, 11, 56, 11810, true},
};

// The row's module is loaded when the fixture is built, and SetUp stops the test if that failed,
// so the bodies can use the handle directly.
class Bitmaps : public testing::TestWithParam<BitmapCase> {
protected:
    void SetUp() override { ASSERT_TRUE(module.loaded()) << module.error(); }
    GaugeModule module{ModulePath(GetParam().module)};
};

// Labels a failure with module, number and role, such as "tarvik.gau bitmap 8192 (short hand)".
std::string Row(const BitmapCase& row) {
    return std::string(row.module) + " bitmap " + std::to_string(row.id) + " (" + row.role + ")";
}

TEST_P(Bitmaps, InfoHeaderAsTheHostReadsIt) {
    const BitmapCase& row = GetParam();
    HRSRC found = FindResourceExA(module.handle(), MAKEINTRESOURCEA(2) /* RT_BITMAP */,
                                  MAKEINTRESOURCEA(row.id), kUsEnglish);
    ASSERT_NE(found, nullptr) << Row(row) << ": not found in language 1033 (error "
                              << GetLastError() << ")";
    DWORD bytes = SizeofResource(module.handle(), found);
    // A bitmap resource starts straight at its info header, without the file header of a .bmp
    // file. The pointer leads into the loaded module and is not freed.
    const void* data = LockResource(LoadResource(module.handle(), found));
    ASSERT_NE(data, nullptr) << Row(row) << ": cannot be loaded";
    // Must come before the copy below, which reads a whole header.
    ASSERT_GE(bytes, sizeof(BITMAPINFOHEADER)) << Row(row);
    BITMAPINFOHEADER info;
    std::memcpy(&info, data, sizeof info);

    // Rows are padded to a multiple of 4 bytes. Width 94 gives (752 + 31) / 32 = 24 words, so 96
    // bytes; width 308 is already a multiple and stays 308.
    const LONG stride = (row.width * 8 + 31) / 32 * 4;
    // The size row is exact, so missing or trailing bytes both fail: 94 by 25 needs 40 + 1024 + 96
    // * 25 = 3464. The wide signed type lets LONG and DWORD fields share one table.
    const struct {
        const char* field;
        long long expected, got;
    } fields[] = {
        {"biSize", 40, info.biSize},
        {"biWidth", row.width, info.biWidth},
        {"biHeight (positive: bottom-up)", row.height, info.biHeight},
        {"biPlanes", 1, info.biPlanes},
        {"biBitCount", 8, info.biBitCount},
        {"biCompression", BI_RGB, info.biCompression},
        {"resource size (header, 256 colours, rows)", 40 + 256 * 4 + stride * row.height, bytes},
    };
    for (const auto& field : fields)
        EXPECT_EQ(field.got, field.expected) << Row(row) << ": " << field.field;
    // An uncompressed bitmap may leave this field 0; any other value must equal the padded rows.
    if (info.biSizeImage != 0)
        EXPECT_EQ(info.biSizeImage, DWORD(stride * row.height)) << Row(row) << ": biSizeImage";
    if (row.pixels_per_metre) {
        EXPECT_EQ(info.biXPelsPerMeter, row.pixels_per_metre) << Row(row) << ": biXPelsPerMeter";
        EXPECT_EQ(info.biYPelsPerMeter, row.pixels_per_metre) << Row(row) << ": biYPelsPerMeter";
    }
    if (row.colours_counted) {
        EXPECT_EQ(info.biClrUsed, 256u) << Row(row) << ": biClrUsed";
        EXPECT_EQ(info.biClrImportant, 256u) << Row(row) << ": biClrImportant";
    } else {
        // 0 means all 2^8 entries: either way the palette is full.
        EXPECT_TRUE(info.biClrUsed == 0 || info.biClrUsed == 256)
            << Row(row) << ": biClrUsed expected 256 (or 0), got " << info.biClrUsed;
    }
}

TEST_P(Bitmaps, LoadImageGivesAn8BitBitmapOfItsSize) {
    const BitmapCase& row = GetParam();
    // Zero width and height without LR_DEFAULTSIZE keep the resource's own size.
    // LR_CREATEDIBSECTION keeps its 8-bit format, where a plain load would convert to the
    // display's.
    HANDLE loaded = LoadImageA(module.handle(), MAKEINTRESOURCEA(row.id), IMAGE_BITMAP, 0, 0,
                               LR_CREATEDIBSECTION);
    ASSERT_NE(loaded, nullptr) << Row(row) << ": LoadImage failed (error " << GetLastError() << ")";
    DIBSECTION section{};
    // GetObject fills a whole DIBSECTION only for a DIB section. For another bitmap it returns the
    // smaller size of a BITMAP, which this check catches.
    int got = GetObjectA(loaded, sizeof section, &section);
    EXPECT_EQ(got, int(sizeof section)) << Row(row) << ": expected a DIB section";
    EXPECT_EQ(section.dsBm.bmWidth, row.width) << Row(row) << ": width";
    EXPECT_EQ(section.dsBm.bmHeight, row.height) << Row(row) << ": height";
    EXPECT_EQ(section.dsBm.bmBitsPixel, 8) << Row(row) << ": bits per pixel";
    DeleteObject(loaded);

    // LoadBitmap gives a bitmap matched to the display, so its depth can vary and only success is
    // checked.
    HBITMAP classic = LoadBitmapA(module.handle(), MAKEINTRESOURCEA(row.id));
    EXPECT_NE(classic, nullptr) << Row(row) << ": LoadBitmap failed";
    if (classic) DeleteObject(classic);
}

// Test names allow no dot, so the first six characters are taken, giving names such as
// tarvik_4096.
INSTANTIATE_TEST_SUITE_P(BothModules, Bitmaps, testing::ValuesIn(kBitmaps), [](const auto& info) {
    return std::string(info.param.module).substr(0, 6) + "_" + std::to_string(info.param.id);
});

// A numbered resource arrives with its number in the pointer itself, so the pointer value is
// stored. A resource with a text name would store an address and so upset the comparison.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
    reinterpret_cast<std::set<uintptr_t>*>(ids)->insert(reinterpret_cast<uintptr_t>(name));
    return TRUE;
}
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::set<WORD>*>(languages)->insert(language);
    return TRUE;
}

// What a module carries, by type: exactly the three bitmaps, each in US English alone.
class ResourceSet : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(module.loaded()) << module.error(); }
    GaugeModule module{ModulePath(GetParam())};
};

TEST_P(ResourceSet, ThreeBitmapsInUsEnglishOnly) {
    std::set<uintptr_t> ids;
    // The return value is not needed: if nothing is enumerated the set stays empty and the
    // comparison fails.
    EnumResourceNamesA(module.handle(), MAKEINTRESOURCEA(2), CollectName,
                       reinterpret_cast<LONG_PTR>(&ids));
    EXPECT_EQ(ids, (std::set<uintptr_t>{4096, 8192, 12288})) << GetParam() << ": bitmap numbers";
    for (uintptr_t id : ids) {
        // Only numbers survive MAKEINTRESOURCEA, which keeps 16 bits, so text names are passed
        // over here; the check above has already reported them.
        if (!IS_INTRESOURCE(id)) continue;
        std::set<WORD> languages;
        EnumResourceLanguagesA(module.handle(), MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(id),
                               CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
        EXPECT_EQ(languages, std::set<WORD>{kUsEnglish}) << GetParam() << " bitmap " << id;
    }
    EXPECT_NE(FindResourceExA(module.handle(), MAKEINTRESOURCEA(16) /* RT_VERSION */,
                              MAKEINTRESOURCEA(1), kUsEnglish), nullptr)
        << GetParam() << ": no version resource 1 in language 1033";
}

INSTANTIATE_TEST_SUITE_P(BothModules, ResourceSet, testing::Values("tarvik.gau", "morvel.gau"),
                         [](const auto& info) { return std::string(info.param).substr(0, 6); });

// One expected version record, with the four version numbers from most to least significant. A
// null text leaves that string unchecked.
struct VersionCase {
    const char* module;
    WORD version[4];                 // file and product version in the fixed part
    const char* file_version_text;   // null: the text is not fixed
    const char* product_version_text;
};
const VersionCase kVersions[] = {
    {"tarvik.gau", {21, 3, 0, 99}, nullptr, nullptr},
    {"morvel.gau", {1, 0, 0, 0}, "1.0.0", "1.0.0"},
};

class VersionRecord : public testing::TestWithParam<VersionCase> {};

// Returns a copy of the text, so the result does not depend on the block. An absent key gives
// "(missing)", which the callers compare or count like any other text.
std::string QueryText(std::vector<char>& block, const std::string& key) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), key.c_str(), &value, &length) || !value) return "(missing)";
    return std::string(static_cast<const char*>(value));
}

TEST_P(VersionRecord, FixedPartAndUsEnglishStrings) {
    const VersionCase& row = GetParam();
    std::string path = ModulePath(row.module);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << row.module << ": no version information (error " << GetLastError() << ")";
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data())) << row.module;

    // The root query returns a pointer into block, which must therefore outlive fixed and is the
    // only thing to release.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length))
        << row.module << ": no fixed part";
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    // MAKELONG takes the low word first, hence the swapped indexes: 21, 3, 0, 99 becomes
    // 0x00150003 and 0x00000063.
    const DWORD ms = MAKELONG(row.version[1], row.version[0]);
    const DWORD ls = MAKELONG(row.version[3], row.version[2]);
    const struct {
        const char* field;
        DWORD expected, got;
    } fields[] = {
        {"dwSignature", 0xFEEF04BD, fixed->dwSignature},
        {"dwFileVersionMS", ms, fixed->dwFileVersionMS},
        {"dwFileVersionLS", ls, fixed->dwFileVersionLS},
        {"dwProductVersionMS", ms, fixed->dwProductVersionMS},
        {"dwProductVersionLS", ls, fixed->dwProductVersionLS},
    };
    for (const auto& field : fields)
        EXPECT_EQ(field.got, field.expected) << row.module << ": " << field.field << ": expected 0x"
                                             << std::hex << field.expected << ", got 0x" << field.got;

    WORD* translation = nullptr;
    // The table is made of pairs of 16-bit words, language then code page, so 4 bytes are needed
    // before both words of the first pair are read.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length) && length >= 4)
        << row.module << ": no translation table";
    EXPECT_EQ(translation[0], 0x0409) << row.module << ": translation language";
    EXPECT_EQ(translation[1], 0x04b0) << row.module << ": translation code page";

    // The table's key is the same pair in hexadecimal: language 0409 followed by code page 04b0.
    const std::string table = "\\StringFileInfo\\040904b0\\";
    // The texts are free, but the US English table must be there with some standard string.
    int present = 0;
    for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName",
                            "OriginalFilename", "ProductName", "ProductVersion"})
        present += QueryText(block, table + key) != "(missing)";
    EXPECT_GT(present, 0) << row.module << ": string table 040904b0 holds none of the standard strings";
    // Where a text is fixed, a missing string fails too, since "(missing)" differs from "1.0.0".
    if (row.file_version_text)
        EXPECT_EQ(QueryText(block, table + "FileVersion"), row.file_version_text) << row.module;
    if (row.product_version_text)
        EXPECT_EQ(QueryText(block, table + "ProductVersion"), row.product_version_text)
            << row.module;
}

INSTANTIATE_TEST_SUITE_P(BothModules, VersionRecord, testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.module).substr(0, 6); });

}  // namespace
