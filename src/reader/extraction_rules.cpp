#include "reader/extraction_rules.h"

#include <vector>

#include "support/text.h"

namespace tovik {
namespace {

// Windows ignores trailing dots and spaces of a path component: "..", ". ."
// and "... " all name the parent or the folder itself.
bool NamesNoFolder(const std::string& component) {
  size_t end = component.size();
  while (end > 0 && (component[end - 1] == '.' || component[end - 1] == ' ')) --end;
  return end == 0;
}

}  // namespace

std::string TargetFolderFor(const std::string& dest_dir, const std::string& root_dir, const std::string& folder) {
  std::string d = folder;
  if (!root_dir.empty() && d.size() >= root_dir.size() && SameText(d.substr(0, root_dir.size()), root_dir))
    d.erase(0, root_dir.size());

  std::string drive;
  bool rooted = false;
  if (d.size() >= 2 && d[1] == ':') {
    drive = d.substr(0, 2);
    d.erase(0, 2);
  }
  while (!d.empty() && (d[0] == '\\' || d[0] == '/')) {
    d.erase(0, 1);
    rooted = true;
  }

  std::string rest;
  size_t start = 0;
  while (start <= d.size()) {
    size_t end = d.find_first_of("\\/", start);
    if (end == std::string::npos) end = d.size();
    const std::string component = d.substr(start, end - start);
    if (!NamesNoFolder(component)) {
      rest += component;
      rest += '\\';
    }
    start = end + 1;
  }

  // Only the engine's own callers can leave the destination empty; there an
  // absolute stored folder keeps its place.
  if (dest_dir.empty() && (rooted || !drive.empty())) return drive + (rooted ? "\\" : "") + rest;
  return dest_dir + "\\" + rest;
}

bool IsDeviceName(const std::string& file_name) {
  std::string base = file_name.substr(0, file_name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = UpperAscii(base);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices)
    if (base == device) return true;
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
      base[3] <= '9')
    return true;
  return false;
}

}  // namespace tovik
