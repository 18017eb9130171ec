// File and path utilities shared by the reader and the writer. They keep no
// state; where they need the system they go through the current platform.
#ifndef TOVIK_SUPPORT_FILE_UTIL_H_
#define TOVIK_SUPPORT_FILE_UTIL_H_

#include <cstdint>
#include <string>

#include "support/date_time.h"

namespace tovik {

inline int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }

// Any of * ? < > |.
bool HasWildcardChars(const std::string& text);

// Whether two names (file names, or stored entry names) lead to the same
// file on this system: exact where names are case-sensitive, otherwise
// without regard to ASCII case.
bool SameFileName(const std::string& a, const std::string& b);

// A directory search for `path` finds a match that is not a folder.
bool FileExists(const std::string& path);

// Last-write time as a date-time value: the DOS value (all ones for a
// missing file) sanitised, then converted; "now" when the day is invalid.
// A missing file thus gives 2099-12-31 23:59:58.
DateTime FileDateTime(const std::string& path);

bool ForceFolders(const std::string& path);
bool FolderExists(const std::string& path);
// 0 the current drive, 1 A:, ...
std::string DriveCurrentFolder(int drive);

// Renames `source` to `destination`, replacing it; false (nothing changed
// but a possible "$$$" copy of the destination) when the drives differ or a
// rename fails.
bool RenameReplacing(const std::string& source, const std::string& destination);

// Moves `source` to `destination` by RenameReplacing, else by copying (the
// source then stays; the caller deletes it). A copy that moves no byte shows
// "Could not copy from <src> -> <dst>"; a copy that moves fewer bytes than
// the source holds (none counts too) raises EWriteError. Open failures raise.
void MoveOrCopyFile(const std::string& source, const std::string& destination);

// Zero-terminated text: none is the null pointer.
std::string PCharToString(const char* text);
// A new copy the caller releases with delete[]; null for an empty string.
char* StringToNewPChar(const std::string& text);

bool WriteVolumeLabel(const std::string& root, const std::string& label);
std::string ReadVolumeLabel(const std::string& root);

// A new unique "TVK" temporary file in `folder` (created empty); "" on failure.
std::string MakeTempFileName(const std::string& folder);

// ANSI to OEM and back, so the name survives a later conversion unchanged.
void OemRoundTrip(std::string* text);

// Each existing component of `path` replaced by its short 8.3 name.
std::string ShortPathForm(const std::string& path);

}  // namespace tovik

#endif  // TOVIK_SUPPORT_FILE_UTIL_H_
