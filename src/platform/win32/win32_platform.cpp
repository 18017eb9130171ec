/*
 * Carries out the engine's requests with the ANSI variants of the Win32 calls, so paths and names
 * are in the system's ANSI code page; NameFromArchive brings archive names into it. Calls that may
 * touch a drive run under a guard that keeps system error boxes away. File times are exchanged as
 * packed local DOS values, converted to and from UTC file times. A search starts in FindFirst,
 * which delivers the first record, and continues through Next on the handle it returns. The
 * platform object keeps cursor and message pump state between calls.
 */
#include "win32_platform.h"

#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <commdlg.h>
#include <ntsecapi.h>
#include <objbase.h>
#include <shlobj.h>
// windows.h maps these two onto CharToOemA and OemToCharA.
#undef AnsiToOem
#undef OemToAnsi

#include <cstring>
#include <utility>

#include "platform/dos_clock.h"

namespace tovik::platform {
namespace {

// ReadFile and WriteFile take a 32-bit count; large requests go in pieces.
constexpr DWORD kMaxChunk = 1u << 30;

// Without this an empty floppy drive or an unready device makes the system
// ask the user ("There is no disk in the drive") before the call fails.
class CriticalErrorsOff {
 public:
  // The flag is added to the current mode, so other bits the host has set stay in force. The mode
  // belongs to the whole process, not just to this thread.
  CriticalErrorsOff() : previous_(::GetErrorMode()) { ::SetErrorMode(previous_ | SEM_FAILCRITICALERRORS); }
  // Guards may nest, as when ForceFolders ends in FolderExists: the inner one saves a mode that
  // already has the flag and puts that back, leaving the outer guard in effect.
  ~CriticalErrorsOff() { ::SetErrorMode(previous_); }
  // A copy would restore the saved mode a second time, at some later moment.
  CriticalErrorsOff(const CriticalErrorsOff&) = delete;
  CriticalErrorsOff& operator=(const CriticalErrorsOff&) = delete;

