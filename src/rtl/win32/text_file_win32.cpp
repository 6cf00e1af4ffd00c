// Text files over Win32 calls; see text_file.h and system_file.h.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "rtl/in_place_rewrite.h"
#include "rtl/system_file.h"
#include "rtl/text_file.h"
#include "rtl/win32/file_calls.h"

namespace rtl {
namespace {

// ReadFile and WriteFile take a DWORD count; larger buffers go in pieces.
constexpr size_t kMaxCall = size_t(1) << 30;

[[noreturn]] void Fail(DWORD error) {
  ThrowInOutError(int(error));
}

[[noreturn]] void FailWithLastError() {
  Fail(GetLastError());
}

// A failed call's code, never 0: a call that fails without saying why still
// fails.
DWORD LastError(DWORD otherwise) {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : otherwise;
}

// Closes on destruction unless released; what the system says to a close
// that nothing depends on goes unheard.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      CloseQuietly();
      handle_ = other.Release();
    }
    return *this;
  }
  ~OwnedHandle() { CloseQuietly(); }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  void CloseQuietly() {
    if (Valid()) FileCalls::Current().close_handle(Release());
  }
  // Closes and throws the EInOutError of a close that failed.
  void Close() {
    if (!FileCalls::Current().close_handle(Release())) Fail(LastError(ERROR_WRITE_FAULT));
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Windows takes names in UTF-16, as QString holds them.
std::wstring PathOf(const QString& name) {
  // The calls would take the name only up to a NUL.
  if (name.contains(QChar(u'\0'))) Fail(ERROR_INVALID_NAME);
  return name.toStdWString();
}

// The name with its drive and directory: ReplaceFileW is given full names
// (Wine's refuses a bare relative one with ERROR_DIRECTORY), and the
// temporary goes into the same directory.
std::wstring FullPathOf(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (size == 0) FailWithLastError();
    if (size < full.size()) {
      full.resize(size);
      return full;
    }
    full.resize(size);  // the size it needs, the terminating NUL included
  }
}

std::wstring DirectoryOf(const std::wstring& full_path) {
  const size_t separator = full_path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : full_path.substr(0, separator + 1);
}

std::wstring TemporaryName(const std::wstring& directory) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = directory + L".clickchain-";
  uint64_t bits = random();
  for (int i = 0; i < 12; ++i, bits >>= 4) name.push_back(kDigits[bits & 15]);
  return name + L".tmp";
}

// Errors of creating a file beside an existing target where the target may
// still be written in place: no right to add files to the directory, or a
// path with no room for the longer name (Windows answers ERROR_PATH_NOT_FOUND
// for a name past MAX_PATH, though the directory is there).
bool RefusesNewFiles(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_FILENAME_EXCED_RANGE;
}

// Errors of ReplaceFileW before it moved anything, where the target may
// still be written in place: no right to delete the target or to give the
// temporary its security, another program holding the target open without
// sharing its deletion, a target that could not be moved aside.
bool RefusesTheReplace(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const auto size = DWORD(std::min(bytes.size(), kMaxCall));
    if (!FileCalls::Current().write_file(file, bytes.data(), size, &wrote, nullptr)) {
      return LastError(ERROR_WRITE_FAULT);
    }
    if (wrote == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(wrote);
  }
  return ERROR_SUCCESS;
}

