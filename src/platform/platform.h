// The operating-system services the engine uses, behind one interface.
//
// The engine never calls the OS directly: everything it needs from files,
// folders, drives, code pages, the clock and the user interface goes through
// the Platform installed for the process (Current()). There are three
// implementations: Win32 (the ANSI API), POSIX, and a scriptable test double
// in tests/support.
//
// Paths. Every path handed to a Platform is an engine path: a Windows path
// with "\" separators and an optional drive ("C:") or share ("\\srv\sh").
// The POSIX implementation maps "\" to "/" at each OS call (it has no drive
// letters: "C:\x" becomes the relative path "C:/x").
//
// Headless answers. Without a person to ask (POSIX, a service, a test run),
// dialogs cancel, Yes/No answers No, OK/Cancel answers Cancel, OK boxes do
// nothing and the message pump does nothing. Nothing here ever blocks.
#ifndef TOVIK_PLATFORM_PLATFORM_H_
#define TOVIK_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tovik::platform {

// File attribute bits, as Windows and the ZIP external attributes use them.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrVolume = 0x08;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrInvalid = 0xFFFFFFFF;

// Packed DOS date and time (time low word, date high word) of a missing file.
constexpr uint32_t kNoDosTime = 0xFFFFFFFF;

enum class OpenMode {
  kCreate,         // create or truncate, read and write, no sharing
  kRead,           // existing file, read, others may read and write
  kReadDenyWrite,  // existing file, read, others may only read
  kReadShareAll,   // existing file, read, others may read, write and delete
  kWrite,          // existing file, write (used to set the date)
};

// An open file. The destructor closes it and drops any error; Close() reports.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;

  // Bytes read, 0 at the end, -1 on an error.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Bytes written; fewer than count (possibly 0 or -1) on an error.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // New position, or -1 on an error. origin: 0 start, 1 current, 2 end.
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  virtual int64_t Size() = 0;
  // Asks the system to write its buffers for this file to the disk.
  virtual bool FlushToDisk() = 0;
  // Last-write time of the open file as a packed local DOS value (clamped to
  // the DOS range), and setting it.
  virtual uint32_t LastWriteDosTime() = 0;
  virtual bool SetLastWriteDosTime(uint32_t dos_time) = 0;
  // Closes the handle; false when the system reported an error.
  virtual bool Close() = 0;
};

// One entry of a directory search.
struct SearchRecord {
  std::string name;        // file name without folder
  std::string short_name;  // 8.3 alternate name; empty when none
  uint64_t size = 0;
  uint32_t attributes = 0;
  uint32_t dos_time = 0;   // packed local DOS last-write time, clamped
  // Identity of what the name leads to, links and junctions followed: every
  // name of one folder gives the same pair (volume and file index, or device
  // and inode). Both 0 when unknown. The directory walker compares them for
  // folders, to keep out of a folder it is already inside.
  uint64_t volume_id = 0;
  uint64_t object_id = 0;
};

// An open directory search; the destructor closes it.
class FindHandle {
 public:
  FindHandle() = default;
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  virtual ~FindHandle() = default;
  // The next match; false when the listing is exhausted.
  virtual bool Next(SearchRecord* record) = 0;
};

enum class MessageButtons { kOk, kOkCancel, kYesNo };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

enum class Cursor { kDefault, kArrow, kHourglass };

