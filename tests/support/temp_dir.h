// Test helpers: a temporary folder removed with everything in it when the
// object goes, and whole-file read and write through the current platform.
// Paths are engine paths ("\" separators).
#ifndef TOVIK_TESTS_SUPPORT_TEMP_DIR_H_
#define TOVIK_TESTS_SUPPORT_TEMP_DIR_H_

#include <cstdint>
#include <string>

namespace tovik::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in "\".
  const std::string& path() const { return path_; }
  // path() + relative (relative may use "/" or "\").
  std::string operator/(const std::string& relative) const;

 private:
  std::string path_;
};

// Writes `bytes` to `path`, creating missing folders; raises on failure.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole content of `path`; raises when it cannot be read.
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
// Sets the last-write time of a file to a Unix time, also outside the DOS
// range (the platform itself only sets DOS times).
bool SetUnixTime(const std::string& path, int64_t unix_time);
// Deterministic pseudo-random bytes (xorshift) for fixtures.
std::string RandomBytes(size_t size, uint32_t seed);
// Compressible text of `size` bytes.
std::string TextBytes(size_t size, uint32_t seed);

}  // namespace tovik::testing

#endif  // TOVIK_TESTS_SUPPORT_TEMP_DIR_H_
