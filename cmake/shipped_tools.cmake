# The Windows programs shipped in release/tools/, as tools/shipped-tools.txt lists them.

# shipped_tools(<files variable> [KINDS <kinds variable>]): the listed file names (gauge-preview.exe,
# ...) in their order, and the kind of each ("window" or "console").
function(shipped_tools files_var)
  cmake_parse_arguments(ARG "" "KINDS" "" ${ARGN})
  set(list_file ${CMAKE_SOURCE_DIR}/tools/shipped-tools.txt)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines REGEX "^[^#]")
  set(files "")
  set(kinds "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ \t]+\\.exe)[ \t]+(window|console)[ \t]+[^ \t]")
      message(FATAL_ERROR "tools/shipped-tools.txt: '${line}' is not 'FILE.exe window|console WHAT IT DOES'")
    endif()
    list(APPEND files ${CMAKE_MATCH_1})
    list(APPEND kinds ${CMAKE_MATCH_2})
  endforeach()
  set(${files_var} ${files} PARENT_SCOPE)
  if(ARG_KINDS)
    set(${ARG_KINDS} ${kinds} PARENT_SCOPE)
  endif()
endfunction()

# Links every shipped tool so that the same sources give the same bytes (GNU ld would stamp each
# program with the time it was linked), and without its symbols, which nearly halves what an
# author downloads (the fault messages name module offsets, never the host's symbols). Called once
# every target is defined.
function(make_shipped_tools_reproducible)
  shipped_tools(files)
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\.exe$" "" target ${file})
    if(NOT TARGET ${target})
      message(FATAL_ERROR "tools/shipped-tools.txt lists ${file}, but the build has no target ${target}")
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      message(FATAL_ERROR "tools/shipped-tools.txt lists ${file}, but ${target} is not a program")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS -Wl,--no-insert-timestamp -s)
  endforeach()
endfunction()
