// Text files over POSIX calls; see text_file.h.
#include "rtl/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <random>

#include "rtl/file_attributes.h"
#include "rtl/in_place_rewrite.h"
#include "rtl/line_reader.h"

namespace rtl {
namespace {

// Links followed before giving up, as the kernel's own limit (ELOOP).
constexpr int kMaxLinks = 40;
constexpr size_t kWriteChunk = 64 * 1024;

[[noreturn]] void Fail(int error, bool directory_missing = false) {
  throw EInOutError(error, InOutErrorMessage(error, directory_missing));
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string PathOf(const QString& name) {
  const QByteArray encoded = QFile::encodeName(name);
  // The C calls would take the name only up to a NUL; Linux has no error of
  // its own for such a name.
  if (encoded.contains('\0')) Fail(EINVAL);
  return encoded.toStdString();
}

// Follows symbolic links to the name of the file they lead to, which need
// not exist yet (writing through a dangling link creates its file).
std::string FollowLinks(std::string path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      Fail(errno);
    }
    if (!S_ISLNK(st.st_mode)) return path;
    if (hops == kMaxLinks) Fail(ELOOP);
    std::string link(size_t(st.st_size > 0 ? st.st_size : 256), '\0');
    for (;;) {
      const ssize_t size = readlink(path.c_str(), link.data(), link.size());
      if (size < 0) Fail(errno);
      if (size_t(size) < link.size()) {
        link.resize(size_t(size));
        break;
      }
      link.resize(link.size() * 2);  // the link grew since lstat
    }
    path = link.starts_with('/') ? link : DirectoryOf(path) + "/" + link;
  }
}

std::string TemporaryName(const std::string& directory) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = directory + "/.clickchain-";
  uint64_t bits = random();
  for (int i = 0; i < 12; ++i, bits >>= 4) name.push_back(kDigits[bits & 15]);
  return name + ".tmp";
}

// Errors of creating a file in the target's directory where the existing
// file may still be written in place: no write or search right on the
// directory, a directory or mount that takes no new names (immutable, read
// only around a bind-mounted file), a path with no room for the longer name.
bool RefusesNewFiles(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG;
}

void CloseQuietly(int& fd) {
  if (fd >= 0) FileCalls::Current().close(fd);
  fd = -1;
}

}  // namespace

QString InOutErrorMessage(int error, bool directory_missing) {
  switch (error) {
    case ENOENT:
      return directory_missing ? QStringLiteral("Invalid filename")
                               : QStringLiteral("File not found");
    case ENOTDIR:
      return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("Too many open files");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return QStringLiteral("File access denied");
    default:
      return QStringLiteral("I/O error %1").arg(error);
  }
}

FileCalls FileCalls::System() {
  return {::read, ::write, ::fsync, ::close, ::rename, ::fallocate, ::fsetxattr};
}

FileCalls& FileCalls::Current() {
  static FileCalls calls = System();
  return calls;
}

namespace {

// 0 for a file the reader may read, else the error it is refused with.
// Linux opens a directory for reading; the user meant a file. A read of a
// FIFO may wait for a writer that never writes, one of a device such as
// /dev/zero never ends: they are refused as unreadable too.
int RefusedForReading(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
}

}  // namespace

ELimitPassed::ELimitPassed() : EInOutError(EFBIG, InOutErrorMessage(EFBIG)) {}

TextFileReader::TextFileReader(const QString& name, size_t limit) {
  const std::string path = PathOf(name);
  // Non-blocking so that opening a FIFO never waits for a writer; only a
  // regular file is read, which blocks again once it is open.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) {
    const int error = errno;
    // Linux answers ENXIO for a socket or a device without a driver.
    if (error == ENXIO) Fail(EACCES);
    Fail(error, error == ENOENT && !IsDirectory(DirectoryOf(path)));
  }
  struct stat st {};
  int error = fstat(fd_, &st) != 0 ? errno : RefusedForReading(st);
  if (error == 0 && fcntl(fd_, F_SETFL, 0) != 0) error = errno;
  if (error != 0) {
    CloseQuietly(fd_);
    Fail(error);
  }
  lines_ = std::make_unique<LineReader>(
      [fd = fd_](char* buffer, size_t size) {
        for (;;) {
          const ssize_t got = FileCalls::Current().read(fd, buffer, size);
          if (got >= 0 || errno != EINTR) return got;
        }
      },
      LineReader::kDefaultChunk, limit);
}

TextFileReader::~TextFileReader() {
  CloseQuietly(fd_);
}

QByteArray TextFileReader::ReadLine() {
  const int error = lines_->ReadLine(line_);
  if (error == LineReader::kLimitPassed) throw ELimitPassed();
  if (error != 0) Fail(error);
  return QByteArray(line_.data(), qsizetype(line_.size()));
}

