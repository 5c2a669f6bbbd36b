// parallel.cpp: reading the tokens of a file on several threads, in chunks cut at whitespace and
// taken in file order: a pass that counts each chunk's tokens, so that the series is sized once
// and exactly and a reading up to a count stops where the count does, and one that converts each
// chunk into its own range of it.

#include "files/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ios>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <streambuf>
#include <string_view>
#include <vector>

#include "base/threads.h"
#include "files/characters.h"
#include "files/tokens_internal.h"
#include "verdict/verdict.h"

namespace {

// Past the first chunk, each thread takes about this many chunks, so that a thread slowed by
// other work takes fewer, and a count reached early leaves little counted past it; a chunk has at
// least leastChunk bytes, which cost little to take, and at most mostChunk.
constexpr std::uint64_t chunksPerThread = 8;
constexpr std::uint64_t leastChunk = std::uint64_t{1} << 18;
constexpr std::uint64_t mostChunk = std::uint64_t{64} << 20;
// A border's whitespace is most often a few bytes on: its search reads this much first, then
// whole blocks.
constexpr std::size_t firstLook = 256;

// A run of bytes that no token crosses. The facts of each pass are its own, so that each thread
// writes only the chunk that it reads.
struct Chunk {
  // Its even start, where the search for its first border starts, the next chunk's, where the
  // search for its end starts (or the end of the input), and where that search gives up: the
  // chunk after that starts there.
  std::uint64_t from;
  std::uint64_t to;
  std::uint64_t reach = 0;
  // Found by the first pass: its borders, the first whitespace at or after each even start (the
  // first chunk begins at its even start), and its tokens; counted is written under the pass's
  // lock alone.
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::size_t tokens = 0;
  bool counted = false;
  // Where its values start in the series, and how many of its tokens are kept: past the limit,
  // none.
  std::size_t first = 0;
  std::size_t kept = 0;
  // Found by the second pass: whether it read the tokens that the first pass counted, and whether
  // their values rise; a chunk that changed may have left part of its range unwritten, and gives
  // no verdict.
  bool same = false;
  bool rising = false;
};

// The size of each chunk but the first, to share `bytes` out among the threads.
std::uint64_t chunkSize(std::uint64_t bytes, const ParallelRead& how) {
  if (how.chunkBytes != 0) return how.chunkBytes;
  const std::uint64_t shared = bytes / (std::max<std::size_t>(how.threads, 1) * chunksPerThread);
  return std::clamp(shared, leastChunk, mostChunk);
}

// The first chunk, small enough to be counted before any thread starts, so that a count which it
// holds starts none; the search for its end gives up where the smallest chunk after it would.
Chunk firstChunk(std::uint64_t begin, std::uint64_t end, const ParallelRead& how) {
  const std::uint64_t first = how.firstChunkBytes != 0 ? how.firstChunkBytes : defaultBlockSize;
  Chunk chunk{begin, begin + std::min(first, end - begin)};
  chunk.reach = chunk.to + std::min(chunkSize(0, how), end - chunk.to);
  return chunk;
}

// The chunks after the first, sized to share out the bytes that the limit is likely to need, as
// the first chunk's tokens foretell them with a quarter more: all of them where it holds none.
void planTheRest(std::vector<Chunk>& chunks, std::uint64_t end, const ParallelRead& how,
                 std::size_t limit) {
  const Chunk first = chunks.front();
  const std::uint64_t rest = end - first.to;
  auto likely = static_cast<double>(rest);
  if (limit != std::numeric_limits<std::size_t>::max() && first.tokens != 0) {
    likely = static_cast<double>(limit - first.tokens) * 1.25 *
             static_cast<double>(first.to - first.from) / static_cast<double>(first.tokens);
  }
  const std::uint64_t size =
      chunkSize(static_cast<std::uint64_t>(std::min(likely, static_cast<double>(rest))), how);
  for (std::uint64_t from = first.to; from < end; from = chunks.back().to) {
    chunks.push_back(Chunk{from, from + std::min(size, end - from)});
  }
  for (std::size_t i = 1; i < chunks.size(); ++i) {
    chunks[i].reach = i + 1 < chunks.size() ? chunks[i + 1].to : end;
  }
}

// The first offset from `from` on, short of `limit`, whose byte is whitespace; `limit` where
// there is none, and nothing where the input ends first.
std::optional<std::uint64_t> nextWhitespace(const ReadAt& read, std::uint64_t from,
                                            std::uint64_t limit,
                                            const files_internal::Block& block) {
  for (std::size_t look = std::min(firstLook, block.size); from < limit; look = block.size) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(look, limit - from));
    const std::size_t received = read(from, block.data, wanted);
    if (received == 0) return std::nullopt;
    const char* const space =
        std::find_if(block.data, block.data + received, [](char c) { return isSpace(c); });
    if (space != block.data + received) {
      return from + static_cast<std::uint64_t>(space - block.data);
    }
    from += received;
  }
  return limit;
}

