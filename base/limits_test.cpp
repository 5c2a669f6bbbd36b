// Tests of the CPU quota and memory limit readers over trees of cgroup files written as each
// version of the kernel writes them, and as it never does, and in real cgroups of their own.

#include "base/limits.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/cgroup.h"
#include "tests/support/scratch.h"

#if defined(__linux__)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A root directory holding `files`, each a path below it and its content; removed when the test
// is done.
class Tree {
 public:
  // The paths in `files` must be relative: `root_ / path` with an absolute path drops `root_` and
  // would name a place on the real machine. The parent directories are made first, and making one
  // that exists does nothing, so files may share directories. An entry such as "cpu.max/x" turns
  // cpu.max itself into a directory, which one case relies on.
  explicit Tree(const Files& files) : root_(makeScratchDirectory("limits")) {
    for (const auto& [path, content] : files) {
      const std::filesystem::path place = root_ / path;
      std::filesystem::create_directories(place.parent_path());
      writeFile(place, content);
    }
  }
  // The destructor removes the directory, so a copy would delete the files that another Tree still
  // stands on.
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() {
    // With an error code remove_all reports a failed removal there instead of throwing, which in a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // Handed to the readers as their `root`. hierarchyOf strips slashes at its end, then puts
  // "/proc/self/cgroup" and the mount point after it, so absolute paths in the mount tables stay
  // below this directory.
  [[nodiscard]] std::string root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

// The mount tables and cgroup listings of the machines that the cases stand on. Version 1 has a
// hierarchy of its own for each controller, which may be shared (cpu with cpuacct); a line may
// carry optional fields before its dash.
const std::string mountsV1 =
    "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "36 25 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:12 - cgroup cgroup rw,cpu,cpuacct\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime shared:15 - cgroup cgroup rw,memory\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// The last line is the unified hierarchy, which cgroupOf takes only where no line lists the
// controller. For cpu and memory it finds /box/inner on their own lines.
const std::string groupsV1 = "4:memory:/box/inner\n2:cpu,cpuacct:/box/inner\n0::/\n";
// The mount point of the hierarchy with the cgroup's path after it. It has no leading slash, since
// Tree joins it to its root, and it ends in one, so that a case can append a file name.
const std::string cpuV1 = "sys/fs/cgroup/cpu,cpuacct/box/inner/";
// The second directory that hierarchyOf lists for the cpu controller, after the cgroup's own.
const std::string cpuV1Parent = "sys/fs/cgroup/cpu,cpuacct/box/";
const std::string memoryV1 = "sys/fs/cgroup/memory/box/inner/";

// The mount shows "/" as its root, so hierarchyOf cuts nothing off the cgroup's path and looks in
// box/inner, then box, then the mount point.
const std::string mountsV2 = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
const std::string groupsV2 = "0::/box/inner\n";
const std::string inner = "sys/fs/cgroup/box/inner/";
const std::string outer = "sys/fs/cgroup/box/";

// A container without a namespace of its own for cgroups sees only its own cgroup, mounted as
// the root of the hierarchy, but /proc/self/cgroup names it by its path on the host.
const std::string mountsContainer =
    "600 500 0:26 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup2 rw\n";
// The path equals the root that the mount shows, so hierarchyOf erases all of it and the mount
// point, sys/fs/cgroup, is the one directory left to read.
const std::string groupsContainer = "0::/docker/abc\n";

// Above noMemoryLimit, 2^62 or 4611686018427387904, so memoryLeftIn takes it for none. The line
// break belongs to it, so that it can also end a line inside a memory.stat.
const std::string noLimitV1 = "9223372036854771712\n";

// One tree and the answer expected from it, for both readers. A nullopt in `expected` means no
// limit, which is not the same as 0.
struct Case {
  const char* name;
  Files files;
  std::optional<std::uint64_t> expected;
};

// Any remainder of quota over period adds a CPU: 150000 over 100000 is 1 with 50000 left, so 2;
// 5000 over 50000 is 0 with 5000 left, so 1; 250000 over 100000 gives 3. A cgroup with "max", -1
// or no file sets no bound, and the ancestors decide.
TEST(CpuQuota, IsTheTightestOfTheCgroupAndItsAncestorsRoundedUp) {
  // Some cases turn on one detail. In "\\040" the octal digits give 4 * 8 = 32, a blank, so the
  // files lie under "cgroup tree". Cutting mountsV1 before "37 " leaves only the ext4 and tmpfs
  // mounts. With both versions mounted, the version 1 quota of 2 must win over the 1 in the
  // unified tree. A directory named cpu.max opens but fails its first read, so it counts as
  // unreadable.
  const std::vector<Case> cases = {
      {"v1 two CPUs",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {cpuV1 + "cpu.cfs_quota_us", "200000\n"},
        {cpuV1 + "cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1 one and a half CPUs",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {cpuV1 + "cpu.cfs_quota_us", "150000\n"},
        {cpuV1 + "cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1 a tenth of a CPU",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {cpuV1 + "cpu.cfs_quota_us", "5000\n"},
        {cpuV1 + "cpu.cfs_period_us", "50000\n"}},
       1},
      {"v1 none",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {cpuV1 + "cpu.cfs_quota_us", "-1\n"},
        {cpuV1 + "cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"v1 the parent's",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {cpuV1 + "cpu.cfs_quota_us", "-1\n"},
        {cpuV1 + "cpu.cfs_period_us", "100000\n"},
        {cpuV1Parent + "cpu.cfs_quota_us", "300000\n"},
        {cpuV1Parent + "cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1 the parent's tighter",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {cpuV1 + "cpu.cfs_quota_us", "800000\n"},
        {cpuV1 + "cpu.cfs_period_us", "100000\n"},
        {cpuV1Parent + "cpu.cfs_quota_us", "200000\n"},
        {cpuV1Parent + "cpu.cfs_period_us", "100000\n"}},
       2},
      {"v2 two CPUs",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "cpu.max", "200000 100000\n"}},
       2},
      {"v2 max",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2 the grandparent's",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "cpu.max", "max 100000\n"},
        {outer + "cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/cpu.max", "250000 100000\n"}},
       3},
      {"v2 the cgroup's tighter than its parent's",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "cpu.max", "100000 100000\n"},
        {outer + "cpu.max", "400000 100000\n"}},
       1},
      {"v2 in a container",
       {{"proc/self/cgroup", groupsContainer},
        {"proc/self/mountinfo", mountsContainer},
        {"sys/fs/cgroup/cpu.max", "400000 100000\n"}},
       4},
      {"v2 mounted at a path with a blank",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", "30 25 0:26 / /cgroup\\040tree rw - cgroup2 none rw\n"},
        {"cgroup tree/box/inner/cpu.max", "200000 100000\n"}},
       2},
      {"v1 before the unified hierarchy",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {cpuV1 + "cpu.cfs_quota_us", "200000\n"},
        {cpuV1 + "cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/unified/cpu.max", "100000 100000\n"}},
       2},
      {"no cgroup listing", {{"proc/self/mountinfo", mountsV2}}, std::nullopt},
      {"no mount table",
       {{"proc/self/cgroup", groupsV2}, {inner + "cpu.max", "200000 100000\n"}},
       std::nullopt},
      {"no hierarchy mounted",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV1.substr(0, mountsV1.find("37 "))},
        {inner + "cpu.max", "200000 100000\n"}},
       std::nullopt},
      {"no quota file",
       {{"proc/self/cgroup", groupsV2}, {"proc/self/mountinfo", mountsV2}},
       std::nullopt},
      {"a directory for the quota",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "cpu.max/x", "200000 100000\n"}},
       std::nullopt},
      {"a quota without its period",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {cpuV1 + "cpu.cfs_quota_us", "200000\n"}},
       std::nullopt},
  };
  // Each case gets a fresh tree, gone again at the end of its turn, so no file of one case is seen
  // by the next. EXPECT_EQ does not stop the loop, and the trace names the case that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tree tree(c.files);
    const std::optional<std::size_t> quota = cpuQuota(tree.root());
    // The quota is a std::size_t and Case holds a std::uint64_t, so it is converted first, with
    // none staying none.
    EXPECT_EQ(quota ? std::optional<std::uint64_t>(*quota) : std::nullopt, c.expected);
  }
}

