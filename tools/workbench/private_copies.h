// Private copies of a module file. Windows keeps a loaded library's file locked, so a build could
// not replace a module the workbench had loaded; the workbench loads a copy instead and leaves the
// original free. Every copy lives in a folder of this process's own under the temporary folder, in
// a numbered subfolder so that it keeps the original's file name (the name a fault's address is
// given in), and all of it is removed when the copies go.
#pragma once

#include <string>

class PrivateCopies {
public:
    PrivateCopies();
    ~PrivateCopies();  // removes every copy still there, and the folder
    PrivateCopies(const PrivateCopies&) = delete;
    PrivateCopies& operator=(const PrivateCopies&) = delete;

    // Copies `original` into a new subfolder; false with `error` when it cannot be copied (the file
    // is gone, or still being written and not shared for reading).
    bool Make(const std::string& original, std::string& copy, std::string& error);
    // Removes one copy and its subfolder; a copy still loaded stays until the folder goes.
    void Remove(const std::string& copy);

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    int made_ = 0;
};
