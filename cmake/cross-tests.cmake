# The tests of a cross build beyond its unit tests. The end-to-end tests are a POSIX program that
# drives the program through the shell, so a cross build builds them for this machine, in a build
# of its own below tests/host/ from this same tree (cmake/host-tests.cmake), and they run the
# cross-built program through the emulator. Their tests join this build's tests.
include(ExternalProject)
set(hostTests ${PROJECT_BINARY_DIR}/tests/host)
# Where driver/CMakeLists.txt puts the program.
set(program ${PROJECT_BINARY_DIR}/monotonic${CMAKE_EXECUTABLE_SUFFIX})
# No emulator where this machine runs the target's programs itself.
set(programCommand ${CMAKE_CROSSCOMPILING_EMULATOR} ${program})
# The tests only drive the program, so they are built unoptimised, which takes half the time of an
# optimised build; the native presets build these same sources optimised, with their warnings.
ExternalProject_Add(host_tests
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${hostTests}
  CMAKE_CACHE_ARGS
    -DMONOTONIC_PROGRAM_COMMAND:STRING=${programCommand}
    -DMONOTONIC_PROGRAM_WRITES_CRLF:BOOL=${WIN32}
    -DMONOTONIC_PROGRAM_POINTER_SIZE:STRING=${CMAKE_SIZEOF_VOID_P}
    -DMONOTONIC_DATA_DIRECTORY:PATH=${seriesDataDirectory}
    -DCMAKE_BUILD_TYPE:STRING=Debug
    -DCMAKE_COMPILE_WARNING_AS_ERROR:BOOL=${CMAKE_COMPILE_WARNING_AS_ERROR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS monotonic series_files)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${hostTests}/tests/CTestTestfile.cmake)

if(WIN32)
  # Builds the .zip from this build tree and runs the program unpacked from it.
  add_test(NAME Package.ZipUnpacksAndRuns
           COMMAND ${PROJECT_SOURCE_DIR}/tests/zip_package_test.sh ${CMAKE_CPACK_COMMAND}
                   ${PROJECT_BINARY_DIR} ${seriesDataDirectory} ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(Package.ZipUnpacksAndRuns PROPERTIES TIMEOUT 120)
endif()
