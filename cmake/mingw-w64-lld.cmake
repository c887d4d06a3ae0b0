# The link rule of the Windows program, read after CMake's own rules for
# MinGW (cmake/mingw-w64.cmake names it when Qt's prefix is given). Qt arrives
# as LLVM bitcode (tools/windows_deps.sh), so the program is linked by lld
# through clang's driver, whose link-time optimiser compiles Qt there; GCC
# still compiles all of our own code, and its libstdc++ and runtime are the
# ones linked in.
find_program(FENWIX_CLANG_DRIVER clang++-14 REQUIRED)
execute_process(COMMAND x86_64-w64-mingw32-g++-posix -print-libgcc-file-name
  OUTPUT_VARIABLE fenwix_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${fenwix_libgcc}")
  message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix names no libgcc; the Windows program links GCC's runtime")
endif()
get_filename_component(fenwix_gcc_dir "${fenwix_libgcc}" DIRECTORY)
# The optimiser's output for each of Qt's files is kept in the build folder:
# the programs that link Qt share most of it, and a link after a change to
# our code compiles again only the files whose part in the link changed.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE
    "\"${FENWIX_CLANG_DRIVER}\" --target=x86_64-w64-mingw32 -fuse-ld=lld \"-L${fenwix_gcc_dir}\" \"-Wl,--thinlto-cache-dir=${CMAKE_BINARY_DIR}/thinlto-cache\" <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -lpthread")
endforeach()
