// Text files at the system-call level: the message chosen for each OS
// error, the writer's replace-in-one-step with permissions, ACLs, extended
// attributes, links and special files, where it writes in place instead and
// what a full disk does there, and the failures the file system will not
// produce on demand (made through the FileCalls seam).
#include "rtl/text_file.h"

#include "rtl/posix/file_calls.h"
#include "text_file_helpers.h"

#include <endian.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>

namespace rtl {
namespace {

TEST(InOutErrorMessageTest, ChosenByTheOsErrorCode) {
  struct Case {
    int error;
    bool directory_missing;
    const char* message;
  };
  const Case cases[] = {
      {ENOENT, false, "File not found"},      {ENOENT, true, "Invalid filename"},
      {ENOTDIR, false, "Invalid filename"},   {EMFILE, false, "Too many open files"},
      {ENFILE, false, "Too many open files"}, {EACCES, false, "File access denied"},
      {EPERM, false, "File access denied"},   {EISDIR, false, "File access denied"},
      {EROFS, false, "File access denied"},   {ENOSPC, false, "I/O error 28"},
      {EFBIG, false, "I/O error 27"},         {EIO, false, "I/O error 5"},
      {ENXIO, false, "I/O error 6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InOutErrorMessage(c.error, c.directory_missing), c.message) << c.error;
  }
}

using test_files::Contents;
using test_files::Put;
using test_files::WriteFile;

// The user the rights tests save as when they run as root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs `save` in a child process as `uid`/`gid` without supplementary groups
// (no switch when that is the current user) and returns the errno of the
// EInOutError it threw, 0 when it threw none.
int SaveAs(uid_t uid, gid_t gid, const std::function<void()>& save) {
  const pid_t child = fork();
  if (child == 0) {
    if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                             setresuid(uid, uid, uid) != 0)) {
      _exit(200);
    }
    try {
      save();
    } catch (const EInOutError& e) {
      _exit(e.ErrorCode());
    } catch (...) {
      _exit(201);
    }
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct stat StatOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(stat(QFile::encodeName(path), &st), 0) << path.toStdString();
  return st;
}

class TextFileTest : public ::testing::Test {
 protected:
  void TearDown() override { FileCalls::Current() = FileCalls::System(); }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Everything in the directory, hidden temporaries included.
  QStringList Entries(const QString& sub = ".") const {
    return QDir(Path(sub)).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir dir_;
};

TEST_F(TextFileTest, WriterReplacesTheFileKeepingItsPermissions) {
  const QString path = Path("steps.txt");
  Put(path, "old contents\r\n");
  ASSERT_EQ(chmod(QFile::encodeName(path), 0604), 0);
  WriteFile(path, {"0", "", "1"});
  EXPECT_EQ(Contents(path), "0\r\n\r\n1\r\n");
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(path), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(Entries(), QStringList{"steps.txt"});
}

TEST_F(TextFileTest, WriterGoesThroughSymbolicLinks) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("real"));
  Put(Path("real/steps.txt"), "old");
  ASSERT_TRUE(QFile::link("real/steps.txt", Path("relative.txt")));
  ASSERT_TRUE(QFile::link(Path("relative.txt"), Path("chained.txt")));
  ASSERT_TRUE(QFile::link("real/new.txt", Path("dangling.txt")));

  WriteFile(Path("chained.txt"), {"via", "links"});
  EXPECT_EQ(Contents(Path("real/steps.txt")), "via\r\nlinks\r\n");
  EXPECT_TRUE(QFileInfo(Path("chained.txt")).isSymLink());
  EXPECT_TRUE(QFileInfo(Path("relative.txt")).isSymLink());

