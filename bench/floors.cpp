// Times, each alone, the parts that `monotonic NAME` spends its time on for one series file, so
// that bench/run can set their sum beside the program's whole time.
//
//   floors PATH COUNT ROUNDS [THREADS]
//
// PATH holds COUNT values. Prints one line a part: its name and its median milliseconds over
// ROUNDS rounds, each round timing every part once. With THREADS, the parts of reading the file
// on that many threads instead: the count of its tokens alone, the whole threaded read, and the
// floor of such a read, with huge pages and with 4 KiB pages.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/series.h"
#include "base/threads.h"
#include "files/parallel.h"
#include "files/tokens.h"
#include "verdict/verdict.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The scanner's own block size, on a cache line as the scanner puts its block.
alignas(64) std::array<char, defaultBlockSize> block;

// The copy from the page cache: the file read through a file buffer in the scanner's blocks,
// which the buffer hands to the kernel's read call straight into the block.
double timeCopy(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const auto start = Clock::now();
  while (file.rdbuf()->sgetn(block.data(), static_cast<std::streamsize>(block.size())) > 0) {
  }
  return millisecondsSince(start);
}

// A piece of the file's first values, cut after a separator, small enough to stay in the
// second-level cache while the scanner reads it over and over: so neither the file nor its
// copy is timed, only the scanning and the stores of the values into touched memory.
std::string cacheSizedPiece(const std::string& path) {
  constexpr std::size_t pieceSize = std::size_t{1} << 19;
  std::ifstream file(path, std::ios::binary);
  std::string piece(pieceSize, '\0');
  file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
  piece.resize(static_cast<std::size_t>(file.gcount()));
  const std::size_t lastSeparator = piece.find_last_of(" \n");
  piece.resize(lastSeparator == std::string::npos ? 0 : lastSeparator + 1);
  return piece;
}

double timeScanner(const std::string& piece, std::size_t count) {
  Series series(count, 0);
  series.clear();
  std::stringbuf in(piece, std::ios::in);
  const auto start = Clock::now();
  while (series.size() < count) {
    in.pubseekpos(0, std::ios::in);
    appendTokenValues(in, series, count - series.size());
  }
  return millisecondsSince(start);
}

// The first touch of the series' pages, on a reservation as large as the program makes for the
// file, and the freeing of them. One store a page: the stores of the values themselves are the
// scanner's.
std::pair<double, double> timeTouchAndFree(std::uintmax_t fileSize, std::size_t count) {
  constexpr std::size_t valuesPerPage = 4096 / sizeof(Series::value_type);
  auto series = std::make_unique<Series>();
  auto start = Clock::now();
  series->reserve(static_cast<std::size_t>(fileSize / 2 + 1));
  std::int32_t* const values = series->data();
  for (std::size_t i = 0; i < count; i += valuesPerPage) values[i] = 1;
  const double touch = millisecondsSince(start);
  start = Clock::now();
  series.reset();
  return {touch, millisecondsSince(start)};
}

double timeIncreaseTest(const Series& rising, bool& increasing) {
  const auto start = Clock::now();
  increasing = isMonotonicallyIncreasing(rising);
  return millisecondsSince(start);
}

// Reads the file at its offsets with pread, as the program's threads do.
ReadAt preadOf(int descriptor) {
  return [descriptor](std::uint64_t offset, char* to, std::size_t size) {
    const ssize_t received = pread(descriptor, to, size, static_cast<off_t>(offset));
    return received < 0 ? std::size_t{0} : static_cast<std::size_t>(received);
  };
}