class Win32FileForReading final : public FileForReading {
 public:
  explicit Win32FileForReading(const QString& name) {
    // Others may read the file meanwhile, but not write it.
    file_ = OwnedHandle(CreateFileW(PathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS, so it is
    // refused here with ERROR_ACCESS_DENIED.
    if (!file_.Valid()) FailWithLastError();
    // A read of a pipe may wait for a writer that never writes, one of a
    // device (CON, COM1) may never end; they are refused as unreadable.
    if (GetFileType(file_.Get()) != FILE_TYPE_DISK) {
      file_.CloseQuietly();
      Fail(ERROR_ACCESS_DENIED);
    }
  }

  std::ptrdiff_t Read(char* buffer, size_t size) override {
    DWORD got = 0;
    if (!FileCalls::Current().read_file(file_.Get(), buffer, DWORD(std::min(size, kMaxCall)), &got,
                                        nullptr)) {
      return -std::ptrdiff_t(LastError(ERROR_READ_FAULT));
    }
    return got;
  }

  void Close() override { file_.Close(); }

 private:
  OwnedHandle file_;
};

class Win32RewritableFile final : public RewritableFile {
 public:
  explicit Win32RewritableFile(HANDLE file) : file_(file) {}

  int Size(int64_t& size) override {
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(file_, &bytes)) return int(LastError(ERROR_READ_FAULT));
    size = bytes.QuadPart;
    return 0;
  }

  int Reserve(int64_t size) override {
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(file_, FileStandardInfo, &standard, sizeof standard)) {
      return int(LastError(ERROR_READ_FAULT));
    }
    // An allocation below the end of the file would cut the file there, so
    // only growth is held; the bytes the file has take no new room.
    if (size <= standard.EndOfFile.QuadPart || size <= standard.AllocationSize.QuadPart) return 0;
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = size;
    if (FileCalls::Current().set_file_information(file_, FileAllocationInfo, &allocation,
                                                  sizeof allocation)) {
      return 0;
    }
    const DWORD error = LastError(ERROR_WRITE_FAULT);
    // Wine answers ERROR_CALL_NOT_IMPLEMENTED; a file system (a network
    // share) without the call ERROR_INVALID_FUNCTION or ERROR_NOT_SUPPORTED.
    if (error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_NOT_SUPPORTED) {
      return kCannotReserve;
    }
    return int(error);
  }

  int WriteAt(int64_t offset, std::string_view bytes) override {
    if (const DWORD error = Seek(offset)) return int(error);
    return int(WriteAll(file_, bytes));
  }

  int Resize(int64_t size) override {
    if (const DWORD error = Seek(size)) return int(error);
    if (!FileCalls::Current().set_end_of_file(file_)) return int(LastError(ERROR_WRITE_FAULT));
    return 0;
  }

 private:
  DWORD Seek(int64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return SetFilePointerEx(file_, to, nullptr, FILE_BEGIN) ? ERROR_SUCCESS : LastError(ERROR_SEEK);
  }

  HANDLE file_;
};

// See TextFileWriter. ReplaceFileW gives the temporary the target's
// attributes, security, creation time and streams as it takes the target's
// place; the temporary's data is on disk before.
class Win32FileForWriting final : public FileForWriting {
 public:
  explicit Win32FileForWriting(const QString& name);

  bool TakesAllAtClose() const override {
    return mode_ == Mode::kReplace || mode_ == Mode::kInPlace;
  }
  void Write(std::string_view bytes) override {
    if (const DWORD error = WriteAll(out_.file.Get(), bytes)) Fail(error);
  }
  void Close(std::string_view rest) override;

 private:
  enum class Mode {
    kCreate,   // a new file: a temporary that takes the target's name
    kReplace,  // a temporary that replaces the target
    kInPlace,  // the target rewritten in place
    kDirect,   // a device or a pipe, written as the lines come
  };

  // Closes the file and, unless Close() got through, removes the temporary.
  // A member, so that a constructor that throws cleans up too.
  struct Output {
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
      file.CloseQuietly();
      if (!temporary.empty()) DeleteFileW(temporary.c_str());
    }
    OwnedHandle file;
    std::wstring temporary;  // empty when writing the target directly
  };

  // ERROR_SUCCESS once the temporary is open, else the error of creating it.
  DWORD CreateTemporary();
  void DiscardTemporary();
  OwnedHandle OpenTarget();
  void RewriteInPlace(std::string_view contents);
  void FlushAndClose();
  void Replace(std::string_view contents);
  void MoveIntoPlace();

  std::wstring target_;
  Output out_;
  Mode mode_ = Mode::kReplace;
};

Win32FileForWriting::Win32FileForWriting(const QString& name) : target_(FullPathOf(PathOf(name))) {
  OwnedHandle target = OpenTarget();
  if (!target.Valid()) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) Fail(error);
    mode_ = Mode::kCreate;
    if (const DWORD created = CreateTemporary()) Fail(created);
    return;
  }
  if (GetFileType(target.Get()) != FILE_TYPE_DISK) {
    mode_ = Mode::kDirect;
    out_.file = std::move(target);
    return;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(target.Get(), &info)) FailWithLastError();
  // Windows refuses to open such a file for writing; Wine lets root do it.
  // The attribute says the owner wants the file left alone either way.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) Fail(ERROR_ACCESS_DENIED);
  // A replace would leave a second name of the file with the old steps, and
  // put a file where a symbolic link (a reparse point) was.
  const DWORD own_attributes = GetFileAttributesW(target_.c_str());
  const bool reparse_point = own_attributes != INVALID_FILE_ATTRIBUTES &&
                             (own_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (info.nNumberOfLinks > 1 || reparse_point) {
    mode_ = Mode::kInPlace;
    out_.file = std::move(target);
    return;
  }
  if (const DWORD error = CreateTemporary()) {
    if (!RefusesNewFiles(error)) Fail(error);
    mode_ = Mode::kInPlace;
    out_.file = std::move(target);
  }
}