  WriteFile(Path("dangling.txt"), {"made"});
  EXPECT_EQ(Contents(Path("real/new.txt")), "made\r\n");
  EXPECT_TRUE(QFileInfo(Path("dangling.txt")).isSymLink());
}

// The writer never opens the file it replaces, so it must refuse a file the
// user may not write even where the directory would let it be replaced.
TEST_F(TextFileTest, WriterRefusesAFileTheUserMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const QString path = Path("steps.txt");
  Put(path, "old");
  ASSERT_EQ(chmod(QFile::encodeName(dir_.path()), 0777), 0);
  ASSERT_EQ(chmod(QFile::encodeName(path), 0644), 0);
  EXPECT_EQ(SaveAs(kNobody, kNogroup, [&] { WriteFile(path, {"new"}); }), EACCES);
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(Entries(), QStringList{"steps.txt"});
}

// A replace makes a new file: where that would not be the same file to the
// user (another name for it, another owner, no room for a second file) the
// writer writes the file in place, and replaces it everywhere else. Rights
// decide, so as root (which CI is) the save runs as an unprivileged user.
TEST_F(TextFileTest, WriterWritesInPlaceWhereAReplaceWouldMakeAnotherFile) {
  enum Whose { kSaver, kOther };
  struct Case {
    const char* name;
    bool root_saves;
    Whose owner, group;
    mode_t file_mode, dir_mode;
    bool second_name;
    bool in_place;
  };
  const Case cases[] = {
      {"own file", false, kSaver, kSaver, 0640, 0755, false, false},
      {"writable file in a read-only directory", false, kSaver, kSaver, 0640, 0555, false, true},
      {"file with a second hard link", false, kSaver, kSaver, 0640, 0755, true, true},
      {"another user's writable file", false, kOther, kOther, 0666, 0755, false, true},
      {"own file of a group the saver is not in", false, kSaver, kOther, 0664, 0755, false, true},
      {"another user's file saved by root", true, kOther, kOther, 0644, 0755, false, false},
  };
  const bool root = geteuid() == 0;
  // The unprivileged saver must reach the rows' directories.
  ASSERT_EQ(chmod(QFile::encodeName(dir_.path()), 0755), 0);
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool needs_root = c.root_saves || c.owner == kOther || c.group == kOther;
    if (needs_root && !root) {
      std::cout << "skipped without root (needs another user): " << c.name << "\n";
      continue;
    }
    const uid_t saver_uid = !root ? geteuid() : c.root_saves ? 0 : kNobody;
    const gid_t saver_gid = !root ? getegid() : c.root_saves ? 0 : kNogroup;
    const uid_t other_uid = c.root_saves ? kNobody : 0;
    const gid_t other_gid = c.root_saves ? kNogroup : 0;

    const QString sub = QString("row%1").arg(++row);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(sub));
    const QByteArray directory = QFile::encodeName(Path(sub));
    const QString path = Path(sub + "/steps.txt");
    const QByteArray file = QFile::encodeName(path);
    Put(path, "old\r\n");
    if (root) {
      ASSERT_EQ(chown(directory, saver_uid, saver_gid), 0);
      ASSERT_EQ(chown(file, c.owner == kSaver ? saver_uid : other_uid,
                      c.group == kSaver ? saver_gid : other_gid),
                0);
    }
    ASSERT_EQ(chmod(file, c.file_mode), 0);
    if (c.second_name) {
      ASSERT_EQ(link(file, QFile::encodeName(Path(sub + "/copy.txt"))), 0);
    }
    const QStringList names = Entries(sub);
    const struct stat before = StatOf(path);
    ASSERT_EQ(chmod(directory, c.dir_mode), 0);

    EXPECT_EQ(SaveAs(saver_uid, saver_gid, [&] { WriteFile(path, {"new"}); }), 0);
    ASSERT_EQ(chmod(directory, 0755), 0);
    EXPECT_EQ(Contents(path), "new\r\n");
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino == before.st_ino, c.in_place) << "true: written in place";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.second_name) {
      EXPECT_EQ(Contents(Path(sub + "/copy.txt")), "new\r\n");
    }
    EXPECT_EQ(Entries(sub), names);
  }
}

