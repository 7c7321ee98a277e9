# add_gauge_module(): builds one gauge module from the framework and the gauge's own folder.

# Compiler flags of the module code: no C runtime, nothing that needs one, and only instructions
# the host's Pentium-class CPUs have, with x87 floating point.
set(GAUGE_MODULE_COMPILE_OPTIONS
  -O2 -march=pentium -mtune=pentium -mfpmath=387
  -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-ident -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  # A loop must not turn into a call of memset or memcpy: there is no library to provide them.
  -fno-tree-loop-distribute-patterns
  -Wall -Wextra -Werror
  # The records name only the fields they set; every other word is zero by design.
  -Wno-missing-field-initializers)

# No library at all, so a call the compiler slips in fails the link loudly; the module's own DllMain
# is the entry; no time stamp, so the same sources give the same bytes; Windows 95 as the oldest
# system; base relocations kept (they are on by default for a DLL).
set(GAUGE_MODULE_LINK_OPTIONS
  -nostdlib -s
  -Wl,--entry,_DllMain@12
  -Wl,--no-insert-timestamp
  -Wl,--subsystem,windows:4.0
  -Wl,--major-os-version,4 -Wl,--minor-os-version,0
  -Wl,--disable-runtime-pseudo-reloc)

set(GAUGE_FRAMEWORK_DIR ${CMAKE_SOURCE_DIR}/framework)
# What every module links; a gauge that shows readouts adds readout_format.cpp to its sources.
set(GAUGE_FRAMEWORK_SOURCES ${GAUGE_FRAMEWORK_DIR}/module_entry.cpp)
set(GAUGE_MODULE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/modules)

# add_gauge_module(NAME <file name without .gau> VERSION <a.b.c.d> VERSION_TEXT <text>
#                  DESCRIPTION <text> PRODUCT <text> SOURCES <gauge sources...>)
# The gauge's folder holds NAME.def (exports) and NAME.rc (bitmaps; it includes version.rc).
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
  target_link_options(${GAUGE_NAME} PRIVATE ${GAUGE_MODULE_LINK_OPTIONS})
  # The resources embed the committed bitmaps: rebuild when one changes.
  file(GLOB art ${CMAKE_CURRENT_SOURCE_DIR}/art/*.bmp)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${GAUGE_NAME}.rc PROPERTIES
    OBJECT_DEPENDS "${art};${CMAKE_CURRENT_BINARY_DIR}/version.rc")
endfunction()
