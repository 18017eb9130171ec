/*
 * Converts, cleans and compares paths purely as text, without asking the disk. User input enters
 * through ToEnginePath, and the functions that inspect or join paths expect its "\" separators.
 * AbsolutePath picks a base and hands the joined text to CleanPath, whose result is the form
 * IsInside needs for its prefix test. ToUserPath, ToEntryName and Printable serve the way back out
 * to the user. ParseSize stands apart and reads a byte count.
 */
#include "paths.h"

#include <vector>

#include "support/text.h"

namespace tovik::cli {
namespace {

bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool SameFolderText(const std::string& a, const std::string& b) {
#ifdef _WIN32
  return SameText(a, b);
#else
  return a == b;
#endif
}

}  // namespace

std::string ToEnginePath(std::string path) {
  ToBackSlashes(&path);
  return path;
}

std::string ToUserPath(std::string path) {
#ifndef _WIN32
  ToForwardSlashes(&path);
#endif
  return path;
}

std::string ToEntryName(std::string name) {
  ToForwardSlashes(&name);
  return name;
}

std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass the "<
    // 0x20" test and turn every non-ASCII letter into "?".
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return shown;
}

bool IsAbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '\\') return true;
  return HasDrive(path) && path.size() >= 3 && path[2] == '\\';
}

// Splits off a prefix, then uses the remaining components as a stack that ".." pops. "a\..\..\b"
// pushes and pops "a", keeps the second ".." because the path is relative, and gives "..\b".
std::string CleanPath(const std::string& path) {
  // The part that ".." cannot climb above.
  std::string prefix;
  size_t pos = 0;
  size_t fixed_components = 0;  // a share's server and share names
  if (path.compare(0, 2, "\\\\") == 0) {
    prefix = "\\\\";
    pos = 2;
    // The server and share stay on the stack as its first two parts, so "\\srv\share\.." still
    // gives "\\srv\share".
    fixed_components = 2;
  } else if (HasDrive(path)) {
    prefix = path.substr(0, 2);
    pos = 2;
    if (pos < path.size() && path[pos] == '\\') {
      prefix += '\\';
      ++pos;
    }
  } else if (!path.empty() && path[0] == '\\') {
    prefix = "\\";
    pos = 1;
  }
  // "X:" without a separator is not absolute, so "X:.." keeps its "..".
  bool absolute = !prefix.empty() && prefix.back() == '\\';

  std::vector<std::string> parts;
  // The bound is inclusive so that a path ending in a separator yields one last empty part, which
  // is skipped; pos then passes size() and ends the loop.
  while (pos <= path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.size() > fixed_components && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (absolute) continue;  // the parent of a root is the root
    }
    parts.push_back(part);
  }

  std::string cleaned = prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) cleaned += '\\';
    cleaned += parts[i];
  }
  if (cleaned.empty()) cleaned = ".";
  return cleaned;
}

std::string AbsolutePath(const std::string& path, const std::string& current_folder) {
  // "\x" is on the current drive.
  if (path.size() >= 1 && path[0] == '\\' && (path.size() < 2 || path[1] != '\\') && HasDrive(current_folder))
    return CleanPath(current_folder.substr(0, 2) + path);
  // Must follow the "\x" case above, which IsAbsolutePath would also accept and leave without a
  // drive.
  if (IsAbsolutePath(path)) return CleanPath(path);
  if (HasDrive(path)) {
    // "X:name": relative to the current folder of drive X.
    std::string rest = path.substr(2);
    // With the current folder "C:\w", "c:name" becomes "C:\w\name" and "D:name" becomes "D:\name".
    if (HasDrive(current_folder) && SameText(current_folder.substr(0, 2), path.substr(0, 2)))
      return CleanPath(current_folder + "\\" + rest);
    return CleanPath(path.substr(0, 2) + "\\" + rest);
  }
  return CleanPath(current_folder + "\\" + path);
}

bool IsInside(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (path.size() < folder.size()) return false;
  if (!SameFolderText(path.substr(0, folder.size()), folder)) return false;
  if (path.size() == folder.size()) return true;
  // A shared prefix is not enough: "C:\ab" starts with "C:\a" but its next character is "b". A
  // root such as "C:\" already ends in the separator, so no further one is required.
  return folder.back() == '\\' || path[folder.size()] == '\\';
}

bool ParseSize(const std::string& text, int64_t* bytes) {
  if (text.empty()) return false;
  size_t digits = 0;
  int64_t value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + (text[digits] - '0');
    // Checked at each digit, so long input cannot overflow value, and the product with the largest
    // unit (below 2^62) still fits in int64_t.
    if (value > 0xFFFFFFFFLL) return false;
    ++digits;
  }
  if (digits == 0) return false;
  int64_t unit = 1;
  if (digits < text.size()) {
    if (digits + 1 != text.size()) return false;
    switch (text[digits]) {
      case 'k':
      case 'K':
        unit = 1024;
        break;
      case 'm':
      case 'M':
        unit = 1024 * 1024;
        break;
      case 'g':
      case 'G':
        unit = 1024 * 1024 * 1024;
        break;
      default:
        return false;
    }
  }
  value *= unit;
  // The limit applies again after scaling: "3g" is 3221225472 and passes, "4g" is 4294967296 and
  // fails. *bytes is left untouched on failure.
  if (value <= 0 || value > 0xFFFFFFFFLL) return false;
  *bytes = value;
  return true;
}

}  // namespace tovik::cli