 private:
  UINT previous_;
};

std::string SystemErrorText(DWORD code) {
  char buffer[512];
  // Without FORMAT_MESSAGE_IGNORE_INSERTS a text containing "%1" would look for arguments that are
  // not passed.
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                             buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
  // A code without a text, or a text too long for the buffer, still gives something to report,
  // such as "system error 1234".
  if (n == 0) return "system error " + std::to_string(code);
  return std::string(buffer, n);
}

// The date fills the upper 16 bits: years since 1980 from bit 9, the month from bit 5, then the
// day. Year 0, month 1, day 1 gives 0x00210000.
constexpr uint32_t kFirstDosTime = (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
// 2107-12-31 23:59:58. Seconds are stored halved, so 29 stands for 58, and the seven year bits end
// at 127.
constexpr uint32_t kLastDosTime = (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);

// A UTC file time as a packed local DOS value, clamped to 1980..2107.
// FileTimeToDosDateTime itself fails before 1980 and, under Wine, wraps the
// year from 2108 on, so the year is checked first.
uint32_t DosTimeOfUtc(const FILETIME& utc) {
  FILETIME local;
  // If the time cannot be made local, the UTC value is used in its place rather than giving up.
  if (!::FileTimeToLocalFileTime(&utc, &local)) local = utc;
  SYSTEMTIME st;
  if (!::FileTimeToSystemTime(&local, &st)) return kLastDosTime;  // beyond year 30827
  if (st.wYear < 1980) return kFirstDosTime;
  if (st.wYear > 2107) return kLastDosTime;
  WORD date = 0, time = 0;
  // 2024-03-15 10:30:20 gives date 0x586F and time 0x53CA, together 0x586F53CA. Having the date on
  // top makes packed values compare in order of time.
  if (::FileTimeToDosDateTime(&local, &date, &time)) return static_cast<uint32_t>(date) << 16 | time;
  // Reached when the system refuses a time although its year is in range; the fields are then
  // packed by our own code.
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  return PackDosTime(t);
}

// `folder` is the search pattern's folder part, "" or ending in "\" or ":".
void FillRecord(const WIN32_FIND_DATAA& data, const std::string& folder, SearchRecord* record) {
  record->name = data.cFileName;
  // Empty when the entry has no separate 8.3 name.
  record->short_name = data.cAlternateFileName;
  // The cast must come before the shift: shifting a 32-bit value by 32 is undefined.
  record->size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  // The system's bits are handed on untranslated, so the kAttr constants have to agree with the
  // Win32 values. FolderExists relies on this as well.
  record->attributes = data.dwFileAttributes;
  record->dos_time = DosTimeOfUtc(data.ftLastWriteTime);
  // Files, and folders that cannot be opened, keep the pair 0, 0. It means "unknown", so two such
  // entries must not be taken for the same object.
  record->volume_id = 0;
  record->object_id = 0;
  // Only folders get an identity: it costs an open, and the walker asks
  // only about folders. Without FILE_FLAG_OPEN_REPARSE_POINT the open
  // follows junctions and links, so every name of a folder gives one pair.
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  // Access 0 asks only for information, which works even where reading is denied, and full sharing
  // keeps the open from disturbing others. FILE_FLAG_BACKUP_SEMANTICS is required to open a folder
  // at all.
  const HANDLE handle = ::CreateFileA((folder + data.cFileName).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(handle, &info)) {
    record->volume_id = info.dwVolumeSerialNumber;
    // The index is unique only within its volume, hence the serial number beside it.
    record->object_id = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  }
  ::CloseHandle(handle);
}

// "C:\dir\*.txt" gives "C:\dir\" and "C:*.txt" gives "C:". No "\" is added to the latter, since
// that would turn the drive's current folder into its root.
std::string FolderOf(const std::string& pattern) {
  const size_t end = pattern.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : pattern.substr(0, end + 1);
}

// "A:", "a:\x" or "A:\" as the root "A:\" that the drive calls want.
std::string DriveRoot(const std::string& root) {
  if (root.size() >= 2 && root[1] == ':') return root.substr(0, 2) + "\\";
  // Anything without a drive letter, such as "\\server\share", only gets the trailing "\" the
  // drive calls expect.
  if (!root.empty() && root.back() != '\\') return root + "\\";
  return root;
}

// Drive 1 is A, so 3 gives "C:\". Callers check for 1 to 26 first; other numbers would yield
// characters that are not drive letters.
std::string DriveRoot(int drive) { return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\"; }

// Length of the part of a path that names no folder to create: "C:\" (3),
// "C:" (2), "\\server\share\" (to its end), "\" (1), or nothing.
size_t RootLength(const std::string& path) {
  // "C:dir" counts as 2, so "C:" is never taken for a folder to create. Only "\" is recognised as
  // a separator; ForceFolders converts "/" beforehand.
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
  if (path.compare(0, 2, "\\\\") == 0) {
    // For "\\server\share\a" the server ends at index 8 and the share at 14, which gives 15.
    // Neither server nor share can be made by creating a folder.
    const size_t server_end = path.find('\\', 2);
    if (server_end == std::string::npos) return path.size();
    const size_t share_end = path.find('\\', server_end + 1);
    return share_end == std::string::npos ? path.size() : share_end + 1;
  }
  return !path.empty() && path[0] == '\\' ? 1 : 0;
}

// Owns the handle from construction on; handle_ is INVALID_HANDLE_VALUE once Close has been
// called.
class Win32File : public File {
 public:
  Win32File(HANDLE handle, bool writable) : handle_(handle), writable_(writable) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  int64_t Read(void* buffer, int64_t count) override {
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      // A request of 5 GiB becomes five reads of 1 GiB. The comparison is made in 64 bits, before
      // the value is narrowed to DWORD.
      const DWORD chunk = count - done > kMaxChunk ? kMaxChunk : static_cast<DWORD>(count - done);
      DWORD got = 0;
      // Data read before an error is still reported; -1 means that nothing was read. Zero can mean
      // the end of the file or a count of zero.
      if (!::ReadFile(handle_, out + done, chunk, &got, nullptr)) return done > 0 ? done : -1;
      done += got;
      if (got < chunk) break;  // end of file
    }
    return done;
  }

  // A full disk first takes part of a request (TRUE, short count), then
  // fails (ERROR_DISK_FULL): the loop asks again and answers what was taken.
  int64_t Write(const void* buffer, int64_t count) override {
    const auto* in = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const DWORD chunk = count - done > kMaxChunk ? kMaxChunk : static_cast<DWORD>(count - done);
      DWORD put = 0;
      // The test for put == 0 ends the loop when a call succeeds without taking anything. As there
      // is no -1 here, callers must compare the result with `count`.
      if (!::WriteFile(handle_, in + done, chunk, &put, nullptr) || put == 0) {
        done += put;
        break;
      }
      done += put;
    }
    return done;
  }

  int64_t Seek(int64_t offset, int origin) override {
    // Every origin other than 0 and 1 counts from the end, so offset -128 with origin 2 lands 128
    // bytes before it.
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    if (!::SetFilePointerEx(handle_, distance, &position, method)) return -1;
    return position.QuadPart;
  }

  int64_t Size() override {
    LARGE_INTEGER size;
    return ::GetFileSizeEx(handle_, &size) ? size.QuadPart : -1;
  }

  // FlushFileBuffers needs write access and would fail on a handle opened for reading, so those
  // report success without the call.
  bool FlushToDisk() override { return !writable_ || ::FlushFileBuffers(handle_) != 0; }

  uint32_t LastWriteDosTime() override {
    FILETIME written;
    if (!::GetFileTime(handle_, nullptr, nullptr, &written)) return kNoDosTime;
    return DosTimeOfUtc(written);
  }

  bool SetLastWriteDosTime(uint32_t dos_time) override {
    FILETIME local, utc;
    // The date is in the upper half and the time in the lower. Impossible values, such as month 0,
    // are rejected here and leave the file's time as it was.
    if (!::DosDateTimeToFileTime(static_cast<WORD>(dos_time >> 16), static_cast<WORD>(dos_time & 0xFFFF),
                                 &local))
      return false;
    // Applies the present daylight saving offset, just as DosTimeOfUtc does, so a time set here
    // reads back unchanged while that offset holds.
    if (!::LocalFileTimeToFileTime(&local, &utc)) return false;
    // The two nulls leave creation and access time alone. The call needs a handle opened for
    // writing.
    return ::SetFileTime(handle_, nullptr, nullptr, &utc) != 0;
  }

  bool Close() override {
    const HANDLE handle = handle_;
    // Cleared before closing, so the destructor cannot close the same value again after the system
    // has reused it.
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
  bool writable_;
};

// Owns a search handle, which must be released with FindClose and not CloseHandle. The folder is
// kept because the system returns bare names, while FillRecord needs a full path to open
// subfolders.
class Win32FindHandle : public FindHandle {
 public:
  Win32FindHandle(HANDLE handle, std::string folder) : handle_(handle), folder_(std::move(folder)) {}
  ~Win32FindHandle() override { ::FindClose(handle_); }

  bool Next(SearchRecord* record) override {
    WIN32_FIND_DATAA data;
    // Covers the open inside FillRecord as well as the step to the next entry.
    CriticalErrorsOff guard;
    if (!::FindNextFileA(handle_, &data)) return false;
    FillRecord(data, folder_, record);
    return true;
  }

 private:
  HANDLE handle_;
  std::string folder_;
};

// Starts the folder dialog in the folder passed as `data`. Called by the
// shell: nothing in it may throw.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) noexcept {
  // This message is the first moment at which the dialog can take a selection. TRUE says that
  // `data` points to a path string and not to an item list.
  if (message == BFFM_INITIALIZED && data != 0) ::SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

}  // namespace

std::unique_ptr<File> Win32Platform::OpenFile(const std::string& path, OpenMode mode, std::string* error) {
  DWORD access = GENERIC_READ, share = FILE_SHARE_READ, disposition = OPEN_EXISTING;
  bool writable = false;
  switch (mode) {
    case OpenMode::kCreate:
      access = GENERIC_READ | GENERIC_WRITE;
      // Nobody else can open the file until it is closed, so no one reads it half written.
      share = 0;
      disposition = CREATE_ALWAYS;
      writable = true;
      break;
    case OpenMode::kRead:
      // Reading goes on even while another program has the file open for writing, so the contents
      // may change underneath.
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    case OpenMode::kReadDenyWrite:
      // Without FILE_SHARE_WRITE the open fails if someone already has write access, and later
      // writers are kept out until the handle is closed.
      share = FILE_SHARE_READ;
      break;
    case OpenMode::kReadShareAll:
      // FILE_SHARE_DELETE additionally lets others rename or delete the file while it is being
      // read.
      share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
      break;
    case OpenMode::kWrite:
      // The disposition stays OPEN_EXISTING: the file must exist and keeps its contents. Others
      // may read it meanwhile.
      access = GENERIC_WRITE;
      share = FILE_SHARE_READ;
      writable = true;
      break;
  }
  CriticalErrorsOff guard;
  const HANDLE handle =
      ::CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Fetched before any other system call can overwrite the code.
    if (error) *error = SystemErrorText(::GetLastError());
    return nullptr;
  }
  // "aux.txt", "C:\x\con" and the like open devices that never end a read.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    if (error) *error = "not a disk file";
    return nullptr;
  }
  return std::make_unique<Win32File>(handle, writable);
}

