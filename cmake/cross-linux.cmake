# What the Linux cross builds share: Debian's cross compiler for `crossTriple`, the target's
# libraries from /usr/<triple>, and qemu-user to run the target's programs on this machine.
# Each toolchain file sets CMAKE_SYSTEM_PROCESSOR and crossTriple, and crossRunsNatively where
# this machine's kernel runs the target's programs itself, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${crossTriple}-g++)
# GoogleTest's project enables C too.
set(CMAKE_C_COMPILER ${crossTriple}-gcc)

# Only the target's own libraries and headers; the build machine's programs, such as groff.
set(CMAKE_FIND_ROOT_PATH /usr/${crossTriple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CMake puts this in front of every test, test discovery and custom command that runs a target.
if(NOT crossRunsNatively)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${crossTriple})
endif()
