// limits.cpp: the CPU quota and the memory limit of the process's cgroup, read from the cgroup
// file system of either version, where /proc/self/cgroup names the cgroup and
// /proc/self/mountinfo says where its hierarchy is mounted.

#include "base/limits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <ios>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// More than any cgroup file holds: the mount table of a busy machine takes some tens of KiB.
constexpr std::size_t mostBytes = std::size_t{1} << 20;

// A memory limit this large is none: version 1 reads "no limit" as the most pages that fit in 63
// bits, 9223372036854771712 with pages of 4 KiB.
constexpr std::uint64_t noMemoryLimit = std::uint64_t{1} << 62;

// The bytes of a file, up to `mostBytes`; none where it cannot be read.
std::optional<std::string> readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  std::array<char, 4096> block{};
  while (text.size() < mostBytes) {
    in.read(block.data(), block.size());
    text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  // A directory opens, but fails its first read.
  if (in.bad()) return std::nullopt;
  return text;
}

// The parts of `text` between the `separator`s, empty ones left out.
std::vector<std::string_view> partsOf(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t begin = text.find_first_not_of(separators);
  while (begin != std::string_view::npos) {
    const std::size_t end = std::min(text.find_first_of(separators, begin), text.size());
    parts.push_back(text.substr(begin, end - begin));
    begin = text.find_first_not_of(separators, end);
  }
  return parts;
}

std::vector<std::string_view> wordsOf(std::string_view text) { return partsOf(text, " \t\n"); }

