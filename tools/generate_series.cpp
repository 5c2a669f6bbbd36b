// Writes a deterministic flat series file to standard output: `count` values spread over the
// whole 32-bit range, strictly increasing, or with exactly one failing pair in the middle, where
// the verdict's echo does not show it.
//
//   generate_series COUNT increasing|dip [line|blank]
//
// "line" (the default) writes one value a line; "blank" writes them on one line, separated by
// single blanks.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace {

int usage() {
  (void)std::fputs("usage: generate_series COUNT increasing|dip [line|blank]\n", stderr);
  return 2;
}

// False when standard output took fewer bytes than it was given, as on a full disk.
bool writeOut(const std::vector<char>& buffer, std::size_t used) {
  return std::fwrite(buffer.data(), 1, used, stdout) == used;
}

// Writes the series, one value and `separator` at a time; 1 when standard output fails.
int writeSeries(std::uint64_t count, bool dip, char separator) {
  // Values step evenly from the lowest 32-bit value to the highest, each between the two ends
  // moved up by a pseudo-random part of less than half a step, so neighbours still rise.
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  const std::uint64_t span = std::uint64_t{1} << 32;
  const std::uint64_t step = count > 1 ? (span - 1) / (count - 1) : 1;
  const std::uint64_t dipAt = count / 2;
  std::uint64_t random = 0x9E3779B97F4A7C15;
  std::int64_t previous = lowest;

  std::vector<char> buffer(1 << 16);
  std::size_t used = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    random = random * 6364136223846793005 + 1442695040888963407;
    const std::uint64_t jitter = step >= 2 && i > 0 ? (random >> 33) % (step / 2) : 0;
    std::int64_t value = lowest + static_cast<std::int64_t>(i * step + jitter);
    if (i > 0 && i + 1 == count) value = highest;
    // The one failing pair: an element equal to the one before it.
    if (dip && i == dipAt && i > 0) value = previous;
    previous = value;
    if (buffer.size() - used < 16) {
      if (!writeOut(buffer, used)) return 1;
      used = 0;
    }
    char* const end = std::to_chars(buffer.data() + used, buffer.data() + buffer.size(), value).ptr;
    *end = separator;
    used = static_cast<std::size_t>(end - buffer.data()) + 1;
  }
  if (!writeOut(buffer, used)) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3 || argc > 4) return usage();
  std::uint64_t count = 0;
  const std::string_view countText = argv[1];
  const auto parsed = std::from_chars(countText.data(), countText.data() + countText.size(), count);
  const std::string_view shape = argv[2];
  const std::string_view layout = argc == 4 ? argv[3] : "line";
  if (parsed.ec != std::errc() || parsed.ptr != countText.data() + countText.size() ||
      count > (std::uint64_t{1} << 31) || (shape != "increasing" && shape != "dip") ||
      (layout != "line" && layout != "blank")) {
    return usage();
  }
  const char separator = layout == "line" ? '\n' : ' ';
  return writeSeries(count, shape == "dip", separator);
}
