/*
 * Reports a change only when two polls in a row agree and the result differs from the stamp last
 * reported or accepted.
 */
#include "file_watch.h"

#include <windows.h>

#include <utility>

FileStamp StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    FileStamp stamp;
    // A missing file gives the default stamp, so deletion counts as a change too.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
    stamp.exists = true;
    stamp.size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    stamp.written = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 |
                    data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

FileWatch::FileWatch(std::string path) : path_(std::move(path)) { Accept(); }

bool FileWatch::Changed() {
    FileStamp now = StampOf(path_);
    bool settled = now == polled_;
    polled_ = now;
    // Stamps A, B, B report at the third poll.
    if (!settled || now == seen_) return false;
    seen_ = now;
    return true;
}

void FileWatch::Accept() { seen_ = polled_ = StampOf(path_); }
