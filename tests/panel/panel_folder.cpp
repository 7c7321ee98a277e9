/*
 * Builds a scratch folder on disk for one test and clears it away when the object goes. The
 * writers and CopyModule put files under that folder and throw when a file cannot be created or
 * copied, so a test stops at its setup. Subfolders must be made through MakeFolder, whose list the
 * destructor works from.
 */
#include "panel_folder.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "child_process.h"
#include "drawing_bitmap.h"
#include "drawing_picture.h"
#include "scratch_folder.h"


PanelFolder::PanelFolder() : folder_(MakeScratchFolder("gauge-panel-test")) {}
PanelFolder::~PanelFolder() {
    // Last made goes first, so a folder inside another is gone before its parent, as
    // RemoveDirectoryA takes only empty folders.
    for (auto inner = inner_.rbegin(); inner != inner_.rend(); ++inner) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((File(*inner) + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            // The search also yields "." and "..", which DeleteFileA refuses because they are
            // directories.
            do DeleteFileA((File(*inner) + "\\" + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(File(*inner).c_str());
    }
    RemoveScratchFolder(folder_);
}

void PanelFolder::MakeFolder(const std::string& name) {
    CreateDirectoryA(File(name).c_str(), nullptr);
    inner_.push_back(name);
}

void PanelFolder::Write(const std::string& name, const std::string& content) const {
    HANDLE file = CreateFileA(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + File(name));
    DWORD wrote = 0;
    WriteFile(file, content.data(), DWORD(content.size()), &wrote, nullptr);
    CloseHandle(file);
}

void PanelFolder::WriteBackground(const std::string& name, int width, int height, uint32_t colour) const {
    std::string error;
    // The colour comes without alpha; the OR makes it opaque.
    if (!SaveBitmapFile(Picture(width, height, 0xFF000000u | colour), File(name), error)) throw std::runtime_error(error);
}

void PanelFolder::CopyModule(const std::string& from, const std::string& name) const {
    // A backslash marks a path below bin/, as in "fault-fixtures\late_fault.gau".
    std::string source = from.find('\\') == std::string::npos ? ModulesFolder() + from : BinFolder() + from;
    if (!CopyFileA(source.c_str(), File(name).c_str(), FALSE))
        throw std::runtime_error("cannot copy " + source + " to " + File(name));
}

std::string ModulesFolder() { return BinFolder() + "..\\modules\\"; }

std::string ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened reads as empty, so callers check for that.
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string content(size_t(GetFileSize(file, nullptr)), '\0');
    DWORD got = 0;
    ReadFile(file, content.data(), DWORD(content.size()), &got, nullptr);
    CloseHandle(file);
    content.resize(got);
    return content;
}
