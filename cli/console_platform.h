// The platform the tool installs for the engine: the system's own for
// every file, folder, drive and clock service, with the user interface moved
// to the console. A message box becomes a line on stderr (or a question when
// it asks for a choice and a person is at the terminal), the file and folder
// dialogs cancel, and the busy cursor and the window-message pump do
// nothing.
#ifndef TOVIK_CLI_CONSOLE_PLATFORM_H_
#define TOVIK_CLI_CONSOLE_PLATFORM_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tovik::cli {

class Console;

class ConsolePlatform : public platform::Platform {
 public:
  // `ask` answers a choice with a line the user typed (nullopt: nobody to
  // ask, or the input ended); null means nobody is at the terminal.
  using AskFunction = std::function<std::optional<std::string>(const std::string& question)>;

  ConsolePlatform(platform::Platform& system, Console& console, AskFunction ask);

  // Messages the engine shows that the tool reports better itself (an
  // unknown method is named with its entry): they are not printed.
  void Silence(const std::string& text) { silenced_ = text; }

  std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                           std::string* error) override {
    return system_.OpenFile(path, mode, error);
  }
  bool RemoveFile(const std::string& path) override { return system_.RemoveFile(path); }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return system_.RenameFile(from, to);
  }
  uint32_t GetAttributes(const std::string& path) override { return system_.GetAttributes(path); }
  bool SetAttributes(const std::string& path, uint32_t attributes) override {
    return system_.SetAttributes(path, attributes);
  }
  bool CopyPermissions(const std::string& from, const std::string& to) override {
    return system_.CopyPermissions(from, to);
  }
  uint32_t GetDosTime(const std::string& path) override { return system_.GetDosTime(path); }
  std::unique_ptr<platform::FindHandle> FindFirst(const std::string& pattern,
                                                  platform::SearchRecord* first) override {
    return system_.FindFirst(pattern, first);
  }
  bool FolderExists(const std::string& path) override { return system_.FolderExists(path); }
  bool ForceFolders(const std::string& path) override { return system_.ForceFolders(path); }
  std::string CurrentFolder() override { return system_.CurrentFolder(); }
  std::string DriveCurrentFolder(int drive) override { return system_.DriveCurrentFolder(drive); }
  std::string TempFolder() override { return system_.TempFolder(); }
  std::string MakeTempFile(const std::string& folder, const std::string& prefix) override {
    return system_.MakeTempFile(folder, prefix);
  }
  bool IsRemovableDrive(const std::string& root) override { return system_.IsRemovableDrive(root); }
  int64_t FreeSpace(int drive) override { return system_.FreeSpace(drive); }
  std::string ReadVolumeLabel(const std::string& root) override { return system_.ReadVolumeLabel(root); }
  bool WriteVolumeLabel(const std::string& root, const std::string& label) override {
    return system_.WriteVolumeLabel(root, label);
  }
  void AnsiToOem(std::string* text) override { system_.AnsiToOem(text); }
  void OemToAnsi(std::string* text) override { system_.OemToAnsi(text); }
  platform::LocalTime Now() override { return system_.Now(); }
  bool CryptoRandom(void* buffer, size_t count) override { return system_.CryptoRandom(buffer, count); }
  bool CaseSensitiveNames() override { return system_.CaseSensitiveNames(); }
  bool NamesAreUtf8() override { return system_.NamesAreUtf8(); }
  std::string NameFromArchive(const std::string& stored, bool utf8, bool oem) override {
    return system_.NameFromArchive(stored, utf8, oem);
  }

  platform::MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                         platform::MessageButtons buttons) override;
  std::optional<std::string> OpenFileDialog(const std::string&, const std::string&,
                                            const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> FolderDialog(const std::string&) override { return std::nullopt; }
  platform::Cursor GetCursor() override { return cursor_; }
  void SetCursor(platform::Cursor cursor) override { cursor_ = cursor; }
  void ProcessMessages() override {}

 private:
  platform::Platform& system_;
  Console& console_;
  AskFunction ask_;
  std::string silenced_;
  platform::Cursor cursor_ = platform::Cursor::kDefault;
};

}  // namespace tovik::cli

#endif  // TOVIK_CLI_CONSOLE_PLATFORM_H_
