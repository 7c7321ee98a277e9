// The resources every gauge module must carry for a host to draw it, read back through the Windows
// resource, bitmap and version APIs: each bitmap an element names, in US English, 8 bits per pixel
// with a full palette whose entry 0 is the key colour black, a needle's pivot inside its bitmap;
// and a version record that names the module's own file.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "module_under_test.h"

namespace {

constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
// Types 2 and 16 are RT_BITMAP and RT_VERSION, here in the char form that the A functions take.
const char* const kBitmapType = MAKEINTRESOURCEA(2);
const char* const kVersionType = MAKEINTRESOURCEA(16);

const char* KindName(uint32_t kind) {
    return kind == kStaticImage ? "static image" : kind == kNeedle ? "needle" : "string";
}

// chain points at records inside the loaded module, so module is declared first and outlives it.
class ModuleResources : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        ASSERT_TRUE(module.loaded()) << module.error();
        chain = WalkElements(*module.header());
        ASSERT_FALSE(chain.empty()) << "the header's top list holds no element";
    }
    std::string Element(size_t index) const {
        return std::string(ModuleUnderTest()) + " element " + std::to_string(index + 1) + " (" +
               KindName(chain[index]->kind) + ")";
    }
    GaugeModule module{ModulePath(ModuleUnderTest())};
    std::vector<ElementHeader*> chain;
};

TEST_F(ModuleResources, EveryBitmapAnElementNamesLoadsAsAn8BitKeyedBitmap) {
    for (size_t i = 0; i < chain.size(); ++i) {
        const ElementHeader& element = *chain[i];
        if (element.kind == kString) {
            EXPECT_EQ(element.resource_id, kNoResource) << Element(i) << ": a string shows no bitmap";
            continue;
        }
        const uint32_t id = element.resource_id;
        std::string which = Element(i) + ", bitmap " + std::to_string(id);
        // MAKEINTRESOURCEA keeps the low 16 bits only: unchecked, id 65537 would look up bitmap 1.
        ASSERT_TRUE(id >= 1 && id <= 0xFFFF) << which << ": not a resource number (1 to 65535)";
        HRSRC found = FindResourceExA(module.handle(), kBitmapType, MAKEINTRESOURCEA(id), kUsEnglish);
        ASSERT_NE(found, nullptr) << which << ": the module holds no such bitmap in language 1033";
        const void* data = LockResource(LoadResource(module.handle(), found));
        // At least 40 + 256 * 4 = 1064 bytes, so that the header copied below and a full palette
        // fit in the resource.
        ASSERT_GE(SizeofResource(module.handle(), found), sizeof(BITMAPINFOHEADER) + 256 * 4) << which;
        BITMAPINFOHEADER info;
        std::memcpy(&info, data, sizeof info);
        EXPECT_EQ(info.biSize, 40u) << which << ": information header size";
        EXPECT_EQ(info.biBitCount, 8) << which << ": bits per pixel";
        EXPECT_EQ(info.biCompression, DWORD(BI_RGB)) << which << ": compression";
        // A negative height would mean rows stored top-down.
        EXPECT_GT(info.biHeight, 0) << which << ": rows stored bottom-up";
        // At 8 bits per pixel, biClrUsed 0 stands for the full 256 entries.
        EXPECT_TRUE(info.biClrUsed == 0 || info.biClrUsed == 256)
            << which << ": expected a full palette, biClrUsed " << info.biClrUsed;
        RGBQUAD key;
        // The palette starts right after the header. Only the three colours are compared; the
        // reserved fourth byte is ignored.
        std::memcpy(&key, static_cast<const unsigned char*>(data) + info.biSize, sizeof key);
        EXPECT_TRUE(key.rgbRed == 0 && key.rgbGreen == 0 && key.rgbBlue == 0)
            << which << ": palette entry 0, the key colour, must be black, got (" << int(key.rgbRed)
            << ", " << int(key.rgbGreen) << ", " << int(key.rgbBlue) << ")";

        // Sizes 0, 0 without LR_DEFAULTSIZE keep the bitmap's own size, and LR_CREATEDIBSECTION
        // makes the handle a DIB section, which GetObjectA needs to fill a whole DIBSECTION.
        HANDLE loaded = LoadImageA(module.handle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                   LR_CREATEDIBSECTION);
        ASSERT_NE(loaded, nullptr) << which << ": LoadImage failed (error " << GetLastError() << ")";
        DIBSECTION section{};
        GetObjectA(loaded, sizeof section, &section);
        // The dimensions are already copied into section, so the bitmap can be freed before the
        // pivot check.
        DeleteObject(loaded);
        // Both ends count: in a bitmap 64 pixels wide, pivot x may be 0 to 63.
        if (element.kind == kNeedle) {
            // The host holds this pixel of the bitmap on the needle's centre of turn.
            EXPECT_TRUE(element.pivot.x >= 0 && element.pivot.x < section.dsBm.bmWidth &&
                        element.pivot.y >= 0 && element.pivot.y < section.dsBm.bmHeight)
                << which << ": pivot (" << element.pivot.x << ", " << element.pivot.y
                << ") lies outside the " << section.dsBm.bmWidth << " x " << section.dsBm.bmHeight
                << " bitmap";
        }
    }
}

