# Where `cmake --install` and the packages put the program's files, relative to the prefix. The
# program finds them relative to its own folder (packaging/program_layout.cpp), so an installed
# tree can be moved.
set(TESMAR_INSTALL_BIN_DIR "bin")
set(TESMAR_INSTALL_PLUGIN_DIR "lib/tesmar-connect")
set(TESMAR_INSTALL_DATA_DIR "share/tesmar-connect")
set(TESMAR_INSTALL_FIRMWARE_DIR "${TESMAR_INSTALL_DATA_DIR}/firmware")
# The program's id on the desktop: the menu entry's file, its icon and its AppStream data.
set(TESMAR_APP_ID "com.tesmar.Connect")
set(TESMAR_HOMEPAGE "https://www.tesmar.example")
