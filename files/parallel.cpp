// parallel.cpp: reading the tokens of a file on several threads, in chunks cut at whitespace and
// taken in file order: a pass that counts each chunk's tokens, so that the series is sized once
// and exactly and a reading up to a count stops where the count does, and converts each chunk
// into its own range of it from the bytes it counted once the chunks before have given it its
// place; and a pass that reads again and converts those whose place came too late.

#include "files/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ios>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <streambuf>
#include <string_view>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "files/characters.h"
#include "files/tokens_internal.h"
#include "verdict/verdict.h"

namespace {

// The bytes read past a chunk's even end with it, where its last border most often is.
constexpr std::size_t borderRoom = 4096;
// The bytes of each chunk past the first: few enough that the thread which counts a chunk holds
// all of it, with the room after it, in one block, and converts it from there without reading it
// again while it is still in the cache; a thread slowed by other work then holds up little, and a
// count reached early leaves little counted past it.
constexpr std::uint64_t heldChunk = defaultBlockSize - borderRoom;
// How long a thread that has counted a chunk waits for the chunks before it to be counted, which
// gives the chunk its place in the series: a few times what a chunk takes to be read and counted,
// far less than a thread that has lost its processor holds the others up. The chunk is read again
// by the second pass after that.
constexpr std::chrono::microseconds longestWaitForPlace{1000};
// A border's whitespace is most often a few bytes on: its search reads this much first, then
// whole blocks.
constexpr std::size_t firstLook = 256;

// A run of bytes that no token crosses. A thread writes only the chunk that it reads, but for its
// place, which the thread that finds the chunks before it counted writes under the pass's lock.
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
  // Where its values start in the series, and how many of its tokens are kept, written under the
  // pass's lock once the chunks before it are counted; past the limit, none are kept.
  std::size_t first = 0;
  std::size_t kept = 0;
  // Found where it is converted: whether it read the tokens that the first pass counted, and
  // whether their values rise; a chunk that changed may have left part of its range unwritten, and
  // gives no verdict. Converted says whether the first pass converted it.
  bool same = false;
  bool rising = false;
  bool converted = false;
};

// The size of each chunk but the first.
std::uint64_t chunkSize(const ParallelRead& how) {
  return how.chunkBytes != 0 ? how.chunkBytes : heldChunk;
}

// The first chunk, small enough to be counted before any thread starts, so that a count which it
// holds starts none; the search for its end gives up where the chunk after it ends.
Chunk firstChunk(std::uint64_t begin, std::uint64_t end, const ParallelRead& how) {
  const std::uint64_t first = how.firstChunkBytes != 0 ? how.firstChunkBytes : heldChunk;
  Chunk chunk{begin, begin + std::min(first, end - begin)};
  chunk.reach = chunk.to + std::min(chunkSize(how), end - chunk.to);
  return chunk;
}