// Runs each pair through both formats: as the two files of version 1, and joined by a blank as the
// one line of cpu.max in version 2.
TEST(CpuQuota, TakesGarbageForNoQuota) {
  // numberIn wants a single word that is a number to its last character. "0x30000" stops at the x
  // after a 0, "1e5" at the e, and the run of nines overflows. A period of 0 must be refused
  // before it is divided by. The last quota is built with its length, because a string made from
  // the bare literal would end at the NUL; no blank to wordsOf, that NUL stays in the word and
  // stops the number early.
  const std::vector<std::pair<std::string, std::string>> quotas = {
      {"", ""},
      {"lots of CPUs", "100000"},
      {"200000 100000", "100000"},
      {"0x30000", "100000"},
      {"200000", "0"},
      {"-5", "100000"},
      {"0", "100000"},
      {"200000", "-100000"},
      {"99999999999999999999999", "100000"},
      {"200000", "1e5"},
      {std::string("2\0", 2), "100000"},
  };
  for (const auto& [quota, period] : quotas) {
    SCOPED_TRACE(testing::Message() << quota << " over " << period);
    // "200000 100000" with "100000" becomes three words here, and "lots of CPUs" with its period
    // four, where cpuQuotaIn accepts exactly two.
    std::string both = quota;
    both += ' ';
    both += period;
    const Tree tree({{"proc/self/cgroup", groupsV1},
                     {"proc/self/mountinfo", mountsV1},
                     {cpuV1 + "cpu.cfs_quota_us", quota},
                     {cpuV1 + "cpu.cfs_period_us", period},
                     {inner + "cpu.max", both}});
    EXPECT_EQ(cpuQuota(tree.root()), std::nullopt);
    const Tree unified({{"proc/self/cgroup", groupsV2},
                        {"proc/self/mountinfo", mountsV2},
                        {inner + "cpu.max", both}});
    EXPECT_EQ(cpuQuota(unified.root()), std::nullopt);
  }
}

