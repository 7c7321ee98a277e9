/*
 * Makes and removes a folder under the temporary folder, with the process id in its name so that
 * test programs running at once do not share one.
 */
#include "scratch_folder.h"

#include <windows.h>

namespace {

std::string TempFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

}  // namespace

std::string MakeScratchFolder(const std::string& prefix) {
    std::string folder = TempFolder() + prefix + "-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void RemoveScratchFolder(const std::string& folder) {
    const std::string temp = TempFolder();
    if (folder.empty() || folder.rfind(temp, 0) != 0 || folder.size() <= temp.size()) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        // DeleteFileA fails on ".", ".." and subfolders, so only files go; a subfolder left behind
        // makes RemoveDirectoryA fail too.
        do DeleteFileA((folder + found.cFileName).c_str());
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}
