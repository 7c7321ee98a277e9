// A panel of a test's own: a scratch folder holding a panel file, a background bitmap of one colour
// and copies of the modules the test names, so that every path a panel line resolves is the test's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PanelFolder {
public:
    PanelFolder();
    ~PanelFolder();
    PanelFolder(const PanelFolder&) = delete;
    PanelFolder& operator=(const PanelFolder&) = delete;

    const std::string& path() const { return folder_; }  // with its trailing backslash
    std::string File(const std::string& name) const { return folder_ + name; }

    // A 24-bit BMP of `width` x `height` in `colour` (0xRRGGBB), named `name`.
    void WriteBackground(const std::string& name, int width, int height, uint32_t colour) const;
    void Write(const std::string& name, const std::string& content) const;
    // A folder inside it, removed with it.
    void MakeFolder(const std::string& name);
    // A built module copied in: "tarvik.gau" from the modules folder, or a path below bin/.
    void CopyModule(const std::string& from, const std::string& name) const;

private:
    std::string folder_;
    std::vector<std::string> inner_;
};

// The build's modules folder and its bin/ folder, with trailing backslashes.
std::string ModulesFolder();
std::string ReadWholeFile(const std::string& path);
