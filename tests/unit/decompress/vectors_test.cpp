// Every compressed entry of the reference archives made by other tools
// (shrink, reduce 1 to 4, implode in its four variants, deflate, and
// deflate under the traditional encryption) decodes to the size and CRC
// that the manifest gives. Skips when the reference folder is absent, fails
// then under TOVIK_REQUIRE_ALL=1.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "crypt/zip_crypto.h"
#include "decompress/explode.h"
#include "decompress/inflate.h"
#include "decompress/unreduce.h"
#include "decompress/unshrink.h"
#include "decompress_fixture.h"
#include "format/end_central.h"
#include "format/header_info.h"
#include "temp_dir.h"
#include "vectors.h"

namespace tovik::testing {
namespace {

// `password` is "-" in the row of an entry that is not encrypted, and only rows whose `outcome` is
// "ok" are expected to decode.
struct ManifestRow {
  uint16_t method;
  uint32_t crc;
  uint64_t size;
  std::string password, outcome;
};

// (archive, entry name as stored) -> rows, one per password tried.
std::multimap<std::pair<std::string, std::string>, ManifestRow> ReadManifest(const std::string& folder) {
  std::multimap<std::pair<std::string, std::string>, ManifestRow> rows;
  std::istringstream lines(ReadFile(folder + "manifest.tsv"));
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) f.push_back(field);
    // The highest column used below is f[8], so a shorter line, a blank one included, is dropped.
    // A trailing tab adds no empty field, so a line whose ninth column is empty is dropped too.
    if (f.size() < 9) continue;
    // Only the CRC column is hexadecimal. A column that does not start with a number makes the
    // conversion throw, which fails the test instead of losing the row silently.
    rows.insert({{f[0], f[1]},
                 {static_cast<uint16_t>(std::stoul(f[2])), static_cast<uint32_t>(std::stoul(f[4], nullptr, 16)),
                  std::stoull(f[5]), f[7], f[8]}});
  }
  return rows;
}

// Hands the refill's blocks to the traditional cipher.
class CipherHost : public RecordingHost {
 public:
  // Decrypts in place. The cipher's keys change with every byte they process, so blocks must
  // arrive in stream order, each exactly once, after the keys have taken in the encryption header.
  void DecryptInput(uint8_t* data, uint32_t n) override { keys.DecryptBuffer(data, n); }
  ZipKeys keys;
};

// The decoders get nothing but the state, so StartEntry must have filled it first; the four reduce
// methods share one call. FAIL() returns from this function only, and the caller then goes on to
// its size and CRC checks.
void Decode(DecompressState& state, uint16_t method) {
  switch (method) {
    case 1: Unshrink(state); break;
    case 2: case 3: case 4: case 5: Unreduce(state); break;
    case 6: Explode(state); break;
    case 8: Inflate(state); break;
    default: FAIL() << "method " << method;
  }
}

struct Archive {
  const char* name;
  const char* password;  // "-" for none
};