bool listHas(std::string_view list, std::string_view name) {
  const std::vector<std::string_view> names = partsOf(list, ",");
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The one decimal number that `text` holds, with the blanks and the line break around it.
template <typename Number>
std::optional<Number> numberIn(std::string_view text) {
  const std::vector<std::string_view> words = wordsOf(text);
  if (words.size() != 1) return std::nullopt;
  Number value{};
  const char* const end = words[0].data() + words[0].size();
  const auto [stop, error] = std::from_chars(words[0].data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

template <typename Number>
std::optional<Number> numberInFile(const std::string& path) {
  const std::optional<std::string> text = readText(path);
  if (!text) return std::nullopt;
  return numberIn<Number>(*text);
}

// The value of `key` among the lines "key value" of a memory.stat.
std::optional<std::uint64_t> statValue(const std::optional<std::string>& stat,
                                       std::string_view key) {
  if (!stat) return std::nullopt;
  for (const std::string_view line : partsOf(*stat, "\n")) {
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.size() == 2 && words[0] == key) return numberIn<std::uint64_t>(words[1]);
  }
  return std::nullopt;
}

// mountinfo writes a blank, a tab, a line break or a backslash in a path as a backslash and
// three octal digits.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const bool escape = field[i] == '\\' && field.size() - i > 3 &&
                        std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                                    [](char c) { return c >= '0' && c <= '7'; });
    if (!escape) {
      text += field[i];
      continue;
    }
    text += static_cast<char>(
        ((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')) & 0xFF);
    i += 3;
  }
  return text;
}

// Where the limits of one controller of the process are: its cgroup's directory first, then
// those of its ancestors up to the root of the hierarchy, since each of them bounds it too.
struct Hierarchy {
  bool unified = false;
  std::vector<std::string> directories;
};

// The process's cgroup in the hierarchy of `controller`, from /proc/self/cgroup: its own line in
// version 1, else the line of the unified hierarchy, "0::path".
std::optional<std::pair<bool, std::string>> cgroupOf(const std::string& listing,
                                                     std::string_view controller) {
  std::optional<std::string> unified;
  for (const std::string_view line : partsOf(listing, "\n")) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    if (listHas(controllers, controller)) return std::pair{false, std::string(path)};
    if (line.substr(0, first) == "0" && controllers.empty()) unified = std::string(path);
  }
  if (unified) return std::pair{true, *unified};
  return std::nullopt;
}

// The mount point of the hierarchy, and the cgroup that it shows as its root, which a container
// sees as "/" or as its own cgroup.
std::optional<std::pair<std::string, std::string>> mountOf(const std::string& table, bool unified,
                                                           std::string_view controller) {
  for (const std::string_view line : partsOf(table, "\n")) {
    const std::vector<std::string_view> fields = wordsOf(line);
    // "id parent device root point options [optional fields] - type source superoptions"
    const auto dash = std::find(
        fields.begin() + std::min<std::ptrdiff_t>(6, static_cast<std::ptrdiff_t>(fields.size())),
        fields.end(), "-");
    if (fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    const bool matches =
        unified ? type == "cgroup2" : type == "cgroup" && listHas(dash[3], controller);
    if (matches) return std::pair{unescaped(fields[4]), unescaped(fields[3])};
  }
  return std::nullopt;
}

std::optional<Hierarchy> hierarchyOf(const std::string& root, std::string_view controller) {
  std::string prefix = root;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  const std::optional<std::string> listing = readText(prefix + "/proc/self/cgroup");
  if (!listing) return std::nullopt;
  const auto cgroup = cgroupOf(*listing, controller);
  if (!cgroup) return std::nullopt;
  const std::optional<std::string> table = readText(prefix + "/proc/self/mountinfo");
  if (!table) return std::nullopt;
  const auto mount = mountOf(*table, cgroup->first, controller);
  if (!mount) return std::nullopt;
  const auto& [point, shownRoot] = *mount;
  std::string path = cgroup->second;
  if (shownRoot != "/" && path.compare(0, shownRoot.size(), shownRoot) == 0 &&
      (path.size() == shownRoot.size() || path[shownRoot.size()] == '/')) {
    path.erase(0, shownRoot.size());
  }
  // The kernel never writes a path that leaves the hierarchy; a path that does is not its own.
  const std::vector<std::string_view> parts = partsOf(path, "/");
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return std::nullopt;
  Hierarchy hierarchy{cgroup->first, {}};
  const std::string base = prefix + point;
  for (;;) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    hierarchy.directories.push_back(base + path);
    if (path.empty()) break;
    path.erase(path.rfind('/'));
  }
  return hierarchy;
}

// The CPUs of the quota of one cgroup: version 2 writes "max 100000" or "200000 100000", version
// 1 the quota -1 for none.
std::optional<std::size_t> cpuQuotaIn(const std::string& directory, bool unified) {
  std::optional<std::int64_t> quota;
  std::optional<std::int64_t> period;
  if (unified) {
    const std::optional<std::string> text = readText(directory + "/cpu.max");
    if (!text) return std::nullopt;
    const std::vector<std::string_view> words = wordsOf(*text);
    if (words.size() != 2) return std::nullopt;
    quota = numberIn<std::int64_t>(words[0]);
    period = numberIn<std::int64_t>(words[1]);
  } else {
    quota = numberInFile<std::int64_t>(directory + "/cpu.cfs_quota_us");
    period = numberInFile<std::int64_t>(directory + "/cpu.cfs_period_us");
  }
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  const auto time = static_cast<std::uint64_t>(*quota);
  const auto each = static_cast<std::uint64_t>(*period);
  const std::uint64_t cpus = time / each + (time % each != 0 ? 1 : 0);
  return static_cast<std::size_t>(std::min<std::uint64_t>(cpus, SIZE_MAX));
}

// What one cgroup's memory limit leaves; version 1 also gives the tightest limit of the
// ancestors, which a container may not see.
std::optional<std::uint64_t> memoryLeftIn(const std::string& directory, bool unified) {
  std::optional<std::uint64_t> limit;
  std::optional<std::uint64_t> used;
  const std::optional<std::string> stat = readText(directory + "/memory.stat");
  if (unified) {
    limit = numberInFile<std::uint64_t>(directory + "/memory.max");
    used = statValue(stat, "anon");
  } else {
    limit = numberInFile<std::uint64_t>(directory + "/memory.limit_in_bytes");
    const std::optional<std::uint64_t> above = statValue(stat, "hierarchical_memory_limit");
    if (above && (!limit || *above < *limit)) limit = above;
    used = statValue(stat, "total_rss");
  }
  if (!limit || *limit >= noMemoryLimit) return std::nullopt;
  return *limit - std::min(*limit, used.value_or(0));
}

// The tightest of `bound` over the cgroups of `controller`'s hierarchy.
template <typename Bound>
auto tightest(const std::string& root, std::string_view controller, const Bound& bound)
    -> decltype(bound(std::string(), false)) {
  const std::optional<Hierarchy> hierarchy = hierarchyOf(root, controller);
  if (!hierarchy) return std::nullopt;
  decltype(bound(std::string(), false)) least;
  for (const std::string& directory : hierarchy->directories) {
    const auto here = bound(directory, hierarchy->unified);
    if (here && (!least || *here < *least)) least = here;
  }
  return least;
}

}  // namespace

// Whatever fails in reading the limits, an allocation among them, leaves no limit.
std::optional<std::size_t> cpuQuota(const std::string& root) noexcept {
  try {
    return tightest(root, "cpu", cpuQuotaIn);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::uint64_t> memoryLeft(const std::string& root) noexcept {
  try {
    return tightest(root, "memory", memoryLeftIn);
  } catch (...) {
    return std::nullopt;
  }
}
