# 64-bit Windows: MinGW-w64's compiler with POSIX threads, and wine to run the programs here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
# GoogleTest's project enables C too.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
# The program's application manifest is a resource.
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread linked in, so that monotonic.exe runs on a Windows
# machine with nothing installed, and the tests under wine need no DLLs from this machine.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# wine-run keeps one wine prefix in the build directory and one wine server for the whole run.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine)
