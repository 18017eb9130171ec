/*
 * Carries out the engine's file, search, folder, clock and randomness requests with POSIX system
 * calls. Caller paths go through NativePath before a system call sees them, and folders and
 * temporary names go back through EnginePath. What stat reports is turned into engine attributes,
 * DOS times and identities by a few helpers that open files, searches and path queries share.
 * PosixFile and PosixFindHandle take over the descriptor or directory stream they are given and
 * release it when destroyed. Failures come back as null, false, -1, an empty string or a reserved
 * constant.
 */
#include "posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos_clock.h"
#include "platform/utf8.h"

namespace tovik::platform {
namespace {

// tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3. If the conversion
// fails, the caller gets a LocalTime as default-constructed. Milliseconds are not set here; Now
// adds them afterwards.
LocalTime ToLocal(time_t seconds) {
  struct tm tm_value {};
  LocalTime t;
  if (!localtime_r(&seconds, &tm_value)) return t;
  t.year = tm_value.tm_year + 1900;
  t.month = tm_value.tm_mon + 1;
  t.day = tm_value.tm_mday;
  t.hour = tm_value.tm_hour;
  t.minute = tm_value.tm_min;
  t.second = tm_value.tm_sec;
  return t;
}

// DOS times are local times, so the value for an untouched file changes when the process runs in
// another time zone.
uint32_t DosTimeOf(const struct stat& st) { return PackDosTime(ToLocal(st.st_mtime)); }

// Looks at the owner's permission bit alone. It does not tell whether this process may write: root
// or a group member can have other rights.
bool IsWritableByOwner(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// "a/b.txt" gives "b.txt" and a name without "/" is returned whole. A path ending in "/" gives an
// empty name, which AttributesOf accepts.
std::string BaseName(const std::string& native) {
  const size_t slash = native.find_last_of('/');
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

uint32_t AttributesOf(const struct stat& st, const std::string& name) {
  uint32_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!IsWritableByOwner(st)) attributes |= kAttrReadOnly;
  // The size test keeps "." visible and also guards name[0] against an empty name; ".." needs its
  // own test. So ".profile" is hidden while both folder entries are not.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttrHidden;
  return attributes;
}

// An inode number is unique only within one device, so two entries are the same object only if
// both numbers agree. The callers use stat, so a link carries the identity of its target.
void SetIdentity(const struct stat& st, SearchRecord* record) {
  record->volume_id = static_cast<uint64_t>(st.st_dev);
  record->object_id = static_cast<uint64_t>(st.st_ino);
}

// Independent of the locale, unlike tolower. Bytes of multi-byte UTF-8 characters pass unchanged,
// so accented letters match only in the same case.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "*" and "?" of a directory search, ASCII case folded.
bool GlobMatch(const char* pattern, const char* text) {
  // `star` is the last "*" met and `resume` the place in the text where its run currently ends. On
  // a mismatch the "*" swallows one more byte and matching restarts behind it. For "*.txt" and
  // "a.b.txt" the first "." fits but "t" meets "b"; the run then grows until it holds "a.b" and
  // ".txt" fits the rest. Remembering only the last "*" is enough, because earlier ones have
  // already taken their shortest run.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    // Tested before the literal comparison, so that a "*" in the pattern stays a wildcard even
    // where the name itself contains a "*".
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == '?' || (*pattern && FoldAscii(*pattern) == FoldAscii(*text))) {
      // One byte is consumed on each side, so a "?" stands for a byte: a two-byte UTF-8 letter
      // needs two of them.
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Trailing stars may match nothing, so "a*" accepts "a". Anything else left over means the text
  // was too short: "a?" rejects "a".
  return *pattern == '\0';
}

// Owns the descriptor from construction on; fd_ is -1 once Close has been called.
class PosixFile : public File {
 public:
  PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  // The result of this close is lost. A caller that must know whether closing succeeded has to
  // call Close first.
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // read may deliver less than asked, so the loop continues until `count` bytes or the end of the
  // file. An error after some data returns that data's length; -1 means that nothing was read. A
  // count of zero returns 0 without a system call.
  int64_t Read(void* buffer, int64_t count) override {
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(fd_, out + done, static_cast<size_t>(count - done));
      // A signal arrived before any byte was transferred; the same request is simply repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return done > 0 ? done : -1;
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  // Never returns -1: failure shows as a result below `count`, so callers must compare the two. If
  // 600 of 1000 bytes fit, the first write takes 600, the next one fails, and the answer is 600.
  int64_t Write(const void* buffer, int64_t count) override {
    const auto* in = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 also stops the loop, which would otherwise spin without progress.
      if (n <= 0) break;
      done += n;
    }
    return done;
  }

  int64_t Seek(int64_t offset, int origin) override {
    // Origin 0 is the start and 1 the current position; every other value counts from the end.
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
  }

  int64_t Size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  }

  // A file opened for reading has written nothing through this object, so it reports success
  // without a system call.
  bool FlushToDisk() override { return !writable_ || ::fsync(fd_) == 0; }

  uint32_t LastWriteDosTime() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? DosTimeOf(st) : kNoDosTime;
  }

