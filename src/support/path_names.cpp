/*
 * Splits paths purely as text, without asking the system whether anything exists. The functions
 * search from the end for the last separator, except ExtractFileDrive, which reads from the start.
 */
#include "support/path_names.h"

namespace tovik {

std::string ExtractFilePath(const std::string& path) {
  const size_t pos = path.find_last_of("\\:");
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t pos = path.find_last_of("\\:");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ExtractFileExt(const std::string& path) {
  // Searching for separators along with the dot keeps a dot in a folder name from counting: in
  // "C:\a.b\file" the last hit is "\", so there is no extension.
  const size_t pos = path.find_last_of(".\\:");
  if (pos == std::string::npos || path[pos] != '.') return std::string();
  return path.substr(pos);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t pos = path.find_last_of(".\\:");
  if (pos == std::string::npos || path[pos] != '.') return path + ext;
  return path.substr(0, pos) + ext;
}

std::string ExtractFileDrive(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    const size_t server_end = path.find('\\', 2);
    // A server name alone, or an empty one, is no share. In "\\srv\data\x" server_end is 5 and
    // share_end 10, which leaves "\\srv\data".
    if (server_end == std::string::npos || server_end == 2) return std::string();
    const size_t share_end = path.find('\\', server_end + 1);
    return share_end == std::string::npos ? path : path.substr(0, share_end);
  }
  return std::string();
}

std::string IncludeTrailingBackslash(const std::string& path) {
  if (path.empty() || path.back() == '\\') return path;
  return path + '\\';
}

std::string ExcludeTrailingBackslash(const std::string& path) {
  if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
  return path;
}

}  // namespace tovik