bool Win32Platform::RemoveFile(const std::string& path) {
  CriticalErrorsOff guard;
  return ::DeleteFileA(path.c_str()) != 0;
}

bool Win32Platform::RenameFile(const std::string& from, const std::string& to) {
  CriticalErrorsOff guard;
  // MoveFileA fails if the target exists, so nothing is ever overwritten.
  return ::MoveFileA(from.c_str(), to.c_str()) != 0;
}

uint32_t Win32Platform::GetAttributes(const std::string& path) {
  CriticalErrorsOff guard;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? kAttrInvalid : attributes;
}

bool Win32Platform::SetAttributes(const std::string& path, uint32_t attributes) {
  // Folder and volume bits describe the entry; the system refuses to set them.
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY |
                              FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD value = attributes & kSettable;
  // A value of 0 does not express "no attributes"; FILE_ATTRIBUTE_NORMAL does. Clearing the last
  // bit therefore ends up here.
  if (value == 0) value = FILE_ATTRIBUTE_NORMAL;
  CriticalErrorsOff guard;
  return ::SetFileAttributesA(path.c_str(), value) != 0;
}

uint32_t Win32Platform::GetDosTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  CriticalErrorsOff guard;
  // Asks by path without opening the file, so its time is available even while another program
  // holds it locked.
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return kNoDosTime;
  return DosTimeOfUtc(data.ftLastWriteTime);
}

