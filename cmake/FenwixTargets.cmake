# Compiler settings shared by every target of the project.

if(FENWIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Everything is instrumented for coverage-guided fuzzing; only the fuzzer
# executables link libFuzzer's main.
if(FENWIX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  # clang 19 flags std::get_temporary_buffer, which libstdc++ 12's own
  # std::stable_sort still calls; the warning is about the library, not us.
  add_compile_options(-Wno-deprecated-declarations)
endif()

function(fenwix_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_23)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast
                                             -Wcast-align -Woverloaded-virtual -Wnull-dereference)
    if(FENWIX_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# The installer's application manifest (run as the invoking user, long paths,
# DPI awareness, supported Windows versions), embedded as a resource on Windows
# builds.
# fenwix_embed_manifest(TARGET [MANIFEST]): the installer's own unless another is named.
function(fenwix_embed_manifest target)
  if(WIN32)
    set(FENWIX_MANIFEST "${PROJECT_SOURCE_DIR}/src/app/FenwixSetup.manifest")
    if(ARGC GREATER 1)
      set(FENWIX_MANIFEST "${ARGV1}")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/manifest.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
    # The resource compiler reports no dependencies: without this a changed
    # manifest would not be embedded again.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc PROPERTIES
                                OBJECT_DEPENDS ${FENWIX_MANIFEST})
  endif()
endfunction()

# fenwix_link_map(TARGET): on Windows builds the linker writes TARGET.map
# beside the program, which bench/size_table.py reads to tell what each
# library adds to it.
function(fenwix_link_map target)
  if(WIN32)
    target_link_options(${target} PRIVATE "-Wl,-Map=$<TARGET_FILE_DIR:${target}>/${target}.map")
  endif()
endfunction()

# fenwix_embed_version(TARGET DESCRIPTION): the logo as the program's icon and
# a version resource ("Fenwix Setup", the project's version) on Windows builds.
function(fenwix_embed_version target description)
  if(WIN32)
    set(FENWIX_ICON "${PROJECT_SOURCE_DIR}/src/ui/images/logo.ico")
    set(FENWIX_DESCRIPTION "${description}")
    set(FENWIX_TARGET "${target}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc PROPERTIES OBJECT_DEPENDS ${FENWIX_ICON})
  endif()
endfunction()

# The system libraries that are no known DLL (cmake/windows_known_dlls.txt)
# and that the programs link, directly or through libcurl: Windows
# would look for each beside the program before the system folder, and the
# programs run from the Downloads folder and from an installation folder.
# Each is delay-loaded, so it loads at its first call, after the entry has
# confined library loading to the system folder
# (platform::load_libraries_from_system_folder_only). A library missing here
# fails the program's link (cmake/check_static_imports.cmake).
# Five known DLLs are in the list too (gdiplus ole32 oleaut32 shell32 ws2_32),
# delay-loaded for the start's sake alone: under Wine each library imported
# at start-up is loaded and started before the entry's first line, and these
# are first called by workers (the network's, the painter's) or once the
# window exists.
set(FENWIX_DELAY_LOADED bcrypt crypt32 dwrite gdiplus iphlpapi ole32 oleacc oleaut32 secur32 shell32 ws2_32)

# fenwix_system_libraries_only(TARGET): on Windows builds TARGET imports at
# start-up only known DLLs and delay-loads the libraries above; the build
# fails when it imports another at start-up.
function(fenwix_system_libraries_only target)
  if(NOT WIN32)
    return()
  endif()
  # The delay-import libraries take the place of MinGW-w64's own: the
  # folder comes first on the linker's search path.
  set(folder ${CMAKE_BINARY_DIR}/delay-import)
  if(CMAKE_CXX_LINK_EXECUTABLE MATCHES "-fuse-ld=lld")
    find_program(FENWIX_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
    set(format llvm)
    set(dlltool ${FENWIX_LLVM_DLLTOOL})
  else()
    find_program(FENWIX_GNU_DLLTOOL x86_64-w64-mingw32-dlltool REQUIRED)
    set(format gnu)
    set(dlltool ${FENWIX_GNU_DLLTOOL})
  endif()
  find_program(FENWIX_MINGW_NM x86_64-w64-mingw32-nm REQUIRED)
  get_property(options GLOBAL PROPERTY FENWIX_DELAY_LOAD_OPTIONS)
  if(NOT options)
    file(MAKE_DIRECTORY ${folder})
    set(options "-L${folder}")
    foreach(name IN LISTS FENWIX_DELAY_LOADED)
      find_library(FENWIX_IMPORT_${name} NAMES lib${name}.a REQUIRED)
      execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cmake/delay_import_library.sh ${format} ${FENWIX_MINGW_NM}
                              ${dlltool} ${FENWIX_IMPORT_${name}} ${folder}/lib${name}.a
                      OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "could not make the delay-import library of ${name}")
      endif()
      if(format STREQUAL llvm)
        list(APPEND options "-Wl,--delayload=${dll}")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY FENWIX_DELAY_LOAD_OPTIONS "${options}")
  endif()
  target_link_options(${target} PRIVATE ${options})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
            -DKNOWN=${PROJECT_SOURCE_DIR}/cmake/windows_known_dlls.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/check_static_imports.cmake
    VERBATIM)
endfunction()
