// Splits the bytes of a text file into lines by the step file's rules. Plain
// C++ without Qt: nothing in it needs more.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace rtl {

// An LF ends a line; every CR is dropped (before an LF or alone, when the
// line goes on); a Ctrl-Z ends the line's text and the rest up to the LF is
// skipped. Lines have no length limit. After the end of the input every
// line is empty, and the source is not asked again.
class LineReader {
 public:
  // Fills up to `size` bytes; returns how many, 0 at the end, or -1 with errno set.
  using Source = std::function<ssize_t(char* buffer, size_t size)>;

  static constexpr size_t kDefaultChunk = 64 * 1024;

  explicit LineReader(Source source, size_t chunk = kDefaultChunk);

  // 0 with the next line in `line`, or the errno of a failed read; the
  // reader then stays at the failure, with `line` unspecified.
  int ReadLine(std::string& line);

 private:
  // 0, or the errno of a failed read.
  int Fill();

  Source source_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace rtl
