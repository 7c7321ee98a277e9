/*
 * Tells where an address lies in a loaded module by reading its PE headers in place. An HMODULE is
 * the image's base address, so the constructor walks from the DOS header to the NT headers and
 * copies the section table with absolute start addresses; the lookups then search that copy. nt_
 * keeps pointing into the module, which must therefore stay loaded as long as the object is used.
 */
#include "module_image.h"

#include <cstdio>
#include <fstream>
#include <iterator>

ModuleImage::ModuleImage(HMODULE module) {
    // Set first, because at_rva below adds base_.
    base_ = Address(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    nt_ = reinterpret_cast<const IMAGE_NT_HEADERS32*>(at_rva(dos->e_lfanew));
    size_ = nt_->OptionalHeader.SizeOfImage;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt_);
    for (unsigned i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++section) {
        // A section name of eight characters fills its field with no closing zero; the extra byte
        // here supplies it.
        char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
        std::memcpy(name, section->Name, IMAGE_SIZEOF_SHORT_NAME);
        sections_.push_back({name, base_ + section->VirtualAddress, section->Misc.VirtualSize,
                             section->Characteristics});
    }
}

const ImageSection* ModuleImage::section_of(uint32_t address, uint32_t bytes) const {
    for (const ImageSection& section : sections_)
        if (section.contains(address, bytes)) return &section;
    return nullptr;
}

bool ModuleImage::in_code(uint32_t address) const {
    const ImageSection* section = section_of(address);
    return section && section->executable() && (section->characteristics & IMAGE_SCN_CNT_CODE);
}

bool ModuleImage::in_writable_data(uint32_t address, uint32_t bytes) const {
    const ImageSection* section = section_of(address, bytes);
    return section && section->writable() && !section->executable();
}

const unsigned char* ModuleImage::directory(unsigned index, uint32_t* bytes) const {
    const IMAGE_DATA_DIRECTORY& entry = nt_->OptionalHeader.DataDirectory[index];
    if (bytes) *bytes = entry.Size;
    if (index >= nt_->OptionalHeader.NumberOfRvaAndSizes || entry.VirtualAddress == 0) return nullptr;
    return at_rva(entry.VirtualAddress);
}

std::string ModuleImage::describe(uint32_t address) const {
    char text[64];
    // An address in the PE headers, ahead of the first section, finds no section and takes the
    // middle branch.
    const ImageSection* section = section_of(address);
    if (section)
        std::snprintf(text, sizeof text, "0x%08x (%s+0x%x)", address, section->name.c_str(),
                      address - section->start);
    else if (contains(address))
        std::snprintf(text, sizeof text, "0x%08x (image+0x%x, in no section)", address,
                      address - base_);
    else
        std::snprintf(text, sizeof text, "0x%08x (outside the module)", address);
    return text;
}

std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
