// Splitting and joining engine paths: "\" separates folders, a drive is
// "X:" and a share is "\\server\share".
#ifndef TOVIK_SUPPORT_PATH_NAMES_H_
#define TOVIK_SUPPORT_PATH_NAMES_H_

#include <string>

namespace tovik {

// The folder part up to and including the last "\" or ":" ("" when none).
std::string ExtractFilePath(const std::string& path);
// The part after the last "\" or ":".
std::string ExtractFileName(const std::string& path);
// The extension with its dot ("" when the name has none).
std::string ExtractFileExt(const std::string& path);
// The path with its extension replaced by `ext` (which includes the dot).
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// "X:" or "\\server\share" at the start of the path, else "".
std::string ExtractFileDrive(const std::string& path);
// The path with a final "\" (unchanged when it has one or is empty).
std::string IncludeTrailingBackslash(const std::string& path);
// The path without a final "\".
std::string ExcludeTrailingBackslash(const std::string& path);

}  // namespace tovik

#endif  // TOVIK_SUPPORT_PATH_NAMES_H_
