// libFuzzer target for how the step file reads its text: any bytes, read
// through any chunk size, must give the lines of a plain split of the whole
// input, each line must come back byte for byte through the code page, and
// nothing may crash. The first byte chooses the chunk size.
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

// The rules restated on the whole input at once: LF splits, a Ctrl-Z ends
// a line's text, and every CR is dropped.
std::vector<std::string> Expected(std::string_view data) {
  std::vector<std::string> lines;
  for (;;) {
    const size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    line = line.substr(0, line.find('\x1a'));
    std::string text;
    for (char c : line) {
      if (c != '\r') text.push_back(c);
    }
    lines.push_back(std::move(text));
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

  size_t pos = 0;
  int calls_after_end = -1;
  rtl::LineReader reader(
      [&](char* buffer, size_t room) -> ssize_t {
        if (calls_after_end >= 0) ++calls_after_end;
        const size_t n = std::min(room, data.size() - pos);
        std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        if (n == 0 && calls_after_end < 0) calls_after_end = 0;
        return ssize_t(n);
      },
      chunk);

  const std::vector<std::string> expected = Expected(data);
  std::string line;
  // Two more reads than there are lines: past the end, lines are empty.
  for (size_t i = 0; i < expected.size() + 2; ++i) {
    if (reader.ReadLine(line) != 0) std::abort();
    const std::string& want = i < expected.size() ? expected[i] : std::string();
    if (line != want) Mismatch(i, line, want);
    // Load keeps a line as a field's text and Save writes that text back.
    const QByteArray ansi = rtl::StringToAnsi(rtl::AnsiToString(line));
    if (std::string_view(ansi.constData(), size_t(ansi.size())) != line) {
      std::fprintf(stderr, "line %zu does not survive the code page\n", i + 1);
      std::abort();
    }
  }
  if (calls_after_end > 0) {
    std::fprintf(stderr, "the source was asked again after its end\n");
    std::abort();
  }
  return 0;
}
