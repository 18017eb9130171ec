// The Win32 platform: the engine's services through the ANSI Windows API.
//
// Mapping, documented here because callers rely on it:
// - Paths are handed to the system unchanged (engine paths are Windows
//   paths). Names are bytes of the ANSI code page.
// - Open modes: kCreate is CREATE_ALWAYS, read and write, no sharing; kRead
//   shares read and write; kReadDenyWrite shares read only; kReadShareAll
//   shares read, write and delete; kWrite opens an existing file for writing
//   and shares read. Only disk files open: a name that reaches a device (CON,
//   AUX, NUL, COM1, a pipe) is closed again and answers null.
// - Delete, rename, searches, attribute, time and drive queries run with
//   critical-error boxes off, so an empty floppy drive answers "no" instead
//   of asking the user.
// - Times are the local DOS value of the file's UTC time, converted with the
//   current time-zone bias (as Windows does); before 1980 gives 1980-01-01
//   00:00:00, after 2107 gives 2107-12-31 23:59:58.
// - Attributes are the system's bits unchanged. Search records of folders
//   carry the volume serial and file index as their identity; files get 0.
// - Message boxes: any answer other than IDYES, IDNO or IDOK (Wine without a
//   display returns -1 at once) is Cancel or No. The message pump runs at
//   most once per 10 ms: a PeekMessage is a server round trip under Wine.
// - No exception leaves this file through a Windows callback.
#ifndef TOVIK_PLATFORM_WIN32_WIN32_PLATFORM_H_
#define TOVIK_PLATFORM_WIN32_WIN32_PLATFORM_H_

#include <string>

#include "platform/platform.h"

namespace tovik::platform {

class Win32Platform : public Platform {
 public:
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                 std::string* error) override;
  bool RemoveFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  uint32_t GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool CopyPermissions(const std::string&, const std::string&) override { return true; }
  uint32_t GetDosTime(const std::string& path) override;
  std::unique_ptr<FindHandle> FindFirst(const std::string& pattern, SearchRecord* first) override;

  bool FolderExists(const std::string& path) override;
  bool ForceFolders(const std::string& path) override;
  std::string CurrentFolder() override;
  std::string DriveCurrentFolder(int drive) override;

  std::string TempFolder() override;
  std::string MakeTempFile(const std::string& folder, const std::string& prefix) override;

  bool IsRemovableDrive(const std::string& root) override;
  int64_t FreeSpace(int drive) override;
  std::string ReadVolumeLabel(const std::string& root) override;
  bool WriteVolumeLabel(const std::string& root, const std::string& label) override;

  void AnsiToOem(std::string* text) override;
  void OemToAnsi(std::string* text) override;
  std::string NameFromArchive(const std::string& stored, bool utf8, bool oem) override;

  MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                               MessageButtons buttons) override;
  std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                            const std::string& start_folder) override;
  std::optional<std::string> FolderDialog(const std::string& start_folder) override;
  Cursor GetCursor() override;
  void SetCursor(Cursor cursor) override;
  void ProcessMessages() override;

  LocalTime Now() override;
  bool CryptoRandom(void* buffer, size_t count) override;
  bool CaseSensitiveNames() override { return false; }
  bool NamesAreUtf8() override { return false; }

 private:
  Cursor cursor_ = Cursor::kDefault;
  void* default_cursor_ = nullptr;  // HCURSOR shown before the first change
  bool default_cursor_known_ = false;
  uint64_t last_pump_tick_ = 0;
  bool pumped_ = false;
};

}  // namespace tovik::platform

#endif  // TOVIK_PLATFORM_WIN32_WIN32_PLATFORM_H_
