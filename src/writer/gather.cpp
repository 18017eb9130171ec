// Gathering the files to add: FilesList lines (files, folders, wildcard
// lines) become the disk paths the update driver adds, in order, with the
// exclusion list, the archive-bit and freshen rules applied and the bytes to
// compress totalled. Also the list test (ExcludeList, NoCompressList) and the
// tests that tie a FilesList line or a disk path to an archive entry.
#include <string>
#include <vector>

#include "engine/brevka.h"
#include "platform/platform.h"
#include "support/dir_walker.h"
#include "support/file_util.h"
#include "support/path_names.h"
#include "support/text.h"
#include "support/wildcard.h"
#include "writer/stored_name.h"

namespace tovik {
namespace {

using platform::SearchRecord;

bool IsFolderLine(const std::string& line) { return !line.empty() && line.back() == '\\'; }

// The folder and the mask of a wildcard line: the text before and after
// its last "\". A root ("\", "C:\") keeps its backslash; a line without any
// "\" is looked for in `root_dir`.
void SplitWildcardLine(const std::string& line, const std::string& root_dir, std::string* folder,
                       std::string* mask) {
  const size_t slash = line.rfind('\\');
  if (slash == std::string::npos) {
    *folder = root_dir;
    *mask = line;
    return;
  }
  *folder = line.substr(0, slash);
  *mask = line.substr(slash + 1);
  if (folder->empty() || (folder->size() == 2 && (*folder)[1] == ':')) *folder += '\\';
}

// The archive file itself, recognised by name or, where the system tells
// identities, as the same file under another name (a relative ZipName, a
// link).
class ArchiveFile {
 public:
  explicit ArchiveFile(const std::string& zip_name) : name_(zip_name) {
    if (IsBlank(zip_name)) return;
    SearchRecord record;
    const auto found = platform::Current().FindFirst(zip_name, &record);
    if (found && !(record.attributes & platform::kAttrDirectory) && (record.volume_id || record.object_id)) {
      known_ = true;
      volume_id_ = record.volume_id;
      object_id_ = record.object_id;
    }
  }

  bool Is(const std::string& path, const SearchRecord& record) const {
    if (SameFileName(path, name_)) return true;
    return known_ && record.volume_id == volume_id_ && record.object_id == object_id_;
  }

 private:
  std::string name_;
  bool known_ = false;
  uint64_t volume_id_ = 0;
  uint64_t object_id_ = 0;
};

}  // namespace

void TBrevka::GatherFiles() {
  TotalBytes = 0;
  BytesDone = 0;
  platform::Platform& os = platform::Current();
  const bool freshen = ZipAction == zaFreshen;

  // Freshening keeps only files that have an entry, so the entries must be
  // loaded, also on an object that has not read the archive before.
  struct SortRestore {
    TBrevka* self;
    bool active;
    ~SortRestore() {
      if (active) self->ApplySortMode(ByNone);
    }
  } sort_restore{this, false};
  if (freshen) {
    if (MultiMode() == mmNone && !IsBlank(ZipName()) && FileExists(ZipName())) {
      try {
        OpenArchive();
      } catch (...) {
        CloseArchive();
        throw;
      }
      CloseArchive();
    }
    ApplySortMode(ByName);
    sort_restore.active = true;
  }

  // First pass: folder lines stay, wildcard lines wait for the second
  // pass, and each plain file is looked for and tested.
  std::vector<std::string> wildcard_lines;
  size_t i = 0;
  while (i < FilesList.size()) {
    std::string line = FilesList[i];
    if (IsFolderLine(line)) {
      ++i;
      continue;
    }
    if (HasWildcardChars(line)) {
      wildcard_lines.push_back(line);
      FilesList.erase(FilesList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (line.find_first_of("\\:") == std::string::npos) line = RootDir() + line;
    FilesList[i] = line;
    bool keep = !IsExcluded(line);
    if (keep) {
      SearchRecord found;
      const bool exists = os.FindFirst(line, &found) != nullptr;
      if (!exists) {
        if (OnNoSuchFile) OnNoSuchFile(*this, line);
        keep = false;
      } else if (SkipIfArchiveBitNotSet && !(found.attributes & platform::kAttrArchive)) {
        keep = false;
      } else if (freshen && !ExistsInArchive(line)) {
        keep = false;
      } else if (!(found.attributes & platform::kAttrDirectory)) {
        TotalBytes += static_cast<int64_t>(found.size);
      }
    }
    if (keep)
      ++i;
    else if (i < FilesList.size())
      FilesList.erase(FilesList.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Second pass: each wildcard line is walked, its results appended.
  const ArchiveFile archive(ZipName());
  for (std::string line : wildcard_lines) {
    bool recursion = Recurse;
    if (line[0] == '|' || line[0] == '>') {
      recursion = line[0] == '>';
      line.erase(0, 1);
    }
    std::string folder, mask;
    SplitWildcardLine(line, RootDir(), &folder, &mask);
    if (!HasWildcardChars(folder) && !FolderExists(folder)) continue;
    if (mask == "*.*") mask = "*";  // the walker matches "a" as "a.", which "*" covers too

    TDirSearch walker(folder, recursion, mask);
    SearchRecord record;
    std::string n;
    while (walker.Next(&record, &n)) {
      if (OnRecursingFile) OnRecursingFile(*this, n);
      if (IsFolderLine(n)) {
        if (recursion && AddDirEntriesOnRecurse) FilesList.push_back(n);
        continue;
      }
      if (IsExcluded(n)) continue;
      if (DoProcessMessages) os.ProcessMessages();
      if (archive.Is(n, record)) continue;
      if (SkipIfArchiveBitNotSet && !(os.GetAttributes(n) & platform::kAttrArchive)) continue;
      if (freshen && !ExistsInArchive(n)) continue;
      FilesList.push_back(n);
      TotalBytes += static_cast<int64_t>(record.size);
    }
  }
}

bool TBrevka::IsListed(const TStringList& list, const std::string& path) const {
  for (const std::string& line : list) {
    // A line with a folder part is compared with the whole path, any other
    // with the file name alone.
    const bool whole_path = line.find('\\') != std::string::npos;
    if (IsMatch(line, whole_path ? path : ExtractFileName(path))) return true;
  }
  return false;
}

void TBrevka::StoredNameOf(const std::string& path, std::string* folder, std::string* file_name) const {
  const StoredName stored = StoredNameFor(*this, path);
  *folder = stored.folder;
  *file_name = stored.file_name;
}

bool TBrevka::MatchesEntry(const std::string& line, const TZipHeaderInfo& entry) const {
  std::string folder, file_name;
  StoredNameOf(line, &folder, &file_name);
  return SameFileName(folder + file_name, entry.Folder() + entry.FileName());
}

bool TBrevka::ExistsInArchive(const std::string& path) const {
  if (!SortedView) return false;
  std::string folder, file_name;
  StoredNameOf(path, &folder, &file_name);
  TZipHeaderInfo key;
  key.SetFileName(file_name);
  key.SetFolder(folder);
  if (SortedView->SortOrder == ByName) return SortedView->HoldsName(key);
  const std::string name = key.FullName();
  for (int32_t k = 0; k < SortedView->Count(); ++k)
    if (SameFileName(SortedView->Entry(k)->FullName(), name)) return true;
  return false;
}

}  // namespace tovik
