#include "support/dir_walker.h"

#include "support/file_util.h"
#include "support/path_names.h"
#include "support/wildcard.h"

namespace tovik {
namespace {

using platform::SearchRecord;

bool IsFolder(const SearchRecord& entry) { return (entry.attributes & platform::kAttrDirectory) != 0; }

// A folder entry other than "." and "..".
bool IsSubfolder(const SearchRecord& entry) {
  return IsFolder(entry) && entry.name != "." && entry.name != "..";
}

bool KnownIdentity(uint64_t volume_id, uint64_t object_id) { return volume_id != 0 || object_id != 0; }

}  // namespace

// An empty folder stands for the current folder: the search then runs on
// "*.*" and the names stay relative, like those of "sub\" below it.
TSearchData::TSearchData(const std::string& folder)
    : folder_(folder.empty() ? folder : IncludeTrailingBackslash(folder)) {
  search_ = platform::Current().FindFirst(folder_ + "*.*", &entry_);
  result_ = search_ ? 0 : 1;
}

void TSearchData::Advance() {
  if (result_ != 0) return;
  if (!search_->Next(&entry_)) {
    result_ = 1;
    search_.reset();
  }
}

TDirSearch::TDirSearch(const std::string& folder, bool recurse, const std::string& mask)
    : mask_(mask), recurse_(recurse) {
  const std::string path = IncludeTrailingBackslash(folder);
  std::string start = path;
  if (HasWildcardChars(path)) {
    // The start folder ends at the last "\" before the first wildcard; each
    // folder name from there on is a pattern for one level.
    const size_t wildcard = path.find_first_of("*?<>|");
    const size_t slash = path.rfind('\\', wildcard);
    const size_t split = slash == std::string::npos ? 0 : slash + 1;
    start = path.substr(0, split);
    size_t begin = split;
    while (begin < path.size()) {
      const size_t end = path.find('\\', begin);
      folder_patterns_.push_back(path.substr(begin, end - begin));
      begin = end + 1;
    }
    pattern_index_ = 0;
  }
  auto level = std::make_unique<TSearchData>(start);
  SearchRecord self;
  const auto found = platform::Current().FindFirst(level->Folder() + ".", &self);
  if (found && IsFolder(self)) {
    level->volume_id = self.volume_id;
    level->object_id = self.object_id;
  }
  levels_.push_back(std::move(level));
}

bool TDirSearch::Descend(const SearchRecord& subfolder) {
  if (KnownIdentity(subfolder.volume_id, subfolder.object_id)) {
    for (const auto& level : levels_)
      if (level->volume_id == subfolder.volume_id && level->object_id == subfolder.object_id) return false;
  }
  auto level = std::make_unique<TSearchData>(levels_.back()->Folder() + subfolder.name);
  level->volume_id = subfolder.volume_id;
  level->object_id = subfolder.object_id;
  levels_.push_back(std::move(level));
  return true;
}

bool TDirSearch::Next(SearchRecord* record, std::string* name) {
  const size_t pattern_count = folder_patterns_.size();
  for (;;) {
    if (levels_.empty()) break;
    TSearchData* r = levels_.back().get();
    const size_t depth = levels_.size() - 1;

    if (r->Exhausted()) {
      levels_.pop_back();
      if (depth == 0) break;
      if (depth - 1 < pattern_count) --pattern_index_;
      levels_.back()->Advance();  // past the folder just finished
      continue;
    }

    if (depth < pattern_count) {
      // Pattern levels are only passed through: neither their folders nor
      // their files are reported.
      const std::string& pattern = folder_patterns_[static_cast<size_t>(pattern_index_)];
      while (!r->Exhausted()) {
        const SearchRecord& e = r->Entry();
        if (IsSubfolder(e) && IsMatch(pattern, e.name) && Descend(e)) break;
        r->Advance();
      }
      if (!r->Exhausted()) ++pattern_index_;
      continue;
    }

    if (!recurse_) {
      while (!r->Exhausted() && IsFolder(r->Entry())) r->Advance();
      if (r->Exhausted()) continue;
    }
    const SearchRecord& e = r->Entry();
    if (recurse_ && IsSubfolder(e)) {
      if (Descend(e)) {
        // The parent moves on once this level is finished.
        *record = e;
        *name = r->Folder() + e.name + "\\";
        return true;
      }
      r->Advance();
      continue;
    }
    if (!IsFolder(e)) {
      // A name without any dot is matched with one added, so that "*." picks
      // names without an extension; only that added dot is taken off again.
      std::string candidate = e.name;
      if (candidate.find('.') == std::string::npos) candidate += '.';
      if (IsMatch(mask_, candidate)) {
        *record = e;
        *name = r->Folder() + e.name;
        r->Advance();
        return true;
      }
    }
    r->Advance();
  }
  name->clear();
  return false;
}

}  // namespace tovik
