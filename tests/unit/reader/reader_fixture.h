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
