// The step file's line rules, read through every chunk size that can split
// a CR LF pair or a Ctrl-Z from the rest of its line.
#include "rtl/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace rtl {
namespace {

// Hands out `data` in pieces of at most the requested size.
LineReader::Source FromString(std::string data, int* calls = nullptr) {
  return [data = std::move(data), pos = size_t(0), calls](char* buffer, size_t size) mutable {
    if (calls) ++*calls;
    const size_t n = std::min(size, data.size() - pos);
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    return std::ptrdiff_t(n);
  };
}

std::vector<std::string> ReadLines(const std::string& data, size_t count, size_t chunk) {
  LineReader reader(FromString(data), chunk);
  std::vector<std::string> lines(count);
  for (std::string& line : lines) EXPECT_EQ(reader.ReadLine(line), 0);
  return lines;
}

struct Case {
  const char* name;
  std::string data;
  std::vector<std::string> lines;
};

TEST(LineReaderTest, LineRules) {
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"CR LF ends", "0\r\n640\r\n", {"0", "640", ""}},
      {"LF ends", "5\n640\n480\n2\n", {"5", "640", "480", "2", ""}},
      {"last line without end", "a\nb", {"a", "b", ""}},
      {"CR alone is dropped", "a\rb\rc\r", {"abc", ""}},
      {"CR before CR LF", "a\r\r\nb", {"a", "b"}},
      {"Ctrl-Z ends the text",
       "ab\x1a"
       "cd\r\nef\r\n",
       {"ab", "ef", ""}},
      {"Ctrl-Z skips a lone CR too", "a\x1a\rx\ny", {"a", "y"}},
      {"Ctrl-Z first", "\x1a\n\x1a", {"", "", ""}},
      {"empty", "", {"", "", ""}},
      {"empty lines", "\n\r\n\n", {"", "", "", ""}},
      {"bytes kept as they are", " 1\t\0\xff\x81 \n"s, {" 1\t\0\xff\x81 "s, ""}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t(1), size_t(2), size_t(3), LineReader::kDefaultChunk}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(ReadLines(c.data, c.lines.size(), chunk), c.lines);
    }
  }
}

TEST(LineReaderTest, LongLineIsWhole) {
  const std::string long_line(1 << 20, 'x');
  EXPECT_EQ(ReadLines(long_line + "\r\n2", 2, 4096), (std::vector<std::string>{long_line, "2"}));
}

TEST(LineReaderTest, SourceIsNotAskedAgainAfterTheEnd) {
  int calls = 0;
  LineReader reader(FromString("a", &calls));
  std::string line;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(reader.ReadLine(line), 0);
  EXPECT_EQ(line, "");
  EXPECT_EQ(calls, 2);
}

TEST(LineReaderTest, FailedReadGivesItsErrorAfterTheLinesBeforeIt) {
  int calls = 0;
  LineReader reader(
      [&](char* buffer, size_t) -> std::ptrdiff_t {
        if (++calls == 1) {
          std::memcpy(buffer, "a\nbc", 4);
          return 4;
        }
        return -EIO;
      },
      4);
  std::string line;
  EXPECT_EQ(reader.ReadLine(line), 0);
  EXPECT_EQ(line, "a");
  EXPECT_EQ(reader.ReadLine(line), EIO);
}

// The lines may take `limit` bytes together, line ends, CRs and the bytes a
// Ctrl-Z skips included; the line that would take more fails, and so does
// every read after it.
TEST(LineReaderTest, LinesStopAtTheLimit) {
  struct LimitCase {
    const char* name;
    std::string data;
    size_t limit;
    std::vector<std::string> lines;  // read before the limit fails, if it does
    bool passed;
  };
  const LimitCase cases[] = {
      {"lines that take the limit exactly", "ab\r\ncd\r\n", 8, {"ab", "cd", ""}, false},
      {"a last line without end", "ab\ncd", 5, {"ab", "cd", ""}, false},
      {"one byte over in the line end", "ab\r\ncd\r\n", 7, {"ab"}, true},
      {"over in the text", "ab\ncde\n", 5, {"ab"}, true},
      {"skipped bytes count",
       "a\x1a"
       "bcd\nx\n",
       5,
       {},
       true},
      {"a first line without end", "abcdef", 3, {}, true},
  };
  for (const LimitCase& c : cases) {
    for (size_t chunk : {size_t(1), size_t(3), LineReader::kDefaultChunk}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      LineReader reader(FromString(c.data), chunk, c.limit);
      std::string line;
      for (const std::string& expected : c.lines) {
        ASSERT_EQ(reader.ReadLine(line), 0);
        EXPECT_EQ(line, expected);
      }
      if (c.passed) {
        EXPECT_EQ(reader.ReadLine(line), LineReader::kLimitPassed);
        EXPECT_EQ(reader.ReadLine(line), LineReader::kLimitPassed);
      }
    }
  }
}

// An input that never ends, such as /dev/zero, is read no further than the
// limit and one chunk, and the line never grows past the limit.
TEST(LineReaderTest, AnEndlessInputStopsAtTheLimit) {
  size_t asked = 0;
  LineReader reader(
      [&](char* buffer, size_t size) {
        std::memset(buffer, 0, size);
        asked += size;
        return std::ptrdiff_t(size);
      },
      4096, 100'000);
  std::string line;
  EXPECT_EQ(reader.ReadLine(line), LineReader::kLimitPassed);
  EXPECT_LE(asked, 100'000u + 4096);
  EXPECT_LE(line.capacity(), 2 * 100'000u);
}

}  // namespace
}  // namespace rtl
