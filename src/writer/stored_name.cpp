#include "writer/stored_name.h"

#include "engine/brevka.h"
#include "support/file_util.h"
#include "support/path_names.h"
#include "support/text.h"

namespace tovik {

StoredName StoredNameFor(const TBrevka& engine, const std::string& path) {
  StoredName result;
  result.path = path;
  std::string root = engine.RootDir();
  if (engine.Store83Names) {
    result.path = ShortPathForm(result.path);
    if (!root.empty()) root = ShortPathForm(root);
  }
  if (engine.OEMConvert) OemRoundTrip(&result.path);
  const std::string& name = result.path;
  const bool folder_entry = !name.empty() && name.back() == '\\';
  if (!folder_entry) result.file_name = ExtractFileName(name);
  if (!engine.StorePaths()) return result;

  // The folder part with one trailing "\": a drive root ("C:\") keeps
  // its single backslash.
  std::string folder;
  if (folder_entry) {
    folder = name;
  } else {
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos) folder = name.substr(0, slash + 1);
  }
  if (engine.RelativePaths() && !root.empty() && folder.size() >= root.size() &&
      SameText(folder.substr(0, root.size()), root))
    folder = folder.size() == root.size() ? std::string() : folder.substr(root.size());
  if (!engine.StoreVolumes() && !folder.empty()) {
    folder.erase(0, ExtractFileDrive(folder).size());
    if (!folder.empty() && folder[0] == '\\') folder.erase(0, 1);
  }
  result.folder = folder;
  return result;
}

}  // namespace tovik