  bool SetLastWriteDosTime(uint32_t dos_time) override {
    const LocalTime t = UnpackDosTime(dos_time);
    struct tm tm_value {};
    tm_value.tm_year = t.year - 1900;
    tm_value.tm_mon = t.month - 1;
    tm_value.tm_mday = t.day;
    tm_value.tm_hour = t.hour;
    tm_value.tm_min = t.minute;
    tm_value.tm_sec = t.second;
    // -1 lets mktime work out whether daylight saving time applied on that date. A fixed 0 would
    // move summer times by an hour.
    tm_value.tm_isdst = -1;
    const time_t seconds = mktime(&tm_value);
    if (seconds == static_cast<time_t>(-1)) return false;
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    // futimens takes the access time first and the modification time second; both get the same
    // moment.
    times[1] = times[0];
    return ::futimens(fd_, times) == 0;
  }

  bool Close() override {
    const int fd = fd_;
    // Cleared before the close, whatever its result, so the destructor cannot close a number the
    // system has since given to another file. A second Close acts on -1 and returns false.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
  bool writable_;
};

// Walks a directory stream it owns. Entries come in the order readdir gives them, which is not
// sorted.
class PosixFindHandle : public FindHandle {
 public:
  PosixFindHandle(DIR* dir, std::string folder, std::string mask)
      : dir_(dir), folder_(std::move(folder)), mask_(std::move(mask)) {}
  ~PosixFindHandle() override { ::closedir(dir_); }

  bool Next(SearchRecord* record) override {
    while (struct dirent* entry = ::readdir(dir_)) {
      const std::string name = entry->d_name;
      if (!mask_.empty() && !GlobMatch(mask_.c_str(), name.c_str())) continue;
      struct stat st {};
      // An entry deleted since readdir returned it is passed over the same way, so the search goes
      // on instead of ending early.
      if (::stat((folder_ + name).c_str(), &st) != 0) continue;  // dangling link
      record->name = name;
      record->short_name.clear();
      record->size = static_cast<uint64_t>(st.st_size);
      record->attributes = AttributesOf(st, name);
      record->dos_time = DosTimeOf(st);
      SetIdentity(st, record);
      return true;
    }
    return false;
  }

