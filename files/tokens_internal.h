#ifndef MONOTONIC_FILES_TOKENS_INTERNAL_H_
#define MONOTONIC_FILES_TOKENS_INTERNAL_H_

// The two ways appendTokenValues reads its blocks, for the tests and benchmarks that hold them
// side by side; the program itself only calls appendTokenValues, which picks one as it runs.

#include <cstddef>
#include <streambuf>

#include "verdict/series.h"

// The vector scanner is written for x86-64 with the compilers' AVX2 intrinsics; every other
// processor, and an x86-64 one without AVX2, reads with the scalar scanner alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define MONOTONIC_VECTOR_SCANNER 1
#else
#define MONOTONIC_VECTOR_SCANNER 0
#endif

namespace internal {

// Whether this processor runs vectorAppendTokenValues.
bool vectorScannerAvailable();

// appendTokenValues with 8-byte words on every processor.
std::size_t scalarAppendTokenValues(std::streambuf& in, Series& series, std::size_t limit,
                                    std::size_t blockSize);

// appendTokenValues with AVX2, for a processor where vectorScannerAvailable() holds (on any other
// x86-64 one it would stop at the first AVX2 instruction); other processors get the scalar one.
std::size_t vectorAppendTokenValues(std::streambuf& in, Series& series, std::size_t limit,
                                    std::size_t blockSize);

}  // namespace internal

#endif  // MONOTONIC_FILES_TOKENS_INTERNAL_H_