// Local calendar time.
struct LocalTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // Files ------------------------------------------------------------------
  // Opens or creates a file; null on failure, with the system's text of the
  // error in *error when given.
  virtual std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                         std::string* error = nullptr) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  // Renames without replacing: fails when `to` exists.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // Attribute bits, or kAttrInvalid when the path does not exist.
  virtual uint32_t GetAttributes(const std::string& path) = 0;
  virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
  // Gives `to` the access rights of `from` (POSIX permission bits; nothing
  // to do on Windows, where a file's rights follow its folder).
  virtual bool CopyPermissions(const std::string& from, const std::string& to) = 0;
  // Last-write time of a file or folder as a packed local DOS value clamped to
  // the DOS range; kNoDosTime when it does not exist.
  virtual uint32_t GetDosTime(const std::string& path) = 0;

  // Directory search. `pattern` is a folder path plus a last component that
  // may hold "*" and "?" ("*.*" matches every name). Entries of every
  // attribute come back, "." and ".." included where the system lists them,
  // in the system's order. Null when nothing matches (or the folder is
  // missing or cannot be listed); otherwise *first holds the first match.
  virtual std::unique_ptr<FindHandle> FindFirst(const std::string& pattern,
                                                SearchRecord* first) = 0;

  // Folders ----------------------------------------------------------------
  virtual bool FolderExists(const std::string& path) = 0;
  // Creates the folder and every missing parent; true when it exists after.
  virtual bool ForceFolders(const std::string& path) = 0;
  virtual std::string CurrentFolder() = 0;
  // Current folder of a drive: 0 the current drive, 1 A:, 2 B:, ...
  virtual std::string DriveCurrentFolder(int drive) = 0;

  // Temporary files --------------------------------------------------------
  // The system's temporary folder, ending in "\".
  virtual std::string TempFolder() = 0;
  // Creates a new empty file with a unique name in `folder` whose name starts
  // with `prefix`, atomically; answers its full path, or "" on failure.
  virtual std::string MakeTempFile(const std::string& folder, const std::string& prefix) = 0;

  // Drives and volumes -----------------------------------------------------
  // Whether the drive of `root` ("A:\") is removable.
  virtual bool IsRemovableDrive(const std::string& root) = 0;
  // Free bytes of a drive: 0 the current drive, 1 A:, ...; -1 when unknown.
  virtual int64_t FreeSpace(int drive) = 0;
  // Volume label of `root` (at most 13 characters); "" on failure.
  virtual std::string ReadVolumeLabel(const std::string& root) = 0;
  // Removes the label of `root`, then sets `label`; true when the set worked.
  virtual bool WriteVolumeLabel(const std::string& root, const std::string& label) = 0;

  // Code pages (in place, same length) -------------------------------------
  virtual void AnsiToOem(std::string* text) = 0;
  virtual void OemToAnsi(std::string* text) = 0;
  // A name as stored in an archive turned into a name of this system. With
  // `utf8` (flag bit 11) the bytes are UTF-8; otherwise they are in the DOS
  // code page when `oem` is set, and the system's own bytes when not. The
  // length may change.
  virtual std::string NameFromArchive(const std::string& stored, bool utf8, bool oem) = 0;

  // User interface ----------------------------------------------------------
  virtual MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                         MessageButtons buttons) = 0;
  // A file-open dialog; nullopt when cancelled.
  virtual std::optional<std::string> OpenFileDialog(const std::string& title,
                                                    const std::string& filter,
                                                    const std::string& start_folder) = 0;
  // A folder-selection dialog that may create the folder; nullopt when cancelled.
  virtual std::optional<std::string> FolderDialog(const std::string& start_folder) = 0;
  virtual Cursor GetCursor() = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  // Lets the calling thread's pending window messages be processed.
  virtual void ProcessMessages() = 0;

  // Clock and randomness -----------------------------------------------------
  virtual LocalTime Now() = 0;
  // Fills `buffer` from the system's cryptographic generator; false on failure.
  virtual bool CryptoRandom(void* buffer, size_t count) = 0;

  // Names ---------------------------------------------------------------------
  // Whether two file names that differ only in letter case name different
  // files (POSIX file systems) or the same one (Windows).
  virtual bool CaseSensitiveNames() = 0;
  // Whether file names are UTF-8 bytes (rather than a code page).
  virtual bool NamesAreUtf8() = 0;
};

// The platform of the process: the real one for this system unless a test
// installed another.
Platform& Current();
// Installs `platform` (not owned) and answers the previous one; null restores
// the system's own.
Platform* Install(Platform* platform);

// Installs a platform for the lifetime of the object.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform* platform) : previous_(Install(platform)) {}
  ~ScopedPlatform() { Install(previous_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

// The system's own platform (Win32 or POSIX), created on first use.
Platform& SystemPlatform();

}  // namespace tovik::platform

#endif  // TOVIK_PLATFORM_PLATFORM_H_
