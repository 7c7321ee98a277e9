#pragma once
// The parts of a 32-bit PE file that the inspector needs: headers, section table, data directories
// and base relocations, plus the mapping from addresses in the loaded image to bytes of the file.
// Nothing is loaded or run; every address is resolved through the section table.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "byte_view.h"

namespace inspect {

struct Section {
  std::string name;
  uint32_t rva = 0;
  uint32_t virtual_size = 0;
  uint32_t raw_size = 0;
  uint32_t raw_offset = 0;
  uint32_t characteristics = 0;
  uint32_t header_offset = 0;  // file offset of this entry of the section table

  // Bytes the section takes in memory, and how many of them come from the file (the rest are zero).
  uint32_t memory_size() const { return virtual_size != 0 ? virtual_size : raw_size; }
  uint32_t stored_size() const { return raw_size < memory_size() ? raw_size : memory_size(); }
  bool executable() const { return (characteristics & (kExecute | kCode)) != 0; }
  bool writable() const { return (characteristics & kWrite) != 0; }
  bool contains(uint32_t rva_in) const { return rva_in >= rva && rva_in - rva < memory_size(); }

  static constexpr uint32_t kCode = 0x00000020;
  static constexpr uint32_t kInitialisedData = 0x00000040;
  static constexpr uint32_t kUninitialisedData = 0x00000080;
  static constexpr uint32_t kExecute = 0x20000000;
  static constexpr uint32_t kRead = 0x40000000;
  static constexpr uint32_t kWrite = 0x80000000;
};

struct DataDirectory {
  uint32_t rva = 0;
  uint32_t size = 0;
  uint32_t entry_offset = 0;  // file offset of the directory's entry in the optional header
};

enum DirectoryIndex : unsigned { kExportDirectory = 0, kImportDirectory = 1, kResourceDirectory = 2, kRelocationDirectory = 5 };

// The word that holds an address: where it is in the file and what it is called, for messages.
struct Reference {
  uint64_t file_offset = 0;
  std::string what;
};

struct RelocationSummary {
  bool present = false;
  uint32_t blocks = 0;
  uint32_t highlow = 0;  // 32-bit fix-ups: the words that hold addresses
  uint32_t padding = 0;  // type-0 entries that only align a block
};

class PeImage {
 public:
  // Reads and checks the headers, the section table and the base relocations.
  static PeImage parse(std::span<const uint8_t> file);

  std::span<const uint8_t> file() const { return file_; }

  uint32_t pe_offset = 0;
  uint16_t machine = 0;
  uint16_t coff_characteristics = 0;
  uint32_t timestamp = 0;
  uint32_t symbol_table_offset = 0;
  uint16_t optional_magic = 0;
  uint32_t entry_rva = 0;
  uint32_t image_base = 0;
  uint32_t section_alignment = 0;
  uint32_t file_alignment = 0;
  uint32_t size_of_image = 0;
  uint32_t size_of_headers = 0;
  uint32_t checksum = 0;
  uint16_t subsystem = 0;
  uint16_t dll_characteristics = 0;
  std::vector<DataDirectory> directories;
  std::vector<Section> sections;
  RelocationSummary relocations;

  bool is_dll() const { return (coff_characteristics & 0x2000) != 0; }
  const DataDirectory* directory(unsigned index) const;

  bool in_image(uint32_t va) const { return va >= image_base && va - image_base < size_of_image; }
  const Section* section_of_rva(uint32_t rva) const;
  const Section* section_of_va(uint32_t va) const { return in_image(va) ? section_of_rva(va - image_base) : nullptr; }
  std::string describe_va(uint32_t va) const;  // "0x69042000 (.data)" or why it is no such place

  // `count` bytes at an address, all stored in the file within one section. `from` is the word that
  // led here and `what` names what is expected there; both go into the error when the bytes are not
  // there: an address outside the image or in no section, or a record that runs past its section or
  // into the part that the file does not store.
  ByteView read_va(uint32_t va, uint64_t count, const Reference& from, std::string_view what) const;
  ByteView read_rva(uint32_t rva, uint64_t count, const Reference& from, std::string_view what) const;
  // The bytes from an address to the end of what its section stores (at least one byte).
  ByteView rest_of_section(uint32_t rva, const Reference& from, std::string_view what) const;
  // A string of single-byte characters ended by a zero byte, of at most `max_length` characters.
  std::string c_string_at_rva(uint32_t rva, const Reference& from, std::string_view what, size_t max_length = 256) const;

  // Whether a base relocation fixes up the 32-bit word at this address: then the word is an address.
  bool relocated_rva(uint32_t rva) const;
  const std::vector<uint32_t>& relocated_words() const { return relocated_; }  // sorted RVAs

  uint32_t file_offset_of_rva(uint32_t rva) const;  // for messages; 0 where the file stores nothing

 private:
  void read_relocations();
  std::span<const uint8_t> file_;
  std::vector<uint32_t> relocated_;
};

}  // namespace inspect
