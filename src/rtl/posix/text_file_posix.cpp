// Text files over POSIX calls; see text_file.h and system_file.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <random>

#include "rtl/in_place_rewrite.h"
#include "rtl/posix/file_attributes.h"
#include "rtl/posix/file_calls.h"
#include "rtl/system_file.h"

namespace rtl {
namespace {

// Links followed before giving up, as the kernel's own limit (ELOOP).
constexpr int kMaxLinks = 40;

[[noreturn]] void Fail(int error, bool directory_missing = false) {
  ThrowInOutError(error, directory_missing);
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

// 0 for a file the reader may read, else the error it is refused with.
// Linux opens a directory for reading; the user meant a file. A read of a
// FIFO may wait for a writer that never writes, one of a device such as
// /dev/zero never ends: they are refused as unreadable too.
int RefusedForReading(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
}

class PosixFileForReading final : public FileForReading {
 public:
  explicit PosixFileForReading(const QString& name) {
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
  }
  ~PosixFileForReading() override { CloseQuietly(fd_); }

  std::ptrdiff_t Read(char* buffer, size_t size) override {
    for (;;) {
      const ssize_t got = FileCalls::Current().read(fd_, buffer, size);
      if (got >= 0) return got;
      if (errno != EINTR) return -(errno != 0 ? errno : EIO);
    }
  }

  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (FileCalls::Current().close(fd) != 0) Fail(errno);
  }

 private:
  int fd_ = -1;
};

class PosixRewritableFile final : public RewritableFile {
 public:
  explicit PosixRewritableFile(int fd) : fd_(fd) {}

  int Size(int64_t& size) override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return errno;
    size = st.st_size;
    return 0;
  }

  int Reserve(int64_t size) override {
    // glibc's posix_fallocate would fake it on file systems without
    // fallocate by writing into the file.
    if (FileCalls::Current().fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0) return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS ? kCannotReserve : errno;
  }

  int WriteAt(int64_t offset, std::string_view bytes) override {
    if (lseek(fd_, off_t(offset), SEEK_SET) < 0) return errno;
    while (!bytes.empty()) {
      const ssize_t wrote = FileCalls::Current().write(fd_, bytes.data(), bytes.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return errno;
      if (wrote == 0) return EIO;
      bytes.remove_prefix(size_t(wrote));
    }
    return 0;
  }

  int Resize(int64_t size) override { return ftruncate(fd_, off_t(size)) == 0 ? 0 : errno; }

 private:
  int fd_;
};

// The replace keeps permissions, owner, group, ACL and extended attributes
// by giving them to the temporary; see TextFileWriter.
class PosixFileForWriting final : public FileForWriting {
 public:
  explicit PosixFileForWriting(const QString& name);

  bool TakesAllAtClose() const override { return rewrite_at_close_; }
  void Write(std::string_view bytes) override;
  void Close(std::string_view rest) override;

 private:
  // 0 once the temporary is open, else the errno of creating it.
  int CreateTemporary();
  // Gives the temporary the target's owner and group; false where the
  // system refuses.
  bool TakeOverOwner(const struct stat& target);
  void DiscardTemporary();
  void OpenInPlace();

  // Closes the file and, unless Close() got through, removes the temporary.
  // A member, so that a constructor that throws cleans up too.
  struct Output {
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
      CloseQuietly(fd);
      if (!temporary.empty()) unlink(temporary.c_str());
    }
    int fd = -1;
    std::string temporary;  // empty when writing the target directly
  };

  std::string target_;
  Output out_;
  // A regular file written in place gets all its bytes at Close(), once
  // their room is held.
  bool rewrite_at_close_ = false;
};

PosixFileForWriting::PosixFileForWriting(const QString& name) : target_(FollowLinks(PathOf(name))) {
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

int PosixFileForWriting::CreateTemporary() {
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

bool PosixFileForWriting::TakeOverOwner(const struct stat& target) {
  // The temporary belongs to whoever saves, or takes the group of a setgid
  // directory; only root may give a file away.
  struct stat made {};
  if (fstat(out_.fd, &made) != 0) Fail(errno);
  if (made.st_uid == target.st_uid && made.st_gid == target.st_gid) return true;
  return fchown(out_.fd, target.st_uid, target.st_gid) == 0;
}

void PosixFileForWriting::DiscardTemporary() {
  CloseQuietly(out_.fd);
  unlink(out_.temporary.c_str());
  out_.temporary.clear();
}

void PosixFileForWriting::OpenInPlace() {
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

void PosixFileForWriting::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = FileCalls::Current().write(out_.fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) Fail(errno);
    if (wrote == 0) Fail(EIO);
    bytes.remove_prefix(size_t(wrote));
  }
}

void PosixFileForWriting::Close(std::string_view rest) {
  if (rewrite_at_close_) {
    PosixRewritableFile file(out_.fd);
    if (const int error = RewriteInPlace(file, rest)) Fail(error);
  } else {
    Write(rest);
  }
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

}  // namespace

FileCalls FileCalls::System() {
  return {::read, ::write, ::fsync, ::close, ::rename, ::fallocate, ::fsetxattr};
}

FileCalls& FileCalls::Current() {
  static FileCalls calls = System();
  return calls;
}

std::unique_ptr<FileForReading> OpenForReading(const QString& name) {
  return std::make_unique<PosixFileForReading>(name);
}

std::unique_ptr<FileForWriting> OpenForWriting(const QString& name) {
  return std::make_unique<PosixFileForWriting>(name);
}

}  // namespace rtl
