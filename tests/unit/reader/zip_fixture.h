// A small ZIP writer for reader tests: builds archives field by field in
// memory, including the lies damaged archives tell (wrong offsets, missing
// extra fields, short data, bogus sizes), so each test states exactly the
// bytes it reads.
#ifndef TOVIK_TESTS_UNIT_READER_ZIP_FIXTURE_H_
#define TOVIK_TESTS_UNIT_READER_ZIP_FIXTURE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crypt/zip_crypto.h"
#include "support/crc32.h"

namespace tovik::testing {

inline uint32_t Crc32Of(const std::string& bytes) {
  return ~CrcUpdate(0xFFFFFFFF, bytes.data(), bytes.size());
}

inline void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// 2021-06-15 12:30:20 as a packed DOS value (time low word, date high word).
constexpr uint32_t kFixtureDosTime = (((2021 - 1980) << 9 | 6 << 5 | 15) << 16) | (12 << 11 | 30 << 5 | 10);

struct FixtureEntry {
  std::string name;     // as stored, "/" separators
  std::string content;  // the uncompressed bytes
  uint16_t method = 0;
  // The bytes stored as the entry's data; the content itself when unset
  // (so for method 0 nothing else is needed).
  std::optional<std::string> data;
  uint16_t flags = 0;
  uint32_t dos_time = kFixtureDosTime;
  std::optional<uint32_t> crc;                // default: CRC-32 of content
  std::optional<uint32_t> compressed_size;    // default: the stored data's length
  std::optional<uint32_t> uncompressed_size;  // default: content's length
  uint32_t external_attributes = 0x20;
  uint16_t version_made_by = 20;
  std::string local_extra;
  std::string central_extra;
  // Announce this central extra length while writing `central_extra` only.
  std::optional<uint16_t> central_extra_length;
  std::string comment;
  uint16_t disk = 0;
  std::optional<uint32_t> offset;  // the central header's local offset
  std::string password;            // non-empty: encrypt (flag bit 0 is set)
};

struct BuiltArchive {
  std::string bytes;
  std::vector<uint32_t> local_offsets;
  uint32_t central_offset = 0;
  uint32_t central_size = 0;
};

class ZipFixture {
 public:
  std::string stub;  // bytes in front of the first local header
  std::vector<FixtureEntry> entries;
  std::string comment;
  // Added to every stored offset: minus the stub's size gives a stub whose
  // offsets were never adjusted.
  int64_t offset_bias = 0;
  bool write_central = true;
  bool write_end = true;
  uint16_t this_disk = 0;
  uint16_t central_disk = 0;
  std::optional<uint16_t> total_entries;
  std::optional<uint32_t> central_offset;  // as written in the end record

  ZipFixture& Add(FixtureEntry entry) {
    entries.push_back(std::move(entry));
    return *this;
  }
  ZipFixture& Stored(const std::string& name, const std::string& content) {
    FixtureEntry e;
    e.name = name;
    e.content = content;
    return Add(e);
  }

  BuiltArchive Build() const {
    BuiltArchive out;
    std::string& b = out.bytes;
    b = stub;
    std::vector<std::string> stored(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const FixtureEntry& e = entries[i];
      const uint32_t crc = e.crc ? *e.crc : Crc32Of(e.content);
      std::string data = e.data ? *e.data : e.content;
      uint16_t flags = e.flags;
      if (!e.password.empty()) {
        flags |= 1;
        ZipKeys keys;
        const uint8_t random10[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        uint8_t header[kEncryptionHeaderSize];
        // The check byte is the CRC's top byte, or the time's high byte with bit 3.
        const uint32_t check = (flags & 8) ? (e.dos_time & 0xFFFF) << 16 : crc;
        keys.MakeEncryptionHeader(e.password, random10, check, header);
        keys.EncryptBuffer(reinterpret_cast<uint8_t*>(&data[0]), data.size());
        data = std::string(reinterpret_cast<char*>(header), sizeof header) + data;
      }
      stored[i] = data;
      out.local_offsets.push_back(static_cast<uint32_t>(b.size()));
      Put32(b, 0x04034B50);
      Put16(b, 20);
      Put16(b, flags);
      Put16(b, e.method);
      Put32(b, e.dos_time);
      Put32(b, crc);
      Put32(b, e.compressed_size ? *e.compressed_size : static_cast<uint32_t>(data.size()));
      Put32(b, e.uncompressed_size ? *e.uncompressed_size : static_cast<uint32_t>(e.content.size()));
      Put16(b, static_cast<uint32_t>(e.name.size()));
      Put16(b, static_cast<uint32_t>(e.local_extra.size()));
      b += e.name;
      b += e.local_extra;
      b += data;
    }
    out.central_offset = static_cast<uint32_t>(b.size());
    if (write_central) {
      for (size_t i = 0; i < entries.size(); ++i) {
        const FixtureEntry& e = entries[i];
        const uint16_t flags = static_cast<uint16_t>(e.flags | (e.password.empty() ? 0 : 1));
        Put32(b, 0x02014B50);
        Put16(b, e.version_made_by);
        Put16(b, 20);
        Put16(b, flags);
        Put16(b, e.method);
        Put32(b, e.dos_time);
        Put32(b, e.crc ? *e.crc : Crc32Of(e.content));
        Put32(b, e.compressed_size ? *e.compressed_size : static_cast<uint32_t>(stored[i].size()));
        Put32(b, e.uncompressed_size ? *e.uncompressed_size : static_cast<uint32_t>(e.content.size()));
        Put16(b, static_cast<uint32_t>(e.name.size()));
        Put16(b, e.central_extra_length ? *e.central_extra_length : static_cast<uint32_t>(e.central_extra.size()));
        Put16(b, static_cast<uint32_t>(e.comment.size()));
        Put16(b, e.disk);
        Put16(b, 0);
        Put32(b, e.external_attributes);
        Put32(b, e.offset ? *e.offset : static_cast<uint32_t>(out.local_offsets[i] + offset_bias));
        b += e.name;
        b += e.central_extra;
        b += e.comment;
      }
    }
    out.central_size = static_cast<uint32_t>(b.size()) - out.central_offset;
    if (write_end) {
      const uint16_t count = total_entries ? *total_entries : static_cast<uint16_t>(entries.size());
      Put32(b, 0x06054B50);
      Put16(b, this_disk);
      Put16(b, central_disk);
      Put16(b, count);
      Put16(b, count);
      Put32(b, out.central_size);
      Put32(b, central_offset ? *central_offset : static_cast<uint32_t>(out.central_offset + offset_bias));
      Put16(b, static_cast<uint32_t>(comment.size()));
      b += comment;
    }
    return out;
  }
};

}  // namespace tovik::testing

#endif  // TOVIK_TESTS_UNIT_READER_ZIP_FIXTURE_H_
