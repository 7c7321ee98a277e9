// Watches one file for changes by polling its size and last-write time, which works the same on
// every file system and under Wine. A change is reported once the file has held still for one poll,
// so that a build still writing it is not loaded half-written.
#pragma once

#include <cstdint>
#include <string>

struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    uint64_t written = 0;  // last-write time, 100 ns units
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

class FileWatch {
public:
    explicit FileWatch(std::string path);

    // Called every poll: true once when the file has changed since the last report (or since the
    // watch began) and has not changed since the previous poll.
    bool Changed();
    // Takes the file as it is now as seen: the next change is one after this.
    void Accept();

    const std::string& path() const { return path_; }

private:
    std::string path_;
    FileStamp seen_;     // as it was when last reported or accepted
    FileStamp polled_;   // as it was at the previous poll
};