std::unique_ptr<FindHandle> Win32Platform::FindFirst(const std::string& pattern, SearchRecord* first) {
  WIN32_FIND_DATAA data;
  CriticalErrorsOff guard;
  const HANDLE handle = ::FindFirstFileA(pattern.c_str(), &data);
  // Null stands for no match as well as for a folder that cannot be searched.
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  std::string folder = FolderOf(pattern);
  // Has to come before the return below, which moves `folder` away.
  FillRecord(data, folder, first);
  return std::make_unique<Win32FindHandle>(handle, std::move(folder));
}

bool Win32Platform::FolderExists(const std::string& path) {
  if (path.empty()) return false;
  const uint32_t attributes = GetAttributes(path);
  return attributes != kAttrInvalid && (attributes & kAttrDirectory) != 0;
}

bool Win32Platform::ForceFolders(const std::string& path) {
  std::string folder = path;
  for (char& c : folder)
    if (c == '/') c = '\\';
  // The root is neither stripped nor created. "C:\" keeps its "\", because "C:" alone would mean
  // the drive's current folder.
  const size_t root = RootLength(folder);
  while (folder.size() > root && folder.back() == '\\') folder.pop_back();
  if (folder.empty()) return false;
  CriticalErrorsOff guard;
  // For "C:\a\b" the root is 3, and the loop stops at 4 and 6 to deal with "C:\a" and "C:\a\b".
  // Going up to size() takes in the last component, which has no "\" behind it.
  for (size_t i = root; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '\\') continue;
    if (i == root || folder[i - 1] == '\\') continue;  // nothing new: root, or "\\" inside
    const std::string prefix = folder.substr(0, i);
    const DWORD attributes = ::GetFileAttributesA(prefix.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
      continue;
    }
    // Another process may have created the folder since the check above, so ERROR_ALREADY_EXISTS
    // is no failure. The final FolderExists decides whether a folder is really there.
    if (!::CreateDirectoryA(prefix.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return FolderExists(folder);
}

std::string Win32Platform::CurrentFolder() {
  const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return std::string();
  std::string folder(needed, '\0');
  const DWORD n = ::GetCurrentDirectoryA(needed, &folder[0]);
  // The first call counts the terminator and the second does not: "C:\dir" gives 7 and then 6. A
  // second result of 7 or more means the current folder changed to a longer one in between.
  if (n == 0 || n >= needed) return std::string();
  folder.resize(n);
  return folder;
}

std::string Win32Platform::DriveCurrentFolder(int drive) {
  // Numbers outside 1 to 26, among them 0, stand for the current drive.
  if (drive <= 0 || drive > 26) return CurrentFolder();
  // "X:" alone is the current folder of drive X.
  const std::string relative = DriveRoot(drive).substr(0, 2);
  char buffer[MAX_PATH * 4];
  const DWORD n = ::GetFullPathNameA(relative.c_str(), sizeof buffer, buffer, nullptr);
  // A failure, or a path too long for the buffer, falls back to the drive's root.
  if (n == 0 || n >= sizeof buffer) return DriveRoot(drive);
  // Wine ends the answer in "\"; Windows (and GetCurrentDirectoryA) only
  // at the root.
  std::string folder(buffer, n);
  // Three characters are a root like "C:\", whose "\" must stay.
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::string Win32Platform::TempFolder() {
  char buffer[MAX_PATH + 1];
  const DWORD n = ::GetTempPathA(sizeof buffer, buffer);
  // A result as large as the buffer is the size needed, not a length written, so the buffer holds
  // no usable path.
  if (n == 0 || n >= sizeof buffer) return std::string();
  std::string folder(buffer, n);
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

std::string Win32Platform::MakeTempFile(const std::string& folder, const std::string& prefix) {
  // GetTempFileNameA creates the file with CREATE_NEW, so the name is ours.
  char buffer[MAX_PATH];
  CriticalErrorsOff guard;
  // The 0 asks the system to choose a unique number and create the file. Only the first three
  // characters of the prefix are used.
  if (::GetTempFileNameA(folder.empty() ? "." : folder.c_str(), prefix.c_str(), 0, buffer) == 0)
    return std::string();
  return buffer;
}

bool Win32Platform::IsRemovableDrive(const std::string& root) {
  CriticalErrorsOff guard;
  // Fixed, network and optical drives have types of their own and answer false.
  return ::GetDriveTypeA(DriveRoot(root).c_str()) == DRIVE_REMOVABLE;
}

int64_t Win32Platform::FreeSpace(int drive) {
  ULARGE_INTEGER available, total, total_free;
  // An empty root is passed on as null, which asks about the disk of the current folder.
  const std::string root = drive > 0 && drive <= 26 ? DriveRoot(drive) : std::string();
  CriticalErrorsOff guard;
  // `available` respects the user's quota, unlike `total_free`, so it is the figure that tells
  // what can be written.
  if (!::GetDiskFreeSpaceExA(root.empty() ? nullptr : root.c_str(), &available, &total, &total_free))
    return -1;
  // A larger value would turn negative in the conversion and could look like the -1 of a failure.
  return available.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                                : static_cast<int64_t>(available.QuadPart);
}

std::string Win32Platform::ReadVolumeLabel(const std::string& root) {
  // Room for 13 characters: a longer label makes the call fail.
  char label[14] = {};
  CriticalErrorsOff guard;
  // A drive without a label and one that cannot be read both give an empty string.
  if (!::GetVolumeInformationA(DriveRoot(root).c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr,
                               0))
    return std::string();
  return label;
}

bool Win32Platform::WriteVolumeLabel(const std::string& root, const std::string& label) {
  const std::string drive = DriveRoot(root);
  CriticalErrorsOff guard;
  // An empty label removes the old one. (A null one, the documented way,
  // crashes inside Wine.)
  ::SetVolumeLabelA(drive.c_str(), "");
  // Only this call decides the result; removing the old label beforehand may fail without
  // consequence.
  return ::SetVolumeLabelA(drive.c_str(), label.c_str()) != 0;
}

void Win32Platform::AnsiToOem(std::string* text) {
  // Converts in place, one byte to one byte, so the length stays the same. Passing the size makes
  // a terminator unnecessary, and the test avoids handing over a buffer with no characters.
  if (!text->empty()) ::CharToOemBuffA(&(*text)[0], &(*text)[0], static_cast<DWORD>(text->size()));
}

void Win32Platform::OemToAnsi(std::string* text) {
  if (!text->empty()) ::OemToCharBuffA(&(*text)[0], &(*text)[0], static_cast<DWORD>(text->size()));
}

std::string Win32Platform::NameFromArchive(const std::string& stored, bool utf8, bool oem) {
  if (!utf8) {
    std::string name = stored;
    // Only names marked as OEM are converted; other unflagged names are taken to be in the ANSI
    // code page already.
    if (oem) OemToAnsi(&name);
    return name;
  }
  // UTF-8 through UTF-16 into the ANSI code page; characters it lacks take
  // their nearest equivalent or "?".
  const int n = static_cast<int>(stored.size());
  if (n == 0) return stored;
  // The first call only measures, the second converts. As the length is passed explicitly, no
  // terminator is counted and none ends up in the string.
  const int wide_length = ::MultiByteToWideChar(CP_UTF8, 0, stored.data(), n, nullptr, 0);
  if (wide_length <= 0) return stored;
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, stored.data(), n, &wide[0], wide_length);
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  // Where a conversion cannot be done, the stored bytes are returned unchanged, so the entry still
  // has a name.
  if (length <= 0) return stored;
  std::string name(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_length, &name[0], length, nullptr, nullptr);
  return name;
}

MessageAnswer Win32Platform::ShowMessageBox(const std::string& text, const std::string& caption,
                                            MessageButtons buttons) {
  UINT type = MB_OK;
  if (buttons == MessageButtons::kOkCancel) type = MB_OKCANCEL;
  if (buttons == MessageButtons::kYesNo) type = MB_YESNO;
  // Task-modal: the library has no window of its own to own the box.
  const int answer = ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), type | MB_TASKMODAL);
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageAnswer::kOk;
    case MessageButtons::kOkCancel:
      // Anything but a clear OK, including the 0 of a box that could not be shown, counts as
      // Cancel. Yes/No treats No in the same way.
      return answer == IDOK ? MessageAnswer::kOk : MessageAnswer::kCancel;
    case MessageButtons::kYesNo:
      return answer == IDYES ? MessageAnswer::kYes : MessageAnswer::kNo;
  }
  return MessageAnswer::kCancel;
}