// The first five trees have a broken listing and a good mount table, the others a good listing and
// a mount table with no usable line.
TEST(CpuQuota, TakesAListingOrAMountTableItCannotReadForNoQuota) {
  // "0::" has an empty path, "0::box/inner" one without its leading slash, and a path with ".." is
  // refused by hierarchyOf. The mount line without options has its dash at index 5, but mountOf
  // looks from index 6 on, so it finds none; the line of four fields checks that this start does
  // not run past the end. In the last tree "cpuacct" must not pass for "cpu", as listHas compares
  // whole names.
  const std::vector<std::pair<std::string, std::string>> trees = {
      {"", mountsV2},
      {"0::", mountsV2},
      {"0::box/inner\n", mountsV2},
      {"garbage\n:\n::\n0:\n", mountsV2},
      {"0::/box/../../../..\n", mountsV2},
      {groupsV2, ""},
      {groupsV2, "30 25 0:26 / /sys/fs/cgroup - cgroup2\n"},
      {groupsV2, "- cgroup2 cgroup2 rw\n"},
      {groupsV2, "30 25 0:26 / /sys/fs/cgroup rw - ext4 cgroup2 rw\n"},
      {groupsV1, "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpuacct\n"},
  };
  for (const auto& [groups, mounts] : trees) {
    SCOPED_TRACE(testing::Message() << groups << " mounted by " << mounts);
    // Quotas of one CPU lie where a path or mount accepted by mistake would lead, so that the
    // answer none comes from refusing the listing or the table and not from a missing file.
    const Tree tree({{"proc/self/cgroup", groups},
                     {"proc/self/mountinfo", mounts},
                     {"sys/fs/cgroup/cpu.max", "100000 100000\n"},
                     {inner + "cpu.max", "100000 100000\n"},
                     {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "100000\n"},
                     {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}});
    EXPECT_EQ(cpuQuota(tree.root()), std::nullopt);
  }
}

