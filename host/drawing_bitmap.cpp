/*
 * Converts between Windows bitmaps and 32-bit pixels held top row first. LoadKeyedBitmap reads a
 * module's resource and picks the keying by depth: palette indices up to 8 bits, the colour black
 * above that. OpaqueRuns then lists what is left visible. LoadBitmapFile and SaveBitmapFile handle
 * whole opaque pictures and apply no key.
 */
#include "drawing_bitmap.h"

#include "drawing_picture.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t FromQuad(const RGBQUAD& quad) {
    return kOpaque | uint32_t(quad.rgbRed) << 16 | uint32_t(quad.rgbGreen) << 8 | quad.rgbBlue;
}

// A palettised bitmap: the stored indices decide, so entry 0 is the key even if another entry
// holds the same colour.
void KeyByPaletteEntry0(HBITMAP handle, const DIBSECTION& dib, KeyedBitmap& bitmap) {
    // GetDIBColorTable reads from the bitmap selected into a device context, hence the temporary
    // one. Entries the bitmap does not define stay black.
    RGBQUAD palette[256] = {};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle);
    GetDIBColorTable(dc, 0, 256, palette);
    SelectObject(dc, old);
    DeleteDC(dc);

    const int bpp = dib.dsBm.bmBitsPixel;
    const int stride = dib.dsBm.bmWidthBytes;
    // A positive height means the bottom row is stored first: with 10 rows, picture row 0 is then
    // read from stored row 9.
    const bool bottom_up = dib.dsBmih.biHeight > 0;
    const auto* bits = static_cast<const unsigned char*>(dib.dsBm.bmBits);
    for (int y = 0; y < bitmap.height; ++y) {
        const unsigned char* row = bits + size_t(bottom_up ? bitmap.height - 1 - y : y) * stride;
        for (int x = 0; x < bitmap.width; ++x) {
            int bit = x * bpp;
            // The leftmost pixel sits in a byte's highest bits. At 4 bits per pixel, x = 3 starts
            // at bit 12: byte 1, shift 8 - 4 - 4 = 0, so its low half. At 8 bits the shift is 0
            // and the mask keeps the whole byte.
            unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
            bitmap.pixels[size_t(y) * bitmap.width + x] = index == 0 ? 0 : FromQuad(palette[index]);
        }
    }
}

// Any other format: read as 32-bit colour and key on black.
bool KeyByBlack(HBITMAP handle, KeyedBitmap& bitmap) {
    // Rows of 32-bit pixels need no padding, so GetDIBits can fill the pixel vector directly.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap.width;
    info.bmiHeader.biHeight = -bitmap.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    int rows = GetDIBits(dc, handle, 0, bitmap.height, bitmap.pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows != bitmap.height) return false;
    for (uint32_t& pixel : bitmap.pixels) {
        // The top byte of a BI_RGB pixel carries no colour, so it is cleared before the test for
        // black and set to opaque afterwards: 0x00102030 becomes 0xFF102030.
        pixel &= 0x00FFFFFFu;
        pixel = pixel == 0 ? 0 : pixel | kOpaque;
    }
    return true;
}

}  // namespace

