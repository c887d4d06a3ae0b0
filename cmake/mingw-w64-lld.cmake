# The link rule of the Windows program, read after CMake's own rules for
# MinGW (cmake/mingw-w64.cmake names it when libcurl's prefix is given). The
# program is linked by lld through clang's driver: unlike GNU ld 2.40, lld
# fills in the load configuration directory (docs/reliability.md, "Libraries
# planted beside the programs"), and it delay-loads the system libraries from
# LLVM's short import libraries (cmake/FenwixTargets.cmake). GCC still
# compiles all of our own code, and its libstdc++ and runtime are the ones
# linked in.
find_program(FENWIX_CLANG_DRIVER clang++-14 REQUIRED)
execute_process(COMMAND x86_64-w64-mingw32-g++-posix -print-libgcc-file-name
  OUTPUT_VARIABLE fenwix_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${fenwix_libgcc}")
  message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix names no libgcc; the Windows program links GCC's runtime")
endif()
get_filename_component(fenwix_gcc_dir "${fenwix_libgcc}" DIRECTORY)
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE
    "\"${FENWIX_CLANG_DRIVER}\" --target=x86_64-w64-mingw32 -fuse-ld=lld \"-L${fenwix_gcc_dir}\" <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -lpthread")
endforeach()
