// The entry writer: one disk file or folder into a local header and data
// (AddFileEntry), one entry of the old archive carried over unchanged
// (CopyEntry), and the two routines the compressor reads and writes through.
//
// A file entry's local header is written first as a placeholder and
// rewritten in place once the CRC and sizes are known (it has the same
// length), so no data descriptor is needed and the data is never held in
// memory. In a multi-volume mode the data goes to a temporary file first,
// because it must be split at volume boundaries after its size is known.
#include <cstring>
#include <vector>

#include "engine/brevka.h"
#include "format/byte_order.h"
#include "format/signatures.h"
#include "platform/platform.h"
#include "support/crc32.h"
#include "support/file_util.h"
#include "support/messages.h"
#include "support/path_names.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/wildcard.h"
#include "support/zip_errors.h"
#include "writer/stored_name.h"

namespace tovik {
namespace {

constexpr uint32_t kStoreChunk = 32768;       // stored data moves in pieces of this size
constexpr uint32_t kCrcPassChunk = 8192;      // the encryption CRC pre-pass reads these

uint32_t NowDosTime() { return DateTimeToDosDateTime(NowDateTime()); }

// Closes and forgets a stream on every path out of AddFileEntry; errors of
// the close are dropped there (the source was only read; the temporary file
// is deleted).
class EntryCleanup {
 public:
  explicit EntryCleanup(TBrevka& engine) : engine_(engine) {}
  ~EntryCleanup() {
    engine_.SourceStream.reset();
    if (engine_.SpanTempStream) engine_.SpanTempStream.reset();
    if (!engine_.SpanTempName.empty()) {
      platform::Current().RemoveFile(engine_.SpanTempName);
      engine_.SpanTempName.clear();
    }
  }
  EntryCleanup(const EntryCleanup&) = delete;
  EntryCleanup& operator=(const EntryCleanup&) = delete;

