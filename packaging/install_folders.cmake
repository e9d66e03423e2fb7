# Where `cmake --install` and the packages put the program's files, relative to the prefix. The
# program finds them relative to its own folder (packaging/program_layout.cpp), so an installed
# tree can be moved.
set(TESMAR_INSTALL_BIN_DIR "bin")
set(TESMAR_INSTALL_PLUGIN_DIR "lib/tesmar-connect")
set(TESMAR_INSTALL_DATA_DIR "share/tesmar-connect")
set(TESMAR_INSTALL_FIRMWARE_DIR "${TESMAR_INSTALL_DATA_DIR}/firmware")
