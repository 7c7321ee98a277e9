// A loaded gauge module seen as the Windows loader laid it out: its image range, its sections and
// the PE headers in memory. The tests use it to say where an address lies (code, writable data)
// and to read words at raw addresses, the way the host reads the records.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ImageSection {
    std::string name;
    uint32_t start = 0;  // absolute address in this process
    uint32_t size = 0;   // bytes in memory (VirtualSize)
    uint32_t characteristics = 0;

    bool contains(uint32_t address, uint32_t bytes) const {
        return address >= start && bytes <= size && address - start <= size - bytes;
    }
    bool executable() const { return characteristics & IMAGE_SCN_MEM_EXECUTE; }
    bool writable() const { return characteristics & IMAGE_SCN_MEM_WRITE; }
};

class ModuleImage {
public:
    explicit ModuleImage(HMODULE module);

    uint32_t base() const { return base_; }
    uint32_t size() const { return size_; }
    const IMAGE_NT_HEADERS32& nt() const { return *nt_; }
    const std::vector<ImageSection>& sections() const { return sections_; }

    bool contains(uint32_t address, uint32_t bytes = 1) const {
        return address >= base_ && bytes <= size_ && address - base_ <= size_ - bytes;
    }
    // The section holding all of [address, address + bytes), or null.
    const ImageSection* section_of(uint32_t address, uint32_t bytes = 1) const;
    bool in_code(uint32_t address) const;
    bool in_writable_data(uint32_t address, uint32_t bytes) const;

    // Where data directory `index` lies in memory; null when the directory is absent.
    const unsigned char* directory(unsigned index, uint32_t* bytes = nullptr) const;
    const unsigned char* at_rva(uint32_t rva) const {
        return reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(base_ + rva));
    }

    std::string describe(uint32_t address) const;  // "0x6904a000 (.data+0x0)" or "... (outside)"

private:
    uint32_t base_ = 0;
    uint32_t size_ = 0;
    const IMAGE_NT_HEADERS32* nt_ = nullptr;
    std::vector<ImageSection> sections_;
};

// The whole file, for the fields the loader may rewrite in memory (the preferred base).
std::vector<unsigned char> ReadWholeFile(const std::string& path);

// Little-endian words at raw addresses, as the host reads records.
inline uint32_t WordAt(uint32_t address) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), 4);
    return word;
}
inline uint32_t WordIn(const unsigned char* bytes, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, bytes + offset, 4);
    return word;
}
inline uint32_t Address(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
inline const unsigned char* Bytes(uint32_t address) {
    return reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(address));
}
