// Splits the bytes of a text file into lines by the step file's rules. Plain
// C++ without Qt: nothing in it needs more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rtl {

// An LF ends a line; every CR is dropped (before an LF or alone, when the
// line goes on); a Ctrl-Z ends the line's text and the rest up to the LF is
// skipped. Lines have no length limit of their own; the lines read may take
// at most `limit` bytes of the input together, line ends and skipped bytes
// included. After the end of the input every line is empty, and the source
// is not asked again.
class LineReader {
 public:
  // Fills up to `size` bytes; returns how many, 0 at the end, or minus the
  // system's error code (errno, GetLastError()) of a failed read.
  using Source = std::function<std::ptrdiff_t(char* buffer, size_t size)>;

  static constexpr size_t kDefaultChunk = 64 * 1024;
  static constexpr size_t kNoLimit = SIZE_MAX;
  // ReadLine's answer for the line that would take the lines past the limit.
  static constexpr int kLimitPassed = -1;

  explicit LineReader(Source source, size_t chunk = kDefaultChunk, size_t limit = kNoLimit);

  // 0 with the next line in `line`, the error code of a failed read, or
  // kLimitPassed; after a failure the reader stays at it, with `line`
  // unspecified. The source is asked for no more than the limit and one
  // chunk, so an endless input ends too.
  int ReadLine(std::string& line);

 private:
  // 0, or the error code of a failed read.
  int Fill();

  Source source_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  size_t limit_;
  size_t taken_ = 0;  // bytes of the lines read so far
};

}  // namespace rtl