// What counts is the least memory left, not the least limit: with 1000000000 less 200000000 in the
// cgroup and 500000000 less 350000000 in its parent, the answer is the parent's 150000000.
TEST(MemoryLeft, IsTheTightestLimitLessTheAnonymousMemoryHeld) {
  // Holding 100004096 under a limit of 100000000 must give 0 and not wrap round to a huge unsigned
  // number. Without a memory.stat the usage counts as 0, so the whole limit is left. Version 1
  // takes total_rss, not rss, and the lower of the cgroup's own limit and
  // hierarchical_memory_limit: 400000000 less 100000000 is 300000000, though the cgroup's own file
  // says there is no limit.
  const std::vector<Case> cases = {
      {"v2 a limit",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "memory.max", "1000000000\n"},
        {inner + "memory.stat", "anon 300000000\nfile 600000000\nkernel 1000\n"}},
       700000000},
      {"v2 max",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "memory.max", "max\n"},
        {inner + "memory.stat", "anon 300000000\n"}},
       std::nullopt},
      {"v2 the parent's, less what it holds",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "memory.max", "1000000000\n"},
        {inner + "memory.stat", "anon 200000000\n"},
        {outer + "memory.max", "500000000\n"},
        {outer + "memory.stat", "anon 350000000\n"}},
       150000000},
      {"v2 the cgroup's tighter",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "memory.max", "400000000\n"},
        {inner + "memory.stat", "anon 100000000\n"},
        {outer + "memory.max", "max\n"}},
       300000000},
      {"v2 more held than the limit",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "memory.max", "100000000\n"},
        {inner + "memory.stat", "anon 100004096\n"}},
       0},
      {"v2 without its statistics",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "memory.max", "100000000\n"}},
       100000000},
      {"v2 in a container",
       {{"proc/self/cgroup", groupsContainer},
        {"proc/self/mountinfo", mountsContainer},
        {"sys/fs/cgroup/memory.max", "450000000\n"},
        {"sys/fs/cgroup/memory.stat", "file 100\nanon 50000000\n"}},
       400000000},
      {"v1 a limit",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {memoryV1 + "memory.limit_in_bytes", "1000000000\n"},
        {memoryV1 + "memory.stat",
         "cache 5000\nrss 1000\nhierarchical_memory_limit 1000000000\ntotal_cache 9000000\n"
         "total_rss 250000000\n"}},
       750000000},
      {"v1 none",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {memoryV1 + "memory.limit_in_bytes", noLimitV1},
        {memoryV1 + "memory.stat", "hierarchical_memory_limit " + noLimitV1 + "total_rss 5\n"}},
       std::nullopt},
      {"v1 an ancestor's through the hierarchical limit",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {memoryV1 + "memory.limit_in_bytes", noLimitV1},
        {memoryV1 + "memory.stat",
         "rss 7\nhierarchical_memory_limit 400000000\ntotal_rss 100000000\n"}},
       300000000},
      {"v1 the parent's, less what it holds",
       {{"proc/self/cgroup", groupsV1},
        {"proc/self/mountinfo", mountsV1},
        {memoryV1 + "memory.limit_in_bytes", noLimitV1},
        {memoryV1 + "memory.stat", "total_rss 100000000\n"},
        {"sys/fs/cgroup/memory/box/memory.limit_in_bytes", "300000000\n"},
        {"sys/fs/cgroup/memory/box/memory.stat", "total_rss 200000000\n"}},
       100000000},
      {"no listing", {{"proc/self/mountinfo", mountsV2}}, std::nullopt},
      {"no limit file",
       {{"proc/self/cgroup", groupsV2},
        {"proc/self/mountinfo", mountsV2},
        {inner + "memory.stat", "anon 1\n"}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tree tree(c.files);
    // Compared as optionals, so that 0, a limit used up, is told apart from none.
    EXPECT_EQ(memoryLeft(tree.root()), c.expected);
  }
}

// The two kinds of garbage end differently: a limit that cannot be read is no limit, while a usage
// that cannot be read counts as 0 and leaves the limit in force.
TEST(MemoryLeft, TakesGarbageForNoLimitAndGarbageUsageForNone) {
  // "-1" fails because the number is read as unsigned, "1 2" because it is two words, "12k"
  // because the k is left over, and the run of nines because it does not fit in 64 bits.
  const std::vector<std::string> limits = {"",    "lots", "-1",
                                           "1 2", "12k",  "99999999999999999999999"};
  for (const std::string& limit : limits) {
    SCOPED_TRACE(limit);
    // The memory.stat has no hierarchical_memory_limit here, since memoryLeftIn would take that in
    // place of the unreadable limit. The listing also carries a second unified line, which the
    // memory line of version 1 outranks.
    const Tree tree({{"proc/self/cgroup", groupsV1 + groupsV2},
                     {"proc/self/mountinfo", mountsV1},
                     {memoryV1 + "memory.limit_in_bytes", limit},
                     {memoryV1 + "memory.stat", "total_rss 1\n"}});
    EXPECT_EQ(memoryLeft(tree.root()), std::nullopt);
    const Tree unified({{"proc/self/cgroup", groupsV2},
                        {"proc/self/mountinfo", mountsV2},
                        {inner + "memory.max", limit},
                        {inner + "memory.stat", "anon 1\n"}});
    EXPECT_EQ(memoryLeft(unified.root()), std::nullopt);
  }
  // statValue skips a line that is not exactly two words, such as "anon" or "anon 1 2"; "anon -5"
  // and "anon lots" have the right shape, but their value is no unsigned number.
  const std::vector<std::string> stats = {"", "anon\n", "anon -5\n", "anon lots\n", "anon 1 2\n"};
  for (const std::string& stat : stats) {
    SCOPED_TRACE(stat);
    const Tree unified({{"proc/self/cgroup", groupsV2},
                        {"proc/self/mountinfo", mountsV2},
                        {inner + "memory.max", "1000\n"},
                        {inner + "memory.stat", stat}});
    // The limit of 1000 less a usage of 0.
    EXPECT_EQ(memoryLeft(unified.root()), 1000U);
  }
}

