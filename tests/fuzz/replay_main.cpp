// Runs a fuzz target over files, for builds without libFuzzer: every
// argument is a file or a folder of files (seed corpus, crash reproducers).
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

// Defined by the fuzz target linked into the program, so each build replays a single target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Returns 1 only when the file cannot be opened. The target's own result is not looked at: a
// finding shows itself by ending the process.
int RunFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 0, errors = 0;
  for (int i = 1; i < argc; ++i) {
    struct stat st;
    if (stat(argv[i], &st) != 0) {
      std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
      ++errors;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      // An unreadable file still counts as an input, but its error makes the exit code 1.
      errors += RunFile(argv[i]);
      ++files;
      continue;
    }
    DIR* dir = opendir(argv[i]);
    while (dir != nullptr) {
      dirent* e = readdir(dir);
      if (e == nullptr) break;
      const std::string name = e->d_name;
      // readdir also lists the folder itself and its parent, which are not inputs.
      if (name == "." || name == "..") continue;
      errors += RunFile(std::string(argv[i]) + "/" + name);
      ++files;
    }
    if (dir != nullptr) closedir(dir);
  }
  std::printf("replayed %d inputs\n", files);
  // Replaying nothing is a failure too, so an empty corpus folder cannot pass as a good run.
  return errors != 0 || files == 0 ? 1 : 0;
}
