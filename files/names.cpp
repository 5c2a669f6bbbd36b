// names.cpp: a file's path as the loaded and the not-found lines write it, its control bytes
// escaped.

#include <string>
#include <string_view>

#include "files/names_internal.h"

namespace files_internal {

std::string printablePath(std::string_view path) {
  constexpr std::string_view hexDigits = "0123456789abcdef";
  std::string printed;
  printed.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      printed += c;
      continue;
    }
    printed += "\\x";
    printed += hexDigits[byte >> 4U];
    printed += hexDigits[byte & 0xFU];
  }
  return printed;
}

}  // namespace files_internal
