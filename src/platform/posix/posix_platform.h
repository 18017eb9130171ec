// The POSIX platform: the engine's services on Linux and other Unix systems.
//
// Mapping, documented here because callers rely on it:
// - Paths: every "\" of an engine path becomes "/" at the OS call; there are
//   no drive letters, so "C:\x" is the relative path "C:/x". Names handed
//   back (searches, temporary files, current folder) use "\" again.
// - Attributes: folders get kAttrDirectory, other entries kAttrArchive (the
//   archive bit cannot be cleared); kAttrReadOnly when the owner has no
//   write permission; kAttrHidden for names starting with "."; kAttrSystem
//   never. Setting kAttrReadOnly removes every write permission, clearing it
//   gives the owner write permission back; the other bits are not stored.
// - Share modes are not enforced; opening a folder as a file fails.
// - Searches list the folder with readdir ("." and ".." included) and match
//   the last component's "*" and "?" without regard to ASCII case; "*.*"
//   matches every name. There are no short names. Links are followed; the
//   identity of an entry is its device and inode.
// - Drives: nothing is removable, volume labels read empty and cannot be
//   written, free space is that of the file system of the current folder.
// - Code pages: names are UTF-8 bytes on both sides; ANSI/OEM is identity.
//   Names differ by case (CaseSensitiveNames) and are UTF-8 (NamesAreUtf8).
// - No user interface: dialogs cancel, Yes/No is No, OK/Cancel is Cancel.
#ifndef TOVIK_PLATFORM_POSIX_POSIX_PLATFORM_H_
#define TOVIK_PLATFORM_POSIX_POSIX_PLATFORM_H_

#include <string>

#include "platform/platform.h"

namespace tovik::platform {

class PosixPlatform : public Platform {
 public:
  std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                 std::string* error) override;
  bool RemoveFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  uint32_t GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool CopyPermissions(const std::string& from, const std::string& to) override;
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
  // UTF-8 names (flagged or not) stay; other non-ASCII names from DOS hosts
  // are read as code page 437 and turned into UTF-8.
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
  bool CaseSensitiveNames() override { return true; }
  bool NamesAreUtf8() override { return true; }

  // Engine path to OS path ("\" to "/"). Virtual so a test double can map
  // drive letters onto folders of its own.
  virtual std::string NativePath(const std::string& engine_path);
  // OS path to engine path ("/" to "\").
  static std::string EnginePath(const std::string& native_path);

 private:
  Cursor cursor_ = Cursor::kDefault;
};

}  // namespace tovik::platform

#endif  // TOVIK_PLATFORM_POSIX_POSIX_PLATFORM_H_
