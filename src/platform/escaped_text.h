// Text from outside the program (the environment) as the program echoes it
// in a message: its control bytes written as \xNN, so that none can move
// the cursor, clear or retitle the user's terminal, or break a line in two.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline std::string EscapeControlBytes(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xf];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace platform
