/*
 * Saves pictures as PNG and loads images through GDI+. Both save methods put their pixels in a
 * GDI+ bitmap and end in SaveBitmapAtomically, which finds the encoder, writes a temporary file
 * and renames it over the target. Loading decodes into the caller's own pixel buffer. Each public
 * method calls EnsureGdiplus first, since GDI+ must be running before a bitmap is made. Failure
 * returns false with the reason in `error`; success leaves `error` as it was.
 */
#include "drawing_png.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "drawing_gdiplus.h"

namespace {

// Uses the ANSI code page because the same path also goes to CreateFileA and MoveFileExA, so GDI+
// opens the file they name. The length counts the ending null: "a.png" gives 6, the string holds
// 5, and the null lands on its own terminator. A failed conversion gives an empty string.
std::wstring Wide(const std::string& text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    return wide;
}

bool PngEncoder(CLSID& clsid) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    // Sized by `bytes`, not by `count` structures: the strings that the entries point to,
    // `MimeType` among them, lie in the same block, so it must outlive the loop.
    std::vector<unsigned char> storage(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(storage.data());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") {
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

std::string WindowsError(DWORD code) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the text argument is the address of a pointer, and the buffer is
    // released with LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // arguments are passed.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

// `bitmap` written to `path` through a temporary file beside it.
bool SaveBitmapAtomically(Gdiplus::Bitmap& bitmap, const std::string& path, std::string& error) {
    CLSID png{};
    if (!PngEncoder(png)) {
        error = "this system's GDI+ has no PNG encoder";
        return false;
    }
    // Beside the target, so the rename stays on one volume, where it needs no copy. The process id
    // keeps two processes saving the same path apart: process 1234 writes "a.png.part1234".
    std::string temporary = path + ".part" + std::to_string(GetCurrentProcessId());
    // Made first by hand, so that a folder that is missing or read-only is reported in words.
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot write " + path + ": " + WindowsError(GetLastError());
        return false;
    }
    // The file was opened with no sharing, so GDI+ could not open it for writing while this handle
    // lived.
    CloseHandle(file);
    Gdiplus::Status status = bitmap.Save(Wide(temporary).c_str(), &png, nullptr);
    if (status != Gdiplus::Ok) {
        DeleteFileA(temporary.c_str());
        error = "cannot write " + path + " (GDI+ status " + std::to_string(status) + ")";
        return false;
    }
    if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Read before DeleteFileA, which may replace the last error with its own.
        DWORD code = GetLastError();
        DeleteFileA(temporary.c_str());
        error = "cannot write " + path + ": " + WindowsError(code);
        return false;
    }
    return true;
}

}  // namespace

bool SavePngAtomically(const Picture& picture, const std::string& path, std::string& error) {
    EnsureGdiplus();
    // Straight ARGB is GDI+'s PixelFormat32bppARGB exactly; the bitmap only borrows the pixels.
    Gdiplus::Bitmap bitmap(picture.width, picture.height, picture.width * 4,
                           PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(const_cast<uint32_t*>(picture.pixels.data())));
    return SaveBitmapAtomically(bitmap, path, error);
}

bool SaveIndexedPngAtomically(const IndexedPicture& picture, const std::string& path,
                              std::string& error) {
    EnsureGdiplus();
    if (picture.palette.empty() || picture.palette.size() > 256 ||
        picture.indices.size() != size_t(picture.width) * picture.height) {
        error = "cannot write " + path + ": not a palettised picture of up to 256 colours";
        return false;
    }
    // 8 bits per pixel whatever the source's depth: GDI+ writes the palette it is given, of any
    // length, and every index unchanged.
    Gdiplus::Bitmap bitmap(picture.width, picture.height, PixelFormat8bppIndexed);
    std::vector<unsigned char> storage(sizeof(Gdiplus::ColorPalette) +
                                       picture.palette.size() * sizeof(Gdiplus::ARGB));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(storage.data());
    palette->Flags = 0;
    palette->Count = UINT(picture.palette.size());
    for (size_t i = 0; i < picture.palette.size(); ++i)
        palette->Entries[i] = 0xFF000000u | picture.palette[i];
    Gdiplus::Rect all(0, 0, picture.width, picture.height);
    Gdiplus::BitmapData data{};
    if (bitmap.SetPalette(palette) != Gdiplus::Ok ||
        bitmap.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &data) !=
            Gdiplus::Ok) {
        error = "cannot write " + path + ": GDI+ cannot make a palettised bitmap";
        return false;
    }
    // Copied row by row because GDI+ pads rows to a multiple of four bytes: a width of 5 has a
    // stride of 8. One copy of the whole block would slant the picture.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.indices.data() + size_t(y) * picture.width, picture.width,
                    static_cast<unsigned char*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
    bitmap.UnlockBits(&data);
    return SaveBitmapAtomically(bitmap, path, error);
}

bool LoadPicture(const std::string& path, Picture& picture, std::string& error) {
    EnsureGdiplus();
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(Wide(path).c_str()));
    // FromFile can return an object even when the file did not load, so its status is tested too.
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) {
        error = "cannot read " + path + " as an image";
        return false;
    }
    picture = Picture(int(bitmap->GetWidth()), int(bitmap->GetHeight()));
    Gdiplus::Rect all(0, 0, picture.width, picture.height);
    Gdiplus::BitmapData data{};
    data.Width = picture.width;
    data.Height = picture.height;
    data.Stride = picture.width * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    // With ImageLockModeUserInputBuf, GDI+ decodes straight into this buffer, so its size and
    // stride must match the picture. If decoding fails, `picture` has already been replaced.
    data.Scan0 = picture.pixels.data();
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        error = "cannot decode the pixels of " + path;
        return false;
    }
    bitmap->UnlockBits(&data);
    return true;
}
