#ifndef MONOTONIC_FILES_TOKENS_INTERNAL_H_
#define MONOTONIC_FILES_TOKENS_INTERNAL_H_

// The token scanner under the flat and formatted readers, and the two ways it reads its blocks,
// for the tests and benchmarks that hold them side by side; the readers only call
// appendTokenValues, which picks one as it runs.

#include <cstddef>
#include <limits>
#include <streambuf>

#include "verdict/series.h"

// The vector scanner is written for x86-64 with the compilers' AVX2 and BMI intrinsics; every
// other processor, and an x86-64 one without them, reads with the scalar scanner alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define MONOTONIC_VECTOR_SCANNER 1
#else
#define MONOTONIC_VECTOR_SCANNER 0
#endif

namespace internal {

// Large enough that a read call costs little per value, small enough to stay in the cache.
inline constexpr std::size_t defaultBlockSize = std::size_t{1} << 17;

// Reads the whitespace-separated tokens of `in`, `blockSize` bytes at a time, and appends the
// value of each to `series`, until `limit` tokens have been read or the input ends. A token's
// value is the optionally signed decimal number it starts with, saturated to the 32-bit range,
// and 0 when no digit follows the sign; whatever follows the digits is ignored. Returns the
// number of tokens read. Throws what the stream buffer and the series throw.
std::size_t appendTokenValues(std::streambuf& in, Series& series,
                              std::size_t limit = std::numeric_limits<std::size_t>::max(),
                              std::size_t blockSize = defaultBlockSize);

// Whether this processor runs vectorAppendTokenValues.
bool vectorScannerAvailable();

// appendTokenValues with 8-byte words on every processor.
std::size_t scalarAppendTokenValues(std::streambuf& in, Series& series, std::size_t limit,
                                    std::size_t blockSize);

// appendTokenValues with AVX2 and BMI, for a processor where vectorScannerAvailable() holds (on
// any other x86-64 one it would stop at the first such instruction); other processors get the
// scalar one.
std::size_t vectorAppendTokenValues(std::streambuf& in, Series& series, std::size_t limit,
                                    std::size_t blockSize);

}  // namespace internal

#endif  // MONOTONIC_FILES_TOKENS_INTERNAL_H_