// How the first pass left a chunk.
enum class Counted { whole, ended, noWhitespace, abandoned };

// What the threads of the first pass share: the next chunk to take, and how far the chunks
// counted reach in file order, without a gap, and how many tokens they hold.
struct Counting {
  std::size_t limit = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::size_t prefix = 0;
  std::size_t prefixTokens = 0;
  bool ended = false;
  bool noWhitespace = false;
};

// What every thread of both passes reads with.
struct Reading {
  const ReadAt& read;
  std::uint64_t end;
  const TokenScanner& scanner;
  const ParallelRead& how;
};

// Counts the tokens from `chunk.begin` to its even end into `chunk.tokens`, a block at a time,
// and returns whether `inToken` ends in a token; gives up where the pass stops.
Counted countBetweenBorders(const Reading& reading, Chunk& chunk,
                            const files_internal::Block& block, const Counting& counting,
                            bool& inToken) {
  for (std::uint64_t at = chunk.begin; at < chunk.to;) {
    if (counting.stop.load(std::memory_order_relaxed)) return Counted::abandoned;
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size, chunk.to - at));
    const std::size_t received = reading.read(at, block.data, wanted);
    if (received == 0) return Counted::ended;
    chunk.tokens += reading.scanner.countTokens({block.data, received}, inToken);
    at += received;
  }
  return Counted::whole;
}

// Finds the whitespace that the search from `from` up to the next even start, `limit`, gives
// a border: at the end of the input, there may be none.
Counted findBorder(const Reading& reading, std::uint64_t from, std::uint64_t limit,
                   const files_internal::Block& block, std::uint64_t& border) {
  const std::optional<std::uint64_t> found = nextWhitespace(reading.read, from, limit, block);
  if (!found) return Counted::ended;
  if (*found == limit && limit != reading.end) return Counted::noWhitespace;
  border = *found;
  return Counted::whole;
}

// The first pass over chunk `i`: its first border, its tokens, and its end, where the next
// chunk's first border is; the bytes from its even end to there continue its last token or
// start one.
Counted countChunk(const Reading& reading, std::vector<Chunk>& chunks, std::size_t i,
                   const files_internal::Block& block, const Counting& counting) {
  Chunk& chunk = chunks[i];
  chunk.begin = chunk.from;
  Counted counted =
      i == 0 ? Counted::whole : findBorder(reading, chunk.from, chunk.to, block, chunk.begin);
  bool inToken = false;
  if (counted == Counted::whole) {
    counted = countBetweenBorders(reading, chunk, block, counting, inToken);
  }
  chunk.end = chunk.to;
  if (counted != Counted::whole || chunk.to == reading.end) return counted;
  counted = findBorder(reading, chunk.to, chunk.reach, block, chunk.end);
  if (chunk.end != chunk.to && !inToken) ++chunk.tokens;
  return counted;
}

