# Where `cmake --install` and the packages put the program's files, relative to the prefix. The
# program finds them relative to its own folder (packaging/program_layout.cpp), so an installed
# tree can be moved.
if(WIN32)
  # Everything in the program's own folder, as the installer and the zip lay it out: the Qt DLLs
  # and plugins beside the .exe files are where Windows and Qt look first.
  set(TESMAR_INSTALL_BIN_DIR ".")
  set(TESMAR_INSTALL_PLUGIN_DIR ".")
  set(TESMAR_INSTALL_DATA_DIR ".")
else()
  set(TESMAR_INSTALL_BIN_DIR "bin")
  set(TESMAR_INSTALL_PLUGIN_DIR "lib/tesmar-connect")
  set(TESMAR_INSTALL_DATA_DIR "share/tesmar-connect")
endif()
set(TESMAR_INSTALL_FIRMWARE_DIR "${TESMAR_INSTALL_DATA_DIR}/firmware")

# The same folders as the installed program sees them from its own.
function(tesmar_path_from_program variable folder)
  file(RELATIVE_PATH path "/prefix/${TESMAR_INSTALL_BIN_DIR}" "/prefix/${folder}")
  if(path STREQUAL "")
    set(path ".")
  endif()
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()
tesmar_path_from_program(TESMAR_FIRMWARE_FROM_PROGRAM "${TESMAR_INSTALL_FIRMWARE_DIR}")
tesmar_path_from_program(TESMAR_PLUGIN_FROM_PROGRAM "${TESMAR_INSTALL_PLUGIN_DIR}")

# The program's id on the desktop: the menu entry's file, its icon and its AppStream data.
set(TESMAR_APP_ID "com.tesmar.Connect")
set(TESMAR_HOMEPAGE "https://www.tesmar.example")
