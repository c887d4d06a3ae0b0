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
# supported Windows versions), embedded as a resource on Windows builds.
function(fenwix_embed_manifest target)
  if(WIN32)
    set(FENWIX_MANIFEST "${PROJECT_SOURCE_DIR}/src/app/FenwixSetup.manifest")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/manifest.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  endif()
endfunction()
