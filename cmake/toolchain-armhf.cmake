# 32-bit Arm with hardware floating point, as on many single-board computers: a 32-bit size_t,
# and a char that is unsigned.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(crossTriple arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