bool LoadKeyedBitmap(HMODULE module, uint32_t resource_id, KeyedBitmap& bitmap,
                     std::string& error) {
    // LR_CREATEDIBSECTION keeps the stored format and gives access to the bits. Converted to the
    // screen's format, the bitmap would lose the palette indices that the key depends on.
    auto* handle = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(resource_id),
                                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!handle) {
        error = "the module has no bitmap resource " + std::to_string(resource_id);
        return false;
    }
    DIBSECTION dib{};
    // GetObject fills a whole DIBSECTION only for a DIB section; for another kind of bitmap it
    // returns a smaller size, which is refused here.
    if (GetObjectA(handle, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits ||
        dib.dsBm.bmWidth <= 0 || dib.dsBm.bmHeight <= 0) {
        DeleteObject(handle);
        error = "bitmap resource " + std::to_string(resource_id) + " cannot be read";
        return false;
    }
    bitmap.width = dib.dsBm.bmWidth;
    bitmap.height = dib.dsBm.bmHeight;
    bitmap.bits_per_pixel = dib.dsBm.bmBitsPixel;
    bitmap.pixels.assign(size_t(bitmap.width) * bitmap.height, 0);
    bool ok = true;
    if (bitmap.bits_per_pixel <= 8)
        KeyByPaletteEntry0(handle, dib, bitmap);
    else
        ok = KeyByBlack(handle, bitmap);
    DeleteObject(handle);
    if (!ok) error = "bitmap resource " + std::to_string(resource_id) + " cannot be decoded";
    return ok;
}

// Runs come out top to bottom and left to right, and none spans two rows. A row of clear, opaque,
// opaque, clear, opaque gives a run at x = 1 of length 2 and one at x = 4 of length 1; a fully
// clear row gives none.
std::vector<OpaqueRun> OpaqueRuns(const KeyedBitmap& bitmap) {
    std::vector<OpaqueRun> runs;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width;) {
            if (!(bitmap.at(x, y) >> 24)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < bitmap.width && bitmap.at(x, y) >> 24) ++x;
            runs.push_back({y, start, x - start});
        }
    return runs;
}

bool LoadBitmapFile(const std::string& path, Picture& picture, std::string& error) {
    // The path is examined first so that a missing file and a folder get their own messages;
    // LoadImage reports just a null handle for either.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = path + (attributes == INVALID_FILE_ATTRIBUTES ? " is not there" : " is a folder, not a bitmap");
        return false;
    }
    auto* handle = static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    BITMAP header{};
    if (!handle || !GetObjectA(handle, sizeof header, &header) || header.bmWidth <= 0 ||
        header.bmHeight <= 0) {
        if (handle) DeleteObject(handle);
        error = path + " cannot be read as a Windows bitmap (BMP)";
        return false;
    }
    picture = Picture(header.bmWidth, header.bmHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    int rows = GetDIBits(dc, handle, 0, UINT(picture.height), picture.pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(handle);
    // GetDIBits returns the number of rows it copied, so a smaller count means the picture is
    // incomplete.
    if (rows != picture.height) {
        error = "the pixels of " + path + " cannot be decoded";
        return false;
    }
    // GetDIBits supplies no usable alpha here, so every pixel is made opaque, black ones included.
    for (uint32_t& pixel : picture.pixels) pixel |= 0xFF000000u;
    return true;
}

bool SaveBitmapFile(const Picture& picture, const std::string& path, std::string& error) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    int stride = (picture.width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + DWORD(stride) * DWORD(picture.height);
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    info.biHeight = picture.height;  // bottom-up, as bitmaps are stored
    info.biPlanes = 1;
    info.biBitCount = 24;
    // The vector starts out zeroed, which also supplies the padding bytes that the loop never
    // writes.
    std::vector<char> rows(size_t(stride) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // The file's first row is the picture's last, to match the positive height in the
            // header.
            uint32_t pixel = picture.at(x, picture.height - 1 - y);
            char* out = &rows[size_t(y) * stride + size_t(x) * 3];
            // BMP stores each pixel as blue, green, red, the lowest byte of the packed value
            // first.
            out[0] = char(pixel & 0xFF), out[1] = char(pixel >> 8 & 0xFF), out[2] = char(pixel >> 16 & 0xFF);
        }
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    bool written = handle != INVALID_HANDLE_VALUE && WriteFile(handle, &file, sizeof file, &wrote, nullptr) &&
                   WriteFile(handle, &info, sizeof info, &wrote, nullptr) &&
                   WriteFile(handle, rows.data(), DWORD(rows.size()), &wrote, nullptr) && wrote == rows.size();
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!written) error = "cannot write " + path;
    return written;
}
