# add_gauge_module(): builds one gauge module from the framework and the gauge's own folder.

# Compiler flags of the module code: no C runtime, nothing that needs one, and only instructions
# the host's Pentium-class CPUs have, with x87 floating point. Short code and data sections: code
# aligned to 4 bytes rather than the 16 of the Pentium tuning, data to what its type needs (the
# records are 4-byte packed), arguments pushed rather than stored, and the stack kept to the 8 bytes
# a double needs rather than 16 (Windows guarantees 4 either way).
set(GAUGE_MODULE_COMPILE_OPTIONS
  -O2 -march=pentium -mtune=pentium -mfpmath=387
  -falign-functions=4 -falign-jumps=1 -falign-loops=1 -falign-labels=1 -malign-data=abi
  -mpreferred-stack-boundary=3 -mno-accumulate-outgoing-args -mno-stack-arg-probe
  -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-ident -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  # A loop must not turn into a call of memset or memcpy: there is no library to provide them.
  -fno-tree-loop-distribute-patterns
  -Wall -Wextra -Werror
  # The records name only the fields they set; every other word is zero by design.
  -Wno-missing-field-initializers)

# The modules are linked by LLVM's lld, through its GNU-style MinGW front end, rather than GNU ld:
# lld sets the export, resource and relocation directories from the tables themselves, not from the
# names of the sections that hold them, so small tables can share a section instead of each taking
# a 512-byte unit of the file of its own, and it writes no import directory for a module that
# imports nothing. The layout it gives, four sections:
#   .text   code, the read-only constants and the export table (read, execute)
#   .data   the records, which the host writes (read, write)
#   .rsrc   bitmaps and version record          .reloc   base relocations
# lld keeps .rsrc and .reloc apart from everything else, and its DOS stub leaves room for three
# section entries in 512 bytes of headers, so the headers take 1024 bytes with four. Its default
# file and section alignments, 512 and 4096, are those of the host's Windows (the tests check them).
# No library at all, so a call the compiler slips in fails the link loudly; the module's own DllMain
# is the entry; no time stamp, so the same sources give the same bytes; Windows 95 as the oldest
# system; base relocations kept (they are on by default for a DLL).
find_program(GAUGE_LLD NAMES ld.lld REQUIRED)
set(GAUGE_MODULE_LINK_OPTIONS
  "SHELL:-m i386pe" --shared -s
  --entry=_DllMain@12
  --no-insert-timestamp
  --subsystem=windows:4.0
  --major-os-version=4 --minor-os-version=0
  # The constants, and with them the export table, which lld puts among the constants.
  --Xlink=-merge:.rdata=.text)

set(GAUGE_FRAMEWORK_DIR ${CMAKE_SOURCE_DIR}/framework)
# What every module links; a gauge that shows readouts adds readout_format.cpp to its sources.
set(GAUGE_FRAMEWORK_SOURCES ${GAUGE_FRAMEWORK_DIR}/module_entry.cpp)
set(GAUGE_MODULE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/modules)

# add_gauge_module(NAME <file name without .gau> VERSION <a.b.c.d> VERSION_TEXT <text>
#                  DESCRIPTION <text> PRODUCT <text> SOURCES <gauge sources...>)
# The gauge's folder holds NAME.def (exports) and NAME.rc (bitmaps; it includes version.rc). The
# link also writes NAME.map into the gauge's build folder: where each object's code and constants
# went, for the tests that look at the code alone.
function(add_gauge_module)
  cmake_parse_arguments(GAUGE "" "NAME;VERSION;VERSION_TEXT;DESCRIPTION;PRODUCT" "SOURCES" ${ARGN})
  string(REPLACE "." "," GAUGE_VERSION_COMMAS "${GAUGE_VERSION}")
  configure_file(${GAUGE_FRAMEWORK_DIR}/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)

  add_library(${GAUGE_NAME} SHARED
    ${GAUGE_SOURCES} ${GAUGE_FRAMEWORK_SOURCES}
    ${CMAKE_CURRENT_SOURCE_DIR}/${GAUGE_NAME}.def
    ${CMAKE_CURRENT_SOURCE_DIR}/${GAUGE_NAME}.rc)
  set_target_properties(${GAUGE_NAME} PROPERTIES
    PREFIX "" SUFFIX ".gau"
    RUNTIME_OUTPUT_DIRECTORY ${GAUGE_MODULE_OUTPUT_DIR}
    LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${GAUGE_NAME}.def")
  target_include_directories(${GAUGE_NAME} PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_compile_options(${GAUGE_NAME} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_MODULE_COMPILE_OPTIONS}>)

  # Each module prefers a base address of its own, drawn from its file name, so that a host that
  # loads several modules need relocate as few as possible (as GNU ld's automatic image base did).
  string(MD5 name_hash "${GAUGE_NAME}.gau")
  string(SUBSTRING "${name_hash}" 0 3 base_digits)
  math(EXPR image_base "0x61000000 + (0x${base_digits} % 0xE00) * 0x10000" OUTPUT_FORMAT HEXADECIMAL)
  target_link_options(${GAUGE_NAME} PRIVATE ${GAUGE_MODULE_LINK_OPTIONS}
    --image-base=${image_base} --Map=${CMAKE_CURRENT_BINARY_DIR}/${GAUGE_NAME}.map)
  set_target_properties(${GAUGE_NAME} PROPERTIES GAUGE_LINK_MAP ${CMAKE_CURRENT_BINARY_DIR}/${GAUGE_NAME}.map)
  # The modules' link rule, for this folder's shared libraries: lld itself, given the objects, the
  # resources and the export list, and nothing from the compiler driver's own library set.
  set(CMAKE_CXX_CREATE_SHARED_LIBRARY
      "${GAUGE_LLD} <LINK_FLAGS> -o <TARGET> --out-implib <TARGET_IMPLIB> <OBJECTS>" PARENT_SCOPE)

  # The resources embed the committed bitmaps: rebuild when one changes.
  file(GLOB art ${CMAKE_CURRENT_SOURCE_DIR}/art/*.bmp)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${GAUGE_NAME}.rc PROPERTIES
    OBJECT_DEPENDS "${art};${CMAKE_CURRENT_BINARY_DIR}/version.rc")
endfunction()
