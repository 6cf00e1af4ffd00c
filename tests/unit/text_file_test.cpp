// Text files at the system-call level: the message chosen for each OS
// error, the writer's replace-in-one-step with permissions, links and
// special files, and the failures the file system will not produce on
// demand (made through the FileCalls seam).
#include "rtl/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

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

QByteArray Contents(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

void WriteFile(const QString& path, const std::vector<QByteArray>& lines) {
  TextFileWriter writer(path);
  for (const QByteArray& line : lines) writer.WriteLine(line);
  writer.Close();
}

class TextFileTest : public ::testing::Test {
 protected:
  void TearDown() override { FileCalls::Current() = FileCalls::System(); }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Everything in the directory, hidden temporaries included.
  QStringList Entries() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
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
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int error = 0;
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    try {
      WriteFile(path, {"new"});
    } catch (const EInOutError& e) {
      error = e.ErrorCode();
    }
    _exit(error);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EACCES);
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(Entries(), QStringList{"steps.txt"});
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

TEST_F(TextFileTest, ReaderRefusesADirectoryAndTellsAMissingFileFromAMissingDirectory) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("dir.txt"));
  Put(Path("file"), "");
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
}

}  // namespace
}  // namespace rtl
