# Clang for the same target as mingw-x86_64.cmake, with the same headers and libraries.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZELK_MINGW_TRIPLET x86_64-w64-mingw32)
set(ZELK_MINGW_CLANG ON)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
