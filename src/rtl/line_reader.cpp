// The step file's line rules over a chunked byte source.
#include "rtl/line_reader.h"

#include <cstring>

namespace rtl {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';

}  // namespace

LineReader::LineReader(Source source, size_t chunk, size_t limit)
    : source_(std::move(source)), buffer_(chunk == 0 ? 1 : chunk), limit_(limit) {}

int LineReader::Fill() {
  const std::ptrdiff_t got = source_(buffer_.data(), buffer_.size());
  if (got < 0) return int(-got);
  begin_ = 0;
  end_ = size_t(got);
  if (got == 0) at_end_ = true;
  return 0;
}

int LineReader::ReadLine(std::string& line) {
  line.clear();
  // Once a Ctrl-Z is seen, bytes up to the LF belong to no line.
  bool text_ended = false;
  for (;;) {
    if (begin_ == end_) {
      if (at_end_) return 0;
      if (const int error = Fill()) return error;
      continue;
    }
    const char* chunk = buffer_.data() + begin_;
    const size_t available = end_ - begin_;
    const auto* lf = static_cast<const char*>(std::memchr(chunk, kLf, available));
    const size_t span = lf ? size_t(lf - chunk) : available;
    // Checked before the bytes join the line, so that the line never holds
    // more than the limit and the reader stays where it failed.
    if (span + (lf ? 1 : 0) > limit_ - taken_) return kLimitPassed;
    for (size_t i = 0; i < span && !text_ended; ++i) {
      const char c = chunk[i];
      if (c == kCtrlZ) {
        text_ended = true;
      } else if (c != kCr) {
        line.push_back(c);
      }
    }
    begin_ += span;
    taken_ += span;
    if (lf) {
      ++begin_;
      ++taken_;
      return 0;
    }
  }
}

}  // namespace rtl