 private:
  TBrevka& engine_;
};

}  // namespace

bool TBrevka::IsNoCompress(const std::string& file_name) const {
  // Patterns and the name are compared in lower case; a pattern holding "\"
  // meets the same file name, since the entry writer has no other.
  const std::string candidate = LowerAscii(file_name);
  for (const std::string& pattern : NoCompressList)
    if (IsMatch(LowerAscii(pattern), candidate)) return true;
  return false;
}

std::string TBrevka::WorkFolder() const {
  if (!TempPath.empty() && FolderExists(TempPath)) return IncludeTrailingBackslash(TempPath);
  return platform::Current().TempFolder();
}

bool TBrevka::AddFileEntry(const std::string& disk_name) {
  platform::Platform& os = platform::Current();
  TZipHeaderInfo& entry = *CurrentEntry;
  FileBytesRead = 0;
  entry_bytes_written_ = 0;
  const bool folder_entry = !disk_name.empty() && disk_name.back() == '\\';
  const bool multi = MultiMode() != mmNone;
  EntryCleanup cleanup(*this);
  int64_t file_size = 0;

  if (folder_entry) {
    // A search for the folder itself (without its final "\") gives its
    // time and attributes; a drive root or a missing folder has neither.
    platform::SearchRecord found;
    auto search = os.FindFirst(ExcludeTrailingBackslash(disk_name), &found);
    const bool exists = search && (found.attributes & platform::kAttrDirectory);
    entry.LastModFileDateTime = exists ? found.dos_time : NowDosTime();
    entry.ExternalFileAttributes = exists ? found.attributes : platform::kAttrArchive;
    entry.Flags = 0;
    entry.CompressionMethod = 0;
    entry.Crc32 = 0;
    entry.CompressedSize = 0;
    entry.UncompressedSize = 0;
  } else {
    if (!FileExists(disk_name)) return false;
    entry.ExternalFileAttributes = os.GetAttributes(disk_name);
    for (;;) {
      try {
        SourceStream = std::make_unique<TLFNFileStream>(disk_name, ArchiveBufferSize, false,
                                                        platform::OpenMode::kRead);
        break;
      } catch (const EStreamError&) {
        bool retry = false;
        if (OnSkippingFile) OnSkippingFile(*this, srFileOpenError, disk_name, -1, retry);
        if (!retry) return false;
      }
    }
    entry.LastModFileDateTime = SourceStream->FileHandle().LastWriteDosTime();
    file_size = SourceStream->Size();
    if (file_size > kMaxSizeOrOffset)
      throw EArchiveLimit("\"" + disk_name + "\" holds " + std::to_string(file_size) +
                          " bytes: files of 4 GiB or more do not fit this archive format");
    entry.UncompressedSize = static_cast<uint32_t>(file_size);
  }

  const StoredName stored = StoredNameFor(*this, disk_name);
  const std::string& name = stored.path;  // what the events see from here on
  entry.SetFileName(stored.file_name);
  const int64_t offset = OutputStream->Position();
  entry.RelativeOffset = static_cast<uint32_t>(offset);
  entry.InternalFileAttributes = 2;
  entry.DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
  if (StorePaths()) entry.SetFolder(stored.folder);

  // A second entry of the same stored name is refused (names that differ
  // only in case are the same name where file names ignore case).
  auto declined_as_duplicate = [&]() {
    if (!NewNameIndex->HoldsName(entry)) return false;
    bool retry = false;  // the answer is not used
    if (OnSkippingFile) OnSkippingFile(*this, srNoOverwrite, name, -1, retry);
    TotalBytes -= file_size;
    return true;
  };
  if (declined_as_duplicate()) return false;

  const std::string name_before = entry.FullName();
  bool skip = false;
  if (OnStartZip) OnStartZip(*this, name, entry, skip);
  if (skip) {
    TotalBytes -= file_size;
    return false;
  }
  // The handler may rename the entry: the new name is what is stored, so it
  // must not collide either. Extra fields it announces have no bytes here.
  if (entry.FullName() != name_before && declined_as_duplicate()) return false;
  entry.LocalExtraFieldLength = 0;
  entry.ExtraFieldLength = 0;
  entry.SetFileComment(entry.FileComment());
  // Where file names are UTF-8 bytes, other tools must be told (flag bit
  // 11), or they read a non-ASCII name in the old DOS code page.
  if (platform::Current().NamesAreUtf8() && IsNonAsciiUtf8(entry.ArchiveName()))
    entry.Flags = static_cast<uint16_t>(entry.Flags | kFlagUtf8);

  if (multi && static_cast<int64_t>(entry.LocalSize()) >= RoomLeft()) {
    NextVolume();
    RequireRoomOnFreshVolume(entry.LocalSize());
    entry.DiskNumberStart = static_cast<uint16_t>(CurrentDisk);
  }
  const int64_t header_at = OutputStream->Position();
  if (header_at > kMaxSizeOrOffset)
    throw EArchiveLimit("The archive passes 4 GiB at \"" + name + "\": offsets of 4 GiB and more do not fit this archive format");
  entry.RelativeOffset = static_cast<uint32_t>(header_at);

  if (!multi || folder_entry) {
    entry.WriteLocal(*OutputStream);  // a placeholder for a file entry
  } else {
    SpanTempName = MakeTempFileName(WorkFolder());
    if (SpanTempName.empty()) throw EFCreateError("Cannot create a temporary file in \"" + WorkFolder() + "\"");
    SpanTempStream = std::make_unique<TLFNFileStream>(SpanTempName, ArchiveBufferSize, FlushFilesOnClose,
                                                      platform::OpenMode::kCreate);
  }

  if (folder_entry) {
    if (OnEndZip) OnEndZip(*this, name, 0, 0, 0);
    return true;
  }

  StoreEntryData();

  if (multi) {
    SpanTempStream->Flush();
    entry.WriteLocal(*OutputStream);
    CopySpanTempToVolumes();
  } else {
    const int64_t end = OutputStream->Position();
    OutputStream->Seek(header_at, soBeginning);
    entry.WriteLocal(*OutputStream);
    OutputStream->Seek(end, soBeginning);
  }

  if (ResetArchiveBitOnZip) archive_bit_list_.push_back(disk_name);
  if (OnEndZip) OnEndZip(*this, name, entry.UncompressedSize, entry.CompressedSize, OutputStream->Size());
  return true;
}

// Steps 14.1 to 14.5 of a file entry: the CRC pre-pass and encryption
// header with a password, the data stored or deflated, and the final CRC,
// sizes and flags in CurrentEntry.
void TBrevka::StoreEntryData() {
  TZipHeaderInfo& entry = *CurrentEntry;
  const bool encrypt = !Password.empty();
  uint32_t first_pass_crc = 0;
  if (encrypt) {
    // The encryption header carries the CRC, so it must be known before
    // any data is written.
    std::vector<uint8_t> buffer(kCrcPassChunk);
    uint32_t crc = 0xFFFFFFFF;
    for (;;) {
      const int64_t n = SourceStream->Read(buffer.data(), kCrcPassChunk);
      if (n <= 0) break;
      crc = CrcUpdate(crc, buffer.data(), static_cast<size_t>(n));
    }
    SourceStream->Seek(0, soBeginning);
    first_pass_crc = ~crc;
    entry.Crc32 = first_pass_crc;
    WriteEncryptionHeader(Password);
  }

  Crc = 0xFFFFFFFF;
  if (PackLevel <= 0 || IsNoCompress(entry.FileName())) {
    std::vector<uint8_t> buffer(kStoreChunk);
    for (;;) {
      const uint32_t n = ReadSource(buffer.data(), kStoreChunk);
      if (n == 0) break;
      WriteOutput(buffer.data(), n);
    }
    entry.CompressionMethod = 0;
    entry.InternalFileAttributes = 0;
  } else {
    if (!deflate_areas_) deflate_areas_ = deflate::NewWorkAreas();
    if (!deflate_tables_) deflate_tables_ = deflate::NewTables();
    deflate::DeflateEntryInfo info;
    deflate::DeflateEntry(PackLevel, *deflate_areas_, *deflate_tables_, *this, info);
    entry.Flags = static_cast<uint16_t>(entry.Flags | (info.Flags & (kFlagDeflateMax | kFlagDeflateFast)));
    entry.CompressionMethod = info.CompressionMethod;
    entry.InternalFileAttributes = info.InternalFileAttributes;
  }
  Crc = ~Crc;

  // The sizes are what was really read and written, which differ from the
  // size at open time when another process changes the file meanwhile.
  if (encrypt && Crc != first_pass_crc)
    throw EReadError("\"" + SourceStream->FileName() +
                     "\" changed while it was read: its encryption header no longer matches its data");
  const uint64_t compressed = entry_bytes_written_ + (encrypt ? kEncryptionHeaderSize : 0);
  if (compressed > static_cast<uint64_t>(kMaxSizeOrOffset))
    throw EArchiveLimit("The compressed data of \"" + SourceStream->FileName() +
                        "\" passes 4 GiB, which this archive format cannot record");
  entry.Crc32 = Crc;
  entry.UncompressedSize = static_cast<uint32_t>(FileBytesRead);
  entry.CompressedSize = static_cast<uint32_t>(compressed);
  if (encrypt) entry.Flags = static_cast<uint16_t>(entry.Flags | kFlagEncrypted);
}

void TBrevka::CopyEntry(int index) {
  TZipHeaderInfo& old = *Directory->Entry(index);
  TZipHeaderInfo& entry = *CurrentEntry;
  if (!ArchiveStream) OpenArchive();
  ByteStream& in = *ArchiveStream;

  in.Seek(old.RelativeOffset, soBeginning);
  uint8_t header[kLocalHeaderSize];
  if (in.Read(header, kLocalHeaderSize) != kLocalHeaderSize || GetU32(header) != LocalSignature)
    throw EBadZipFile("The local header of \"" + old.FullName() + "\" cannot be read: " + MessageText(kMsgNotValidZip));
  const uint16_t name_length = GetU16(header + 26);
  const uint16_t extra_length = GetU16(header + 28);
  in.Seek(name_length, soCurrent);

  const int64_t at = OutputStream->Position();
  if (at > kMaxSizeOrOffset)
    throw EArchiveLimit("The archive passes 4 GiB at \"" + old.FullName() +
                        "\": offsets of 4 GiB and more do not fit this archive format");
  entry.LocalExtraFieldLength = extra_length;
  entry.WriteLocal(*OutputStream);
  OutputStream->CopyFrom(in, static_cast<int64_t>(extra_length) + old.CompressedSize);

  if (entry.HasDataDescriptor()) {
    // The descriptor follows the data: CRC, compressed and uncompressed
    // size, with or without a leading signature. It is carried only when it
    // is really there (its CRC matches the entry's).
    uint8_t descriptor[16];
    const int64_t data_end = in.Position();
    const int64_t got = in.Read(descriptor, sizeof descriptor);
    int64_t length = 0;
    if (got >= 16 && GetU32(descriptor) == kDataDescriptorSignature && GetU32(descriptor + 4) == old.Crc32)
      length = 16;
    else if (got >= 12 && GetU32(descriptor) == old.Crc32)
      length = 12;
    in.Seek(data_end, soBeginning);
    if (length > 0) OutputStream->CopyFrom(in, length);
  }
}

uint32_t TBrevka::ReadSource(uint8_t* destination, uint32_t max) {
  const int64_t n = SourceStream->Read(destination, max);
  if (n <= 0) return 0;
  FileBytesRead += n;
  if (FileBytesRead > kMaxSizeOrOffset)
    throw EArchiveLimit("\"" + SourceStream->FileName() +
                        "\" grew past 4 GiB while it was read: files of 4 GiB or more do not fit this archive format");
  if (OnFilePercentDone) {
    int percent = PercentOf(CurrentEntry->UncompressedSize, FileBytesRead);
    if (MultiMode() != mmNone) percent /= 2;  // the copy onto the volumes is the second half
    OnFilePercentDone(*this, percent);
  }
  if (OnTotalPercentDone) {
    BytesDone += n;
    OnTotalPercentDone(*this, PercentOf64(BytesDone, TotalBytes));
  }
  Crc = CrcUpdate(Crc, destination, static_cast<size_t>(n));
  return static_cast<uint32_t>(n);
}

void TBrevka::WriteOutput(uint8_t* data, uint32_t count) {
  if (!Password.empty()) {
    if (OnEncrypt)
      OnEncrypt(*this, data, static_cast<int>(count), Password);
    else
      Keys.EncryptBuffer(data, count);
  }
  ByteStream& out = MultiMode() != mmNone && SpanTempStream ? *SpanTempStream : *OutputStream;
  if (out.Write(data, count) < static_cast<int64_t>(count)) throw ENotEnoughRoom(MessageText(kMsgNotEnoughRoom));
  entry_bytes_written_ += count;
  if (entry_bytes_written_ > static_cast<uint64_t>(kMaxSizeOrOffset))
    throw EArchiveLimit("The compressed data of an entry passes 4 GiB, which this archive format cannot record");
  if (DoProcessMessages) platform::Current().ProcessMessages();
}

void TBrevka::WriteEncryptionHeader(const std::string& password) {
  // Ten random bytes from the system's cryptographic source: a header that
  // repeats would let two entries share a key stream.
  uint8_t random[10];
  if (!platform::Current().CryptoRandom(random, sizeof random))
    throw Exception("The system's random source failed: no encryption header can be made");
  uint8_t header[kEncryptionHeaderSize];
  Keys.MakeEncryptionHeader(password, random, CurrentEntry->Crc32, header);
  std::memset(random, 0, sizeof random);
  // Straight to the output, never through WriteOutput: the header is not
  // handed to OnEncrypt and not encrypted twice.
  ByteStream& out = MultiMode() != mmNone && SpanTempStream ? *SpanTempStream : *OutputStream;
  if (out.Write(header, kEncryptionHeaderSize) < kEncryptionHeaderSize)
    throw ENotEnoughRoom(MessageText(kMsgNotEnoughRoom));
}

}  // namespace tovik