TEST(ReferenceArchives, EveryCompressedEntryDecodes) {
  // Also declares `folder`, which the paths below are built from.
  TOVIK_REQUIRE_VECTORS(folder);
  const auto manifest = ReadManifest(folder);
  const Archive archives[] = {
      {"a_shrink.zip", "-"},        {"a_reduce1.zip", "-"},       {"a_reduce2.zip", "-"},
      {"a_reduce3.zip", "-"},       {"a_reduce4.zip", "-"},       {"a_implode_4k2.zip", "-"},
      {"a_implode_4k3.zip", "-"},   {"a_implode_8k2.zip", "-"},   {"a_implode_8k3.zip", "-"},
      {"pk09_reduce1.zip", "-"},    {"pk09_reduce2.zip", "-"},    {"pk09_reduce3.zip", "-"},
      {"pk09_reduce4.zip", "-"},    {"pk110_implode_shrink.zip", "-"}, {"a_legacy_all_methods.zip", "-"},
      {"a_hwzip_cli_shrink.zip", "-"}, {"a_hwzip_cli_reduce.zip", "-"}, {"a_hwzip_cli_implode.zip", "-"},
      {"a_zip1.zip", "-"},          {"a_zip6.zip", "-"},          {"a_zip9.zip", "-"},
      {"a_7z_mx1.zip", "-"},        {"a_7z_mx9.zip", "-"},        {"a_py_deflated.zip", "-"},
      {"a_zip_stream.zip", "-"},    {"a_zip_password.zip", "secret"}, {"a_7z_zipcrypto.zip", "7zip-pass"},
  };
  std::map<uint16_t, int> decoded_by_method;
  DecompressState state;  // one run: entries follow each other in the same state
  for (const Archive& archive : archives) {
    SCOPED_TRACE(archive.name);
    MemoryStream stream(ReadFile(folder + archive.name));
    TEndCentral end;
    ASSERT_TRUE(end.Find(stream));
    // The whole central directory is read before any entry is decoded, because decoding moves the
    // position of the same stream.
    stream.Seek(end.CentralDirectoryOffset, soBeginning);
    std::vector<TZipHeaderInfo> entries(end.TotalEntries);
    for (TZipHeaderInfo& entry : entries) {
      ByteStream* s = &stream;
      ASSERT_TRUE(entry.ReadCentral(s));
      stream.Seek(entry.ExtraFieldLength + entry.FileCommentLength, soCurrent);  // stands behind the name
    }
    int expected = 0, decoded = 0;
    // Counts what the manifest promises for this archive, independently of its central directory,
    // so that an entry missing from the directory shows up as a difference between `expected` and
    // `decoded`.
    for (const auto& [key, row] : manifest) {
      if (key.first != archive.name || row.outcome != "ok" || row.method == 0) continue;
      if (row.password != "-" && row.password != archive.password) continue;
      ++expected;
    }
    for (const TZipHeaderInfo& entry : entries) {
      const uint16_t method = entry.CompressionMethod;
      if (method == 0 || method > 8) continue;
      const std::string name = entry.ArchiveName();
      SCOPED_TRACE(name);
      // The manifest may hold several rows for one name, so the password chooses between them: the
      // archive's own for an encrypted entry, "-" for a plain one.
      const std::string password = entry.Encrypted() ? archive.password : "-";
      const ManifestRow* row = nullptr;
      auto range = manifest.equal_range({archive.name, name});
      for (auto it = range.first; it != range.second; ++it)
        if (it->second.password == password) row = &it->second;
      ASSERT_NE(row, nullptr) << "no manifest row";
      ASSERT_EQ(row->outcome, "ok");

      stream.Seek(entry.RelativeOffset, soBeginning);
      TZipHeaderInfo local;
      ASSERT_TRUE(local.ReadLocal(stream));
      // The local header has an extra field length of its own, which may differ from the central
      // one. Using the central length could start decoding at the wrong byte.
      stream.Seek(local.LocalExtraFieldLength, soCurrent);
      // Sizes come from the central record, since the ZIP format lets a local header hold zeros
      // when the sizes follow the data.
      uint64_t compressed = entry.CompressedSize;
      CipherHost host;
      if (entry.Encrypted()) {
        uint8_t header[kEncryptionHeaderSize];
        ASSERT_EQ(stream.Read(header, sizeof header), kEncryptionHeaderSize);
        // This brings the keys to the state in which the data begins. The header is part of the
        // stored compressed size, so its length is taken off before the decoder gets its limit.
        host.keys.CheckEncryptionHeader(password, header);
        compressed -= kEncryptionHeaderSize;
      }
      MemoryStream out;
      state.StartEntry(&stream, &out, &host, entry.Flags, method, compressed, entry.UncompressedSize);
      ASSERT_NO_THROW(Decode(state, method));
      EXPECT_EQ(out.bytes().size(), row->size);
      // The state holds the CRC before its final inversion, hence the complement.
      EXPECT_EQ(~state.Crc, row->crc);
      ++decoded;
      ++decoded_by_method[method];
    }
    EXPECT_EQ(decoded, expected) << "entries of the manifest decoded";
  }
  // Every method and variant was met.
  for (uint16_t method : {1, 2, 3, 4, 5, 6, 8}) EXPECT_GT(decoded_by_method[method], 0) << method;
}

}  // namespace
}  // namespace tovik::testing