std::optional<std::string> Win32Platform::OpenFileDialog(const std::string& title, const std::string& filter,
                                                         const std::string& start_folder) {
  // "Text|*.txt|All|*.*" becomes "Text\0*.txt\0All\0*.*\0\0".
  std::string filters = filter;
  for (char& c : filters)
    if (c == '|') c = '\0';
  // The list must end in an empty string. The added zeros guarantee that, even for a filter that
  // already ended in "|".
  filters.append(2, '\0');
  char file[MAX_PATH * 4] = {};
  OPENFILENAMEA dialog;
  // Fields not set below must be zero, because the system reads the whole structure.
  std::memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = ::GetActiveWindow();
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  // Serves both ways: its empty start means no suggested name, and the chosen path is written into
  // it.
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrInitialDir = start_folder.empty() ? nullptr : start_folder.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // OFN_NOCHANGEDIR: the host's current folder stays where it was.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Cancelling and failing both return nullopt, so callers cannot tell them apart.
  if (!::GetOpenFileNameA(&dialog)) return std::nullopt;
  return std::string(file);
}

std::optional<std::string> Win32Platform::FolderDialog(const std::string& start_folder) {
  // The dialog with the "Make New Folder" button needs a single-threaded COM
  // apartment; a thread already in the multithreaded one gets the plain one.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  char display[MAX_PATH] = {};
  BROWSEINFOA browse;
  std::memset(&browse, 0, sizeof browse);
  browse.hwndOwner = ::GetActiveWindow();
  browse.pszDisplayName = display;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | (SUCCEEDED(com) ? BIF_NEWDIALOGSTYLE : 0);
  browse.lpfn = BrowseCallback;
  // Only the pointer is passed. It stays valid because start_folder outlives the dialog, which
  // runs entirely within the call below.
  browse.lParam = start_folder.empty() ? 0 : reinterpret_cast<LPARAM>(start_folder.c_str());
  std::optional<std::string> chosen;
  if (LPITEMIDLIST item = ::SHBrowseForFolderA(&browse)) {
    char folder[MAX_PATH] = {};
    // An item without a file system path leaves `chosen` empty, just like a cancelled dialog.
    if (::SHGetPathFromIDListA(item, folder)) chosen = std::string(folder);
    ::CoTaskMemFree(item);
  }
  // Every successful CoInitializeEx needs its counterpart, also when COM was already initialised
  // on this thread. After a failure there is nothing to undo.
  if (SUCCEEDED(com)) ::CoUninitialize();
  return chosen;
}

