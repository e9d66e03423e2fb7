# The compiler and linker flags of every target of ours, on one interface library that each target
# links: warnings, warnings as errors, the sanitizers, the fuzz instrumentation and the hardening.
add_library(tesmar_build_flags INTERFACE)

# -DSANITIZE=thread, or -DSANITIZE=address,undefined, for the sanitizer builds of the tests.
set(SANITIZE "" CACHE STRING "thread, address,undefined or empty")
if(SANITIZE)
  target_compile_options(tesmar_build_flags INTERFACE -fsanitize=${SANITIZE} -fno-omit-frame-pointer)
  target_link_options(tesmar_build_flags INTERFACE -fsanitize=${SANITIZE})
  if(SANITIZE MATCHES "undefined")
    # Undefined behaviour fails the test that meets it instead of scrolling past in its output.
    target_compile_options(tesmar_build_flags INTERFACE -fno-sanitize-recover=undefined)
  endif()
endif()

# -DTESMAR_FUZZ=ON (with clang) builds only the link and its fuzz targets, under libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer; scripts/fuzz.sh does it.
option(TESMAR_FUZZ "Build the fuzz targets instead of the program" OFF)
if(TESMAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang's libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(tesmar_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tesmar_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# The hardening a Debian package's programs are built with; the sanitizers bring their own checks.
if(NOT SANITIZE AND NOT TESMAR_FUZZ AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_compile_options(tesmar_build_flags INTERFACE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  target_link_options(tesmar_build_flags INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

target_compile_options(tesmar_build_flags INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  -Woverloaded-virtual -Wold-style-cast $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
# The test command's own build folder turns this on (scripts/test.sh), so no warning reaches CI;
# other builds only warn.
option(TESMAR_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(TESMAR_WARNINGS_AS_ERRORS)
  target_compile_options(tesmar_build_flags INTERFACE -Werror)
endif()

# Fails the configure on a target of ours that compiles code without the flags. Interface
# libraries compile nothing of their own.
function(tesmar_check_build_flags directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(NOT "tesmar_build_flags" IN_LIST libraries)
      message(FATAL_ERROR "${target} (${directory}) does not link tesmar_build_flags: add it to its target_link_libraries")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    # Others' sources built with ours (GoogleTest for Windows) keep their own flags.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdirectory}" NORMALIZE ours)
    if(NOT ours)
      continue()
    endif()
    tesmar_check_build_flags("${subdirectory}")
  endforeach()
endfunction()
# Once every folder has added its targets, whichever way the top CMakeLists.txt ends.
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL tesmar_check_build_flags "${PROJECT_SOURCE_DIR}")
