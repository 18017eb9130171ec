/*
 * Stands between the engine and the system platform so that tests can simulate drives, failures
 * and user answers. File calls go through Map, which turns a path on a simulated drive into one in
 * an ordinary folder, and then to real_. Drive properties are looked up by upper-case letter in
 * the test's own tables first. Failures are chosen by a piece of the path as the caller wrote it,
 * before mapping. Message boxes are recorded and answered from a queue, without showing anything.
 */
#include "test_platform.h"

#include "support/text.h"

namespace tovik::testing {
namespace {

using platform::File;

// Wraps a file whose writes fail after a byte budget, or whose close fails.
class FailingFile : public File {
 public:
  // Owns the inner file but only borrows the counter, which belongs to the TestPlatform and must
  // outlive this object. All failing files share it, so the budget covers their writes together.
  FailingFile(std::unique_ptr<File> inner, int64_t* written, int64_t budget, bool fail_close)
      : inner_(std::move(inner)), written_(written), budget_(budget), fail_close_(fail_close) {}
  int64_t Read(void* buffer, int64_t count) override { return inner_->Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override {
    // With a budget of 100 and 90 bytes already written, a write of 20 passes on 10 and reports
    // 10, like a disk filling up; the next one passes on 0. The clamp keeps a negative count from
    // reaching the inner file.
    int64_t allowed = budget_ - *written_;
    if (allowed < 0) allowed = 0;
    const int64_t n = inner_->Write(buffer, count < allowed ? count : allowed);
    if (n > 0) *written_ += n;
    return n;
  }
  int64_t Seek(int64_t offset, int origin) override { return inner_->Seek(offset, origin); }
  int64_t Size() override { return inner_->Size(); }
  bool FlushToDisk() override { return inner_->FlushToDisk(); }
  uint32_t LastWriteDosTime() override { return inner_->LastWriteDosTime(); }
  bool SetLastWriteDosTime(uint32_t t) override { return inner_->SetLastWriteDosTime(t); }
  // The inner file is closed first, so its handle is released even when the close is reported as
  // failed.
  bool Close() override { return inner_->Close() && !fail_close_; }

 private:
  std::unique_ptr<File> inner_;
  int64_t* written_;
  int64_t budget_;
  bool fail_close_;
};

}  // namespace

TestPlatform::TestPlatform() : real_(platform::SystemPlatform()) {}

// Gives the letter in upper case, or 0 for a path without a drive. The setters store upper-case
// keys as well, so "a:\x" and "A:\x" find the same entry.
char TestPlatform::DriveOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    const char c = path[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return 0;
}

void TestPlatform::MapDrive(char letter, const std::string& folder) {
  drive_map_[UpperAscii(std::string(1, letter))[0]] = folder;
}
void TestPlatform::SetRemovable(char letter, bool removable) {
  const char l = UpperAscii(std::string(1, letter))[0];
  if (removable)
    removable_.insert(l);
  else
    removable_.erase(l);
}
void TestPlatform::SetFreeSpace(char letter, int64_t bytes) { free_space_[UpperAscii(std::string(1, letter))[0]] = bytes; }
void TestPlatform::SetLabel(char letter, const std::string& label) { labels_[UpperAscii(std::string(1, letter))[0]] = label; }
std::string TestPlatform::Label(char letter) const {
  auto it = labels_.find(UpperAscii(std::string(1, letter))[0]);
  return it == labels_.end() ? std::string() : it->second;
}

// With A mapped to "\tmp\d", "a:\dir\f.txt" becomes "\tmp\d\dir\f.txt". One leading "\" is
// dropped, so "A:x" and "A:\x" name the same file: a simulated drive has no current folder of its
// own. Paths on other drives, or on none, come back unchanged.
std::string TestPlatform::Map(const std::string& path) const {
  const char drive = DriveOf(path);
  auto it = drive_map_.find(drive);
  if (drive == 0 || it == drive_map_.end()) return path;
  std::string rest = path.substr(2);
  if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  std::string base = it->second;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  return base + rest;
}

std::unique_ptr<File> TestPlatform::OpenFile(const std::string& path, platform::OpenMode mode, std::string* error) {
  auto file = real_.OpenFile(Map(path), mode, error);
  const bool writes = mode == platform::OpenMode::kCreate || mode == platform::OpenMode::kWrite;
  // Only files opened for writing are wrapped, so reading a matching file back works normally. An
  // empty pattern must be ruled out because find would match it in every path.
  if (file && writes && !fail_write_match.empty() && path.find(fail_write_match) != std::string::npos)
    return std::make_unique<FailingFile>(std::move(file), &failing_bytes_written_, fail_write_after, fail_close);
  return file;
}

bool TestPlatform::RemoveFile(const std::string& path) { return real_.RemoveFile(Map(path)); }
bool TestPlatform::RenameFile(const std::string& from, const std::string& to) {
  // Tested against the old name and before the real call, so a simulated failure leaves both files
  // untouched.
  if (!fail_rename_match.empty() && from.find(fail_rename_match) != std::string::npos) return false;
  return real_.RenameFile(Map(from), Map(to));
}
uint32_t TestPlatform::GetAttributes(const std::string& path) {
  uint32_t attributes = real_.GetAttributes(Map(path));
  // The set holds paths exactly as the caller spelled them, not mapped ones. kAttrInvalid is left
  // alone, since clearing a bit in it would make a missing file look present.
  if (attributes != platform::kAttrInvalid && archive_bit_cleared.count(path)) attributes &= ~platform::kAttrArchive;
  return attributes;
}
bool TestPlatform::SetAttributes(const std::string& path, uint32_t attributes) {
  // Remembers whether the archive bit was left out, so that GetAttributes and FindFirst later
  // report it that way whatever the real file system says.
  if (attributes & platform::kAttrArchive)
    archive_bit_cleared.erase(path);
  else
    archive_bit_cleared.insert(path);
  return real_.SetAttributes(Map(path), attributes);
}
uint32_t TestPlatform::GetDosTime(const std::string& path) { return real_.GetDosTime(Map(path)); }

std::unique_ptr<platform::FindHandle> TestPlatform::FindFirst(const std::string& pattern,
                                                             platform::SearchRecord* first) {
  auto handle = real_.FindFirst(Map(pattern), first);
  // The simulated archive bit only covers exact names (no wildcards).
  if (handle && archive_bit_cleared.count(pattern)) first->attributes &= ~platform::kAttrArchive;
  return handle;
}
bool TestPlatform::FolderExists(const std::string& path) { return real_.FolderExists(Map(path)); }
bool TestPlatform::ForceFolders(const std::string& path) { return real_.ForceFolders(Map(path)); }
std::string TestPlatform::CurrentFolder() { return real_.CurrentFolder(); }
std::string TestPlatform::DriveCurrentFolder(int drive) {
  if (drive > 0) {
    // Drives are numbered from 1 for A, so 3 gives 'A' + 3 - 1 = 'C'. A mapped drive answers with
    // its root; 0 goes to the system.
    auto it = drive_map_.find(static_cast<char>('A' + drive - 1));
    if (it != drive_map_.end()) return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
  }
  return real_.DriveCurrentFolder(drive);
}
std::string TestPlatform::TempFolder() { return real_.TempFolder(); }
std::string TestPlatform::MakeTempFile(const std::string& folder, const std::string& prefix) {
  return real_.MakeTempFile(Map(folder), prefix);
}
bool TestPlatform::IsRemovableDrive(const std::string& root) {
  const char drive = DriveOf(root);
  // The removable mark wins over the mapping. A mapped drive without it counts as fixed, and only
  // letters unknown to the test are asked of the system.
  if (removable_.count(drive)) return true;
  return drive_map_.count(drive) ? false : real_.IsRemovableDrive(root);
}
int64_t TestPlatform::FreeSpace(int drive) {
  if (drive > 0) {
    auto it = free_space_.find(static_cast<char>('A' + drive - 1));
    if (it != free_space_.end()) return it->second;
  }
  return real_.FreeSpace(drive);
}
std::string TestPlatform::ReadVolumeLabel(const std::string& root) {
  const char drive = DriveOf(root);
  auto it = labels_.find(drive);
  // Reading cuts the stored label to 13 characters, while Label() gives the whole text that was
  // written.
  if (it != labels_.end()) return it->second.substr(0, 13);
  return drive_map_.count(drive) ? std::string() : real_.ReadVolumeLabel(root);
}
bool TestPlatform::WriteVolumeLabel(const std::string& root, const std::string& label) {
  const char drive = DriveOf(root);
  // Labels of simulated drives stay in memory; for any other letter the call goes on to the real
  // volume.
  if (drive_map_.count(drive) || removable_.count(drive)) {
    labels_[drive] = label;
    return true;
  }
  return real_.WriteVolumeLabel(root, label);
}
void TestPlatform::AnsiToOem(std::string* text) { real_.AnsiToOem(text); }
void TestPlatform::OemToAnsi(std::string* text) { real_.OemToAnsi(text); }

platform::MessageAnswer TestPlatform::ShowMessageBox(const std::string& text, const std::string& caption,
                                                     platform::MessageButtons buttons) {
  messages.push_back({text, caption, buttons});
  // Queued answers are used in order, one for each box. Once they run out, the default is the
  // declining button, or OK where it is the only one.
  if (!answers_.empty()) {
    const platform::MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  switch (buttons) {
    case platform::MessageButtons::kOk: return platform::MessageAnswer::kOk;
    case platform::MessageButtons::kOkCancel: return platform::MessageAnswer::kCancel;
    case platform::MessageButtons::kYesNo: return platform::MessageAnswer::kNo;
  }
  return platform::MessageAnswer::kCancel;
}
std::optional<std::string> TestPlatform::OpenFileDialog(const std::string&, const std::string&, const std::string&) {
  return open_dialog_answer;
}
std::optional<std::string> TestPlatform::FolderDialog(const std::string&) { return folder_dialog_answer; }
void TestPlatform::SetCursor(platform::Cursor cursor) {
  cursor_ = cursor;
  // The full sequence is kept beside the current cursor, so a test can also check changes that
  // were later undone.
  cursors_set.push_back(cursor);
}
platform::LocalTime TestPlatform::Now() { return real_.Now(); }
bool TestPlatform::CryptoRandom(void* buffer, size_t count) { return real_.CryptoRandom(buffer, count); }

}  // namespace tovik::testing