// For a numbered resource the name pointer is the number itself. A textual name goes in as its
// address, which IS_INTRESOURCE tells apart later. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectId(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
    reinterpret_cast<std::set<uintptr_t>*>(ids)->insert(reinterpret_cast<uintptr_t>(name));
    return TRUE;
}
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::set<WORD>*>(languages)->insert(language);
    return TRUE;
}

TEST_F(ModuleResources, BitmapsAreInUsEnglishOnly) {
    std::set<uintptr_t> ids;
    EnumResourceNamesA(module.handle(), kBitmapType, CollectId, reinterpret_cast<LONG_PTR>(&ids));
    // With an empty set the loop below would pass without checking a thing.
    EXPECT_FALSE(ids.empty()) << ModuleUnderTest() << " carries no bitmap";
    for (uintptr_t id : ids) {
        ASSERT_TRUE(IS_INTRESOURCE(id)) << ModuleUnderTest() << ": a bitmap with a name, not a number";
        std::set<WORD> languages;
        EnumResourceLanguagesA(module.handle(), kBitmapType, MAKEINTRESOURCEA(id), CollectLanguage,
                               reinterpret_cast<LONG_PTR>(&languages));
        // Comparing whole sets fails on a missing US English entry as well as on an extra
        // language.
        EXPECT_EQ(languages, std::set<WORD>{kUsEnglish}) << ModuleUnderTest() << " bitmap " << id;
    }
}

// The caller must have filled block with GetFileVersionInfoA. value points into block, so the text
// is copied out as a string; a missing key gives a marker that shows up in the failure message.
std::string QueryText(std::vector<char>& block, const std::string& key) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), key.c_str(), &value, &length) || !value) return "(missing)";
    return std::string(static_cast<const char*>(value));
}

TEST_F(ModuleResources, VersionRecordNamesTheModuleFile) {
    const std::string file = ModuleUnderTest();
    // This looks in the loaded module; the rest of the test reads the version data through the
    // file's path.
    EXPECT_NE(FindResourceExA(module.handle(), kVersionType, MAKEINTRESOURCEA(1), kUsEnglish), nullptr)
        << file << ": no version resource 1 in language 1033";
    const std::string path = ModulePath(file.c_str());
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << file << ": no version information (error " << GetLastError() << ")";
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data())) << file;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The key of a single backslash selects the fixed part. fixed points into block, as
    // translation does later, so block must not be resized in between.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) &&
                length >= sizeof(VS_FIXEDFILEINFO))
        << file << ": no fixed part";
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu) << file << ": fixed part signature";
    WORD* translation = nullptr;
    // One entry is two 16-bit words, language then code page, hence at least 4 bytes; only the
    // first entry is checked.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length) && length >= 4)
        << file << ": no translation table";
    EXPECT_EQ(translation[0], 0x0409) << file << ": translation language";
    EXPECT_EQ(translation[1], 0x04b0) << file << ": translation code page";
    // The table's name joins the two words checked above in hex: 0409 for US English and 04b0 for
    // Unicode.
    const std::string table = "\\StringFileInfo\\040904b0\\";
    EXPECT_EQ(QueryText(block, table + "OriginalFilename"), file);
}

}  // namespace