#if defined(__linux__)
// What cpuQuota and memoryLeft read in a child process that joined `cpu` and `memory`, each
// none as 0; none where the child could not report.
std::optional<std::array<std::uint64_t, 2>> readInChild(const Cgroup& cpu, const Cgroup& memory) {
  // The local names `pipe` and `read` hide the system calls, which are therefore called as ::pipe
  // and ::read.
  std::array<int, 2> pipe{};
  if (::pipe(pipe.data()) != 0) return std::nullopt;
  // The readers look at /proc/self, which is whichever process calls them, so a child can join the
  // cgroups and read their limits while the test process stays in its own.
  const pid_t child = fork();
  std::array<std::uint64_t, 2> read{0, 0};
  // A failed fork gives -1, which skips this branch; the parent's code below then closes both ends
  // of the pipe and returns none.
  if (child == 0) {
    const std::string self = std::to_string(getpid());
    // Writing a process id to cgroup.procs moves that process into the cgroup. Each stream is a
    // temporary that is flushed and closed at its semicolon, so both writes are made before the
    // limits are read.
    std::ofstream(cpu.path() / "cgroup.procs") << self << '\n';
    std::ofstream(memory.path() / "cgroup.procs") << self << '\n';
    read = {cpuQuota().value_or(0), memoryLeft().value_or(0)};
    // _exit ends the child here, so it does not run on into the rest of the tests, nor flush
    // output buffers copied from the parent. The 16 bytes fit in the pipe without a reader
    // waiting, and a write that fails or falls short becomes exit status 1.
    _exit(write(pipe[1], read.data(), sizeof read) == sizeof read ? 0 : 1);
  }
  // Closed before the read: while the parent held a write end itself, a child that died without
  // writing would leave the read waiting for ever instead of at the end of the file.
  close(pipe[1]);
  const bool got = child > 0 && ::read(pipe[0], read.data(), sizeof read) == sizeof read;
  close(pipe[0]);
  int status = -1;
  // Waits even where the read failed, so that no finished child is left behind unreaped.
  if (child > 0) waitpid(child, &status, 0);
  // The numbers count only if they arrived whole and the child also exited normally with status 0.
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return read;
}

// The readers in real cgroups, as the kernel writes their files: a child process joins a cpu and
// a memory cgroup of the test's own and reports what it reads of them.
TEST(Limits, AreReadFromTheProcesssOwnCgroups) {
  // These are version 1 hierarchies, one for each controller, so the child has to join two
  // cgroups.
  Cgroup cpu("/sys/fs/cgroup/cpu");
  Cgroup memory("/sys/fs/cgroup/memory");
  cpu.set("cpu.cfs_period_us", "100000");
  // One and a half CPUs with the period above, so that the rounding up is tried on the kernel's
  // own files too.
  cpu.set("cpu.cfs_quota_us", "150000");
  // 300 MiB, or 314572800 bytes, a whole number of pages, so the kernel, which keeps the limit in
  // pages, does not round it to another value.
  constexpr std::uint64_t limit = std::uint64_t{300} << 20;
  memory.set("memory.limit_in_bytes", std::to_string(limit));
  // A failure skips the test instead of failing it, and is asked for before any child is started.
  if (!cpu.failure().empty()) GTEST_SKIP() << cpu.failure();
  if (!memory.failure().empty()) GTEST_SKIP() << memory.failure();
  const std::optional<std::array<std::uint64_t, 2>> read = readInChild(cpu, memory);
  // Has to end the test here, since the lines below dereference `read`.
  ASSERT_TRUE(read) << "the child reported nothing";
  // 150000 over 100000, rounded up. A child that found no quota would report 0 and fail here.
  EXPECT_EQ((*read)[0], 2U);
  // Less what the child holds itself, a few MiB.
  EXPECT_LE((*read)[1], limit);
  // Allows the child 64 MiB of its own, so at least 236 MiB must be left. This bound also catches
  // a child that found no limit: its 0 would pass the upper bound above.
  EXPECT_GE((*read)[1], limit - (std::uint64_t{64} << 20));
}
#endif

}  // namespace
