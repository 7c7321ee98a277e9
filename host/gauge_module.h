// A gauge module loaded the way the host loads one: LoadLibrary on the real file, then its two
// exported records looked up by name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "../framework/module_records.h"
#include "../framework/mouse_records.h"

class GaugeModule {
public:
    // Loads `path`; on failure error() says why and every accessor returns null.
    explicit GaugeModule(const std::string& path);
    ~GaugeModule();
    GaugeModule(const GaugeModule&) = delete;
    GaugeModule& operator=(const GaugeModule&) = delete;

    bool loaded() const { return linkage_ != nullptr; }
    const std::string& error() const { return error_; }

    HMODULE handle() const { return handle_; }
    ImportTableRecord* import_table() const { return import_table_; }
    LinkageRecord* linkage() const { return linkage_; }
    GaugeHeader* header() const { return linkage_ ? linkage_->gauges[0] : nullptr; }
    // Every gauge header Linkage lists, up to its null end: at most kMostGauges, and only while
    // each word of the list lies inside the image (GaugeLayoutProblem says whether each is usable).
    static constexpr size_t kMostGauges = 16;
    std::vector<GaugeHeader*> gauges() const;

    // The `bytes` bytes at `address` lie wholly inside the loaded image, so the host may read them.
    bool holds(const void* address, size_t bytes) const;

    // The module's writable data, where every record lives, for before/after comparisons: the
    // section the loader maps writable, whatever it is named.
    struct Bytes {
        unsigned char* start = nullptr;
        size_t size = 0;
    };
    Bytes writable_data() const;

    // Hands the module the host's service table, as the host does before calling anything.
    void bind(PanelServices* services) const { import_table_->panel.services = services; }

private:
    HMODULE handle_ = nullptr;
    ImportTableRecord* import_table_ = nullptr;
    LinkageRecord* linkage_ = nullptr;
    std::string error_;
};

// The elements of a gauge in link order: from the header's top list through each next_list.
// Stops after `limit` elements so a broken chain cannot loop forever.
std::vector<ElementHeader*> WalkElements(const GaugeHeader& header, size_t limit = 64);

// The folder the build put the modules in (next to the test programs' build tree).
std::string ModulePath(const char* file_name);

// A module as a person names it on a command line: the path as given, or, for a bare file name
// not in the current folder, the one in this build's modules folder (ModulePath).
std::string ResolveModulePath(const std::string& given);
// `path` made absolute, so that LoadLibrary searches nowhere else for the file.
std::string FullPath(const std::string& path);
