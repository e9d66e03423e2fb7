# A Windows build made on Linux: the tools it runs while building (the logo's scaling, the tests'
# listing) and the tests themselves run under Wine, through one script made here,
# wine_run.sh in the build folder, which knows the prefix and where Qt's and the compiler's DLLs
# are. The prefix is the build's own unless TESMAR_WINEPREFIX names another.
set(TESMAR_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "The Wine prefix the build's programs run in")

# The folders that hold the DLLs a program of ours loads: Qt's, and the compiler's run-time.
get_filename_component(tesmar_qt_root "${Qt6_DIR}/../../.." ABSOLUTE)
if(NOT EXISTS "${tesmar_qt_root}/bin/Qt6Core.dll")
  find_path(tesmar_qt_bin Qt6Core.dll PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES bin NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  get_filename_component(tesmar_qt_root "${tesmar_qt_bin}/.." ABSOLUTE)
endif()
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE tesmar_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libwinpthread-1.dll
  OUTPUT_VARIABLE tesmar_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(dll IN ITEMS "${tesmar_libstdcxx}" "${tesmar_winpthread}")
  if(NOT IS_ABSOLUTE "${dll}" OR NOT EXISTS "${dll}")
    message(FATAL_ERROR "The compiler does not know where its run-time DLL ${dll} is: install g++-mingw-w64-x86-64-posix")
  endif()
endforeach()
get_filename_component(tesmar_compiler_dlls "${tesmar_libstdcxx}" DIRECTORY)
get_filename_component(tesmar_thread_dlls "${tesmar_winpthread}" DIRECTORY)

# A Linux path as Wine's Z: drive shows it.
function(tesmar_wine_path variable path)
  string(REPLACE "/" "\\" path "${path}")
  set(${variable} "Z:${path}" PARENT_SCOPE)
endfunction()
set(TESMAR_WINEPATH "")
foreach(folder IN ITEMS "${tesmar_qt_root}/bin" "${tesmar_compiler_dlls}" "${tesmar_thread_dlls}")
  tesmar_wine_path(folder "${folder}")
  string(APPEND TESMAR_WINEPATH "${folder};")
endforeach()
tesmar_wine_path(TESMAR_WINE_QT_PLUGIN_PATH "${tesmar_qt_root}/plugins")
# The offscreen platform draws with the fonts it is pointed to.
tesmar_wine_path(TESMAR_WINE_FONT_FOLDER /usr/share/fonts/truetype/liberation2)

configure_file("${CMAKE_CURRENT_LIST_DIR}/wine_run.sh.in" "${CMAKE_BINARY_DIR}/wine_run.sh" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine_run.sh")

# GoogleTest is not packaged for MinGW: it is built from Debian's sources with the tests.
function(tesmar_googletest_for_windows)
  set(googletest_sources /usr/src/googletest)
  if(NOT EXISTS "${googletest_sources}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest's sources are missing from ${googletest_sources}: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${googletest_sources}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endfunction()

# The tests are listed when ctest runs them, not while building: a Windows program's first start
# under Wine, while the compilers load the machine, can take longer than the listing may.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
