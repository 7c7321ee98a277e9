// Where the bytes of a module file go: PE headers, each section's content and its padding to the
// file alignment, and inside the resources each bitmap against the bytes it must take (info header,
// palette, rows padded to whole words), the version record and the resource directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SectionBytes {
    std::string name;
    uint32_t content = 0;     // bytes that hold something: the section's virtual size, or less
    uint32_t file_bytes = 0;  // what the section takes in the file, padded to the file alignment
    uint32_t characteristics = 0;
    std::vector<std::string> tables;  // the directory tables that lie in it ("export table", ...)

    bool executable() const;
    bool writable() const;
    std::string Access() const;  // "read, execute", "read, write", "read"
};

struct BitmapBytes {
    uint32_t id = 0;
    int32_t width = 0, height = 0;
    uint32_t bits_per_pixel = 0;
    uint32_t needed = 0;  // info header + palette + padded pixel rows
    uint32_t stored = 0;  // the resource's data size in the file
};

struct ModuleLayout {
    std::string error;  // empty when the file was read and parsed
    uint32_t file_size = 0;
    uint32_t file_alignment = 0;
    uint32_t header_content = 0;  // DOS header and stub, PE signature and headers, section table
    uint32_t header_bytes = 0;    // the same, padded: where the first section starts
    uint32_t dos_bytes = 0;       // DOS header and stub: where the PE signature starts
    uint32_t pe_header_bytes = 0; // PE signature, file header and optional header
    std::vector<SectionBytes> sections;
    std::vector<BitmapBytes> bitmaps;
    uint32_t version_bytes = 0;          // the version record's data
    uint32_t other_resource_bytes = 0;   // data of any resource that is neither
    uint32_t resource_directory_bytes = 0;  // the rest of .rsrc's content: tables, entries, gaps
    uint32_t resource_section_file_bytes = 0;  // the resource section, padded
    uint32_t trailing_bytes = 0;         // past the last section's data

    uint32_t BitmapBytesNeeded() const;
    uint32_t Overhead() const { return file_size - BitmapBytesNeeded(); }
    uint32_t AlignmentPadding() const;  // header and section padding to the file alignment
};

ModuleLayout ReadModuleLayout(const std::string& path);
