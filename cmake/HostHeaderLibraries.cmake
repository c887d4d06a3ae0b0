# A cross build finds no fmt for its target. Debian's fmt headers are plain
# portable C++ and work header-only, but the host's /usr/include must not be on
# the cross compiler's include path (its C library headers would shadow
# MinGW's), so the fmt folder alone is copied into the build tree.
set(FENWIX_HOST_INCLUDE_DIR "/usr/include" CACHE PATH "Where the host's fmt headers are (cross builds only)")

function(fenwix_header_only_fmt)
  set(source "${FENWIX_HOST_INCLUDE_DIR}/fmt")
  if(NOT EXISTS "${source}/format.h")
    message(FATAL_ERROR "fmt headers not found in ${source}: install libfmt-dev")
  endif()
  set(copy "${CMAKE_BINARY_DIR}/host-headers")
  file(COPY "${source}" DESTINATION "${copy}")
  add_library(fenwix_fmt_header_only INTERFACE)
  target_include_directories(fenwix_fmt_header_only SYSTEM INTERFACE "${copy}")
  # Nothing here formats with the "L" flag, and the programs never leave the
  # classic locale, whose numbers have no digit groups. Without this, every
  # integer fmt writes reaches std::numpunct, and through it libstdc++'s whole
  # classic locale (about 300 KiB of facets) lands in each Windows program. A
  # separator of 0 keeps the classic locale's output for "L" as well.
  target_compile_definitions(fenwix_fmt_header_only INTERFACE FMT_HEADER_ONLY FMT_STATIC_THOUSANDS_SEPARATOR=0)
  add_library(fmt::fmt ALIAS fenwix_fmt_header_only)
endfunction()

# nlohmann-json is header-only everywhere; the same copy keeps the host's other
# headers off the cross compiler's path.
function(fenwix_header_only_nlohmann_json)
  set(source "${FENWIX_HOST_INCLUDE_DIR}/nlohmann")
  if(NOT EXISTS "${source}/json.hpp")
    message(FATAL_ERROR "nlohmann-json headers not found in ${source}: install nlohmann-json3-dev")
  endif()
  set(copy "${CMAKE_BINARY_DIR}/host-headers")
  file(COPY "${source}" DESTINATION "${copy}")
  add_library(fenwix_nlohmann_json_header_only INTERFACE)
  target_include_directories(fenwix_nlohmann_json_header_only SYSTEM INTERFACE "${copy}")
  add_library(nlohmann_json::nlohmann_json ALIAS fenwix_nlohmann_json_header_only)
endfunction()
