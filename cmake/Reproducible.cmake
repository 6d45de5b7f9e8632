# Two builds of one commit give the same bytes: every time stamp is the last commit's time, and no
# path of the build machine reaches a binary. SOURCE_DATE_EPOCH, when set, wins, as the
# reproducible-builds convention has it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZELK_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE ZELK_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_result)
    if(NOT git_result EQUAL 0)
      unset(ZELK_SOURCE_DATE_EPOCH)
    endif()
  endif()
endif()
if(NOT ZELK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(STATUS "No commit time and no SOURCE_DATE_EPOCH: the build carries today's time stamps")
  return()
endif()
# A new commit changes the time stamps, so it configures again.
if(EXISTS ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
endif()

target_compile_options(zelk_build_options INTERFACE
  $<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>)
if(MSVC)
  # The Visual C++ linker cannot take a given time; /Brepro writes a hash of the image instead.
  target_compile_options(zelk_build_options INTERFACE /Brepro)
  target_link_options(zelk_build_options INTERFACE /Brepro)
else()
  # GNU ld writes SOURCE_DATE_EPOCH into the PE header's time stamp when it is set while it links.
  foreach(lang C CXX)
    set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ZELK_SOURCE_DATE_EPOCH})
  endforeach()
endif()
