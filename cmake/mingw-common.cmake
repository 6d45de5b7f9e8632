# Shared by the cross toolchains; each sets ZELK_MINGW_TRIPLET first, and ZELK_MINGW_CLANG for
# Clang in place of GCC.
set(CMAKE_SYSTEM_NAME Windows)
if(ZELK_MINGW_CLANG)
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${ZELK_MINGW_TRIPLET})
  set(CMAKE_CXX_COMPILER_TARGET ${ZELK_MINGW_TRIPLET})
  # Clang takes MinGW's headers and libraries, and GCC's C++ library and start-up objects, as GCC
  # does. Its driver looks for them under lib/gcc/<triplet>/<version>, where Debian keeps them
  # under a folder of the thread model's name too (12-posix), which the driver does not take for
  # a version: the folder is named here. Without GCC's crtbegin.o, which registers the 32-bit
  # build's DWARF unwind tables, the driver takes MinGW's, and no exception is ever caught: every
  # throw ends the process as std::terminate does.
  file(GLOB zelk_gcc_folders /usr/lib/gcc/${ZELK_MINGW_TRIPLET}/*-posix)
  list(GET zelk_gcc_folders -1 zelk_gcc)
  string(JOIN " " CMAKE_CXX_FLAGS_INIT -isystem ${zelk_gcc}/include/c++ -isystem
    ${zelk_gcc}/include/c++/${ZELK_MINGW_TRIPLET} -isystem ${zelk_gcc}/include/c++/backward)
  # The C++ library's threads are winpthreads', which GCC's driver links of itself. LLVM's
  # linker: GNU ld warns of each type name that both that library and Clang's objects hold, as a
  # duplicate section of another size.
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -B${zelk_gcc} -L${zelk_gcc} -pthread")
  endforeach()
else()
  set(CMAKE_C_COMPILER ${ZELK_MINGW_TRIPLET}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${ZELK_MINGW_TRIPLET}-g++-posix)
endif()
set(CMAKE_RC_COMPILER ${ZELK_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Tests and tools built here run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
