#include "process_footprint.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// Committed pages of the process's own (not mapped files or images), from a walk of its address space.
size_t CommittedPrivateBytes() {
    size_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (uintptr_t at = 0; VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

// Kernel handles: the values that name an open handle. Wine hands them out from 4 upwards in steps
// of 4, lowest free first, so that they lie below the first long run of values that name none (and
// a leak fills the holes below it first). Each probe asks the wineserver, hence the short run.
unsigned ProbedHandles() {
    constexpr unsigned kRunOfNone = 1024;
    unsigned count = 0, none = 0;
    for (uintptr_t value = 4; none < kRunOfNone; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            none = 0;
        } else {
            ++none;
        }
    }
    return count;
}

// Wine's table of GDI objects, one 24-byte entry for each possible handle; an entry of type 0 is free.
// gdi32 finds it through the PEB, and a 32-bit program in a 64-bit prefix through the 64-bit TEB
// whose address Wine keeps in the 32-bit TEB's GdiBatchCount.
struct WineGdiEntry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;
    uint8_t type;
    uint8_t flags;
    uint64_t user;
};
static_assert(sizeof(WineGdiEntry) == 24);
constexpr size_t kWineGdiEntries = 0x10000;
constexpr size_t kTebPeb = 0x30, kTebGdiBatchCount = 0xF70, kPebGdiTable = 0x94;
constexpr size_t kTeb64Peb = 0x60, kPeb64GdiTable = 0xF8;

unsigned WineGdiObjects() {
    const char* teb = reinterpret_cast<const char*>(NtCurrentTeb());
    const WineGdiEntry* table = nullptr;
    if (uint32_t teb64 = *reinterpret_cast<const uint32_t*>(teb + kTebGdiBatchCount)) {
        uint64_t peb64 = *reinterpret_cast<const uint64_t*>(uintptr_t{teb64} + kTeb64Peb);
        table = reinterpret_cast<const WineGdiEntry*>(
            static_cast<uintptr_t>(*reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(peb64) + kPeb64GdiTable)));
    } else {
        const char* peb = *reinterpret_cast<const char* const*>(teb + kTebPeb);
        table = *reinterpret_cast<const WineGdiEntry* const*>(peb + kPebGdiTable);
    }
    if (table == nullptr) return 0;
    unsigned count = 0;
    for (size_t i = 0; i < kWineGdiEntries; ++i) count += table[i].type != 0;
    return count;
}

std::vector<std::string> LoadedModules() {
    HMODULE handles[1024];
    DWORD needed = 0;
    std::vector<std::string> names;
    if (!EnumProcessModules(GetCurrentProcess(), handles, sizeof handles, &needed)) return names;
    for (DWORD i = 0; i < std::min<DWORD>(needed / sizeof(HMODULE), 1024); ++i) {
        char name[MAX_PATH];
        if (GetModuleFileNameA(handles[i], name, MAX_PATH)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Megabytes(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", bytes / 1048576.0);
    return text;
}

}  // namespace

Footprint MeasureFootprint() {
    Footprint footprint;
    const bool wine = UnderWine();
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    footprint.working_set = memory.WorkingSetSize;
    footprint.private_bytes = CommittedPrivateBytes();
    DWORD handles = 0;
    footprint.handles = !wine && GetProcessHandleCount(GetCurrentProcess(), &handles) ? handles : ProbedHandles();
    footprint.gdi_objects = wine ? WineGdiObjects() : GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    footprint.modules = LoadedModules();
    return footprint;
}

std::string FootprintGrowth(const Footprint& earlier, const Footprint& later, size_t memory_slack) {
    std::string growth;
    auto count = [&](const char* what, unsigned before, unsigned after) {
        if (after > before) growth += std::string(what) + ": " + std::to_string(before) + " -> " + std::to_string(after) + "\n";
    };
    auto memory = [&](const char* what, size_t before, size_t after) {
        if (after > before + memory_slack)
            growth += std::string(what) + ": " + Megabytes(before) + " -> " + Megabytes(after) + " (more than " +
                      std::to_string(memory_slack / 1024) + " KB more)\n";
    };
    memory("private bytes", earlier.private_bytes, later.private_bytes);
    memory("working set", earlier.working_set, later.working_set);
    count("handles", earlier.handles, later.handles);
    count("GDI objects", earlier.gdi_objects, later.gdi_objects);
    if (later.modules != earlier.modules) {
        growth += "loaded modules changed:";
        for (const std::string& name : later.modules)
            if (std::find(earlier.modules.begin(), earlier.modules.end(), name) == earlier.modules.end()) growth += " +" + name;
        for (const std::string& name : earlier.modules)
            if (std::find(later.modules.begin(), later.modules.end(), name) == later.modules.end()) growth += " -" + name;
        growth += "\n";
    }
    return growth;
}

std::string Describe(const Footprint& footprint) {
    return "private " + Megabytes(footprint.private_bytes) + ", working set " + Megabytes(footprint.working_set) + ", " +
           std::to_string(footprint.handles) + " handles, " + std::to_string(footprint.gdi_objects) + " GDI objects, " +
           std::to_string(footprint.modules.size()) + " modules";
}
