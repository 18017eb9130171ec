// Paths at the tool's boundary. The engine works with Windows paths ("\"
// separators) on every system; what the user types may use "/" (and on
// Linux always does), and what the tool shows uses the separator of the
// system it runs on. Entry names are shown as they are stored, with "/".
#ifndef TOVIK_CLI_PATHS_H_
#define TOVIK_CLI_PATHS_H_

#include <cstdint>
#include <string>

namespace tovik::cli {

// What the user typed, as an engine path: every "/" becomes "\".
std::string ToEnginePath(std::string path);

// An engine path as the user sees it: "\" becomes "/" on POSIX systems.
std::string ToUserPath(std::string path);

// A stored name (folder + file name, "\" inside) as the archive holds it,
// with "/" separators.
std::string ToEntryName(std::string name);

// Text from an archive made safe to print: control characters (which could
// move the cursor or recolour the terminal) become "?".
std::string Printable(const std::string& text);

// True when an engine path names an absolute location: "\x", "\\srv\share"
// or "X:\x".
bool IsAbsolutePath(const std::string& path);

// A lexically cleaned engine path: repeated separators collapse (a leading
// "\\" of a share is kept), "." components go, ".." removes the component
// before it (and is dropped at the root of an absolute path), a trailing
// separator goes except at a root. A relative path that cleans away to
// nothing becomes ".".
std::string CleanPath(const std::string& path);

// `path` made absolute against `current_folder` (an absolute engine path),
// then cleaned. "\name" goes on the drive of `current_folder` when it has
// one. "X:name" (drive-relative) is taken against `current_folder` only
// when it is on that drive; otherwise the drive root is used.
std::string AbsolutePath(const std::string& path, const std::string& current_folder);

// Whether `path` lies inside `folder` (both absolute and cleaned), or is
// that folder; letters compare without regard to case on Windows only.
bool IsInside(const std::string& path, const std::string& folder);

// "1457600", "100k", "2m", "1g" (powers of 1024, either case) as a byte
// count; false for anything else, for zero and for more than 4 GiB - 1.
bool ParseSize(const std::string& text, int64_t* bytes);

}  // namespace tovik::cli

#endif  // TOVIK_CLI_PATHS_H_
