#include "writer/stored_name.h"

#include <vector>

#include "engine/brevka.h"
#include "support/file_util.h"
#include "support/path_names.h"
#include "support/text.h"

namespace tovik {
namespace {

// Resolves the "." and ".." components of a folder (ending in "\") the way
// Windows reads a path: ".." takes back the component before it, and one
// that would climb above the start is dropped. The drive or share and a
// leading "\" stay. A stored name made from any path then never steps
// out of the folder it is extracted into.
std::string ResolveDots(const std::string& folder) {
  const std::string drive = ExtractFileDrive(folder);
  size_t i = drive.size();
  while (i < folder.size() && folder[i] == '\\') ++i;
  const std::string root = folder.substr(0, i);
  std::vector<std::string> parts;
  while (i < folder.size()) {
    size_t end = folder.find('\\', i);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string resolved = root;
  for (const std::string& part : parts) resolved += part + '\\';
  return resolved;
}

}  // namespace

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
  folder = ResolveDots(folder);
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
