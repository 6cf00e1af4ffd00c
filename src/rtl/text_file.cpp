// Text files over the system's back end (system_file.h): the line rules,
// the byte bound and the buffering, the same on every system.
#include "rtl/text_file.h"

#include "rtl/line_reader.h"
#include "rtl/system_file.h"

namespace rtl {
namespace {

// A threshold, not a cap: the line that reaches it is appended before the flush, so 65,530 pending
// bytes and a 10-byte line go out as one write of 65,542.
constexpr size_t kWriteChunk = 64 * 1024;

}  // namespace

void ThrowInOutError(int error, bool directory_missing) {
  throw EInOutError(error, InOutErrorMessage(error, directory_missing));
}

ELimitPassed::ELimitPassed()
    : EInOutError(FileTooLargeError(), InOutErrorMessage(FileTooLargeError())) {}

// The lambda keeps a raw pointer to the file, so file_ must stay declared before lines_: it is
// built first and destroyed last.
TextFileReader::TextFileReader(const QString& name, size_t limit)
    : file_(OpenForReading(name)),
      lines_(std::make_unique<LineReader>(
          [file = file_.get()](char* buffer, size_t size) { return file->Read(buffer, size); },
          LineReader::kDefaultChunk, limit)) {}

TextFileReader::~TextFileReader() = default;

QByteArray TextFileReader::ReadLine() {
  const int error = lines_->ReadLine(line_);
  // Tested first, or the limit would surface as a plain EInOutError carrying kLimitPassed as its
  // code.
  if (error == LineReader::kLimitPassed) throw ELimitPassed();
  if (error != 0) ThrowInOutError(error);
  return QByteArray(line_.data(), qsizetype(line_.size()));
}

void TextFileReader::Close() {
  file_->Close();
}

TextFileWriter::TextFileWriter(const QString& name) : file_(OpenForWriting(name)) {}

TextFileWriter::~TextFileWriter() = default;

void TextFileWriter::WriteLine(QByteArrayView line) {
  pending_.append(line.data(), size_t(line.size()));
  pending_.append("\r\n");
  if (!file_->TakesAllAtClose() && pending_.size() >= kWriteChunk) {
    file_->Write(pending_);
    pending_.clear();
  }
}

void TextFileWriter::Close() {
  // Needed even with nothing pending: a writer destroyed without it drops its pending lines and
  // any temporary.
  file_->Close(pending_);
  pending_.clear();
}

}  // namespace rtl
