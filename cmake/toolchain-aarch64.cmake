# 64-bit Arm, little-endian like x86-64 but with a char that is unsigned.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(crossTriple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