 private:
  DIR* dir_;
  std::string folder_;  // native, ending in "/"
  std::string mask_;    // empty: every name
};

// A single result for a search whose last component holds no wildcard.
class SingleFindHandle : public FindHandle {
 public:
  // FindFirst has already delivered the only record.
  bool Next(SearchRecord*) override { return false; }
};

}  // namespace

std::string PosixPlatform::NativePath(const std::string& engine_path) {
  std::string native = engine_path;
  for (char& c : native)
    if (c == '\\') c = '/';
  // Replacing single bytes is harmless to UTF-8 names: the byte of "\" never occurs inside a
  // multi-byte character.
  return native;
}

std::string PosixPlatform::EnginePath(const std::string& native_path) {
  std::string path = native_path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::unique_ptr<File> PosixPlatform::OpenFile(const std::string& path, OpenMode mode,
                                              std::string* error) {
  int flags = O_RDONLY;
  bool writable = false;
  switch (mode) {
    case OpenMode::kCreate:
      // An existing file is cut to length zero, and the new one can be read back through the same
      // object.
      flags = O_RDWR | O_CREAT | O_TRUNC;
      writable = true;
      break;
    case OpenMode::kWrite:
      // Without O_CREAT and O_TRUNC the file must already exist and keeps its contents.
      flags = O_WRONLY;
      writable = true;
      break;
    case OpenMode::kRead:
    case OpenMode::kReadDenyWrite:
    case OpenMode::kReadShareAll:
      break;
  }
  const std::string native = NativePath(path);
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs the host starts. The mode matters only for
    // kCreate and is reduced by the umask: 0666 under umask 022 gives 0644.
    fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  // POSIX lets a folder be opened for reading and only fails at the first read, so folders are
  // turned away here. Asking the descriptor instead of the path examines exactly what was opened.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = std::strerror(EISDIR);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, writable);
}

bool PosixPlatform::RemoveFile(const std::string& path) {
  const std::string native = NativePath(path);
  struct stat st {};
  // lstat looks at a link itself, so a dangling link or a link to a folder can be removed. Real
  // folders are refused before unlink is tried.
  if (::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

bool PosixPlatform::RenameFile(const std::string& from, const std::string& to) {
  const std::string native_from = NativePath(from), native_to = NativePath(to);
#ifdef SYS_renameat2
  // The flag makes the kernel refuse an existing target in the same step as the rename.
  if (::syscall(SYS_renameat2, AT_FDCWD, native_from.c_str(), AT_FDCWD, native_to.c_str(),
                1u /* RENAME_NOREPLACE */) == 0)
    return true;
  // ENOSYS means the kernel lacks the call, EINVAL that the file system lacks the flag; only then
  // is the plain way below tried. Other errors, such as an existing target, are final.
  if (errno != ENOSYS && errno != EINVAL) return false;
#endif
  struct stat st {};
  // Plain rename would silently replace the target. lstat makes even a dangling link count as
  // present.
  if (::lstat(native_to.c_str(), &st) == 0) return false;
  return ::rename(native_from.c_str(), native_to.c_str()) == 0;
}

uint32_t PosixPlatform::GetAttributes(const std::string& path) {
  const std::string native = NativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return kAttrInvalid;
  // The data comes from a link's target but the hidden bit from the name that was asked for.
  return AttributesOf(st, BaseName(native));
}

bool PosixPlatform::SetAttributes(const std::string& path, uint32_t attributes) {
  const std::string native = NativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return false;
  // Drops the file type and keeps the permission, set-id and sticky bits, which chmod would
  // otherwise clear.
  mode_t mode = st.st_mode & 07777;
  // Setting read-only turns 0664 into 0444; clearing it then gives 0644, since only the owner's
  // bit is restored.
  if (attributes & kAttrReadOnly)
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else if (!IsWritableByOwner(st))
    mode |= S_IWUSR;
  // Skipping a needless chmod matters for files of another owner, where the call would fail
  // although nothing has to change.
  if (mode == (st.st_mode & 07777)) return true;
  return ::chmod(native.c_str(), mode) == 0;
}

bool PosixPlatform::CopyPermissions(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(NativePath(from).c_str(), &st) != 0) return false;
  // chmod is not subject to the umask, so the target gets exactly the source's bits.
  return ::chmod(NativePath(to).c_str(), st.st_mode & 07777) == 0;
}

uint32_t PosixPlatform::GetDosTime(const std::string& path) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) != 0) return kNoDosTime;
  return DosTimeOf(st);
}

std::unique_ptr<FindHandle> PosixPlatform::FindFirst(const std::string& pattern,
                                                     SearchRecord* first) {
  const std::string native = NativePath(pattern);
  const size_t slash = native.find_last_of('/');
  // "docs\*.txt" splits into "docs/" and "*.txt". Without a separator the folder stays empty and
  // stands for the current one.
  const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
  const std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
  // A pattern ending in a separator names nothing to find, and wildcards are expanded only in the
  // last component.
  if (mask.empty() || folder.find_first_of("*?") != std::string::npos) return nullptr;
  // Without wildcards a plain stat replaces the listing. The name must then match in case too:
  // "README" finds only that spelling, while "READM?" also finds "readme".
  if (mask.find_first_of("*?") == std::string::npos) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return nullptr;
    first->name = mask;
    first->short_name.clear();
    first->size = static_cast<uint64_t>(st.st_size);
    first->attributes = AttributesOf(st, mask);
    first->dos_time = DosTimeOf(st);
    SetIdentity(st, first);
    return std::make_unique<SingleFindHandle>();
  }
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return nullptr;
  // An empty mask skips GlobMatch, which would demand a real dot for "*.*" and miss names such as
  // "Makefile".
  auto handle = std::make_unique<PosixFindHandle>(dir, folder.empty() ? "./" : folder,
                                                  mask == "*.*" || mask == "*" ? "" : mask);
  // When nothing matches, the handle's destructor closes the stream. Null therefore means either
  // an unreadable folder or no match.
  if (!handle->Next(first)) return nullptr;
  return handle;
}