OwnedHandle Win32FileForWriting::OpenTarget() {
  // Write access now, as open() asks on Linux: ReplaceFileW never opens the
  // target for writing. Others may read it meanwhile, but not write it.
  // Not cut at open: the old lines stay until the new ones are in place.
  return OwnedHandle(CreateFileW(target_.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
}

DWORD Win32FileForWriting::CreateTemporary() {
  const std::wstring directory = DirectoryOf(target_);
  for (int attempt = 1;; ++attempt) {
    std::wstring name = TemporaryName(directory);
    // Default security, so that the directory's inheritable ACL applies as
    // to any new file.
    OwnedHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) {
      out_.file = std::move(file);
      out_.temporary = std::move(name);
      return ERROR_SUCCESS;
    }
    const DWORD error = LastError(ERROR_WRITE_FAULT);
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      return error;
    }
  }
}

void Win32FileForWriting::DiscardTemporary() {
  out_.file.CloseQuietly();
  DeleteFileW(out_.temporary.c_str());
  out_.temporary.clear();
}

void Win32FileForWriting::RewriteInPlace(std::string_view contents) {
  Win32RewritableFile file(out_.file.Get());
  if (const int error = rtl::RewriteInPlace(file, contents)) Fail(DWORD(error));
  out_.file.Close();
}

void Win32FileForWriting::FlushAndClose() {
  // The data must be on disk before the name points at it, or a crash could
  // leave an empty file where the old one was.
  if (!FileCalls::Current().flush_file_buffers(out_.file.Get())) {
    FailWithLastError();
  }
  out_.file.Close();
}

void Win32FileForWriting::MoveIntoPlace() {
  if (!FileCalls::Current().move_file(out_.temporary.c_str(), target_.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FailWithLastError();
  }
  out_.temporary.clear();
}

void Win32FileForWriting::Replace(std::string_view contents) {
  if (FileCalls::Current().replace_file(target_.c_str(), out_.temporary.c_str(), nullptr, 0,
                                        nullptr, nullptr)) {
    out_.temporary.clear();
    return;
  }
  const DWORD error = LastError(ERROR_WRITE_FAULT);
  if (RefusesTheReplace(error)) {
    DiscardTemporary();
    out_.file = OpenTarget();
    if (!out_.file.Valid()) FailWithLastError();
    RewriteInPlace(contents);
    return;
  }
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    // Without a backup name, these leave the target's name free (the target
    // removed, or moved aside under a name of the system's choosing) and
    // the temporary whole under its own name: it takes the target's name,
    // or stays as the only copy of the lines.
    try {
      MoveIntoPlace();
    } catch (const EInOutError&) {
      if (GetFileAttributesW(target_.c_str()) == INVALID_FILE_ATTRIBUTES) out_.temporary.clear();
      throw;
    }
    return;
  }
  Fail(error);
}

void Win32FileForWriting::Close(std::string_view rest) {
  switch (mode_) {
    case Mode::kDirect:
      Write(rest);
      out_.file.Close();
      return;
    case Mode::kInPlace:
      RewriteInPlace(rest);
      return;
    case Mode::kCreate:
      Write(rest);
      FlushAndClose();
      MoveIntoPlace();
      return;
    case Mode::kReplace:
      Write(rest);
      FlushAndClose();
      Replace(rest);
      return;
  }
}

}  // namespace

FileCalls FileCalls::System() {
  return {::ReadFile,     ::WriteFile,   ::FlushFileBuffers,           ::CloseHandle,
          ::ReplaceFileW, ::MoveFileExW, ::SetFileInformationByHandle, ::SetEndOfFile};
}

FileCalls& FileCalls::Current() {
  static FileCalls calls = System();
  return calls;
}

std::unique_ptr<FileForReading> OpenForReading(const QString& name) {
  return std::make_unique<Win32FileForReading>(name);
}

std::unique_ptr<FileForWriting> OpenForWriting(const QString& name) {
  return std::make_unique<Win32FileForWriting>(name);
}

}  // namespace rtl
