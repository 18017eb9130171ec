/*
 * Locates the corpus, lists its files recursively in a repeatable order and reads each one whole,
 * byte for byte.
 */
#include "corpus.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovik::bench {

std::string CorpusFolder() {
  const char* env = std::getenv("TOVIK_CORPUS");
  if (env != nullptr && *env != '\0') return env;
  return std::string(TOVIK_SOURCE_DIR) + "/../corpus";
}

void ListFiles(const std::string& folder, std::vector<std::string>* paths) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Closed before the recursion below, so a deep tree does not hold one open handle per level.
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st;
    // lstat describes a link itself, so a link to a folder is neither listed nor entered and
    // cannot lead the recursion in circles.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListFiles(path, paths);
    else if (S_ISREG(st.st_mode))
      paths->push_back(path);
  }
}

bool ReadWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace tovik::bench