// Notes how the first pass left chunk `i`, and stops the pass once the chunks counted in file
// order hold the limit, or where a chunk could not be counted.
void noteCounted(Counting& counting, std::vector<Chunk>& chunks, std::size_t i, Counted counted) {
  const std::lock_guard<std::mutex> held(counting.lock);
  counting.ended = counting.ended || counted == Counted::ended;
  counting.noWhitespace = counting.noWhitespace || counted == Counted::noWhitespace;
  chunks[i].counted = counted == Counted::whole;
  while (counting.prefix < chunks.size() && chunks[counting.prefix].counted &&
         counting.prefixTokens < counting.limit) {
    counting.prefixTokens += chunks[counting.prefix].tokens;
    ++counting.prefix;
  }
  if (counting.prefixTokens >= counting.limit || counted != Counted::whole) counting.stop = true;
}

// The first pass on one thread: takes the next chunk and counts it, until none is left short of
// `bound` or the pass stops.
void countInTurn(const Reading& reading, std::vector<Chunk>& chunks, Counting& counting,
                 std::size_t bound) {
  std::unique_ptr<char[]> storage;
  files_internal::FallbackBlock fallback;  // NOLINT(*-member-init): read into before it is used.
  // Never larger than the usual block, which is large enough for a count.
  const files_internal::Block block = files_internal::allocateBlock(
      std::clamp<std::size_t>(reading.how.blockSize, 1, defaultBlockSize), storage, fallback);
  for (std::size_t i = counting.next++; i < bound && !counting.stop; i = counting.next++) {
    noteCounted(counting, chunks, i, countChunk(reading, chunks, i, block, counting));
  }
}

// The bytes of one chunk as a stream buffer for the scanner, which reads it by sgetn alone.
struct ChunkBuffer : std::streambuf {
  ChunkBuffer(const ReadAt& reader, std::uint64_t from, std::uint64_t to)
      : read(reader), at(from), end(to) {}

  // Whether the input ended before the chunk did.
  [[nodiscard]] bool endedEarly() const { return ended; }

 private:
  const ReadAt& read;
  std::uint64_t at;
  std::uint64_t end;
  bool ended = false;

 protected:
  std::streamsize xsgetn(char* to, std::streamsize size) override {
    std::streamsize given = 0;
    while (given < size && at < end) {
      const auto wanted = static_cast<std::size_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(size - given), end - at));
      const std::size_t received = read(at, to + given, wanted);
      if (received == 0) {
        ended = true;
        break;
      }
      at += received;
      given += static_cast<std::streamsize>(received);
    }
    return given;
  }
};

// Whether the byte at `offset` is still the whitespace that a chunk's border was put at.
bool startsAtWhitespace(const ReadAt& read, std::uint64_t offset) {
  char byte = 0;
  return read(offset, &byte, 1) == 1 && isSpace(byte);
}

// Gives each chunk its place in the series, keeping no token past `limit`, and returns how many
// values the series holds then.
std::size_t placeChunks(std::span<Chunk> chunks, std::size_t limit) {
  std::size_t total = 0;
  for (Chunk& chunk : chunks) {
    chunk.first = total;
    chunk.kept = std::min(chunk.tokens, limit - total);
    total += chunk.kept;
  }
  return total;
}

// The second pass over one chunk: converts its tokens into its own range of the series, judging
// them as they are put, and checks that they are those that the first pass counted.
void convertChunk(const Reading& reading, Chunk& chunk, bool firstChunk, Series& series) {
  if (!firstChunk && chunk.begin != chunk.end && !startsAtWhitespace(reading.read, chunk.begin)) {
    return;
  }
  ChunkBuffer in(reading.read, chunk.begin, chunk.end);
  const std::span<std::int32_t> values(series.data() + chunk.first, chunk.kept);
  SeriesRange range{values.data(), values.data() + values.size()};
  // A chunk cut short by the limit is read only as far as its last kept token; any other to its
  // end, so that a token more shows.
  const bool cut = chunk.kept < chunk.tokens;
  const std::size_t tokens = reading.scanner.fillTokenValues(
      in, range, cut ? chunk.kept : std::numeric_limits<std::size_t>::max(), reading.how.blockSize);
  chunk.same = !in.endedEarly() && tokens == (cut ? chunk.kept : chunk.tokens);
  chunk.rising = chunk.same && range.rising;
}

