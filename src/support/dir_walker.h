// The directory walker: the files below a folder that fit a file mask, one
// at a time, optionally with every subfolder, optionally reached through
// folder names that hold wildcards themselves ("C:\data\2020*\" + "*.txt").
//
// It is an explicit stack of open directory searches, one TSearchData per
// folder level, over the platform's find-first / find-next. Entries come in
// the order the system lists them; when recursing, a subfolder is reported
// (as its path ending in "\") the moment the walk meets it, and its whole
// contents follow before the rest of its parent.
#ifndef TOVIK_SUPPORT_DIR_WALKER_H_
#define TOVIK_SUPPORT_DIR_WALKER_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/persistent.h"

namespace tovik {

// One open folder listing.
class TSearchData : public TObject {
 public:
  // Lists `folder` ("\" is added when missing) with entries of every
  // attribute. A folder that is missing or cannot be listed is exhausted at
  // once.
  explicit TSearchData(const std::string& folder);

  // The folder, ending in "\".
  const std::string& Folder() const { return folder_; }
  // No entry is current any more.
  bool Exhausted() const { return result_ != 0; }
  // The current entry (while not exhausted).
  const platform::SearchRecord& Entry() const { return entry_; }
  // Moves to the next entry.
  void Advance();

  // Identity of the folder itself; 0, 0 when unknown.
  uint64_t volume_id = 0;
  uint64_t object_id = 0;

 private:
  std::string folder_;
  int result_ = 1;  // 0 while an entry is current
  platform::SearchRecord entry_;
  std::unique_ptr<platform::FindHandle> search_;  // held while the search is open
};

class TDirSearch : public TObject {
 public:
  // `folder` may hold wildcards in its folder names; `mask` is matched
  // against file names with IsMatch.
  TDirSearch(const std::string& folder, bool recurse, const std::string& mask);

  // The next item in *name: a file's full path (its size in record->size),
  // or, when recursing, a subfolder's path ending in "\" just before its
  // contents; "" (and false) once the walk is over. The record holds the
  // item's search entry.
  bool Next(platform::SearchRecord* record, std::string* name);

 private:
  // Opens the level below the current one on subfolder `name` of it,
  // unless that folder is one the walk is already inside (a link or a
  // junction to a folder above it), which would never end.
  bool Descend(const platform::SearchRecord& subfolder);

  std::vector<std::unique_ptr<TSearchData>> levels_;  // [0] the start folder
  std::string mask_;
  bool recurse_;
  std::vector<std::string> folder_patterns_;  // one per level above the files
  int pattern_index_ = -1;
};

}  // namespace tovik

#endif  // TOVIK_SUPPORT_DIR_WALKER_H_
