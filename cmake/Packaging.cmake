# cpack makes zelk-upload-<version>-<preset>.zip: the program, the README and the license. The
# stand-in library is never in it.
install(TARGETS zelk-upload RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zelk-upload)
set(CPACK_PACKAGE_VERSION ${ZELK_VERSION})
set(ZELK_PACKAGE_NAME "zelk-upload-${ZELK_VERSION}-win${ZELK_BITNESS}")
set(CPACK_PACKAGE_FILE_NAME ${ZELK_PACKAGE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