bool PosixPlatform::FolderExists(const std::string& path) {
  struct stat st {};
  const std::string native = NativePath(path);
  return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixPlatform::ForceFolders(const std::string& path) {
  std::string native = NativePath(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (native.empty()) return false;
  // Starting at 1 skips a leading "/", and running up to size() handles the last component: "/a/b"
  // tries "/a" and then "/a/b".
  for (size_t i = 1; i <= native.size(); ++i) {
    if (i < native.size() && native[i] != '/') continue;
    const std::string prefix = native.substr(0, i);
    struct stat st {};
    if (::stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    // EEXIST is tolerated because another process may create the folder after the stat above.
    // Whether it really is a folder is settled by the final FolderExists.
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return FolderExists(path);
}

std::string PosixPlatform::CurrentFolder() {
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return std::string();
  return EnginePath(buffer);
}

// There is one tree and no drives, so the number is ignored.
std::string PosixPlatform::DriveCurrentFolder(int) { return CurrentFolder(); }

std::string PosixPlatform::TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR are treated alike, so back() below always has a character to look
  // at.
  std::string folder = dir && *dir ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return EnginePath(folder);
}

// Tries names made of the prefix, eight random hexadecimal digits and ".tmp". On success an empty,
// closed file exists, and removing it is up to the caller.
std::string PosixPlatform::MakeTempFile(const std::string& folder, const std::string& prefix) {
  std::string base = NativePath(folder);
  if (!base.empty() && base.back() != '/') base += '/';
  static const char kDigits[] = "0123456789ABCDEF";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[4];
    if (!CryptoRandom(random, sizeof random)) return std::string();
    std::string name = base + prefix;
    for (uint8_t b : random) {
      name += kDigits[b >> 4];
      name += kDigits[b & 15];
    }
    name += ".tmp";
    // O_EXCL fails if the name exists, even as a link, so a success means this call created the
    // file. Mode 0600 keeps other users out.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return EnginePath(name);
    }
    // Only a name collision is worth another attempt; a missing folder or denied access would fail
    // again.
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

bool PosixPlatform::IsRemovableDrive(const std::string&) { return false; }

int64_t PosixPlatform::FreeSpace(int) {
  struct statvfs st {};
  if (::statvfs(".", &st) != 0) return -1;
  // f_bavail counts the blocks ordinary users may take, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

std::string PosixPlatform::ReadVolumeLabel(const std::string&) { return std::string(); }

bool PosixPlatform::WriteVolumeLabel(const std::string&, const std::string&) { return false; }

void PosixPlatform::AnsiToOem(std::string*) {}

void PosixPlatform::OemToAnsi(std::string*) {}

namespace {

// Code page 437, bytes 0x80 to 0xFF, as Unicode code points.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

std::string PosixPlatform::NameFromArchive(const std::string& stored, bool utf8, bool oem) {
  // Many tools store UTF-8 without the flag; such a name needs nothing.
  if (utf8 || !oem || ValidUtf8(stored)) return stored;
  std::string name;
  // No table entry needs more than three UTF-8 bytes, so the string never has to grow.
  name.reserve(stored.size() * 3);
  for (unsigned char c : stored) {
    if (c < 0x80) {
      name += static_cast<char>(c);
      continue;
    }
    const uint16_t u = kCp437High[c - 0x80];
    // Below 0x800 two bytes suffice: 0x81 maps to U+00FC and becomes C3 BC. Others take three:
    // 0xC4 maps to U+2500 and becomes E2 94 80. The last byte is formed alike in both cases.
    if (u < 0x800) {
      name += static_cast<char>(0xC0 | u >> 6);
    } else {
      name += static_cast<char>(0xE0 | u >> 12);
      name += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    }
    name += static_cast<char>(0x80 | (u & 0x3F));
  }
  return name;
}

MessageAnswer PosixPlatform::ShowMessageBox(const std::string&, const std::string&,
                                            MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageAnswer::kOk;
    case MessageButtons::kOkCancel:
      return MessageAnswer::kCancel;
    case MessageButtons::kYesNo:
      return MessageAnswer::kNo;
  }
  // Reached only by a value outside the enumeration.
  return MessageAnswer::kCancel;
}

std::optional<std::string> PosixPlatform::OpenFileDialog(const std::string&, const std::string&,
                                                         const std::string&) {
  return std::nullopt;
}

std::optional<std::string> PosixPlatform::FolderDialog(const std::string&) { return std::nullopt; }

Cursor PosixPlatform::GetCursor() { return cursor_; }

// No pointer is changed; the value is kept so that GetCursor returns what was set last.
void PosixPlatform::SetCursor(Cursor cursor) { cursor_ = cursor; }

void PosixPlatform::ProcessMessages() {}

LocalTime PosixPlatform::Now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalTime t = ToLocal(now.tv_sec);
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return t;
}

// getrandom may deliver less than asked, so the loop collects the rest. After a false return the
// buffer may be partly filled and must not be used as random data.
bool PosixPlatform::CryptoRandom(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const ssize_t n = ::getrandom(out, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

Platform& SystemPlatform() {
  // Created on the first call and shared by all callers until the program ends.
  static PosixPlatform platform;
  return platform;
}

}  // namespace tovik::platform