// The chunks after the first, up to the end of the input. There are many of them, which the
// vector takes room for once: grown by doubling, it would take twice as much.
void planTheRest(std::vector<Chunk>& chunks, std::uint64_t end, const ParallelRead& how) {
  const std::uint64_t size = chunkSize(how);
  const std::uint64_t rest = end - chunks.front().to;
  chunks.reserve(1 + static_cast<std::size_t>(rest / size + (rest % size != 0 ? 1 : 0)));
  for (std::uint64_t from = chunks.front().to; from < end; from = chunks.back().to) {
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
// counted reach in file order, without a gap, and how many tokens they hold. The prefix is
// written under the lock, after the places of its chunks, and read by threads that wait for it.
struct Counting {
  std::size_t limit = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::atomic<std::size_t> prefix{0};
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
  chunk.tokens = 0;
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

// The first pass over chunk `i` from `held`, the bytes from its even start on that one read
// gave: the same as countChunk, or nothing where they end before its last border, or before the
// search for it gives up.
std::optional<Counted> countHeldChunk(const Reading& reading, Chunk& chunk, bool first,
                                      std::string_view held) {
  const std::uint64_t heldEnd = chunk.from + held.size();
  if (heldEnd < chunk.to) return std::nullopt;
  // The first whitespace from `from` on, short of `limit`; `limit` where there is none.
  const auto whitespace = [&](std::uint64_t from, std::uint64_t limit) {
    const char* const start = held.data() + static_cast<std::size_t>(from - chunk.from);
    const char* const stop = held.data() + static_cast<std::size_t>(limit - chunk.from);
    return from + static_cast<std::uint64_t>(
                      std::find_if(start, stop, [](char c) { return isSpace(c); }) - start);
  };
  chunk.begin = first ? chunk.from : whitespace(chunk.from, chunk.to);
  if (chunk.begin == chunk.to && chunk.to != reading.end) return Counted::noWhitespace;
  bool inToken = false;
  chunk.tokens =
      reading.scanner.countTokens(held.substr(static_cast<std::size_t>(chunk.begin - chunk.from),
                                              static_cast<std::size_t>(chunk.to - chunk.begin)),
                                  inToken);
  chunk.end = chunk.to;
  if (chunk.to == reading.end) return Counted::whole;
  const std::uint64_t searched = std::min(heldEnd, chunk.reach);
  chunk.end = whitespace(chunk.to, searched);
  if (chunk.end == searched) {
    if (searched != chunk.reach) return std::nullopt;
    if (chunk.reach != reading.end) return Counted::noWhitespace;
  }
  if (chunk.end != chunk.to && !inToken) ++chunk.tokens;
  return Counted::whole;
}

// Notes how the first pass left chunk `i`, places the chunks that are counted in file order, and
// stops the pass once they hold the limit, or where a chunk could not be counted.
void noteCounted(Counting& counting, std::vector<Chunk>& chunks, std::size_t i, Counted counted) {
  const std::lock_guard<std::mutex> held(counting.lock);
  counting.ended = counting.ended || counted == Counted::ended;
  counting.noWhitespace = counting.noWhitespace || counted == Counted::noWhitespace;
  chunks[i].counted = counted == Counted::whole;
  std::size_t prefix = counting.prefix.load(std::memory_order_relaxed);
  for (; prefix < chunks.size() && chunks[prefix].counted && counting.prefixTokens < counting.limit;
       ++prefix) {
    Chunk& placed = chunks[prefix];
    placed.first = counting.prefixTokens;
    placed.kept = std::min(placed.tokens, counting.limit - counting.prefixTokens);
    counting.prefixTokens += placed.tokens;
  }
  counting.prefix.store(prefix, std::memory_order_release);
  if (counting.prefixTokens >= counting.limit || counted != Counted::whole) counting.stop = true;
}

// Converts the tokens that `fill` reads into the range of `chunk`, and notes whether they are
// those that the first pass counted, and rise.
template <typename Fill>
void convertInto(Chunk& chunk, Series& series, const Fill& fill) {
  SeriesRange range{series.data() + chunk.first, series.data() + chunk.first + chunk.kept};
  // A chunk cut short by the limit is read only as far as its last kept token; any other to its
  // end, so that a token more shows.
  const bool cut = chunk.kept < chunk.tokens;
  const std::size_t tokens =
      fill(range, cut ? chunk.kept : std::numeric_limits<std::size_t>::max());
  chunk.same = tokens == (cut ? chunk.kept : chunk.tokens);
  chunk.rising = chunk.same && range.rising;
}

// Whether the chunks before chunk `i` are counted, which gives it its place, within
// longestWaitForPlace, or before the pass stops. Where they are not, `stalledAt` keeps how far the
// counted chunks reached then; while they reach no further, the chunk that holds them up is still
// on a thread that has lost its processor, and the thread's next chunks do not wait for it.
bool awaitPlace(const Counting& counting, std::size_t i, std::size_t& stalledAt) {
  std::size_t prefix = counting.prefix.load(std::memory_order_acquire);
  if (prefix > i) return true;
  if (prefix == stalledAt) return false;
  const auto deadline = std::chrono::steady_clock::now() + longestWaitForPlace;
  while ((prefix = counting.prefix.load(std::memory_order_acquire)) <= i) {
    if (counting.stop || std::chrono::steady_clock::now() > deadline) {
      stalledAt = prefix;
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// Converts chunk `i` from `bytes`, the bytes from its first border to its end that its count read,
// behind the lead of a block, once the chunks before it give it its place (awaitPlace); unless
// the series has no room for it yet.
void convertHeldChunk(const Reading& reading, std::vector<Chunk>& chunks, std::size_t i,
                      const Counting& counting, char* bytes, Series& series,
                      std::size_t& stalledAt) {
  if (!awaitPlace(counting, i, stalledAt)) return;
  Chunk& chunk = chunks[i];
  if (chunk.first + chunk.kept > series.size()) return;
  // The bytes in front of the first border belong to the chunk before.
  std::fill(bytes - files_internal::blockLead, bytes, ' ');
  const std::string_view held(bytes, static_cast<std::size_t>(chunk.end - chunk.begin));
  convertInto(chunk, series, [&](SeriesRange& range, std::size_t limit) {
    return reading.scanner.fillTokenValuesFromBytes(held, range, limit);
  });
  chunk.converted = true;
}

// The first pass on one thread: takes the next chunk and counts it, until none is left short of
// `bound` or the pass stops; converts each chunk that one read holds where `series` has room for
// it.
void countInTurn(const Reading& reading, std::vector<Chunk>& chunks, Counting& counting,
                 std::size_t bound, Series& series) {
  std::unique_ptr<char[]> storage;
  files_internal::FallbackBlock fallback;  // NOLINT(*-member-init): read into before it is used.
  const files_internal::Block block =
      files_internal::allocateBlock(defaultBlockSize, storage, fallback);
  // For a chunk that one read does not hold: the same block, read `blockSize` bytes at a time.
  const files_internal::Block inBlocks{
      block.data,
      std::min(block.size, std::clamp<std::size_t>(reading.how.blockSize, 1, defaultBlockSize))};
  const bool convert = reading.how.readOnce && !series.empty();
  std::size_t stalledAt = std::numeric_limits<std::size_t>::max();
  for (std::size_t i = counting.next++; i < bound && !counting.stop; i = counting.next++) {
    Chunk& chunk = chunks[i];
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size, chunk.reach - chunk.from));
    const std::optional<Counted> held = countHeldChunk(
        reading, chunk, i == 0, {block.data, reading.read(chunk.from, block.data, wanted)});
    noteCounted(counting, chunks, i,
                held ? *held : countChunk(reading, chunks, i, inBlocks, counting));
    if (convert && held == Counted::whole) {
      convertHeldChunk(reading, chunks, i, counting,
                       block.data + static_cast<std::size_t>(chunk.begin - chunk.from), series,
                       stalledAt);
    }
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

// The second pass over one chunk: reads its tokens again and converts them into its own range of
// the series, judging them as they are put, and checks that they are those that the first pass
// counted.
void convertChunk(const Reading& reading, Chunk& chunk, bool firstChunk, Series& series) {
  if (!firstChunk && chunk.begin != chunk.end && !startsAtWhitespace(reading.read, chunk.begin)) {
    return;
  }
  ChunkBuffer in(reading.read, chunk.begin, chunk.end);
  convertInto(chunk, series, [&](SeriesRange& range, std::size_t limit) {
    return reading.scanner.fillTokenValues(in, range, limit, reading.how.blockSize);
  });
  chunk.same = chunk.same && !in.endedEarly();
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
// until those counted hold the limit or one cannot be counted, converting those that it can into
// `series`. Threads start only where `startThreads`.
void countChunks(const Reading& reading, std::vector<Chunk>& chunks, Counting& counting,
                 Series& series, bool startThreads) {
  countInTurn(reading, chunks, counting, 1, series);
  if (counting.stop || chunks.front().to == reading.end) return;
  planTheRest(chunks, reading.end, reading.how);
  counting.next = 1;
  runOnThreads(
      std::clamp<std::size_t>(reading.how.threads, 1, chunks.size() - 1),
      [&](std::size_t) { countInTurn(reading, chunks, counting, chunks.size(), series); },
      startThreads);
}

// The second pass: converts each chunk that the first did not, taken in turn by the threads.
void convertChunks(const Reading& reading, std::span<Chunk> chunks, Series& series) {
  const auto left = static_cast<std::size_t>(
      std::count_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return !c.converted; }));
  if (left == 0) return;
  std::atomic<std::size_t> next{0};
  runOnThreads(
      std::clamp<std::size_t>(reading.how.threads, 1, left),
      [&](std::size_t) {
        for (std::size_t i = next++; i < chunks.size(); i = next++) {
          if (!chunks[i].converted) convertChunk(reading, chunks[i], i == 0, series);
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
  // With room reserved, the first pass converts into it, and no page is touched here: each thread
  // touches its own first. A thread's stack, which the system may keep after the thread ends, is
  // not to take the room of a series that has none yet: the first pass then counts on this thread
  // alone, and converts nothing.
  const bool room = series.capacity() != 0;
  series.resize(series.capacity());
  countChunks(reading, chunks, counting, series, how.startThreads && room);
  if (counting.ended) return std::nullopt;
  if (counting.noWhitespace) {
    series.clear();
    return readInOnePass(reading, begin, series, limit);
  }
  // Every chunk counted, or as many as hold the limit, each to where the next one begins.
  const std::span<Chunk> counted(chunks.data(), counting.prefix);
  if (!bordersMeet(counted)) return std::nullopt;
  if (how.betweenPasses) how.betweenPasses();
  series.resize(std::min(counting.prefixTokens, limit));
  convertChunks(reading, counted, series);
  if (std::any_of(counted.begin(), counted.end(), [](const Chunk& c) { return !c.same; })) {
    return std::nullopt;
  }
  return std::all_of(counted.begin(), counted.end(), [](const Chunk& c) { return c.rising; }) &&
         seamsRise(counted, series);
}
