# 32-bit x86, whose 32-bit size_t bounds what a vector can hold. An x86-64 Linux kernel runs its
# programs itself, so the tests run natively, memory limits and all; linked statically, they need
# none of the target's shared libraries installed where this machine's loader looks.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(crossTriple i686-linux-gnu)
set(crossRunsNatively ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
