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
