# 64-bit RISC-V.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(crossTriple riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
