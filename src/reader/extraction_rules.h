// The rules of extraction that do not need the component: where an entry's
// folder lands below the destination, which names Windows takes for
// devices, and which compression methods this build decodes.
#ifndef TOVIK_READER_EXTRACTION_RULES_H_
#define TOVIK_READER_EXTRACTION_RULES_H_

#include <cstdint>
#include <string>

namespace tovik {

// The folder (with a trailing "\") into which an entry whose stored folder
// is `folder` goes. `root_dir` (empty or ending in "\") is cut off the front
// when the folder starts with it, ignoring case. Then a leading drive "X:"
// and leading backslashes are cut off, and every component that is empty,
// "." or ".." (also once its trailing dots and spaces are trimmed, as
// Windows does) is dropped, so the result always lies below `dest_dir`.
// With an empty `dest_dir` a folder that was absolute keeps its drive and
// root, and a relative one goes below the root of the current drive.
std::string TargetFolderFor(const std::string& dest_dir, const std::string& root_dir, const std::string& folder);

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$, with
// any extension and ignoring case and trailing spaces: names that open a
// device on Windows instead of a file.
bool IsDeviceName(const std::string& file_name);

// The methods extraction decodes: stored (0), shrink (1), reduce (2 to 5),
// implode (6) and deflate (8).
bool IsSupportedMethod(uint16_t method);

}  // namespace tovik

#endif  // TOVIK_READER_EXTRACTION_RULES_H_
