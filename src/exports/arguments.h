// How the exports turn their arguments into engine settings: folder
// normalisation, the splitting of the file list, the path switch and the
// blank-password rule.
#ifndef TOVIK_EXPORTS_ARGUMENTS_H_
#define TOVIK_EXPORTS_ARGUMENTS_H_

#include <string>
#include <vector>

namespace tovik {

class TBrevka;

// A null pointer reads as "".
inline std::string ArgText(const char* text) { return text ? std::string(text) : std::string(); }

// A folder argument made usable: blank stays as given; otherwise every "/"
// becomes "\" and a final "\" is added when missing.
std::string NormalizeFolder(const std::string& folder);

// Splits the file list at "|", carriage returns and line feeds. Returns and
// feeds at the start of a piece are skipped (spaces are kept); separators
// between matching quotes (single or double) do not split and the quotes
// stay; empty pieces are dropped.
std::vector<std::string> SplitFileList(const std::string& files);

// Sets the five path switches from the withPaths byte, in their order.
void ApplyPathSwitch(TBrevka& engine, bool with_paths);

// Host paths may use "/" on every system; the engine's use "\".
std::string ToEnginePath(std::string path);

}  // namespace tovik

#endif  // TOVIK_EXPORTS_ARGUMENTS_H_
