# add_gauge_module(): builds one gauge module from the framework and the gauge's own folder.
# add_gauge_folders(): finds every gauge folder of the tree and builds its module.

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
# Added for the sources a module compiles for size: the readout format always, and those a gauge
# names in SIZE_OPTIMIZED. The frame pointer stays out, as at -O2. At -Os the compiler aligns no
# function, so a routine whose entry must stay aligned says so itself ([[gnu::aligned]]).
set(GAUGE_SIZE_COMPILE_OPTIONS -Os -fomit-frame-pointer)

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
# lld 16 (Debian 12's lld-16) rather than the plain lld, which is 14: it writes the export table as
# the export list gives it, from ordinal 1 with one address slot for each of ImportTable @1 and
# Linkage @2, where lld 14 puts an empty slot before them.
# (Its own cache entry: a build tree configured when the plain lld linked the modules keeps that
# one under the old name.)
find_program(GAUGE_LLD_16 NAMES ld.lld-16 REQUIRED)
set(GAUGE_MODULE_LINK_OPTIONS
  "SHELL:-m i386pe" --shared -s
  --entry=_DllMain@12
  --no-insert-timestamp
  --subsystem=windows:4.0
  --major-os-version=4 --minor-os-version=0
  # The constants, and with them the export table, which lld puts among the constants.
  --Xlink=-merge:.rdata=.text)
# The modules' link rule: lld itself, given the objects, the resources and the export list, and
# nothing from the compiler driver's own library set. A directory that builds module-like libraries
# sets CMAKE_CXX_CREATE_SHARED_LIBRARY to it.
set(GAUGE_MODULE_LINK_RULE "${GAUGE_LLD_16} <LINK_FLAGS> -o <TARGET> --out-implib <TARGET_IMPLIB> <OBJECTS>")

set(GAUGE_FRAMEWORK_DIR ${CMAKE_SOURCE_DIR}/framework)
# What every module links; a gauge that shows readouts adds readout_format.cpp to its sources.
set(GAUGE_FRAMEWORK_SOURCES ${GAUGE_FRAMEWORK_DIR}/module_entry.cpp)
set(GAUGE_MODULE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/modules)

# A gauge folder is one that holds this file: the gauge's one add_gauge_module() call.
set(GAUGE_FOLDER_MARKER gauge.cmake)

set(GAUGE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${GAUGE_CMAKE_DIR}/gauge_names.cmake)

