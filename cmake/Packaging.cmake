# `cmake --build --preset <preset> --target package` makes the release of a build in
# build/<preset>/package: zelk-upload-<version>-win<bits>.zip, the same name .msi (where msitools'
# wixl is at hand) and SHA256SUMS. The stand-in library is never in them.
install(TARGETS zelk-upload RUNTIME DESTINATION .)

# Debian's own Python, which BUILDINFO names, writes the zips and the README's text, not another
# python3 that stands ahead of it on PATH.
if(CMAKE_HOST_UNIX)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python that writes the packages")
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)
# The project's page, which README.txt and the installer name where it is given: the release
# command gives it (scripts/release.sh --homepage), and BUILDINFO records it for the rebuild.
set(ZELK_HOMEPAGE "" CACHE STRING "The project's page, for README.txt and the installer")
# The README as the packages ship it: a text for Notepad, of the sections that a user needs.
set(ZELK_README_TEXT ${CMAKE_BINARY_DIR}/README.txt)
add_custom_command(OUTPUT ${ZELK_README_TEXT}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/write_readme_text.py ${PROJECT_SOURCE_DIR}/README.md
    ${ZELK_README_TEXT} "${ZELK_HOMEPAGE}"
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/write_readme_text.py
  # Quoted for the shell as it is: an address's & would otherwise end the command there.
  VERBATIM)
add_custom_target(zelk_readme_text ALL DEPENDS ${ZELK_README_TEXT})
# The license as Windows opens it: a .txt, which a double-click opens in Notepad, with CR LF, which
# Notepad before Windows 10 needs to show its lines. configure_file, unlike a text written here,
# makes a change of LICENSE configure the build again.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${ZELK_README_TEXT} ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(ZELK_PACKAGE_NAME "zelk-upload-${ZELK_VERSION}-win${ZELK_BITNESS}")

find_program(ZELK_WIXL wixl)
find_program(ZELK_MSIBUILD msibuild)
find_program(ZELK_MSIINFO msiinfo)

# cpack stages the installed files, and packaging/make_packages.cmake makes the packages from them
# itself: cpack's own zip carries each file's owner and access time, so no two builds agree.
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/make_packages.cmake)
set(CPACK_PACKAGE_NAME zelk-upload)
set(CPACK_PACKAGE_VERSION ${ZELK_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${ZELK_PACKAGE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# What the packaging script reads.
set(CPACK_ZELK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_ZELK_ICON ${PROJECT_SOURCE_DIR}/app/zelk-upload.ico)
set(CPACK_ZELK_BITNESS ${ZELK_BITNESS})
set(CPACK_ZELK_SOURCE_DATE_EPOCH "${ZELK_SOURCE_DATE_EPOCH}")
set(CPACK_ZELK_PYTHON ${Python3_EXECUTABLE})
set(CPACK_ZELK_WIXL ${ZELK_WIXL})
set(CPACK_ZELK_APP_NAME "${ZELK_APP_NAME}")
set(CPACK_ZELK_APP_PUBLISHER "${ZELK_APP_PUBLISHER}")
set(CPACK_ZELK_HOMEPAGE "${ZELK_HOMEPAGE}")
set(CPACK_ZELK_MSIBUILD ${ZELK_MSIBUILD})
set(CPACK_ZELK_MSIINFO ${ZELK_MSIINFO})
include(CPack)
