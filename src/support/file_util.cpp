/*
 * Finds, moves and names files on top of the platform layer, several functions passing straight
 * through to it. MoveOrCopyFile first tries RenameReplacing and, when that answers false, copies
 * the bytes through a buffer and judges the outcome by comparing totals. ShortPathForm rebuilds a
 * path one component at a time, with a directory search for each component that is not empty.
 */
#include "support/file_util.h"

#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/platform.h"
#include "support/messages.h"
#include "support/path_names.h"
#include "support/text.h"

namespace tovik {

using platform::Current;

bool HasWildcardChars(const std::string& text) {
  return text.find_first_of("*?<>|") != std::string::npos;
}

bool SameFileName(const std::string& a, const std::string& b) {
  return Current().CaseSensitiveNames() ? a == b : SameText(a, b);
}

bool FileExists(const std::string& path) {
  platform::SearchRecord record;
  // FindFirst already fills the record with the first match, so the loop tests before it advances.
  auto handle = Current().FindFirst(path, &record);
  if (!handle) return false;
  // "dir\*.*" lists "." and ".." first on Windows: any match that is not a
  // folder counts.
  do {
    if (!(record.attributes & platform::kAttrDirectory)) return true;
  } while (handle->Next(&record));
  return false;
}

DateTime FileDateTime(const std::string& path) {
  DateTime value = 0;
  if (!DosDateTimeToDateTime(SanitizeDosDateTime(Current().GetDosTime(path)), &value)) return NowDateTime();
  return value;
}

bool ForceFolders(const std::string& path) { return Current().ForceFolders(path); }

bool FolderExists(const std::string& path) { return Current().FolderExists(path); }

std::string DriveCurrentFolder(int drive) { return Current().DriveCurrentFolder(drive); }

bool RenameReplacing(const std::string& source, const std::string& destination) {
  // Two paths without a drive both give "" and pass this test; shares compare by their
  // "\\server\share" part.
  if (!SameText(ExtractFileDrive(source), ExtractFileDrive(destination))) return false;
  platform::Platform& os = Current();
  std::string backup;
  if (os.GetAttributes(destination) != platform::kAttrInvalid) {
    // The old destination is moved aside, "a.zip" to "a.zip$$$", to free the name, and is deleted
    // only once the source has taken its place.
    backup = destination + "$$$";
    if (!os.RenameFile(destination, backup)) return false;
  }
  if (!os.RenameFile(source, destination)) return false;
  if (!backup.empty()) os.RemoveFile(backup);
  return true;
}

void MoveOrCopyFile(const std::string& source, const std::string& destination) {
  if (RenameReplacing(source, destination)) return;
  int64_t expected = 0, copied = 0;
  {
    platform::FileStream in(source, platform::OpenMode::kRead);
    platform::FileStream out(destination, platform::OpenMode::kCreate);
    expected = in.Size();
    std::vector<uint8_t> buffer(65536);
    for (;;) {
      const int64_t n = in.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
      if (n <= 0) break;
      const int64_t w = out.Write(buffer.data(), n);
      copied += w;
      // A short write ends the copy, and the totals reveal it below: of 100000 bytes the reads
      // give 65536 and 34464, and if the second write takes only 30000, copied is 95536 and the
      // exception follows.
      if (w != n) break;
    }
    out.Close();
  }
  if (copied == 0)
    Current().ShowMessageBox(std::string(MessageText(kMsgCouldNotCopy)) + source + " -> " + destination,
                             MessageText(kMsgError), platform::MessageButtons::kOk);
  if (copied != expected || copied == 0)
    throw EWriteError(std::string(MessageText(kMsgCouldNotCopy)) + source + " -> " + destination);
}

std::string PCharToString(const char* text) { return text ? std::string(text) : std::string(); }

char* StringToNewPChar(const std::string& text) {
  if (text.empty()) return nullptr;
  // One byte more for the terminating zero, which c_str() supplies to the copy.
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

bool WriteVolumeLabel(const std::string& root, const std::string& label) {
  return Current().WriteVolumeLabel(root, label);
}

std::string ReadVolumeLabel(const std::string& root) {
  std::string label = Current().ReadVolumeLabel(root);
  if (label.size() > 13) label.resize(13);
  return label;
}

std::string MakeTempFileName(const std::string& folder) { return Current().MakeTempFile(folder, "TVK"); }

void OemRoundTrip(std::string* text) {
  Current().AnsiToOem(text);
  Current().OemToAnsi(text);
}

std::string ShortPathForm(const std::string& path) {
  std::string input = path;
  // Puts the root "\" after a bare drive, so "C:" becomes "C:\" and the code below can rely on a
  // separator at index 2.
  if (input.size() >= 2 && input[1] == ':' && (input.size() == 2 || input[2] != '\\')) input.insert(2, "\\");
  const bool trailing = !input.empty() && input.back() == '\\';
  if (trailing) input.pop_back();
  std::string result, looked_up;
  size_t pos = 0;
  if (input.size() >= 2 && input[1] == ':') {
    result = input.substr(0, 2) + "\\";
    looked_up = result;
    pos = input.size() > 2 ? 3 : 2;
  }
  while (pos < input.size()) {
    size_t end = input.find('\\', pos);
    if (end == std::string::npos) end = input.size();
    const std::string component = input.substr(pos, end - pos);
    // looked_up keeps the names as given while result collects the short ones, so each search runs
    // on the caller's own spelling of the parent folders.
    looked_up += component;
    platform::SearchRecord record;
    // The two leading "\" of a share give empty components, which skip the search and only put
    // their "\" back.
    auto handle = component.empty() ? nullptr : Current().FindFirst(looked_up, &record);
    result += (handle && !record.short_name.empty() ? record.short_name : component) + "\\";
    looked_up += "\\";
    pos = end + 1;
  }
  // Every component was followed by "\", so the last one goes unless the input ended in one.
  if (!trailing && !result.empty() && result.back() == '\\') result.pop_back();
  return result;
}

}  // namespace tovik
