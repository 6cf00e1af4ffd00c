// Text files over Win32: the step file's bytes as Linux writes them, the
// replace and where the writer writes in place instead, what a missing room
// does there, the user's messages for Windows' error codes and the failures
// no file system produces on demand (made through the FileCalls seam).
// Under Wine the file system is the host's: what Wine does not do as Windows
// does (keeping attributes in a replace, holding room ahead) is said where a
// case is left unchecked.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iostream>
#include <vector>

#include "rtl/code_page.h"
#include "rtl/text_file.h"
#include "rtl/win32/file_calls.h"
#include "text_file_helpers.h"

// Names in failure messages, rather than their bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace rtl {
namespace {

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring Native(const QString& path) {
  return QDir::toNativeSeparators(path).toStdWString();
}

using test_files::Contents;
using test_files::Put;
using test_files::WriteFile;

// The code of the EInOutError that `run` threw, 0 when it threw none.
template <typename Run>
int ErrorOf(Run run, QString* message = nullptr) {
  try {
    run();
  } catch (const EInOutError& e) {
    if (message) *message = e.Message();
    return e.ErrorCode();
  }
  return 0;
}

// Which file a name leads to: the volume and the file's index on it.
std::pair<DWORD, uint64_t> FileId(const QString& path) {
  const HANDLE file =
      CreateFileW(Native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path.toStdString();
  BY_HANDLE_FILE_INFORMATION info{};
  EXPECT_TRUE(GetFileInformationByHandle(file, &info));
  CloseHandle(file);
  return {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

BOOL WINAPI FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

class TextFileWin32Test : public ::testing::Test {
 protected:
  void TearDown() override {
    FileCalls::Current() = FileCalls::System();
    // QTemporaryDir cannot remove read-only files.
    for (const QString& name : Entries()) {
      SetFileAttributesW(Native(Path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Everything in the directory, temporaries included.
  QStringList Entries() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
  }

  QTemporaryDir dir_;
};

TEST(InOutErrorMessageWin32Test, ChosenByTheWindowsErrorCode) {
  struct Case {
    DWORD error;
    const char* message;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_SHARING_VIOLATION, "I/O error 32"},
      {ERROR_DISK_FULL, "I/O error 112"},
      {ERROR_HANDLE_DISK_FULL, "I/O error 39"},
      {ERROR_INVALID_NAME, "I/O error 123"},
  };
  for (const Case& c : cases) {
    // Windows has a code of its own for a missing directory.
    for (const bool directory_missing : {false, true}) {
      EXPECT_EQ(InOutErrorMessage(int(c.error), directory_missing), c.message) << c.error;
    }
  }
}

// The lines Save writes for a step with Czech text in its first field and
// 39 steps of design values, written new and then over the old file, and
// read back: CR LF line ends and Windows-1250 bytes, as on Linux.
TEST_F(TextFileWin32Test, AStepFileIsTheSameBytesAsOnLinux) {
  const QString czech = QStringLiteral("Příliš žluťoučký");
  std::vector<QByteArray> lines = {StringToAnsi(czech), "640", "480", "2"};
  for (int step = 2; step <= 40; ++step) lines.insert(lines.end(), {"0", "0", "0", "1"});
  const QByteArray expected = "P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd\r\n640\r\n480\r\n2\r\n" +
                              QByteArray("0\r\n0\r\n0\r\n1\r\n").repeated(39);
  const QString path = Path("data.txt");
  for (const char* round : {"new file", "over the old one"}) {
    SCOPED_TRACE(round);
    WriteFile(path, lines);
    EXPECT_TRUE(Contents(path) == expected) << Contents(path).left(40).toStdString();
    EXPECT_EQ(Entries(), QStringList{"data.txt"});
  }
  TextFileReader reader(path);
  for (const QByteArray& line : lines) EXPECT_EQ(reader.ReadLine(), line);
  EXPECT_EQ(reader.ReadLine(), "");
  reader.Close();
  EXPECT_EQ(AnsiToString(lines[0]), czech);
}

// ReplaceFileW gives the new file the old one's attributes, creation time
// and security. Wine's keeps none of them, so there only the contents and
// the clean directory are checked.
TEST_F(TextFileWin32Test, AReplaceKeepsTheFilesAttributesAndCreationTime) {
  const QString path = Path("steps.txt");
  const std::wstring name = Native(path);
  Put(path, "old\r\n");
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  const HANDLE file = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME created{};
  created.dwHighDateTime = 0x01D00000;  // 2014
  ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
  CloseHandle(file);

  WriteFile(path, {"new"});
  EXPECT_EQ(Contents(path), "new\r\n");
  EXPECT_EQ(Entries(), QStringList{"steps.txt"});
  if (UnderWine()) {
    std::cout << "under Wine: its ReplaceFileW keeps no attributes or creation time; "
                 "not checked\n";
    return;
  }
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &after));
  EXPECT_TRUE(after.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(after.ftCreationTime.dwHighDateTime, created.dwHighDateTime);
  EXPECT_EQ(after.ftCreationTime.dwLowDateTime, created.dwLowDateTime);
}

// Where a replace would not leave the same file to the user (a second name
// of it) or the system refuses it, the file is written in place: the same
// file, every name of it with the new lines, and no temporary left.
TEST_F(TextFileWin32Test, WritesInPlaceWhereAReplaceWouldMakeAnotherFileOrIsRefused) {
  struct Case {
    const char* name;
    bool second_name;
    bool held_without_sharing_deletion;
    DWORD replace_refused;  // made to fail with this, 0 for the real call
  };
  const Case cases[] = {
      {"file with a second hard link", true, false, 0},
      {"open in another program that shares reading and writing, not deletion", false, true, 0},
      {"no right to delete the target", false, false, ERROR_ACCESS_DENIED},
      {"target that could not be moved aside", false, false, ERROR_UNABLE_TO_REMOVE_REPLACED},
  };
  static DWORD refused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path("steps.txt");
    Put(path, "old\r\n");
    if (c.second_name) {
      ASSERT_TRUE(CreateHardLinkW(Native(Path("copy.txt")).c_str(), Native(path).c_str(), nullptr));
    }
    HANDLE other = INVALID_HANDLE_VALUE;
    if (c.held_without_sharing_deletion) {
      other = CreateFileW(Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(other, INVALID_HANDLE_VALUE);
    }
    refused = c.replace_refused;
    if (refused != 0) {
      FileCalls::Current().replace_file = [](LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
        return FailWith(refused);
      };
    }
    const QStringList names = Entries();
    const auto before = FileId(path);

    EXPECT_EQ(ErrorOf([&] { WriteFile(path, {"new"}); }), 0);
    FileCalls::Current() = FileCalls::System();
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    EXPECT_EQ(Contents(path), "new\r\n");
    EXPECT_EQ(FileId(path), before) << "another file now";
    if (c.second_name) {
      EXPECT_EQ(Contents(Path("copy.txt")), "new\r\n");
    }
    QStringList after = Entries();
    if (UnderWine() && c.held_without_sharing_deletion) {
      // Wine's ReplaceFileW makes an empty file of its own beside the target
      // before it finds the target held, and leaves it there.
      const qsizetype wines = after.removeIf([&](const QString& name) {
        return name.startsWith("rf") && name.endsWith(".tmp") && QFileInfo(Path(name)).size() == 0;
      });
      std::cout << "under Wine: " << wines << " empty file(s) its refused ReplaceFileW left\n";
    }
    EXPECT_EQ(after, names);
    for (const QString& name : Entries()) ASSERT_TRUE(QFile::remove(Path(name)));
  }
}

// In place, no byte changes until the room for the new lines is held:
// where it cannot be had the file stays as it was. Wine holds no room ahead
// (ERROR_CALL_NOT_IMPLEMENTED), so the full disk is made through FileCalls.
TEST_F(TextFileWin32Test, InPlaceWithoutRoomLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    DWORD reservation;  // what holding the room answers
    bool disk_full_on_write;
    bool shorter;
    DWORD error;
  };
  const Case cases[] = {
      {"the room cannot be held", ERROR_DISK_FULL, false, false, ERROR_DISK_FULL},
      {"no reservation on the file system, the growth finds no room", ERROR_CALL_NOT_IMPLEMENTED,
       true, false, ERROR_DISK_FULL},
      {"no reservation on the file system, shorter lines", ERROR_CALL_NOT_IMPLEMENTED, false, true,
       0},
  };
  const QByteArray old_file = QByteArray("old\r\n").repeated(100);
  const std::vector<QByteArray> longer(200, QByteArray(60, 'n'));
  static DWORD reservation;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path("steps.txt");
    Put(path, old_file);
    // A second name keeps the writer in place.
    ASSERT_TRUE(CreateHardLinkW(Native(Path("copy.txt")).c_str(), Native(path).c_str(), nullptr));
    const auto before = FileId(path);
    reservation = c.reservation;
    FileCalls::Current().set_file_information = [](HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                                   LPVOID info, DWORD size) {
      if (kind == FileAllocationInfo) return FailWith(reservation);
      return SetFileInformationByHandle(file, kind, info, size);
    };
    if (c.disk_full_on_write) {
      FileCalls::Current().write_file = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
        return FailWith(ERROR_DISK_FULL);
      };
    }

    const std::vector<QByteArray> lines = c.shorter ? std::vector<QByteArray>{"new"} : longer;
    EXPECT_EQ(ErrorOf([&] { WriteFile(path, lines); }), int(c.error));
    FileCalls::Current() = FileCalls::System();
    const QByteArray expected = c.shorter ? QByteArray("new\r\n") : old_file;
    const QByteArray after = Contents(path);
    EXPECT_EQ(after.size(), expected.size());
    EXPECT_TRUE(after == expected) << "begins " << after.left(12).toStdString();
    EXPECT_EQ(FileId(path), before);
    EXPECT_EQ(Entries(), (QStringList{"copy.txt", "steps.txt"}));
    ASSERT_TRUE(QFile::remove(Path("copy.txt")));
    ASSERT_TRUE(QFile::remove(path));
  }
}

// Each row makes one call fail; the old file stays whole (or no file
// appears) and no temporary is left.
TEST_F(TextFileWin32Test, FailedCallsLeaveTheOldFileAndNoTemporary) {
  struct Case {
    const char* name;
    bool existing;
    void (*break_calls)(FileCalls&);
    DWORD error;
  };
  const Case cases[] = {
      {"write", true,
       [](FileCalls& c) {
         c.write_file = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
           return FailWith(ERROR_DISK_FULL);
         };
       },
       ERROR_DISK_FULL},
      {"flush", true,
       [](FileCalls& c) {
         c.flush_file_buffers = [](HANDLE) { return FailWith(ERROR_WRITE_FAULT); };
       },
       ERROR_WRITE_FAULT},
      {"close", true,
       [](FileCalls& c) {
         c.close_handle = [](HANDLE file) {
           CloseHandle(file);
           return FailWith(ERROR_WRITE_FAULT);
         };
       },
       ERROR_WRITE_FAULT},
      {"replace", true,
       [](FileCalls& c) {
         c.replace_file = [](LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
           return FailWith(ERROR_GEN_FAILURE);
         };
       },
       ERROR_GEN_FAILURE},
      {"flush of a new file", false,
       [](FileCalls& c) {
         c.flush_file_buffers = [](HANDLE) { return FailWith(ERROR_WRITE_FAULT); };
       },
       ERROR_WRITE_FAULT},
      {"move of a new file into place", false,
       [](FileCalls& c) {
         c.move_file = [](LPCWSTR, LPCWSTR, DWORD) { return FailWith(ERROR_GEN_FAILURE); };
       },
       ERROR_GEN_FAILURE},
  };
  const QString path = Path("steps.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.existing) Put(path, "old\r\n");
    c.break_calls(FileCalls::Current());
    EXPECT_EQ(ErrorOf([&] { WriteFile(path, {"new"}); }), int(c.error));
    FileCalls::Current() = FileCalls::System();
    if (c.existing) {
      EXPECT_EQ(Contents(path), "old\r\n");
      EXPECT_EQ(Entries(), QStringList{"steps.txt"});
      ASSERT_TRUE(QFile::remove(path));
    } else {
      EXPECT_EQ(Entries(), QStringList{});
    }
  }
}

// Without a backup name, ReplaceFileW's two "could not move the
// replacement" errors leave the target's name free and the temporary whole:
// the temporary takes the name, or stays where it is the only copy.
TEST_F(TextFileWin32Test, AReplaceThatFreedTheTargetsNameEndsWithTheNewLines) {
  struct Case {
    const char* name;
    DWORD error;
    bool move_fails;
    QStringList entries_besides_temporaries;
    int temporaries;
  };
  const Case cases[] = {
      {"target removed", ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, {"steps.txt"}, 0},
      {"target moved aside", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, {"aside", "steps.txt"}, 0},
      {"target removed and the name cannot be taken",
       ERROR_UNABLE_TO_MOVE_REPLACEMENT,
       true,
       {},
       1},
  };
  static DWORD error;
  const QString path = Path("steps.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(path, "old\r\n");
    error = c.error;
    FileCalls::Current().replace_file = [](LPCWSTR replaced, LPCWSTR, LPCWSTR, DWORD, LPVOID,
                                           LPVOID) {
      if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        DeleteFileW(replaced);
      } else {
        const std::wstring name(replaced);
        MoveFileExW(replaced, (name.substr(0, name.rfind(L'\\') + 1) + L"aside").c_str(), 0);
      }
      return FailWith(error);
    };
    if (c.move_fails) {
      FileCalls::Current().move_file = [](LPCWSTR, LPCWSTR, DWORD) {
        return FailWith(ERROR_GEN_FAILURE);
      };
    }
    EXPECT_EQ(ErrorOf([&] { WriteFile(path, {"new"}); }), c.move_fails ? ERROR_GEN_FAILURE : 0);
    FileCalls::Current() = FileCalls::System();
    QStringList temporaries, others;
    for (const QString& name : Entries()) {
      (name.startsWith(".clickchain-") ? temporaries : others).append(name);
    }
    EXPECT_EQ(others, c.entries_besides_temporaries);
    ASSERT_EQ(temporaries.size(), c.temporaries);
    if (c.move_fails) {
      EXPECT_EQ(Contents(Path(temporaries[0])), "new\r\n");
    } else {
      EXPECT_EQ(Contents(path), "new\r\n");
    }
    for (const QString& name : Entries()) ASSERT_TRUE(QFile::remove(Path(name)));
  }
}

