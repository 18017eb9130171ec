// The rules that turn a disk path into the stored folder and file name of a
// new entry. The entry writer and the gathering step (the update driver's
// entry match, the freshen test) both go through here, so a name is never
// formed two ways.
#ifndef TOVIK_WRITER_STORED_NAME_H_
#define TOVIK_WRITER_STORED_NAME_H_

#include <string>

namespace tovik {

class TBrevka;

struct StoredName {
  // The disk path as the entry writer uses it from here on: its short form
  // with Store83Names, passed through the OEM round trip with OEMConvert.
  std::string path;
  // Folder with "\" separators, ending in "\" or empty; FileName is empty for
  // a folder entry (a path ending in "\").
  std::string folder;
  std::string file_name;
};

// Applies, in order: Store83Names (path and RootDir in short form),
// OEMConvert (OEM round trip), the file-name part, and with StorePaths the
// folder: its "." and ".." components resolved (one that would climb above
// the start is dropped), RelativePaths strips a leading RootDir, and without
// StoreVolumes the drive ("X:" or "\\server\share") and one leading "\" go.
StoredName StoredNameFor(const TBrevka& engine, const std::string& path);

}  // namespace tovik

#endif  // TOVIK_WRITER_STORED_NAME_H_
