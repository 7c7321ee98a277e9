/*
 * Loads a whole PE file into memory and accounts for its bytes by headers, sections, resources and
 * trailing data. ReadModuleLayout checks the two signatures, then goes through the section table
 * once, adding a record per section. When the resource tree begins at a section's start, a
 * ResourceWalk descends it and adds bitmap and version sizes to the same layout. Reads of the
 * file's structures go through FileBytes, whose bounds check turns a bad offset into a false
 * return and, in the end, an error text.
 */
#include "module_layout.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kBitmapResource = 2;   // RT_BITMAP
constexpr uint32_t kVersionResource = 16; // RT_VERSION
constexpr uint32_t kSubdirectoryBit = 0x80000000u;

// Text past 255 characters is cut off, since vsnprintf stops at the buffer size and still
// terminates it.
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

class FileBytes {
public:
    explicit FileBytes(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    size_t size() const { return bytes_.size(); }
    // The offset is compared first so that the subtraction cannot wrap. Adding offset and length
    // instead could overflow and let a huge offset through.
    bool Has(size_t offset, size_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    // Copies the bytes out rather than casting a pointer, so a record may sit at any alignment.
    // Record must be a plain struct. On false the record is left untouched.
    template <class Record>
    bool Read(size_t offset, Record& record) const {
        if (!Has(offset, sizeof(Record))) return false;
        std::memcpy(&record, bytes_.data() + offset, sizeof(Record));
        return true;
    }

private:
    std::vector<unsigned char> bytes_;
};

uint32_t NeededBitmapBytes(const BITMAPINFOHEADER& info) {
    uint32_t colours = info.biClrUsed;
    // A zero biClrUsed means a full palette at 8 bits or fewer: 4 bits gives 16 colours, 8 bits
    // gives 256. Deeper bitmaps get no palette unless the count is set.
    if (colours == 0 && info.biBitCount <= 8) colours = 1u << info.biBitCount;
    // Rows round up to 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
    // so 32 bytes.
    uint32_t row = (static_cast<uint32_t>(info.biWidth) * info.biBitCount + 31) / 32 * 4;
    // A negative height marks a top-down bitmap; only its magnitude counts here.
    uint32_t rows = static_cast<uint32_t>(info.biHeight < 0 ? -info.biHeight : info.biHeight);
    return info.biSize + colours * static_cast<uint32_t>(sizeof(RGBQUAD)) + row * rows;
}

// Walks the three levels of the resource tree (type, name, language) and files each data entry.
class ResourceWalk {
public:
    ResourceWalk(const FileBytes& file, ModuleLayout& layout, size_t rsrc_offset, uint32_t rsrc_rva)
        : file_(file), layout_(layout), base_(rsrc_offset), rva_(rsrc_rva) {}

    // Directory and entry offsets are relative to the start of the resource section. The type is
    // picked up at level 0 and the id at level 1, then both are handed down, so the language entry
    // at level 2 is filed under them.
    bool Walk(uint32_t directory, int level, uint32_t type, uint32_t id) {
        IMAGE_RESOURCE_DIRECTORY header;
        if (!file_.Read(base_ + directory, header)) return false;
        unsigned entries = header.NumberOfNamedEntries + header.NumberOfIdEntries;
        for (unsigned i = 0; i < entries; ++i) {
            IMAGE_RESOURCE_DIRECTORY_ENTRY entry;
            size_t at = base_ + directory + sizeof header + i * sizeof entry;
            if (!file_.Read(at, entry)) return false;
            uint32_t name = entry.Name;
            uint32_t target = entry.OffsetToData;
            uint32_t next_type = level == 0 ? name : type;
            uint32_t next_id = level == 1 ? name : id;
            if (target & kSubdirectoryBit) {
                // Refusing a subdirectory below level 2 also bounds the recursion when a damaged
                // tree points back to itself.
                if (level >= 2 || !Walk(target & ~kSubdirectoryBit, level + 1, next_type, next_id))
                    return false;
            } else if (!File(target, next_type, next_id)) {
                return false;
            }
        }
        return true;
    }

    uint32_t data_bytes = 0;

private:
    bool File(uint32_t data_entry, uint32_t type, uint32_t id) {
        IMAGE_RESOURCE_DATA_ENTRY data;
        if (!file_.Read(base_ + data_entry, data)) return false;
        // Counted for every type, as the caller subtracts this sum from the section's content to
        // get the directory's share.
        data_bytes += data.Size;
        // Data entries hold an RVA, not a section offset. With the section at RVA 0x5000 and file
        // offset 0x2400, data at RVA 0x5120 is read from 0x2520.
        size_t at = base_ + (data.OffsetToData - rva_);
        if (type == kBitmapResource) {
            BITMAPINFOHEADER info;
            if (!file_.Read(at, info)) return false;
            layout_.bitmaps.push_back({id, info.biWidth, info.biHeight, info.biBitCount,
                                       NeededBitmapBytes(info), data.Size});
        } else if (type == kVersionResource) {
            layout_.version_bytes += data.Size;
        } else {
            layout_.other_resource_bytes += data.Size;
        }
        return true;
    }

    const FileBytes& file_;
    ModuleLayout& layout_;
    size_t base_;
    uint32_t rva_;
};

}  // namespace

bool SectionBytes::executable() const { return characteristics & IMAGE_SCN_MEM_EXECUTE; }
bool SectionBytes::writable() const { return characteristics & IMAGE_SCN_MEM_WRITE; }
std::string SectionBytes::Access() const {
    return std::string("read") + (writable() ? ", write" : "") + (executable() ? ", execute" : "");
}

uint32_t ModuleLayout::BitmapBytesNeeded() const {
    uint32_t total = 0;
    // Sums the needed sizes, not the stored ones, so surplus bytes in a bitmap resource count
    // towards Overhead().
    for (const auto& bitmap : bitmaps) total += bitmap.needed;
    return total;
}

uint32_t ModuleLayout::AlignmentPadding() const {
    uint32_t padding = header_bytes - header_content;
    for (const auto& section : sections) padding += section.file_bytes - section.content;
    return padding;
}

// Failure is reported through error alone; fields filled before it keep their values, so check
// error first.
ModuleLayout ReadModuleLayout(const std::string& path) {
    ModuleLayout layout;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        layout.error = "cannot open " + path;
        return layout;
    }
    // Stream buffer iterators take the raw bytes without skipping whitespace; the empty braces
    // stand for the end iterator.
    FileBytes file(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}));
    layout.file_size = static_cast<uint32_t>(file.size());

    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    // The order matters: e_lfanew is used as an offset only once the DOS header has been read and
    // its magic matched.
    if (!file.Read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !file.Read(dos.e_lfanew, nt) || nt.Signature != IMAGE_NT_SIGNATURE) {
        layout.error = path + " is not a PE file";
        return layout;
    }
    layout.file_alignment = nt.OptionalHeader.FileAlignment;
    layout.header_bytes = nt.OptionalHeader.SizeOfHeaders;
    // The section table follows the optional header, whose size comes from the file. With e_lfanew
    // 128 and an optional header of 224 bytes, it starts at 128 + 24 + 224 = 376.
    size_t section_table = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                           nt.FileHeader.SizeOfOptionalHeader;
    unsigned count = nt.FileHeader.NumberOfSections;
    layout.dos_bytes = static_cast<uint32_t>(dos.e_lfanew);
    layout.pe_header_bytes = static_cast<uint32_t>(section_table - dos.e_lfanew);
    layout.header_content =
        static_cast<uint32_t>(section_table + count * sizeof(IMAGE_SECTION_HEADER));

    uint32_t end_of_sections = layout.header_bytes;
    for (unsigned i = 0; i < count; ++i) {
        IMAGE_SECTION_HEADER section;
        if (!file.Read(section_table + i * sizeof section, section)) {
            layout.error = path + ": section table cut short";
            return layout;
        }
        // A name of the full eight characters has no terminator in the file, so the extra zero
        // byte supplies one.
        char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
        std::memcpy(name, section.Name, IMAGE_SIZEOF_SHORT_NAME);
        // Raw size includes padding, while virtual size may include zeroed memory absent from the
        // file. The smaller is the real content: virtual 0x1234 and raw 0x1400 give 0x1234,
        // leaving 460 bytes of padding.
        uint32_t content = std::min<uint32_t>(section.Misc.VirtualSize, section.SizeOfRawData);
        SectionBytes bytes{name, content, section.SizeOfRawData, section.Characteristics, {}};
        // The directory tables a host or the loader finds in this section.
        static const std::pair<int, const char*> kTables[] = {
            {IMAGE_DIRECTORY_ENTRY_EXPORT, "export table"},
            {IMAGE_DIRECTORY_ENTRY_IMPORT, "import table"},
            {IMAGE_DIRECTORY_ENTRY_RESOURCE, "resources"},
            {IMAGE_DIRECTORY_ENTRY_BASERELOC, "base relocations"},
        };
        for (const auto& [index, what] : kTables) {
            const IMAGE_DATA_DIRECTORY& d = nt.OptionalHeader.DataDirectory[index];
            if (d.Size != 0 && d.VirtualAddress >= section.VirtualAddress &&
                d.VirtualAddress < section.VirtualAddress + section.Misc.VirtualSize)
                bytes.tables.push_back(Format("%s (%u bytes)", what, d.Size));
        }
        layout.sections.push_back(bytes);
        // Takes the maximum because sections need not be listed in file order.
        end_of_sections =
            std::max<uint32_t>(end_of_sections, section.PointerToRawData + section.SizeOfRawData);

        const IMAGE_DATA_DIRECTORY& resources = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
        // Tree offsets count from the section's start, so the walk runs only if the directory
        // begins exactly there.
        if (resources.Size != 0 && resources.VirtualAddress == section.VirtualAddress) {
            ResourceWalk walk(file, layout, section.PointerToRawData, section.VirtualAddress);
            if (!walk.Walk(0, 0, 0, 0)) {
                layout.error = path + ": resource tree points outside the file";
                return layout;
            }
            layout.resource_directory_bytes = content - walk.data_bytes;
            layout.resource_section_file_bytes = section.SizeOfRawData;
        }
    }
    // The min keeps the unsigned subtraction from wrapping when the headers claim more than the
    // file holds; the result is then 0.
    layout.trailing_bytes = layout.file_size - std::min(layout.file_size, end_of_sections);
    return layout;
}
