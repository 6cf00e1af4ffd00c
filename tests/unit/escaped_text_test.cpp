// Environment text as the program's messages echo it.
#include "platform/escaped_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

// Runs raw and expected texts through EscapeControlBytes: control bytes, 0x7f included, become \x
// and two lowercase hex digits, while UTF-8 bytes and backslashes pass unchanged.
TEST(EscapedTextTest, ControlBytesBecomeHexEscapesAndEverythingElseStays) {
  // The embedded NUL needs the sv suffix, since a view made from a plain literal ends there.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {":0.0", ":0.0"},
      {"garbage\x01;rm", "garbage\\x01;rm"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"a\0b"sv, "a\\x00b"},
      {"\t\n\r\x1f", "\\x09\\x0a\\x0d\\x1f"},
      {" ~\x7f", " ~\\x7f"},
      {"P\xc5\x99\xc3\xadli\xc5\xa1 \\x41",
       "P\xc5\x99\xc3\xadli\xc5\xa1 \\x41"},  // UTF-8 and a backslash
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(platform::EscapeControlBytes(text), escaped) << text;
  }
}

}  // namespace
