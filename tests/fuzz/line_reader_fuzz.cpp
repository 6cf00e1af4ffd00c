// libFuzzer target for how the step file reads its text: any bytes, read
// through any chunk size, must give the lines of a plain split of the whole
// input up to the limit and then only the limit's failure, each line must
// come back byte for byte through the code page, and nothing may crash. The
// first byte chooses the chunk size (its low half) and the limit (its high
// half: none, or that many eighths of the input).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/code_page.h"
#include "rtl/line_reader.h"

namespace {

struct Line {
  std::string text;
  size_t taken;  // bytes of the input up to the end of this line
};

// The rules restated on the whole input at once: LF splits, a Ctrl-Z ends
// a line's text, and every CR is dropped.
std::vector<Line> Expected(std::string_view data) {
  std::vector<Line> lines;
  size_t taken = 0;
  for (;;) {
    const size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    taken += line.size() + (lf == std::string_view::npos ? 0 : 1);
    line = line.substr(0, line.find('\x1a'));
    std::string text;
    for (char c : line) {
      if (c != '\r') text.push_back(c);
    }
    lines.push_back({std::move(text), taken});
    if (lf == std::string_view::npos) return lines;
    data.remove_prefix(lf + 1);
  }
}

[[noreturn]] void Mismatch(size_t index, const std::string& got, const std::string& want) {
  std::fprintf(stderr, "line %zu: read %zu bytes, expected %zu\n", index + 1, got.size(),
               want.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = bytes[0] < 0xF0 ? size_t(bytes[0] % 16 + 1) : rtl::LineReader::kDefaultChunk;
  const std::string_view data(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const size_t eighths = bytes[0] / 16;
  const size_t limit =
      eighths == 0 || eighths == 15 ? rtl::LineReader::kNoLimit : data.size() * eighths / 8;

  size_t pos = 0;
  int calls_after_end = -1;
  rtl::LineReader reader(
      [&](char* buffer, size_t room) -> std::ptrdiff_t {
        if (calls_after_end >= 0) ++calls_after_end;
        const size_t n = std::min(room, data.size() - pos);
        std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        if (n == 0 && calls_after_end < 0) calls_after_end = 0;
        return std::ptrdiff_t(n);
      },
      chunk, limit);

  const std::vector<Line> expected = Expected(data);
  std::string line;
  // Two more reads than there are lines: past the end, lines are empty.
  bool limit_passed = false;
  for (size_t i = 0; i < expected.size() + 2; ++i) {
    const int result = reader.ReadLine(line);
    limit_passed = limit_passed || (i < expected.size() && expected[i].taken > limit);
    if (limit_passed) {
      if (result != rtl::LineReader::kLimitPassed) {
        std::fprintf(stderr, "line %zu: read past the limit of %zu bytes\n", i + 1, limit);
        std::abort();
      }
      continue;
    }
    if (result != 0) std::abort();
    const std::string& want = i < expected.size() ? expected[i].text : std::string();
    if (line != want) Mismatch(i, line, want);
    // Load keeps a line as a field's text and Save writes that text back.
    const QByteArray ansi = rtl::StringToAnsi(rtl::AnsiToString(line));
    if (std::string_view(ansi.constData(), size_t(ansi.size())) != line) {
      std::fprintf(stderr, "line %zu does not survive the code page\n", i + 1);
      std::abort();
    }
  }
  if (limit_passed && pos > limit + chunk) {
    std::fprintf(stderr, "read %zu bytes for a limit of %zu\n", pos, limit);
    std::abort();
  }
  if (calls_after_end > 0) {
    std::fprintf(stderr, "the source was asked again after its end\n");
    std::abort();
  }
  return 0;
}
