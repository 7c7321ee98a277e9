# What a module's name and a gauge's name may be. Included by gauge_module.cmake; scripts/new-gauge
# runs it on its own to check a new gauge's names before it makes anything:
#   cmake -DNAME=<module name> -DGAUGE_NAME=<gauge name> -P cmake/gauge_names.cmake
# prints what is wrong, or nothing.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# Windows reserves these names for devices, with any extension.
set(GAUGE_RESERVED_FILE_NAMES con prn aux nul com1 com2 com3 com4 com5 com6 com7 com8 com9
                              lpt1 lpt2 lpt3 lpt4 lpt5 lpt6 lpt7 lpt8 lpt9)

# Why NAME cannot be a module's file name, or "" when it can: an 8.3 name of the host's era, in
# lowercase because Windows does not tell case apart in file names.
function(gauge_module_name_problem name out)
  set(problem "")
  if(name STREQUAL "")
    set(problem "no module name given")
  elseif(name MATCHES "\\.gau$")
    set(problem "'${name}': give the module's name without .gau")
  elseif(NOT name MATCHES "^[a-z][a-z0-9_-]*$")
    set(problem "'${name}' is not a module name: use lowercase letters, digits, '_' and '-', starting with a letter (Windows does not tell case apart in file names)")
  elseif(name MATCHES "^.........")
    set(problem "'${name}' is longer than 8 characters: the host's systems load modules by 8.3 file names")
  elseif(name IN_LIST GAUGE_RESERVED_FILE_NAMES)
    set(problem "'${name}' is a device name that Windows reserves: '${name}.gau' cannot be opened as a file")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# Why TEXT cannot be a gauge's name, or "" when it can. The header carries it to the host as
# single-byte text, and only printable ASCII reads the same in every code page a host may use.
function(gauge_name_problem text out)
  set(problem "")
  if(text STREQUAL "")
    set(problem "no gauge name given")
  elseif(NOT text MATCHES "^[ -~]+$")
    set(problem "the gauge name '${text}' holds a character that is not printable ASCII: the host reads the name as single-byte text, and only ASCII (space to '~') reads the same in every code page")
  elseif(text MATCHES "^ " OR text MATCHES " $")
    set(problem "the gauge name '${text}' begins or ends with a space, which is easily lost where a panel names the gauge")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  gauge_module_name_problem("${NAME}" problem)
  if(NOT problem)
    gauge_name_problem("${GAUGE_NAME}" problem)
  endif()
  if(problem)
    message("${problem}")
  endif()
endif()
