// interop_zip: writes or updates an archive with the engine, for the interop
// tests that check it with other tools.
//
//   interop_zip [--blocks SIZE] ARCHIVE LEVEL PASSWORD ROOT PATH...
//
// PASSWORD "-" means none. Names are stored relative to ROOT; a PATH ending
// in "/" is a folder entry. When ARCHIVE exists it is updated (files newer
// than their entries replace them, others are added). Prints the count of
// entries written from files; exits 1 with the error text on failure. With
// --blocks the archive is written as numbered blocks of at most SIZE bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/brevka.h"

namespace {

std::string EnginePath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  long long block_size = 0;
  if (argc > 2 && std::strcmp(argv[1], "--blocks") == 0) {
    block_size = std::atoll(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: interop_zip [--blocks SIZE] ARCHIVE LEVEL PASSWORD ROOT PATH...\n");
    return 2;
  }
  try {
    tovik::TBrevka zip;
    if (block_size > 0) {
      zip.SetMultiMode(tovik::mmBlocks);
      zip.MultiZipInfo.FirstBlockSize = block_size;
      zip.MultiZipInfo.BlockSize = block_size;
    }
    zip.PackLevel = std::atoi(argv[2]);
    if (std::strcmp(argv[3], "-") != 0) zip.Password = argv[3];
    zip.SetZipName(EnginePath(argv[1]));
    zip.SetRelativePaths(true);
    zip.Recurse = false;
    zip.SetRootDir(EnginePath(argv[4]));
    for (int i = 5; i < argc; ++i) zip.FilesList.push_back(EnginePath(argv[i]));
    std::printf("%d\n", zip.Zip());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "interop_zip: %s\n", e.what());
    return 1;
  }
}
