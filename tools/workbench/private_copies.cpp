/*
 * Manages a folder tree with one numbered subfolder for each call of Make. The constructor creates
 * the root, Make fills a subfolder, Remove empties one early, and the destructor clears what is
 * left. Libraries loaded from the copies must be unloaded before then, because files that cannot
 * be deleted are passed over without an error.
 */
#include "private_copies.h"

#include <windows.h>

namespace {

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Removes every file in `folder` and its subfolders, then the folders themselves.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
            else DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        // The search holds the folder open, so it is closed before the folder is removed.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

PrivateCopies::PrivateCopies() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The temporary path already ends in a backslash. The process id keeps workbenches running
    // side by side apart.
    folder_ = std::string(temp) + "gauge-workbench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
}

PrivateCopies::~PrivateCopies() { RemoveTree(folder_); }

bool PrivateCopies::Make(const std::string& original, std::string& copy, std::string& error) {
    // The number also goes up when the copy fails, so one object does not use a subfolder name
    // twice.
    std::string subfolder = folder_ + "\\" + std::to_string(++made_);
    CreateDirectoryA(subfolder.c_str(), nullptr);
    copy = subfolder + "\\" + FileName(original);
    if (CopyFileA(original.c_str(), copy.c_str(), FALSE)) return true;
    error = "cannot copy " + original + " (Windows error " + std::to_string(GetLastError()) + ")";
    // Comes after the message is built, since this call can change the last error.
    RemoveDirectoryA(subfolder.c_str());
    return false;
}

void PrivateCopies::Remove(const std::string& copy) {
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(Folder(copy).c_str());
}