// Whether the series rises across every seam: the first value of each chunk's range against the
// last value before it, judged by the rule of the whole series.
bool seamsRise(std::span<const Chunk> chunks, const Series& series) {
  return std::all_of(chunks.begin(), chunks.end(), [&](const Chunk& chunk) {
    return chunk.kept == 0 || chunk.first == 0 ||
           isMonotonicallyIncreasing(
               std::span<const std::int32_t>(series.data() + chunk.first - 1, 2));
  });
}

// Whether each chunk of the first pass ends where the next one's first border is, as two reads of
// the same bytes find it.
bool bordersMeet(std::span<const Chunk> chunks) {
  return std::adjacent_find(chunks.begin(), chunks.end(),
                            [](const Chunk& before, const Chunk& after) {
                              return before.end != after.begin;
                            }) == chunks.end();
}

// The first pass: counts the first chunk here, then the others on the threads, in file order,
// until those counted hold the limit or one cannot be counted. Threads start only where
// `startThreads`.
void countChunks(const Reading& reading, std::vector<Chunk>& chunks, Counting& counting,
                 bool startThreads) {
  countInTurn(reading, chunks, counting, 1);
  if (counting.stop || chunks.front().to == reading.end) return;
  planTheRest(chunks, reading.end, reading.how, counting.limit);
  counting.next = 1;
  runOnThreads(
      std::clamp<std::size_t>(reading.how.threads, 1, chunks.size() - 1),
      [&](std::size_t) { countInTurn(reading, chunks, counting, chunks.size()); }, startThreads);
}

// The second pass: converts each chunk, taken in turn by the threads.
void convertChunks(const Reading& reading, std::span<Chunk> chunks, Series& series) {
  if (chunks.empty()) return;
  std::atomic<std::size_t> next{0};
  runOnThreads(
      std::clamp<std::size_t>(reading.how.threads, 1, chunks.size()),
      [&](std::size_t) {
        for (std::size_t i = next++; i < chunks.size(); i = next++) {
          convertChunk(reading, chunks[i], i == 0, series);
        }
      },
      reading.how.startThreads);
}

// The bytes read in one pass on this thread, as one thread reads a file: where a border is too
// far from its chunk's even start, its search would cost more than the threads win.
std::optional<bool> readInOnePass(const Reading& reading, std::uint64_t begin, Series& series,
                                  std::size_t limit) {
  ChunkBuffer in(reading.read, begin, reading.end);
  reading.scanner.appendTokenValues(in, series, limit, reading.how.blockSize);
  if (in.endedEarly()) return std::nullopt;
  return isMonotonicallyIncreasing(series);
}

}  // namespace

std::optional<bool> readTokenValuesInParallel(const ReadAt& read, std::uint64_t begin,
                                              std::uint64_t end, Series& series,
                                              const ParallelRead& how, std::size_t limit) {
  const TokenScanner& scanner = how.scanner != nullptr ? *how.scanner : availableScanners().front();
  const Reading reading{read, end, scanner, how};
  std::vector<Chunk> chunks{firstChunk(begin, end, how)};
  Counting counting;
  counting.limit = limit;
  // A thread's stack, which the system may keep after the thread ends, is not to take the room of
  // a series that has none yet: the first pass then counts on this thread alone.
  countChunks(reading, chunks, counting, how.startThreads && series.capacity() != 0);
  if (counting.ended) return std::nullopt;
  if (counting.noWhitespace) return readInOnePass(reading, begin, series, limit);
  // Every chunk counted, or as many as hold the limit, each to where the next one begins.
  const std::span<Chunk> counted(chunks.data(), counting.prefix);
  if (!bordersMeet(counted)) return std::nullopt;
  if (how.betweenPasses) how.betweenPasses();
  // With room reserved, no page is touched here: each thread touches its own first.
  series.resize(placeChunks(counted, limit));
  convertChunks(reading, counted, series);
  if (std::any_of(counted.begin(), counted.end(), [](const Chunk& c) { return !c.same; })) {
    return std::nullopt;
  }
  return std::all_of(counted.begin(), counted.end(), [](const Chunk& c) { return c.rising; }) &&
         seamsRise(counted, series);
}
