# The host-side test project of a cross build: the end-to-end tests drive the program through the
# shell, so a cross build builds them for this machine, in a build of its own below tests/host/,
# from this same tree (see cmake/cross-tests.cmake). That build sets the options below, and the
# root CMakeLists.txt then builds only what this file adds.

# The command that runs the cross-built program, set only by that build.
set(MONOTONIC_PROGRAM_COMMAND "" CACHE STRING
    "The program that the end-to-end tests run, after its emulator if any; set by a cross build")
set(MONOTONIC_PROGRAM_WRITES_CRLF OFF CACHE BOOL
    "Whether that program ends its lines with CR LF, as a Windows program does")
set(MONOTONIC_PROGRAM_POINTER_SIZE "" CACHE STRING
    "That program's pointer size in bytes, 4 or 8, which bounds what its vectors can hold")
set(MONOTONIC_DATA_DIRECTORY "" CACHE PATH "The input/ folder that the cross build assembled")
if(MONOTONIC_PROGRAM_COMMAND)
  find_package(GTest REQUIRED)
  include(cmake/test-discovery.cmake)
  # The test case catalogue is all that the tests take from the program's libraries; their unit
  # tests belong to the cross build.
  set(BUILD_TESTING OFF)
  add_subdirectory(base)
  add_subdirectory(verdict)
  add_subdirectory(files)
  unset(BUILD_TESTING)
  set(seriesDataDirectory ${MONOTONIC_DATA_DIRECTORY})
  add_subdirectory(tests/support)
  add_subdirectory(tests)
endif()

