// A path as the loaded and the not-found lines write it: control bytes escaped, all else as is.

#include <string>

#include "files/names_internal.h"
#include "gtest/gtest.h"

namespace {

TEST(PrintablePath, EscapesControlBytesAlone) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } cases[] = {
      {"plain", "input/a2.txt", "input/a2.txt"},
      {"empty", "", ""},
      {"line break", "input/x\ny.txt", "input/x\\x0ay.txt"},
      {"carriage return", "a\rb", "a\\x0db"},
      {"tab", "a\tb", "a\\x09b"},
      {"escape", "a\x1b]0;t\a", "a\\x1b]0;t\\x07"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"NUL and 0x1F, the ends of the range", "\0\x1f"s, "\\x00\\x1f"},
      {"blank and tilde, just outside it", " ~", " ~"},
      {"backslash", "a\\x0ab", "a\\x0ab"},
      {"UTF-8 and bytes of 0x80 and up", "日本\x80\xff", "日本\x80\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files_internal::printablePath(c.path), c.expected);
  }
}

}  // namespace
