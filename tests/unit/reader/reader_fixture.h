// Shared set-up of the reader tests: a temporary folder, the scriptable
// platform installed for the test, and an engine pointed at an archive
// written there from a ZipFixture.
#ifndef TOVIK_TESTS_UNIT_READER_READER_FIXTURE_H_
#define TOVIK_TESTS_UNIT_READER_READER_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/brevka.h"
#include "platform/platform.h"
#include "temp_dir.h"
#include "test_platform.h"
#include "zip_fixture.h"

namespace tovik::testing {

class ReaderTest : public ::testing::Test {
 protected:
  ReaderTest() : scoped_(&os_) {}

  // Writes the archive to `name` in the temporary folder and answers its path.
  std::string WriteArchive(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ / name;
    WriteFile(path, bytes);
    return path;
  }
  std::string WriteArchive(const std::string& name, const ZipFixture& fixture) {
    return WriteArchive(name, fixture.Build().bytes);
  }

  // A set of three blocks: set.001 holds entry a, set.002 entry b and the
  // central directory, set.003 only the end record (no comment). Answers the
  // path of the last block.
  std::string WriteThreeBlockSet() {
    ZipFixture f;
    f.Stored("a.txt", "on the first block").Stored("b.txt", "on the second block");
    f.entries[1].disk = 1;
    const testing::BuiltArchive whole = f.Build();
    const uint32_t b_at = whole.local_offsets[1];
    f.entries[1].offset = 0;
    f.this_disk = 2;
    f.central_disk = 1;
    f.central_offset = whole.central_offset - b_at;
    const std::string bytes = f.Build().bytes;
    const size_t end_at = bytes.size() - 22;
    WriteFile(dir_ / "set.001", bytes.substr(0, b_at));
    WriteFile(dir_ / "set.002", bytes.substr(b_at, end_at - b_at));
    return WriteArchive("set.003", bytes.substr(end_at));
  }

  // An engine on `path` that extracts everything into dir_/out.
  std::unique_ptr<TUnBrevka> Engine(const std::string& path) {
    auto z = std::make_unique<TUnBrevka>();
    z->SetZipName(path);
    z->SetDestDir(dir_ / "out");
    z->DoAll = true;
    z->OverwriteMode = Always;
    return z;
  }

  // Every file below the temporary folder, as paths relative to it with "/".
  std::vector<std::string> FilesBelow() const {
    std::vector<std::string> files;
    std::string root = dir_.path();
    for (char& c : root)
      if (c == '\\') c = '/';
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file()) files.push_back(std::filesystem::relative(it->path(), root).generic_string());
    }
    return files;
  }

  TestPlatform os_;
  platform::ScopedPlatform scoped_;
  TempDir dir_;
};

}  // namespace tovik::testing

#endif  // TOVIK_TESTS_UNIT_READER_READER_FIXTURE_H_
