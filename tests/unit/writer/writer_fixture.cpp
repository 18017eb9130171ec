/*
 * Reads archive bytes back into plain records, builds small stored archives by hand, and handles
 * files for the tests. ParseVolumes works from the end record to the central directory and from
 * each central header to its local header and data. It stops at the first record that is not where
 * it was announced, naming the problem in the error field. StoredContent takes one parsed entry
 * further, decrypting it if needed and checking size and CRC. BuildArchive goes the other way and
 * emits the same records in file order. The file helpers take paths with backslashes, as the tests
 * write them.
 */
#include "writer_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/file_stream.h"
#include "platform/platform.h"

namespace tovik::writer_test {

namespace {

// Signatures as U32 and Put32 see them, low byte first: 0x04034B50 is the bytes 50 4B 03 04 in the
// file.
constexpr uint32_t kLocalSig = 0x04034B50;
constexpr uint32_t kCentralSig = 0x02014B50;
constexpr uint32_t kEndSig = 0x06054B50;
constexpr uint32_t kDescriptorSig = 0x08074B50;

}  // namespace

ParsedArchive ParseVolumes(const std::vector<std::string>& volumes) {
  ParsedArchive a;
  if (volumes.empty()) {
    a.error = "no volume";
    return a;
  }
  const std::string& last = volumes.back();
  size_t end = std::string::npos;
  // Searches backwards for the last signature that leaves room for a full 22-byte record. The
  // decrement happens in the condition, so a 22-byte file starts at 1 and tests position 0 once,
  // while a shorter file skips the loop.
  for (size_t i = last.size() >= 22 ? last.size() - 22 + 1 : 0; i-- > 0;)
    if (U32(last, i) == kEndSig) {
      end = i;
      break;
    }
  if (end == std::string::npos) {
    a.error = "no end record";
    return a;
  }
  a.this_disk = U16(last, end + 4);
  a.cd_disk = U16(last, end + 6);
  a.entries_here = U16(last, end + 8);
  a.total_entries = U16(last, end + 10);
  a.cd_size = U32(last, end + 12);
  a.cd_offset = U32(last, end + 16);
  const uint16_t comment_length = U16(last, end + 20);
  if (end + 22 + comment_length != last.size()) {
    a.error = "end record comment length disagrees with the file";
    return a;
  }
  a.comment = last.substr(end + 22, comment_length);
  // Disk numbers count from 0, so a set of three volumes must say 2 here. The check on cd_disk
  // also guards the indexing of volumes below.
  if (a.this_disk + 1u != volumes.size() || a.cd_disk >= volumes.size()) {
    a.error = "volume numbers disagree";
    return a;
  }

  // The central directory may continue from one volume to the next.
  size_t disk = a.cd_disk, at = a.cd_offset;
  uint64_t cd_bytes = 0;
  for (uint16_t n = 0; n < a.total_entries; ++n) {
    // Moves on only when a volume is used up exactly; a single header split over two volumes is
    // reported as an error.
    if (at == volumes[disk].size() && disk + 1 < volumes.size()) {
      ++disk;
      at = 0;
    }
    const std::string& v = volumes[disk];
    if (at + 46 > v.size() || U32(v, at) != kCentralSig) {
      a.error = "central header " + std::to_string(n) + " missing";
      return a;
    }
    ParsedEntry e;
    e.version_made_by = U16(v, at + 4);
    e.version_needed = U16(v, at + 6);
    e.flags = U16(v, at + 8);
    e.method = U16(v, at + 10);
    e.dos_time = U32(v, at + 12);
    e.crc = U32(v, at + 16);
    e.compressed = U32(v, at + 20);
    e.uncompressed = U32(v, at + 24);
    const uint16_t nl = U16(v, at + 28), xl = U16(v, at + 30), cl = U16(v, at + 32);
    e.disk = U16(v, at + 34);
    e.internal = U16(v, at + 36);
    e.external = U32(v, at + 38);
    e.offset = U32(v, at + 42);
    if (at + 46 + nl + xl + cl > v.size()) {
      a.error = "central header " + std::to_string(n) + " runs past its volume";
      return a;
    }
    e.name = v.substr(at + 46, nl);
    e.extra = v.substr(at + 46 + nl, xl);
    e.comment = v.substr(at + 46 + nl + xl, cl);
    at += 46u + nl + xl + cl;
    // Summed apart from the position, which restarts at 0 in each volume and so cannot give the
    // directory's size.
    cd_bytes += 46u + nl + xl + cl;

    if (e.disk >= volumes.size()) {
      a.error = "entry " + e.name + " names a missing volume";
      return a;
    }
    const std::string& lv = volumes[e.disk];
    const size_t o = e.offset;
    if (o + 30 > lv.size() || U32(lv, o) != kLocalSig) {
      a.error = "local header of " + e.name + " missing";
      return a;
    }
    // The local values are recorded, not compared: an entry with a descriptor may have zeros here,
    // as BuildArchive writes them.
    e.local_version = U16(lv, o + 4);
    e.local_flags = U16(lv, o + 6);
    e.local_method = U16(lv, o + 8);
    e.local_time = U32(lv, o + 10);
    e.local_crc = U32(lv, o + 14);
    e.local_compressed = U32(lv, o + 18);
    e.local_uncompressed = U32(lv, o + 22);
    const uint16_t lnl = U16(lv, o + 26), lxl = U16(lv, o + 28);
    if (o + 30 + lnl + lxl > lv.size()) {
      a.error = "local header of " + e.name + " runs past its volume";
      return a;
    }
    e.local_name = lv.substr(o + 30, lnl);
    e.local_extra = lv.substr(o + 30 + lnl, lxl);
    // The data may run on over the following volumes.
    size_t dv = e.disk, dat = o + 30 + lnl + lxl;
    // The length comes from the central header, since the local one can be 0 for a streamed entry.
    uint64_t left = e.compressed;
    while (left > 0) {
      if (dat == volumes[dv].size()) {
        // Running out of volumes leaves bytes outstanding, so the check after the loop returns
        // before volumes[dv] is indexed again.
        if (++dv == volumes.size()) break;
        dat = 0;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(left, volumes[dv].size() - dat));
      e.data += volumes[dv].substr(dat, take);
      dat += take;
      left -= take;
    }
    if (left > 0) {
      a.error = "data of " + e.name + " cut short";
      return a;
    }
    // Read from the current volume only; data ending exactly at its end gives an empty string.
    e.after_data = volumes[dv].substr(dat, 16);
    a.entries.push_back(std::move(e));
  }
  if (cd_bytes != a.cd_size) a.error = "central directory size disagrees";
  return a;
}

// Uses EXPECT throughout because ASSERT needs a function returning void; a mismatch fails the test
// but the bytes still come back.
std::string StoredContent(const ParsedEntry& entry, const std::string& password) {
  std::string data = entry.data;
  EXPECT_EQ(entry.method, 0) << entry.name;
  if (entry.flags & 1) {
    ZipKeys keys;
    EXPECT_GE(data.size(), 12u) << entry.name;
    if (data.size() < 12) return {};
    uint8_t header[12];
    for (int i = 0; i < 12; ++i) header[i] = static_cast<uint8_t>(data[static_cast<size_t>(i)]);
    // The header has to pass through the keys before the data: DecryptBuffer takes no password and
    // continues from the state this call leaves.
    const uint8_t check = keys.CheckEncryptionHeader(password, header);
    EXPECT_EQ(check, ExpectedCheckByte(entry.flags, entry.crc, entry.dos_time)) << entry.name;
    data.erase(0, 12);
    keys.DecryptBuffer(reinterpret_cast<uint8_t*>(&data[0]), data.size());
  }
  EXPECT_EQ(data.size(), entry.uncompressed) << entry.name;
  EXPECT_EQ(CrcOf(data), entry.crc) << entry.name;
  return data;
}

std::string BuildArchive(const std::vector<BuiltEntry>& entries, const std::string& leading,
                         const std::string& comment) {
  std::string out = leading, central;
  for (const BuiltEntry& e : entries) {
    // Counts the leading bytes too, so behind a 100-byte stub the first entry is at offset 100.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // CRC and sizes describe the data as passed in. For content encrypted beforehand that means
    // the sealed bytes with their 12-byte header, so a test must set the plain values before
    // calling StoredContent.
    const uint32_t crc = CrcOf(e.data);
    const auto size = static_cast<uint32_t>(e.data.size());
    const uint16_t flags = static_cast<uint16_t>(e.flags | (e.descriptor ? 8 : 0));
    Put32(&out, kLocalSig);
    Put16(&out, 20);
    Put16(&out, flags);
    Put16(&out, 0);  // stored
    Put32(&out, e.dos_time);
    // With a descriptor the local header leaves CRC and sizes 0.
    Put32(&out, e.descriptor ? 0 : crc);
    Put32(&out, e.descriptor ? 0 : size);
    Put32(&out, e.descriptor ? 0 : size);
    Put16(&out, static_cast<uint16_t>(e.name.size()));
    Put16(&out, static_cast<uint16_t>(e.local_extra.size()));
    out += e.name + e.local_extra + e.data;
    if (e.descriptor) {
      // The descriptor takes 16 bytes with its signature and 12 without.
      if (e.descriptor_signature) Put32(&out, kDescriptorSig);
      Put32(&out, crc);
      Put32(&out, size);
      Put32(&out, size);
    }
    Put32(&central, kCentralSig);
    Put16(&central, 20);
    Put16(&central, 20);
    Put16(&central, flags);
    Put16(&central, 0);
    Put32(&central, e.dos_time);
    // The central header holds the real CRC and sizes even when a descriptor is used; ParseVolumes
    // depends on that to find the end of the data.
    Put32(&central, crc);
    Put32(&central, size);
    Put32(&central, size);
    Put16(&central, static_cast<uint16_t>(e.name.size()));
    Put16(&central, static_cast<uint16_t>(e.central_extra.size()));
    Put16(&central, static_cast<uint16_t>(e.comment.size()));
    Put16(&central, 0);     // disk
    Put16(&central, 0);     // internal attributes
    Put32(&central, 0x20);  // archive bit
    Put32(&central, offset);
    central += e.name + e.central_extra + e.comment;
  }
  // Taken before the directory is appended, while the size of out is still the directory's start.
  const uint32_t cd_offset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(&out, kEndSig);
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, static_cast<uint16_t>(entries.size()));
  Put16(&out, static_cast<uint16_t>(entries.size()));
  Put32(&out, static_cast<uint32_t>(central.size()));
  Put32(&out, cd_offset);
  Put16(&out, static_cast<uint16_t>(comment.size()));
  return out + comment;
}

void WriterTest::Overwrite(const std::string& path, const std::string& bytes) {
  std::string native = path;
#ifndef _WIN32
  for (char& c : native)
    if (c == '\\') c = '/';
#endif
  std::ofstream out(native, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A failed ASSERT leaves only this helper; the calling test runs on.
void WriterTest::SetDosTime(const std::string& path, uint32_t dos_time) {
  auto file = platform::Current().OpenFile(path, platform::OpenMode::kWrite);
  ASSERT_TRUE(file) << path;
  ASSERT_TRUE(file->SetLastWriteDosTime(dos_time));
  file->Close();
}

std::vector<std::string> WriterTest::FilesIn(const std::string& relative) {
  std::vector<std::string> names;
  platform::SearchRecord record;
  const std::string folder = relative.empty() ? Path("") : Path(relative) + "\\";
  auto search = platform::Current().FindFirst(folder + "*", &record);
  if (!search) return names;
  // FindFirst has already filled the first record, so it is used before Next is called. Subfolders
  // are listed like files, which is why tests count "tmp" too.
  do {
    if (record.name != "." && record.name != "..") names.push_back(record.name);
  } while (search->Next(&record));
  return names;
}

}  // namespace tovik::writer_test
