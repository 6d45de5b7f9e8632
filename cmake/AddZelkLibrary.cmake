# add_zelk_library(target source...): a DLL that exports SendZELK as the program calls it, built
# to stand in for the closed upload library.
function(add_zelk_library target)
  add_library(${target} SHARED ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/send_zelk.def)
  target_link_libraries(${target} PRIVATE zelk_build_options)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES PREFIX "")
  if(MINGW)
    # The .def names the stdcall entry without its @16; this lets the linker match the two.
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
endfunction()