// What cannot be read or written gets the message of Windows' code, and
// nothing changes: a missing file or directory, a file where a directory
// is named, a directory, a read-only file, a file another program writes
// without sharing, a device and a pipe (which a read could wait on for
// ever).
TEST_F(TextFileWin32Test, RefusedFilesGetTheMessageOfTheirCode) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("dir.txt"));
  Put(Path("file.txt"), "5\r\n");
  Put(Path("readonly.txt"), "kept\r\n");
  ASSERT_TRUE(SetFileAttributesW(Native(Path("readonly.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
  Put(Path("held.txt"), "kept\r\n");
  const HANDLE writer = CreateFileW(Native(Path("held.txt")).c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const QString pipe =
      QStringLiteral("\\\\.\\pipe\\clickchain-test-%1.txt").arg(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeW(pipe.toStdWString().c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  enum Use { kRead, kWrite };
  struct Case {
    QString name;
    Use use;
    DWORD error;
    const char* message;
  };
  const Case cases[] = {
      {Path("missing.txt"), kRead, ERROR_FILE_NOT_FOUND, "File not found"},
      {Path("missing/steps.txt"), kRead, ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {Path("missing/steps.txt"), kWrite, ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {Path("file.txt/steps.txt"), kRead, ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {Path("file.txt/steps.txt"), kWrite, ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {Path("dir.txt"), kRead, ERROR_ACCESS_DENIED, "File access denied"},
      {Path("dir.txt"), kWrite, ERROR_ACCESS_DENIED, "File access denied"},
      {Path("readonly.txt"), kWrite, ERROR_ACCESS_DENIED, "File access denied"},
      {Path("held.txt"), kRead, ERROR_SHARING_VIOLATION, "I/O error 32"},
      {Path("held.txt"), kWrite, ERROR_SHARING_VIOLATION, "I/O error 32"},
      {QString("NUL"), kRead, ERROR_ACCESS_DENIED, "File access denied"},
      {pipe, kRead, ERROR_ACCESS_DENIED, "File access denied"},
      {Path("nul") + QChar(u'\0') + ".txt", kWrite, ERROR_INVALID_NAME, "I/O error 123"},
  };
  const QStringList names = Entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString() + (c.use == kRead ? " read" : " written"));
    QString message;
    const int error = ErrorOf(
        [&] {
          if (c.use == kRead) {
            TextFileReader reader(c.name);
          } else {
            WriteFile(c.name, {"new"});
          }
        },
        &message);
    EXPECT_EQ(error, int(c.error));
    EXPECT_EQ(message, c.message);
  }
  CloseHandle(writer);
  CloseHandle(server);
  EXPECT_EQ(Entries(), names);
  EXPECT_EQ(Contents(Path("readonly.txt")), "kept\r\n");
  EXPECT_EQ(Contents(Path("held.txt")), "kept\r\n");

  // A device is written as it is, with no temporary beside it.
  EXPECT_EQ(ErrorOf([] { WriteFile("NUL", {"gone"}); }), 0);
}

// The reader keeps to its byte bound and reports a failed read by its code.
TEST_F(TextFileWin32Test, ReaderStopsAtItsBoundAndReportsAFailedRead) {
  Put(Path("steps.txt"), "1234\r\n5678\r\n");
  TextFileReader bounded(Path("steps.txt"), 8);
  EXPECT_EQ(bounded.ReadLine(), "1234");
  QString message;
  EXPECT_EQ(ErrorOf([&] { bounded.ReadLine(); }, &message), ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(message, "I/O error 223");

  FileCalls::Current().read_file = [](HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    return FailWith(ERROR_NETNAME_DELETED);
  };
  TextFileReader failing(Path("steps.txt"));
  EXPECT_EQ(ErrorOf([&] { failing.ReadLine(); }), ERROR_NETNAME_DELETED);
}

}  // namespace
}  // namespace rtl