Cursor Win32Platform::GetCursor() { return cursor_; }

void Win32Platform::SetCursor(Cursor cursor) {
  HCURSOR shape;
  if (cursor == Cursor::kHourglass)
    shape = ::LoadCursor(nullptr, IDC_WAIT);
  else if (cursor == Cursor::kArrow || !default_cursor_)
    shape = ::LoadCursor(nullptr, IDC_ARROW);
  else
    shape = static_cast<HCURSOR>(default_cursor_);
  const HCURSOR previous = ::SetCursor(shape);
  // Only the first call sees the host's own cursor as the previous one; later calls would get a
  // shape set here. It is remembered so that the default can be restored, with the arrow standing
  // in if there was none.
  if (!default_cursor_known_) {
    default_cursor_ = previous;
    default_cursor_known_ = true;
  }
  cursor_ = cursor;
}

void Win32Platform::ProcessMessages() {
  const uint64_t now = ::GetTickCount64();
  // Pumps at most once in 10 ms, so callers may ask as often as they like: after a run at tick
  // 5000, 5009 returns at once and 5010 pumps. pumped_ lets the first call through whatever the
  // tick.
  if (pumped_ && now - last_pump_tick_ < 10) return;
  pumped_ = true;
  // Set before the loop, so a message handler that calls back in here within 10 ms returns at once
  // instead of pumping again.
  last_pump_tick_ = now;
  MSG message;
  // Takes the messages of all windows of the calling thread. Handlers of the host run inside this
  // call, so its state may have changed on return.
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The host's own loop must still see it.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      // Going on would take the reposted WM_QUIT out of the queue again and never end.
      break;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

LocalTime Win32Platform::Now() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.millisecond = st.wMilliseconds;
  return t;
}

bool Win32Platform::CryptoRandom(void* buffer, size_t count) {
  auto* out = static_cast<UCHAR*>(buffer);
  while (count > 0) {
    const ULONG chunk = count > kMaxChunk ? kMaxChunk : static_cast<ULONG>(count);
    // The second generator is asked only if the first fails, and for the same piece. If both fail,
    // the buffer may be partly filled and must not be used.
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)) &&
        !::RtlGenRandom(out, chunk))
      return false;
    out += chunk;
    count -= chunk;
  }
  return true;
}

Platform& SystemPlatform() {
  // Created on the first call and then shared, so cursor and pump state are common to all callers.
  static Win32Platform platform;
  return platform;
}

}  // namespace tovik::platform