void TextFileReader::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (FileCalls::Current().close(fd) != 0) Fail(errno);
}

TextFileWriter::TextFileWriter(const QString& name) : target_(FollowLinks(PathOf(name))) {
  struct stat st {};
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (!exists) {
    if (errno != ENOENT) Fail(errno);
    // The target's own name could be created, so ENOENT means a directory.
    if (const int error = CreateTemporary()) Fail(error, error == ENOENT);
    return;
  }
  if (S_ISDIR(st.st_mode)) Fail(EISDIR);
  // Root passes every permission check; the write bits still say the owner
  // wants the file left alone.
  if ((st.st_mode & 0222) == 0) Fail(EACCES);
  // A FIFO or a device cannot be replaced, only written; a second name of
  // the file would keep the old steps after a replace.
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
    OpenInPlace();
    return;
  }
  // The replaced file is never opened for writing, so ask as open() would.
  if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) Fail(errno);
  if (const int error = CreateTemporary()) {
    if (!RefusesNewFiles(error)) Fail(error);
    OpenInPlace();
    return;
  }
  if (!TakeOverOwner(st)) {
    DiscardTemporary();
    OpenInPlace();
    return;
  }
  if (fchmod(out_.fd, st.st_mode & 07777) != 0) Fail(errno);
  // Rights the new file would lack, or gain, are kept in place instead.
  if (CopyExtendedAttributes(target_, out_.fd) != 0) {
    DiscardTemporary();
    OpenInPlace();
  }
}

int TextFileWriter::CreateTemporary() {
  const std::string directory = DirectoryOf(target_);
  for (int attempt = 1;; ++attempt) {
    out_.temporary = TemporaryName(directory);
    // 0666 as for any new file, so the umask and default ACLs apply.
    out_.fd =
        open(out_.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (out_.fd >= 0) return 0;
    const int error = errno;
    if (error != EEXIST || attempt == 100) {
      out_.temporary.clear();
      return error;
    }
  }
}

bool TextFileWriter::TakeOverOwner(const struct stat& target) {
  // The temporary belongs to whoever saves, or takes the group of a setgid
  // directory; only root may give a file away.
  struct stat made {};
  if (fstat(out_.fd, &made) != 0) Fail(errno);
  if (made.st_uid == target.st_uid && made.st_gid == target.st_gid) return true;
  return fchown(out_.fd, target.st_uid, target.st_gid) == 0;
}

void TextFileWriter::DiscardTemporary() {
  CloseQuietly(out_.fd);
  unlink(out_.temporary.c_str());
  out_.temporary.clear();
}

void TextFileWriter::OpenInPlace() {
  // Non-blocking so that a FIFO without a reader fails instead of hanging
  // the program. Not cut at open: the old lines stay until the new ones
  // have their room (see Close()).
  out_.fd = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (out_.fd < 0) Fail(errno);
  if (fcntl(out_.fd, F_SETFL, 0) != 0) Fail(errno);
  struct stat st {};
  if (fstat(out_.fd, &st) != 0) Fail(errno);
  rewrite_at_close_ = S_ISREG(st.st_mode);
}

TextFileWriter::Output::~Output() {
  CloseQuietly(fd);
  if (!temporary.empty()) unlink(temporary.c_str());
}

void TextFileWriter::WriteLine(QByteArrayView line) {
  pending_.append(line.data(), size_t(line.size()));
  pending_.append("\r\n");
  if (!rewrite_at_close_ && pending_.size() >= kWriteChunk) Flush();
}

void TextFileWriter::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t wrote =
        FileCalls::Current().write(out_.fd, pending_.data() + done, pending_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) Fail(errno);
    if (wrote == 0) Fail(EIO);
    done += size_t(wrote);
  }
  pending_.clear();
}

void TextFileWriter::Close() {
  if (rewrite_at_close_) {
    if (const int error = RewriteInPlace(out_.fd, pending_)) Fail(error);
    pending_.clear();
  }
  Flush();
  const FileCalls& calls = FileCalls::Current();
  if (out_.temporary.empty()) {
    const int fd = out_.fd;
    out_.fd = -1;
    if (calls.close(fd) != 0) Fail(errno);
    return;
  }
  // The data must be on disk before the name points at it, or a crash could
  // leave an empty file where the old one was.
  if (calls.fsync(out_.fd) != 0) Fail(errno);
  const int fd = out_.fd;
  out_.fd = -1;
  if (calls.close(fd) != 0) Fail(errno);
  if (calls.rename(out_.temporary.c_str(), target_.c_str()) != 0) Fail(errno);
  out_.temporary.clear();
  // The rename itself reaches the disk with the directory. The file is in
  // place already, so a directory that cannot be synced is no failure of Save.
  const int directory = open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
}

}  // namespace rtl
