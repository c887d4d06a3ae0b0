# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads): the
# Windows check (the Windows layer and its tests under Wine),
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DGTest_DIR=<gtest prefix>/lib/cmake/GTest -DFENWIX_BUILD_UI=OFF
# and the Windows program, which also finds libcurl in the prefix that
# tools/windows_deps.sh built (tools/windows_program.sh passes it):
#   ... -DFENWIX_WINDOWS_DEPS_PREFIXES="<curl prefix>"
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${FENWIX_WINDOWS_DEPS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FENWIX_WINDOWS_DEPS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine has no MinGW runtime DLLs to offer: a program that needs them ends with
# exit code 53 and no message. Everything is linked in.
# Every function and datum in a section of its own, and the link keeps only
# the sections something reaches: a static program then carries what it calls
# of each library, not every object file it touches (libcurl is compiled the
# same way, see tools/windows_deps.sh).
# Our own code is compiled for size as well, not at CMake's -O3: nothing in it
# is hot on Windows (digests, TLS and file copies are Windows' own work), and
# -O3 made it 0.66 MB larger in FenwixSetup.exe. Set as the cache entries,
# since CMake would put its -O3 after an _INIT value.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags for Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags for Release builds")
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")

# With the prefix given (the Windows program's build), every program links
# with lld; the rule and its reasons are in the file named here.
if(FENWIX_WINDOWS_DEPS_PREFIXES)
  set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-lld.cmake)
endif()

# Test programs run under Wine; see the script for why it is not plain `wine`.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
