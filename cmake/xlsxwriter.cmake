# libxlsxwriter, which writes the review's workbooks: Debian's on Linux; for Windows the static build
# that the Qt kit of ../shared/windows carries, with mingw-w64's zlib linked in statically, so the
# programs need no zlib DLL.
if(WIN32)
  # The kit lies outside the mingw-w64 sysroot that the toolchain keeps searches in.
  find_path(XLSXWRITER_INCLUDE_DIR xlsxwriter.h
    PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(XLSXWRITER_LIBRARY NAMES libxlsxwriter.a
    PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(XLSXWRITER_ZLIB NAMES libz.a REQUIRED)
else()
  find_path(XLSXWRITER_INCLUDE_DIR xlsxwriter.h REQUIRED)
  find_library(XLSXWRITER_LIBRARY NAMES xlsxwriter REQUIRED)
  find_library(XLSXWRITER_ZLIB NAMES z REQUIRED)
endif()
add_library(xlsxwriter::xlsxwriter UNKNOWN IMPORTED)
set_target_properties(xlsxwriter::xlsxwriter PROPERTIES
  IMPORTED_LOCATION "${XLSXWRITER_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${XLSXWRITER_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${XLSXWRITER_ZLIB}")