// A tmpfs of a few pages of its own, so that a test can fill the disk
// without touching anyone else's; mounting it needs root.
class SmallDisk {
 public:
  explicit SmallDisk(const QString& path) : path_(QFile::encodeName(path)) {
    mounted_ = mkdir(path_, 0755) == 0 &&
               mount("tmpfs", path_, "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
    if (!mounted_) error_ = errno;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_, MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  int Error() const { return error_; }

 private:
  QByteArray path_;
  bool mounted_ = false;
  int error_ = 0;
};

// Writes `path` until the file system has no room left.
void FillUp(const QString& path) {
  const int fd = open(QFile::encodeName(path), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  const int error = errno;
  close(fd);
  ASSERT_EQ(error, ENOSPC);
}

// Written in place, the file keeps every old byte until the room for the new
// ones is held: on a full disk Save fails and the steps are still there.
// Each in-place case on a filled tmpfs, once where the file system cannot
// reserve room (then the growth is written first and taken back on failure),
// and once with shorter lines, which need no room and must leave no old tail.
TEST_F(TextFileTest, InPlaceWritingOnAFullDiskLeavesTheFileAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs and fill it up";
  ASSERT_EQ(chmod(QFile::encodeName(dir_.path()), 0755), 0);
  SmallDisk disk(Path("disk"));
  if (!disk.Mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(disk.Error())
                 << "), so no full disk to test on";
  }
  enum Saver { kRoot, kUnprivileged };
  struct Case {
    const char* name;
    Saver saver;
    bool roots_file;
    mode_t file_mode, dir_mode;
    bool second_name;
    bool no_fallocate;
    bool shorter;
    int error;
  };
  const Case cases[] = {
      {"file with a second hard link", kRoot, true, 0644, 0755, true, false, false, ENOSPC},
      {"writable file in a read-only directory", kUnprivileged, false, 0644, 0555, false, false,
       false, ENOSPC},
      {"another user's writable file", kUnprivileged, true, 0666, 0755, false, false, false,
       ENOSPC},
      {"second hard link, no fallocate on the file system", kRoot, true, 0644, 0755, true, true,
       false, ENOSPC},
      {"second hard link, shorter lines", kRoot, true, 0644, 0755, true, false, true, 0},
  };
  const QByteArray old_file = QByteArray("old\r\n").repeated(100);
  // Four pages where the old file takes one.
  const std::vector<QByteArray> longer(200, QByteArray(60, 'n'));
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uid_t saver_uid = c.saver == kRoot ? 0 : kNobody;
    const gid_t saver_gid = c.saver == kRoot ? 0 : kNogroup;
    const QString sub = QString("disk/row%1").arg(++row);
    ASSERT_TRUE(QDir(dir_.path()).mkpath(sub));
    const QByteArray directory = QFile::encodeName(Path(sub));
    const QString path = Path(sub + "/steps.txt");
    const QByteArray file = QFile::encodeName(path);
    Put(path, old_file);
    ASSERT_EQ(chown(directory, saver_uid, saver_gid), 0);
    ASSERT_EQ(chown(file, c.roots_file ? 0 : saver_uid, c.roots_file ? 0 : saver_gid), 0);
    ASSERT_EQ(chmod(file, c.file_mode), 0);
    if (c.second_name) {
      ASSERT_EQ(link(file, QFile::encodeName(Path(sub + "/copy.txt"))), 0);
    }
    const QStringList names = Entries(sub);
    const struct stat before = StatOf(path);
    ASSERT_EQ(chmod(directory, c.dir_mode), 0);
    FillUp(Path("disk/filler"));
    if (c.no_fallocate) {
      FileCalls::Current().fallocate = [](int, int, off_t, off_t) {
        return errno = EOPNOTSUPP, -1;
      };
    }

    const std::vector<QByteArray> lines = c.shorter ? std::vector<QByteArray>{"new"} : longer;
    EXPECT_EQ(SaveAs(saver_uid, saver_gid, [&] { WriteFile(path, lines); }), c.error);
    FileCalls::Current() = FileCalls::System();
    ASSERT_EQ(unlink(QFile::encodeName(Path("disk/filler"))), 0);
    ASSERT_EQ(chmod(directory, 0755), 0);
    const QByteArray expected = c.shorter ? QByteArray("new\r\n") : old_file;
    const QByteArray after = Contents(path);
    EXPECT_EQ(after.size(), expected.size());
    EXPECT_TRUE(after == expected) << "begins " << after.left(12).toStdString();
    EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
    EXPECT_EQ(Entries(sub), names);
  }
}

// Every extended attribute of a file by name, its access ACL
// (system.posix_acl_access) among them.
std::map<std::string, std::string> AttributesOf(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  std::string names(size_t(std::max<ssize_t>(listxattr(file, nullptr, 0), 0)), '\0');
  names.resize(size_t(std::max<ssize_t>(listxattr(file, names.data(), names.size()), 0)));
  std::map<std::string, std::string> attributes;
  for (const char* name = names.c_str(); name < names.c_str() + names.size();
       name += strlen(name) + 1) {
    std::string value(size_t(std::max<ssize_t>(getxattr(file, name, nullptr, 0), 0)), '\0');
    EXPECT_EQ(getxattr(file, name, value.data(), value.size()), ssize_t(value.size())) << name;
    attributes[name] = value;
  }
  return attributes;
}

struct AclEntry {
  uint16_t tag, perm;
  uint32_t id = ACL_UNDEFINED_ID;
};

// An ACL as the kernel stores it in the xattr, entries sorted by tag and id.
std::string AclValue(std::initializer_list<AclEntry> entries) {
  const posix_acl_xattr_header header{htole32(POSIX_ACL_XATTR_VERSION)};
  std::string value(reinterpret_cast<const char*>(&header), sizeof header);
  for (const AclEntry& e : entries) {
    const posix_acl_xattr_entry entry{htole16(e.tag), htole16(e.perm), htole32(e.id)};
    value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  }
  return value;
}

constexpr uint16_t kRw = ACL_READ | ACL_WRITE;
constexpr uint16_t kRwx = ACL_READ | ACL_WRITE | ACL_EXECUTE;

// A replace makes a new file, which must come out with the old one's ACL and
// extended attributes, no more and no fewer; where they cannot be given to it
// the file is written in place, which keeps them.
TEST_F(TextFileTest, WriterKeepsTheAclAndExtendedAttributes) {
  // Another user may write it, its group only read it: the mode's group bits
  // are the mask.
  const std::string acl = AclValue({{ACL_USER_OBJ, kRw},
                                    {ACL_USER, kRw, kNobody},
                                    {ACL_GROUP_OBJ, ACL_READ},
                                    {ACL_MASK, kRw},
                                    {ACL_OTHER, 0}});
  const std::string default_acl = AclValue({{ACL_USER_OBJ, kRwx},
                                            {ACL_USER, kRw, kNobody},
                                            {ACL_GROUP_OBJ, ACL_READ | ACL_EXECUTE},
                                            {ACL_MASK, kRwx},
                                            {ACL_OTHER, ACL_READ | ACL_EXECUTE}});
  const QByteArray probe = QFile::encodeName(Path("probe"));
  Put(Path("probe"), "");
  const bool acls = setxattr(probe, "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const bool user_attributes = setxattr(probe, "user.probe", "1", 1, 0) == 0;
  ASSERT_EQ(unlink(probe), 0);
  if (!acls && !user_attributes) {
    GTEST_SKIP() << "the file system of " << dir_.path().toStdString()
                 << " takes neither ACLs nor user extended attributes";
  }
  struct Case {
    const char* name;
    bool acl, note, default_acl_on_directory, copy_refused;
  };
  const Case cases[] = {
      {"ACL", true, false, false, false},
      {"user xattr", false, true, false, false},
      {"ACL and user xattr", true, true, false, false},
      {"no ACL, in a directory with a default ACL", false, false, true, false},
      {"ACL and user xattr the new file is refused", true, true, false, true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.acl || c.default_acl_on_directory) && !acls) {
      std::cout << "skipped, the file system takes no ACLs: " << c.name << "\n";
      continue;
    }
    if (c.note && !user_attributes) {
      std::cout << "skipped, the file system takes no user extended attributes: " << c.name << "\n";
      continue;
    }
    const QString sub = QString("row%1").arg(++row);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(sub));
    const QString path = Path(sub + "/steps.txt");
    const QByteArray file = QFile::encodeName(path);
    Put(path, "old\r\n");
    ASSERT_EQ(chmod(file, 0640), 0);
    if (c.acl) {
      ASSERT_EQ(setxattr(file, "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    }
    if (c.note) {
      ASSERT_EQ(setxattr(file, "user.note", "keep me", 7, 0), 0);
    }
    if (c.default_acl_on_directory) {
      ASSERT_EQ(setxattr(QFile::encodeName(Path(sub)), "system.posix_acl_default",
                         default_acl.data(), default_acl.size(), 0),
                0);
    }
    if (c.copy_refused) {
      FileCalls::Current().fsetxattr = [](int, const char*, const void*, size_t, int) {
        return errno = EPERM, -1;
      };
    }
    const std::map<std::string, std::string> attributes = AttributesOf(path);
    const struct stat before = StatOf(path);

    WriteFile(path, {"new"});
    FileCalls::Current() = FileCalls::System();
    EXPECT_EQ(Contents(path), "new\r\n");
    EXPECT_EQ(AttributesOf(path), attributes);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino == before.st_ino, c.copy_refused) << "true: written in place";
    EXPECT_EQ(Entries(sub), QStringList{"steps.txt"});
  }
}

TEST_F(TextFileTest, WriterWritesAFifoDirectlyAndDoesNotHangWithoutAReader) {
  const QByteArray fifo = QFile::encodeName(Path("pipe.txt"));
  ASSERT_EQ(mkfifo(fifo, 0644), 0);
  try {
    WriteFile(Path("pipe.txt"), {"x"});
    ADD_FAILURE() << "no reader, yet the write succeeded";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENXIO);
  }

  const int reader = open(fifo, O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WriteFile(Path("pipe.txt"), {"5", "640"});
  char buffer[64] = {};
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 8);
  EXPECT_STREQ(buffer, "5\r\n640\r\n");
  close(reader);
  struct stat st {};
  ASSERT_EQ(lstat(fifo, &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// Each row makes one call fail; the old file stays and no temporary is left.
TEST_F(TextFileTest, FailedCallsLeaveTheOldFileAndNoTemporary) {
  struct Case {
    const char* name;
    void (*break_calls)(FileCalls&);
    int error;
  };
  const Case cases[] = {
      {"write",
       [](FileCalls& c) {
         c.write = [](int, const void*, size_t) -> ssize_t {
           errno = ENOSPC;
           return -1;
         };
       },
       ENOSPC},
      {"fsync", [](FileCalls& c) { c.fsync = [](int) { return errno = EIO, -1; }; }, EIO},
      {"close",
       [](FileCalls& c) {
         c.close = [](int fd) {
           ::close(fd);
           return errno = EIO, -1;
         };
       },
       EIO},
      {"rename",
       [](FileCalls& c) { c.rename = [](const char*, const char*) { return errno = EBUSY, -1; }; },
       EBUSY},
  };
  const QString path = Path("steps.txt");
  Put(path, "old\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.break_calls(FileCalls::Current());
    try {
      WriteFile(path, {"new"});
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.error);
    }
    FileCalls::Current() = FileCalls::System();
    EXPECT_EQ(Contents(path), "old\r\n");
    EXPECT_EQ(Entries(), QStringList{"steps.txt"});
  }
}

// Only a regular file is read, through a symbolic link too: anything else
// is refused at once, before a read could wait for ever (a FIFO whose
// writer sends nothing) or never end (a device).
TEST_F(TextFileTest, ReaderReadsOnlyRegularFilesAndTellsAMissingFileFromAMissingDirectory) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("dir.txt"));
  Put(Path("file"), "5\r\n");
  const QByteArray fifo = QFile::encodeName(Path("fifo.txt"));
  ASSERT_EQ(mkfifo(fifo, 0644), 0);
  const int silent_writer = open(fifo, O_RDWR | O_CLOEXEC);
  ASSERT_GE(silent_writer, 0);
  ASSERT_EQ(symlink("/dev/zero", QFile::encodeName(Path("zero.txt"))), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socket_path = QFile::encodeName(Path("socket.txt"));
  ASSERT_LT(size_t(socket_path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.constData(), size_t(socket_path.size()));
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  struct Case {
    const char* name;
    int error;
    const char* message;
  };
  const Case cases[] = {
      {"missing.txt", ENOENT, "File not found"},
      {"missing/steps.txt", ENOENT, "Invalid filename"},
      {"file/steps.txt", ENOTDIR, "Invalid filename"},
      {"dir.txt", EISDIR, "File access denied"},
      {"fifo.txt", EACCES, "File access denied"},
      {"zero.txt", EACCES, "File access denied"},
      {"socket.txt", EACCES, "File access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TextFileReader reader(Path(c.name));
      ADD_FAILURE() << "opened";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.error);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  close(silent_writer);
  close(listener);

  ASSERT_EQ(symlink("file", QFile::encodeName(Path("link.txt"))), 0);
  TextFileReader reader(Path("link.txt"));
  EXPECT_EQ(reader.ReadLine(), "5");
  reader.Close();
}

}  // namespace
}  // namespace rtl