# add_gauge_module(NAME <module file name without .gau> VERSION <a.b.c.d> DESCRIPTION <text>
#                  [FILE_VERSION_TEXT <text>] [PRODUCT_VERSION_TEXT <text>]
#                  BITMAPS <resource number> <file> [<number> <file>...]
#                  SOURCES <gauge sources...> [SIZE_OPTIMIZED <some of those sources...>])
# Called from a gauge folder's gauge.cmake; files are named relative to that folder. The sources
# named in SIZE_OPTIMIZED are compiled for size rather than speed. The version record holds VERSION
# in its fixed part, which is what Explorer shows as the file version, and a US English string
# table with DESCRIPTION, the file name, and each version text that is given. Everything
# that carries the module's name is made from NAME in the build tree: the export list (library
# "NAME.gau", ImportTable @1 and Linkage @2 as data), the resource script (the bitmaps in US
# English) and the version record, so that nothing in the folder can be left half-renamed. The link
# also writes NAME.map into the gauge's build folder: where each object's code and constants went,
# for the tests that look at the code alone.
function(add_gauge_module)
  cmake_parse_arguments(GAUGE "" "NAME;VERSION;DESCRIPTION;FILE_VERSION_TEXT;PRODUCT_VERSION_TEXT"
                        "BITMAPS;SOURCES;SIZE_OPTIMIZED" ${ARGN})
  set(folder ${CMAKE_CURRENT_LIST_DIR})
  set(where "${folder}/${GAUGE_FOLDER_MARKER}")
  if(GAUGE_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${where}: add_gauge_module() does not know '${GAUGE_UNPARSED_ARGUMENTS}'")
  endif()
  foreach(required NAME VERSION DESCRIPTION BITMAPS SOURCES)
    if(NOT DEFINED GAUGE_${required})
      message(FATAL_ERROR "${where}: add_gauge_module() needs ${required}")
    endif()
  endforeach()
  gauge_module_name_problem("${GAUGE_NAME}" problem)
  if(problem)
    message(FATAL_ERROR "${where}: NAME ${problem}")
  endif()
  get_property(declared_in GLOBAL PROPERTY GAUGE_MODULE_FOLDER_${GAUGE_NAME})
  if(declared_in)
    message(FATAL_ERROR "${where}: the module ${GAUGE_NAME}.gau is declared twice, here and in "
                        "${declared_in}/${GAUGE_FOLDER_MARKER}; give each gauge folder a NAME of its own")
  endif()
  if(TARGET ${GAUGE_NAME})
    message(FATAL_ERROR "${where}: NAME '${GAUGE_NAME}' is already the name of a build target; choose another")
  endif()
  if(NOT GAUGE_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "${where}: VERSION '${GAUGE_VERSION}' is not four numbers a.b.c.d")
  endif()
  string(REPLACE "." ";" parts "${GAUGE_VERSION}")
  foreach(part IN LISTS parts)
    if(part GREATER 65535)
      message(FATAL_ERROR "${where}: VERSION '${GAUGE_VERSION}': each number is 0 to 65535")
    endif()
  endforeach()

  # The resource script: each bitmap by number, then the version record.
  set(bitmap_lines "")
  set(bitmap_files "")
  list(LENGTH GAUGE_BITMAPS count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "${where}: BITMAPS takes pairs: a resource number, then its file")
  endif()
  set(numbers "")
  while(GAUGE_BITMAPS)
    list(POP_FRONT GAUGE_BITMAPS number file)
    if(NOT number MATCHES "^[0-9]+$" OR number LESS 1 OR number GREATER 65535)
      message(FATAL_ERROR "${where}: BITMAPS: '${number}' is not a resource number (1 to 65535)")
    endif()
    if(number IN_LIST numbers)
      message(FATAL_ERROR "${where}: BITMAPS: resource ${number} is given twice")
    endif()
    list(APPEND numbers ${number})
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${folder}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${where}: BITMAPS: bitmap ${number}: ${file} does not exist")
    endif()
    string(APPEND bitmap_lines "${number} BITMAP \"${file}\"\n")
    list(APPEND bitmap_files "${file}")
  endwhile()

  set(generated ${CMAKE_CURRENT_BINARY_DIR})
  string(REPLACE "." "," GAUGE_VERSION_COMMAS "${GAUGE_VERSION}")
  # The version record's texts are resource-script strings: a backslash and a quote are escaped.
  foreach(text DESCRIPTION FILE_VERSION_TEXT PRODUCT_VERSION_TEXT)
    if(DEFINED GAUGE_${text})
      string(REPLACE "\\" "\\\\" GAUGE_${text} "${GAUGE_${text}}")
      string(REPLACE "\"" "\"\"" GAUGE_${text} "${GAUGE_${text}}")
    endif()
  endforeach()
  # A version text is a line of the string table only where the gauge gives it.
  set(GAUGE_VERSION_TEXT_LINES "")
  if(DEFINED GAUGE_FILE_VERSION_TEXT)
    string(APPEND GAUGE_VERSION_TEXT_LINES
           "      VALUE \"FileVersion\",      \"${GAUGE_FILE_VERSION_TEXT}\\0\"\n")
  endif()
  if(DEFINED GAUGE_PRODUCT_VERSION_TEXT)
    string(APPEND GAUGE_VERSION_TEXT_LINES
           "      VALUE \"ProductVersion\",   \"${GAUGE_PRODUCT_VERSION_TEXT}\\0\"\n")
  endif()
  configure_file(${GAUGE_FRAMEWORK_DIR}/version.rc.in ${generated}/version.rc @ONLY)
  file(CONFIGURE OUTPUT ${generated}/${GAUGE_NAME}.def CONTENT
"LIBRARY \"${GAUGE_NAME}.gau\"
EXPORTS
    ImportTable @1 DATA
    Linkage @2 DATA
" @ONLY)
  file(CONFIGURE OUTPUT ${generated}/${GAUGE_NAME}.rc CONTENT
"#include <winresrc.h>

LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US

${bitmap_lines}
#include \"version.rc\"
" @ONLY)

  set(sources "")
  foreach(source IN LISTS GAUGE_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
    list(APPEND sources "${source}")
  endforeach()
  # The readout format is compiled for size in every module: measured, it is no slower for it.
  set(size_sources ${GAUGE_FRAMEWORK_DIR}/readout_format.cpp)
  foreach(source IN LISTS GAUGE_SIZE_OPTIMIZED)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
    if(NOT source IN_LIST sources)
      message(FATAL_ERROR "${where}: SIZE_OPTIMIZED: ${source} is not among the SOURCES")
    endif()
    list(APPEND size_sources "${source}")
  endforeach()
  set_source_files_properties(${size_sources} PROPERTIES COMPILE_OPTIONS "${GAUGE_SIZE_COMPILE_OPTIONS}")
  add_library(${GAUGE_NAME} SHARED
    ${sources} ${GAUGE_FRAMEWORK_SOURCES}
    ${generated}/${GAUGE_NAME}.def
    ${generated}/${GAUGE_NAME}.rc)
  set_target_properties(${GAUGE_NAME} PROPERTIES
    PREFIX "" SUFFIX ".gau"
    RUNTIME_OUTPUT_DIRECTORY ${GAUGE_MODULE_OUTPUT_DIR}
    LINK_DEPENDS "${generated}/${GAUGE_NAME}.def")
  # A gauge includes the framework as "framework/...", wherever its folder is.
  target_include_directories(${GAUGE_NAME} PRIVATE ${folder} ${generated} ${CMAKE_SOURCE_DIR})
  target_compile_options(${GAUGE_NAME} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_MODULE_COMPILE_OPTIONS}>)

  # Each module prefers a base address of its own, drawn from its file name, so that a host that
  # loads several modules need relocate as few as possible (as GNU ld's automatic image base did).
  string(MD5 name_hash "${GAUGE_NAME}.gau")
  string(SUBSTRING "${name_hash}" 0 3 base_digits)
  math(EXPR image_base "0x61000000 + (0x${base_digits} % 0xE00) * 0x10000" OUTPUT_FORMAT HEXADECIMAL)
  target_link_options(${GAUGE_NAME} PRIVATE ${GAUGE_MODULE_LINK_OPTIONS}
    --image-base=${image_base} --Map=${CMAKE_CURRENT_BINARY_DIR}/${GAUGE_NAME}.map)
  set_target_properties(${GAUGE_NAME} PROPERTIES GAUGE_LINK_MAP ${CMAKE_CURRENT_BINARY_DIR}/${GAUGE_NAME}.map)
  # The modules' link rule, for this folder's shared libraries.
  set(CMAKE_CXX_CREATE_SHARED_LIBRARY "${GAUGE_MODULE_LINK_RULE}" PARENT_SCOPE)

  # The resources embed the committed bitmaps: rebuild when one changes.
  set_source_files_properties(${generated}/${GAUGE_NAME}.rc PROPERTIES
    OBJECT_DEPENDS "${bitmap_files};${generated}/version.rc")

  # Recorded for the tests, which give every module the checks that need no knowledge of its values.
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${GAUGE_NAME})
  set_property(GLOBAL PROPERTY GAUGE_MODULE_FOLDER_${GAUGE_NAME} ${folder})
endfunction()

# gauge_remove_stale_modules(DIR): removes from DIR each .gau that no gauge folder makes any more
# (its folder removed, or its NAME changed, since the build last ran), so that nothing that takes
# every module it finds there (the tests, the fuzz run, a bare name given to the previewer) goes on
# using it. Called once every gauge folder has declared its module.
function(gauge_remove_stale_modules dir)
  get_property(modules GLOBAL PROPERTY GAUGE_MODULES)
  file(GLOB present "${dir}/*.gau")
  foreach(file IN LISTS present)
    get_filename_component(name "${file}" NAME_WLE)
    if(NOT name IN_LIST modules)
      file(REMOVE "${file}")
      file(RELATIVE_PATH shown ${CMAKE_BINARY_DIR} "${file}")
      message(STATUS "Removed ${shown}: no gauge folder makes ${name}.gau now")
    endif()
  endforeach()
endfunction()

# Every folder at the top of the tree or under examples/ that holds gauge.cmake is a gauge folder.
# A new folder is found at the next build, without a line added anywhere else; a folder removed is
# forgotten at the next build, its module and build directory removed with it. Each is built in a
# directory of its own, gauges/<folder> in the build tree, so that the modules' link rule stays
# with the modules.
function(add_gauge_folders)
  file(GLOB markers CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/*/${GAUGE_FOLDER_MARKER}
       ${CMAKE_SOURCE_DIR}/examples/*/${GAUGE_FOLDER_MARKER})
  list(SORT markers)
  set(folders "")
  foreach(marker IN LISTS markers)
    get_filename_component(GAUGE_FOLDER ${marker} DIRECTORY)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${GAUGE_FOLDER})
    list(APPEND folders ${CMAKE_BINARY_DIR}/gauges/${relative})
    add_subdirectory(${GAUGE_CMAKE_DIR}/gauge_folder ${CMAKE_BINARY_DIR}/gauges/${relative})
  endforeach()
  gauge_remove_stale_modules(${GAUGE_MODULE_OUTPUT_DIR})
  file(GLOB built_folders LIST_DIRECTORIES true ${CMAKE_BINARY_DIR}/gauges/* ${CMAKE_BINARY_DIR}/gauges/examples/*)
  foreach(built IN LISTS built_folders)
    if(IS_DIRECTORY "${built}" AND NOT built IN_LIST folders AND NOT built STREQUAL "${CMAKE_BINARY_DIR}/gauges/examples")
      file(REMOVE_RECURSE "${built}")
    endif()
  endforeach()
  # One target for all of them, for the programs that run on every module.
  get_property(modules GLOBAL PROPERTY GAUGE_MODULES)
  add_custom_target(gauge_modules)
  if(modules)
    add_dependencies(gauge_modules ${modules})
  endif()
endfunction()
