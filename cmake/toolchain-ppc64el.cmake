# 64-bit POWER, little-endian.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(crossTriple powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
