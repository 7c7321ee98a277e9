/*
 * Loads a gauge module as a DLL, finds its two exported records, and reads its PE headers in
 * memory to learn where its image and writable data lie. A failed load leaves linkage_ null, and
 * gauges() then returns an empty list. Record pointers handed out point into the image, so they
 * die with the GaugeModule, whose destructor frees the library. The free functions follow a
 * gauge's element chain and turn module names into paths.
 */
#include "gauge_module.h"

#include <cstring>

GaugeModule::GaugeModule(const std::string& path) {
    handle_ = LoadLibraryA(path.c_str());
    if (!handle_) {
        error_ = "cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
        return;
    }
    auto* import_table = reinterpret_cast<ImportTableRecord*>(GetProcAddress(handle_, "ImportTable"));
    auto* linkage = reinterpret_cast<LinkageRecord*>(GetProcAddress(handle_, "Linkage"));
    if (!import_table || !linkage) {
        // The library stays mapped until the destructor frees it, but both record pointers stay
        // null, so loaded() is false.
        error_ = path + " is not a gauge module: it does not export ImportTable and Linkage";
        return;
    }
    import_table_ = import_table;
    linkage_ = linkage;
}

GaugeModule::~GaugeModule() {
    if (handle_) FreeLibrary(handle_);
}

GaugeModule::Bytes GaugeModule::writable_data() const {
    // An HMODULE is the image's base address, so the headers can be read straight from it. The
    // handle must not be null here.
    auto* base = reinterpret_cast<unsigned char*>(handle_);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    // Found by what the section allows, not by its name: from the first writable section's start
    // to the last one's end (the modules have one).
    unsigned char* start = nullptr;
    unsigned char* end = nullptr;
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (!(section->Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
        unsigned char* from = base + section->VirtualAddress;
        // The size in memory, not in the file, so zero-initialised data that the file does not
        // store is included.
        unsigned char* to = from + section->Misc.VirtualSize;
        if (!start || from < start) start = from;
        if (!end || to > end) end = to;
    }
    if (!start) return {};
    return {start, static_cast<size_t>(end - start)};
}

std::vector<GaugeHeader*> GaugeModule::gauges() const {
    std::vector<GaugeHeader*> headers;
    if (!linkage_) return headers;
    for (GaugeHeader* const* entry = linkage_->gauges;
         holds(entry, sizeof *entry) && *entry && headers.size() < kMostGauges; ++entry)
        headers.push_back(*entry);
    return headers;
}

bool GaugeModule::holds(const void* address, size_t bytes) const {
    if (!handle_ || !address) return false;
    auto base = reinterpret_cast<uintptr_t>(handle_);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    size_t size = nt->OptionalHeader.SizeOfImage;
    auto start = reinterpret_cast<uintptr_t>(address);
    // Subtracts rather than adds, so a huge address or size cannot wrap round. In an image of
    // 0x8000 bytes, 4 bytes at offset 0x7FFC fit (0x7FFC <= 0x7FFC); at 0x7FFD they do not.
    return start >= base && bytes <= size && start - base <= size - bytes;
}

std::vector<ElementHeader*> WalkElements(const GaugeHeader& header, size_t limit) {
    std::vector<ElementHeader*> chain;
    ElementList* list = header.top_elements;
    // Pointers are followed without a holds() test, so the chain must lie in readable memory; a
    // null list or element ends it.
    while (list && list->element && chain.size() < limit) {
        chain.push_back(list->element);
        list = list->element->next_list;
    }
    return chain;
}

std::string ModulePath(const char* file_name) {
    // GAUGE_MODULE_DIR names another folder; by default the modules sit in the build tree's
    // modules/ folder, beside the bin/ folder of the host's programs.
    char dir[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("GAUGE_MODULE_DIR", dir, MAX_PATH);
    // For a value too long for the buffer the call returns the size it needs, so such a value is
    // passed over like an unset one.
    if (length > 0 && length < MAX_PATH) return std::string(dir) + "\\" + file_name;
    GetModuleFileNameA(nullptr, dir, MAX_PATH);
    std::string path(dir);
    path.resize(path.find_last_of("\\/") + 1);
    return path + "..\\modules\\" + file_name;
}

std::string ResolveModulePath(const std::string& given) {
    auto exists = [](const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    if (!exists(given) && given.find_first_of("/\\:") == std::string::npos &&
        exists(ModulePath(given.c_str())))
        return ModulePath(given.c_str());
    // Also reached when neither place has the file, so a later load error names what was typed.
    return given;
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full) : path;
}
