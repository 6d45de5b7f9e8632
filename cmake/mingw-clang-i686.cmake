# Clang for the same target as mingw-i686.cmake, with the same headers and libraries.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZELK_MINGW_TRIPLET i686-w64-mingw32)
set(ZELK_MINGW_CLANG ON)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