// The tokens of the file counted on `threads` threads, as the first pass counts them.
double timeThreadedCount(int descriptor, std::uintmax_t fileSize, std::size_t threads) {
  const ReadAt read = preadOf(descriptor);
  const auto start = Clock::now();
  std::vector<std::thread> running;
  std::vector<std::size_t> counts(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    running.emplace_back([&, i] {
      std::vector<char> bytes(defaultBlockSize);
      bool inToken = false;
      const std::uint64_t end = fileSize * (i + 1) / threads;
      for (std::uint64_t at = fileSize * i / threads; at < end;) {
        const std::size_t received =
            read(at, bytes.data(),
                 static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), end - at)));
        if (received == 0) break;
        counts[i] += countTokens({bytes.data(), received}, inToken);
        at += received;
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  return millisecondsSince(start);
}

// The whole threaded read, both passes and the first touch of the series' pages, and the free.
double timeThreadedRead(int descriptor, std::uintmax_t fileSize, std::size_t count,
                        std::size_t threads) {
  ParallelRead how;
  how.threads = threads;
  const auto start = Clock::now();
  auto series = std::make_unique<Series>();
  series->reserve(static_cast<std::size_t>(fileSize / 2 + 1));
  const std::optional<bool> increasing =
      readTokenValuesInParallel(preadOf(descriptor), 0, fileSize, *series, how);
  if (increasing != true || series->size() != count) std::abort();
  series.reset();
  return millisecondsSince(start);
}

// The least that a threaded read of the file takes: each thread reads its share of the file with
// pread, in the scanner's blocks, and stores 4 bytes a value of its share into fresh memory, as
// large as the program reserves; the pages are then given back on threads and unmapped. No
// token is scanned and nothing is counted first. The memory starts on a huge page's boundary
// and is marked for huge pages, or, without `hugePages`, never to have them.
double timeFloor(int descriptor, std::uintmax_t fileSize, std::size_t count, std::size_t threads,
                 bool hugePages) {
  constexpr std::size_t hugePage = std::size_t{2} << 20;
  const auto start = Clock::now();
  const auto size = static_cast<std::size_t>(fileSize / 2 + 1) * sizeof(std::int32_t);
  void* const mapped =
      mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) std::abort();
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the address is that of the mapping itself.
  auto* const values = reinterpret_cast<std::int32_t*>(
      (reinterpret_cast<std::uintptr_t>(mapped) + hugePage - 1) / hugePage * hugePage);
  madvise(values, size, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  std::vector<std::thread> running;
  for (std::size_t i = 0; i < threads; ++i) {
    running.emplace_back([&, i] {
      std::vector<char> bytes(defaultBlockSize);
      const std::uint64_t begin = fileSize * i / threads;
      const std::uint64_t end = fileSize * (i + 1) / threads;
      const std::size_t firstValue = count * i / threads;
      const std::size_t valuesInShare = count * (i + 1) / threads - firstValue;
      std::size_t stored = 0;
      for (std::uint64_t at = begin; at < end;) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), end - at));
        const ssize_t received = pread(descriptor, bytes.data(), wanted, static_cast<off_t>(at));
        if (received <= 0) break;
        at += static_cast<std::uint64_t>(received);
        // As many values as the bytes read so far hold of the share's.
        const auto due = static_cast<std::size_t>(valuesInShare * (at - begin) / (end - begin));
        for (; stored < due; ++stored) {
          values[firstValue + stored] = static_cast<std::int32_t>(stored);
        }
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  giveBackPages(values, size);
  munmap(mapped, size + hugePage);
  return millisecondsSince(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4 && argc != 5) {
    (void)std::fputs("usage: floors PATH COUNT ROUNDS [THREADS]\n", stderr);
    return 2;
  }
  const std::string path = argv[1];
  const auto count = static_cast<std::size_t>(std::stoull(argv[2]));
  const int rounds = std::stoi(argv[3]);
  const std::uintmax_t fileSize = std::filesystem::file_size(path);
  if (argc == 5) {
    const auto threads = static_cast<std::size_t>(std::stoull(argv[4]));
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return 1;
    std::vector<double> counting;
    std::vector<double> reading;
    std::vector<double> hugeFloor;
    std::vector<double> smallFloor;
    for (int round = 0; round < rounds; ++round) {
      counting.push_back(timeThreadedCount(descriptor, fileSize, threads));
      reading.push_back(timeThreadedRead(descriptor, fileSize, count, threads));
      hugeFloor.push_back(timeFloor(descriptor, fileSize, count, threads, true));
      smallFloor.push_back(timeFloor(descriptor, fileSize, count, threads, false));
    }
    close(descriptor);
    std::printf(
        "threaded count %.3f\nthreaded read %.3f\nfloor, huge pages %.3f\n"
        "floor, 4 KiB pages %.3f\n",
        median(counting), median(reading), median(hugeFloor), median(smallFloor));
    return 0;
  }
  const std::string piece = cacheSizedPiece(path);
  Series rising(count);
  for (std::size_t i = 0; i < count; ++i) rising[i] = static_cast<std::int32_t>(i);

  std::vector<double> copy;
  std::vector<double> scanner;
  std::vector<double> touch;
  std::vector<double> freeing;
  std::vector<double> increaseTest;
  bool increasing = true;
  for (int round = 0; round < rounds; ++round) {
    copy.push_back(timeCopy(path));
    scanner.push_back(timeScanner(piece, count));
    const auto [touched, freed] = timeTouchAndFree(fileSize, count);
    touch.push_back(touched);
    freeing.push_back(freed);
    bool roundVerdict = false;
    increaseTest.push_back(timeIncreaseTest(rising, roundVerdict));
    increasing = increasing && roundVerdict;
  }
  if (!increasing) return 1;
  std::printf("scanner %.3f\nfirst touch %.3f\ncopy %.3f\nfree %.3f\nincrease test %.3f\n",
              median(scanner), median(touch), median(copy), median(freeing), median(increaseTest));
  return 0;
}
