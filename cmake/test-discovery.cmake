# How every GoogleTest program of the project becomes CTest tests: discover_tests(name ...) runs
# it once as it is built, to list its tests, with the arguments of gtest_discover_tests after the
# name. In a cross build that run goes through the emulator, whose start on a busy machine can
# take far longer than GoogleTest's default of 5 seconds, and a listing that times out fails the
# build; so a listing may take five minutes, which only a program that hangs reaches.
include(GoogleTest)
function(discover_tests name)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 300 ${ARGN})
  if(TARGET wine_prefix)
    add_dependencies(${name} wine_prefix)
  endif()
endfunction()

# wine makes its prefix on its first run and starts its background programs on the first run of
# a session, several seconds each, and many more on a busy machine. Done once before any test program is listed, neither
# falls to a listing, nor do several listings wait on the one that does it.
if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT TARGET wine_prefix)
  add_custom_target(wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
                    COMMENT "Starting wine in the build's prefix" VERBATIM)
endif()
