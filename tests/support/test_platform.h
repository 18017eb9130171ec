// A scriptable platform for tests: it passes every call to the system's own
// platform, except what a test sets up here, so the drive, volume, prompt
// and failure paths of the engine run on any machine.
//
// - Drives: a letter can be mapped onto a folder ("A:" -> some temp folder),
//   made removable, given a free-space figure and a volume label.
// - UI: message box answers are taken from a queue (the headless answer when
//   empty); every box shown is recorded. Dialog answers are set directly.
// - Attributes: the archive bit can be simulated per file (systems such as
//   Linux and Wine cannot clear it).
// - Failures: writes to files whose name contains a given text can be made
//   to fail after a number of bytes, or on close.
#ifndef TOVIK_TESTS_SUPPORT_TEST_PLATFORM_H_
#define TOVIK_TESTS_SUPPORT_TEST_PLATFORM_H_

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tovik::testing {

struct ShownMessage {
  std::string text;
  std::string caption;
  platform::MessageButtons buttons;
};

class TestPlatform : public platform::Platform {
 public:
  TestPlatform();

  // Set-up -------------------------------------------------------------------
  // Paths starting with "<letter>:" go to `folder` (an engine path of the
  // real system) instead.
  void MapDrive(char letter, const std::string& folder);
  void SetRemovable(char letter, bool removable);
  void SetFreeSpace(char letter, int64_t bytes);
  void SetLabel(char letter, const std::string& label);
  std::string Label(char letter) const;
  // Answers for the next message boxes, in order.
  void QueueAnswer(platform::MessageAnswer answer) { answers_.push_back(answer); }
  std::optional<std::string> open_dialog_answer;
  std::optional<std::string> folder_dialog_answer;
  // Simulated archive bit: files named here read without it.
  std::set<std::string> archive_bit_cleared;
  // Writes to a file whose path contains `fail_write_match` take at most
  // `fail_write_after` bytes in all, then fail; closing such a file fails
  // when `fail_close` is set.
  std::string fail_write_match;
  int64_t fail_write_after = 0;
  bool fail_close = false;
  // Renames whose source contains this text fail.
  std::string fail_rename_match;

  // Observations ----------------------------------------------------------------
  std::vector<ShownMessage> messages;
  int process_messages_calls = 0;
  std::vector<platform::Cursor> cursors_set;

  // Platform ------------------------------------------------------------------------
  std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                           std::string* error) override;
  bool RemoveFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  uint32_t GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool CopyPermissions(const std::string& from, const std::string& to) override {
    return real_.CopyPermissions(Map(from), Map(to));
  }
  uint32_t GetDosTime(const std::string& path) override;
  std::unique_ptr<platform::FindHandle> FindFirst(const std::string& pattern,
                                                  platform::SearchRecord* first) override;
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
  std::string NameFromArchive(const std::string& stored, bool utf8, bool oem) override {
    return real_.NameFromArchive(stored, utf8, oem);
  }
  platform::MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                         platform::MessageButtons buttons) override;
  std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                            const std::string& start_folder) override;
  std::optional<std::string> FolderDialog(const std::string& start_folder) override;
  platform::Cursor GetCursor() override { return cursor_; }
  void SetCursor(platform::Cursor cursor) override;
  void ProcessMessages() override { ++process_messages_calls; }
  platform::LocalTime Now() override;
  bool CryptoRandom(void* buffer, size_t count) override;
  bool CaseSensitiveNames() override { return real_.CaseSensitiveNames(); }
  bool NamesAreUtf8() override { return real_.NamesAreUtf8(); }

  // The real path behind an engine path (drive mapping applied).
  std::string Map(const std::string& path) const;

 private:
  static char DriveOf(const std::string& path);
  platform::Platform& real_;
  std::map<char, std::string> drive_map_;
  std::set<char> removable_;
  std::map<char, int64_t> free_space_;
  std::map<char, std::string> labels_;
  std::deque<platform::MessageAnswer> answers_;
  platform::Cursor cursor_ = platform::Cursor::kDefault;
  int64_t failing_bytes_written_ = 0;
};

}  // namespace tovik::testing

#endif  // TOVIK_TESTS_SUPPORT_TEST_PLATFORM_H_
