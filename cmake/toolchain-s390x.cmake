# IBM Z, 64-bit and big-endian, so that every byte-order assumption shows.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(crossTriple s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
