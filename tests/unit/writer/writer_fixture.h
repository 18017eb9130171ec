// Shared pieces of the writer tests: an independent parser of the archives
// the engine writes (so a test never checks the writer with its own record
// code), a builder of crafted old archives, and a fixture that runs every
// test on the scriptable platform inside a temporary folder.
#ifndef TOVIK_TESTS_UNIT_WRITER_WRITER_FIXTURE_H_
#define TOVIK_TESTS_UNIT_WRITER_WRITER_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crypt/zip_crypto.h"
#include "engine/brevka.h"
#include "support/crc32.h"
#include "temp_dir.h"
#include "test_platform.h"

namespace tovik::writer_test {

inline uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}
inline void Put16(std::string* b, uint16_t v) {
  b->push_back(static_cast<char>(v & 0xFF));
  b->push_back(static_cast<char>(v >> 8));
}
inline void Put32(std::string* b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v & 0xFFFF));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
inline uint32_t CrcOf(const std::string& data) {
  return ~CrcUpdate(0xFFFFFFFF, data.data(), data.size());
}

// One entry as its central header and its local header tell it.
struct ParsedEntry {
  uint16_t version_made_by = 0, version_needed = 0, flags = 0, method = 0;
  uint32_t dos_time = 0, crc = 0, compressed = 0, uncompressed = 0;
  uint16_t disk = 0, internal = 0;
  uint32_t external = 0, offset = 0;
  std::string name, extra, comment;
  // From the local header: its fields must agree with the central ones.
  uint16_t local_flags = 0, local_method = 0, local_version = 0;
  uint32_t local_time = 0, local_crc = 0, local_compressed = 0, local_uncompressed = 0;
  std::string local_name, local_extra;
  std::string data;        // the compressed bytes (with the encryption header)
  std::string after_data;  // the 16 bytes behind the data (fewer at the end)
};

struct ParsedArchive {
  std::string error;  // empty when every record was found where announced
  uint16_t this_disk = 0, cd_disk = 0, entries_here = 0, total_entries = 0;
  uint32_t cd_size = 0, cd_offset = 0;
  std::string comment;
  std::vector<ParsedEntry> entries;
  const ParsedEntry* Find(const std::string& name) const {
    for (const auto& e : entries)
      if (e.name == name) return &e;
    return nullptr;
  }
};

// Parses an archive given as its volumes in order (one string for a single
// file). Offsets are taken within the volume the records name.
ParsedArchive ParseVolumes(const std::vector<std::string>& volumes);
inline ParsedArchive ParseArchive(const std::string& bytes) { return ParseVolumes({bytes}); }

// The bytes of a stored (method 0) entry, decrypted with `password` when
// it is encrypted; fails the test when the CRC does not match.
std::string StoredContent(const ParsedEntry& entry, const std::string& password = std::string());

// Builds old archives with features the writer must carry over.
struct BuiltEntry {
  BuiltEntry(std::string entry_name, std::string content)
      : name(std::move(entry_name)), data(std::move(content)) {}
  std::string name;
  std::string data;  // stored
  uint32_t dos_time = 0x50210000;  // 2020-01-01 00:00
  uint16_t flags = 0;
  std::string local_extra, central_extra, comment;
  bool descriptor = false;  // bit 3 with a data descriptor behind the data
  bool descriptor_signature = true;
};
std::string BuildArchive(const std::vector<BuiltEntry>& entries, const std::string& leading = std::string(),
                         const std::string& comment = std::string());

class WriterTest : public ::testing::Test {
 protected:
  WriterTest() : scoped_(&platform_) {}

  std::string Path(const std::string& relative) const { return dir_ / relative; }
  // A file with `bytes` under the temporary folder; answers its path.
  std::string File(const std::string& relative, const std::string& bytes) {
    const std::string path = Path(relative);
    testing::WriteFile(path, bytes);
    return path;
  }
  // Replaces a file's content while the engine may hold it open (the
  // platform's own create mode would not share it).
  void Overwrite(const std::string& path, const std::string& bytes);
  // Sets a file's last-write time (a packed DOS value).
  void SetDosTime(const std::string& path, uint32_t dos_time);
  // Every name in a folder of the temporary tree (not recursive).
  std::vector<std::string> FilesIn(const std::string& relative);

  testing::TestPlatform platform_;
  platform::ScopedPlatform scoped_;
  testing::TempDir dir_;
};

}  // namespace tovik::writer_test

#endif  // TOVIK_TESTS_UNIT_WRITER_WRITER_FIXTURE_H_
