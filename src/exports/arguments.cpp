/*
 * Converts host arguments to the engine's form: backslash paths, a vector of file pieces and a
 * consistent set of path switches. The functions keep no state between calls; ApplyPathSwitch
 * alone changes the engine.
 */
#include "exports/arguments.h"

#include "engine/brevka.h"
#include "support/text.h"

namespace tovik {

std::string NormalizeFolder(const std::string& folder) {
  if (IsBlank(folder)) return folder;
  std::string result = folder;
  ToBackSlashes(&result);  // every "/", not only the first
  if (result.back() != '\\') result += '\\';
  return result;
}

std::vector<std::string> SplitFileList(const std::string& files) {
  std::vector<std::string> pieces;
  size_t i = 0;
  const size_t n = files.size();
  while (i < n) {
    while (i < n && (files[i] == '\r' || files[i] == '\n')) ++i;
    std::string piece;
    char quote = 0;
    while (i < n) {
      const char c = files[i];
      // An unmatched quote is an ordinary character, so a'b|c still splits into a'b and c.
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        // A quote opens a quoted run only when a matching one follows.
        if (files.find(c, i + 1) != std::string::npos) quote = c;
      } else if (c == '|' || c == '\r' || c == '\n') {
        break;
      }
      piece += c;
      ++i;
    }
    if (i < n) ++i;  // the separator
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

void ApplyPathSwitch(TBrevka& engine, bool with_paths) {
  engine.KeepLeadingData = with_paths;
  engine.SetStorePaths(with_paths);
  engine.Recurse = with_paths;
  // Comes after SetStorePaths: for false that call has already cleared relative paths, and for
  // true this one sets Recurse again.
  engine.SetRelativePaths(with_paths);
  engine.RecreateDirs = with_paths;
}

std::string ToEnginePath(std::string path) {
  ToBackSlashes(&path);
  return path;
}

}  // namespace tovik
