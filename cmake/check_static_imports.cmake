cmake_minimum_required(VERSION 3.25)
# Fails when PROGRAM imports at start-up a library that Windows would look for
# beside it first: every start-up import must be a known DLL or an API set
# (cmake/windows_known_dlls.txt); the rest is delay-loaded.
#   cmake -DPROGRAM=... -DOBJDUMP=... -DKNOWN=... -P check_static_imports.cmake
# objdump lists the start-up imports only, not the delay-loaded ones.
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
file(STRINGS "${KNOWN}" known REGEX "^[^#]")
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${headers}")
if(NOT names)
  message(FATAL_ERROR "${PROGRAM} names no imported library; objdump's output has changed")
endif()
set(searched)
foreach(line IN LISTS names)
  string(REGEX REPLACE "^DLL Name: ([^ \r]+).*" "\\1" dll "${line}")
  string(TOLOWER "${dll}" lower)
  string(REGEX REPLACE "\\.dll$" "" stem "${lower}")
  if(stem MATCHES "^(api|ext)-ms-" OR stem IN_LIST known)
    continue()
  endif()
  list(APPEND searched "${dll}")
endforeach()
if(searched)
  list(JOIN searched ", " searched)
  message(FATAL_ERROR "${PROGRAM} imports at start-up ${searched}, which Windows looks for beside the "
                      "program first: add each to FENWIX_DELAY_LOADED (cmake/FenwixTargets.cmake)")
endif()
