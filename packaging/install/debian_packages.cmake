# The Debian packages, made by CPack from the install rules above: scripts/package.sh.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesmar-connect)
set(CPACK_PACKAGE_VENDOR Tesmar)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Tesmar <support@tesmar.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/_packaging")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${program_component})
if(TARGET tesmar_calc)
  list(APPEND CPACK_COMPONENTS_ALL ${calc_component})
endif()
# tesmar-connect_<version>_amd64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESMAR_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME tesmar-connect)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "companion for the KLD-540C resistance meter
Finds a KLD-540C resistance meter on its USB serial adapter, downloads every
stored measurement or receives each new one as it is taken, shows them in a
table and keeps a daily CSV backup. It reads and sets the meter's clock and
upgrades its firmware. meterctl does the same from a terminal.")
# Qt's platform plugins are a separate package that the program cannot start without.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "tesmar-connect-calc")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_SOURCE_DIR}/postinst")

set(CPACK_DEBIAN_CALC_PACKAGE_NAME tesmar-connect-calc)
set(CPACK_COMPONENT_CALC_DESCRIPTION "LibreOffice Calc export for Tesmar Connect
Lets Tesmar Connect and meterctl copy measurements into the spreadsheet open
in the running LibreOffice Calc, from its active cell on.")
set(CPACK_DEBIAN_CALC_PACKAGE_DEPENDS "tesmar-connect (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_CALC_PACKAGE_RECOMMENDS "libreoffice-calc")

include(CPack)
