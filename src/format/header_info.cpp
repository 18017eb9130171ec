/*
 * Moves one archive entry between fields and the local and central ZIP headers. The readers
 * collect header and name in local buffers first and rewind the stream on failure, then
 * SetNameFromArchive splits the name and keeps its original bytes. ArchiveName returns those bytes
 * until the name or folder changes, so an untouched entry is written back with the same name. For
 * a new entry WriteLocal has to run before WriteCentral, because it records the offset that the
 * central header stores.
 */
#include "format/header_info.h"

#include <cstring>

#include "format/byte_order.h"
#include "format/signatures.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "support/date_time.h"
#include "support/text.h"

namespace tovik {
namespace {

std::string UpToFirstZero(const std::string& text) {
  const size_t zero = text.find('\0');
  return zero == std::string::npos ? text : text.substr(0, zero);
}

}  // namespace

void TZipHeaderInfo::Clear() {
  VersionMadeBy = 20;
  VersionNeeded = 20;
  Flags = 0;
  CompressionMethod = 8;
  LastModFileDateTime = 0;
  Crc32 = 0xFFFFFFFF;
  CompressedSize = 0;
  UncompressedSize = 0;
  FileNameLength = 0;
  ExtraFieldLength = 0;
  LocalExtraFieldLength = 0;
  FileCommentLength = 0;
  DiskNumberStart = 0;
  InternalFileAttributes = 1;
  ExternalFileAttributes = 0x20;
  RelativeOffset = 0;
  CentralOffset = 0;
  Selected = false;
  EntryState = 0;
  IndexSelected = false;
  file_name_.clear();
  folder_.clear();
  file_comment_.reset();
  stored_name_.clear();
  // Makes ArchiveName build the name from folder and file name instead of returning the emptied
  // stored bytes.
  stored_name_current_ = false;
}

void TZipHeaderInfo::CopyFrom(const TPersistent& source) {
  const auto* other = dynamic_cast<const TZipHeaderInfo*>(&source);
  if (!other) {
    TPersistent::CopyFrom(source);
    return;
  }
  if (other == this) return;
  VersionMadeBy = other->VersionMadeBy;
  VersionNeeded = other->VersionNeeded;
  Flags = other->Flags;
  CompressionMethod = other->CompressionMethod;
  LastModFileDateTime = other->LastModFileDateTime;
  Crc32 = other->Crc32;
  CompressedSize = other->CompressedSize;
  UncompressedSize = other->UncompressedSize;
  FileNameLength = other->FileNameLength;
  ExtraFieldLength = other->ExtraFieldLength;
  LocalExtraFieldLength = other->LocalExtraFieldLength;
  FileCommentLength = other->FileCommentLength;
  DiskNumberStart = other->DiskNumberStart;
  InternalFileAttributes = other->InternalFileAttributes;
  ExternalFileAttributes = other->ExternalFileAttributes;
  RelativeOffset = other->RelativeOffset;
  CentralOffset = other->CentralOffset;
  SetFileName(other->file_name_);
  SetFolder(other->folder_);
  // Has to follow the two setters, since they mark the stored name as out of date. In the other
  // order ArchiveName would rebuild the name and lose the source's original bytes.
  stored_name_ = other->stored_name_;
  stored_name_current_ = other->stored_name_current_;
  // A comment still waiting in the archive stays announced by the length.
  if (other->FileCommentLength != 0 && other->file_comment_)
    file_comment_ = other->file_comment_;
  else
    file_comment_.reset();
  Selected = other->Selected;
  EntryState = other->EntryState;
  IndexSelected = other->IndexSelected;
}

void TZipHeaderInfo::CopyTo(TPersistent& destination) const {
  auto* other = dynamic_cast<TZipHeaderInfo*>(&destination);
  if (!other) {
    TPersistent::CopyTo(destination);
    return;
  }
  other->CopyFrom(*this);
}

// Setting the same name again returns early and so keeps the stored bytes valid.
void TZipHeaderInfo::SetFileName(const std::string& name) {
  if (name == file_name_) return;
  file_name_ = name;
  stored_name_current_ = false;
  // A provisional length, counted before any OEM conversion: folder "docs\" and file "a.txt" give
  // 10. The two writers set it again from the bytes they write.
  FileNameLength = static_cast<uint16_t>(folder_.size() + file_name_.size());
}

void TZipHeaderInfo::SetFolder(const std::string& path) {
  std::string folder = path;
  // The backslash is added before the comparison, so "docs" and "docs\" count as the same folder
  // and do not invalidate the stored name. An empty folder stays empty.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  if (folder == folder_) return;
  folder_ = folder;
  stored_name_current_ = false;
  FileNameLength = static_cast<uint16_t>(folder_.size() + file_name_.size());
}

// The text is cut at its first zero byte and the length counts what is kept. No value drops the
// comment, while an empty text is held with length 0; WriteCentral writes no comment bytes in
// either case.
void TZipHeaderInfo::SetFileComment(const std::optional<std::string>& text) {
  if (text) {
    file_comment_ = UpToFirstZero(*text);
    FileCommentLength = static_cast<uint16_t>(file_comment_->size());
  } else {
    file_comment_.reset();
    FileCommentLength = 0;
  }
}

std::string TZipHeaderInfo::ArchiveName() const {
  // Converting a name and back need not give the same bytes, so the bytes read from the archive
  // are preferred while they are current.
  if (stored_name_current_) return stored_name_;
  std::string name = folder_ + file_name_;
  ToForwardSlashes(&name);
  if (OEMConvert) platform::Current().AnsiToOem(&name);
  return name;
}

void TZipHeaderInfo::WriteLocal(ByteStream& stream) {
  const int64_t position = stream.Position();
  // The central header stores this offset in 32 bits, so a larger position cannot be recorded and
  // is refused before anything is written.
  if (position < 0 || position > 0xFFFFFFFF)
    throw Exception("Local header offset beyond 4 GiB");
  RelativeOffset = static_cast<uint32_t>(position);
  const std::string name = ArchiveName();
  // The length written is the length of the bytes that follow (16 bits:
  // a longer name wraps, which no file path reaches).
  FileNameLength = static_cast<uint16_t>(name.size());
  uint8_t h[kLocalHeaderSize];
  PutU32(h + 0, LocalSignature);
  PutU16(h + 4, VersionNeeded);
  PutU16(h + 6, Flags);
  PutU16(h + 8, CompressionMethod);
  PutU32(h + 10, LastModFileDateTime);  // time, then date
  PutU32(h + 14, Crc32);
  PutU32(h + 18, CompressedSize);
  PutU32(h + 22, UncompressedSize);
  PutU16(h + 26, FileNameLength);
  PutU16(h + 28, LocalExtraFieldLength);
  stream.WriteBuffer(h, sizeof h);
  // The header may announce LocalExtraFieldLength bytes that are not written here; the caller has
  // to write them straight after the name.
  if (FileNameLength != 0) stream.WriteBuffer(name.data(), FileNameLength);
}

void TZipHeaderInfo::WriteCentral(ByteStream& stream, const std::string& extra) {
  // A reader finds the next header by adding up the announced lengths, so a mismatch would
  // misplace everything that follows. This check and the next run before any output.
  if (extra.size() != ExtraFieldLength)
    throw Exception("Central extra field of " + std::to_string(extra.size()) + " bytes where " +
                    std::to_string(ExtraFieldLength) + " are announced");
  // After ReadCentral the length is known but the text is not; writing in that state would lose
  // the comment.
  if (FileCommentLength != 0 && !file_comment_)
    throw Exception("Entry comment of \"" + FullName() + "\" was not loaded");
  // The length written is always the length of the bytes that follow.
  FileCommentLength = static_cast<uint16_t>(file_comment_ ? file_comment_->size() : 0);
  const std::string name = ArchiveName();
  // The length written is the length of the bytes that follow (16 bits:
  // a longer name wraps, which no file path reaches).
  FileNameLength = static_cast<uint16_t>(name.size());
  uint8_t h[kCentralHeaderSize];
  PutU32(h + 0, CentralSignature);
  PutU16(h + 4, VersionMadeBy);
  PutU16(h + 6, VersionNeeded);
  PutU16(h + 8, Flags);
  PutU16(h + 10, CompressionMethod);
  PutU32(h + 12, LastModFileDateTime);
  PutU32(h + 16, Crc32);
  PutU32(h + 20, CompressedSize);
  PutU32(h + 24, UncompressedSize);
  PutU16(h + 28, FileNameLength);
  PutU16(h + 30, ExtraFieldLength);
  PutU16(h + 32, FileCommentLength);
  PutU16(h + 34, DiskNumberStart);
  PutU16(h + 36, InternalFileAttributes);
  PutU32(h + 38, ExternalFileAttributes);
  PutU32(h + 42, RelativeOffset);
  stream.WriteBuffer(h, sizeof h);
  // Name, extra field and comment have to follow in this order, matching the lengths at offsets
  // 28, 30 and 32. A 10-byte name, no extra field and a 4-byte comment make 46 + 10 + 4 = 60
  // bytes.
  if (FileNameLength != 0) stream.WriteBuffer(name.data(), FileNameLength);
  if (!extra.empty()) stream.WriteBuffer(extra.data(), static_cast<int64_t>(extra.size()));
  if (FileCommentLength != 0) stream.WriteBuffer(file_comment_->data(), FileCommentLength);
}

void TZipHeaderInfo::SetNameFromArchive(const std::string& stored, bool dos_host) {
  // Without OEMConvert names are taken as stored.
  std::string name =
      OEMConvert ? platform::Current().NameFromArchive(stored, (Flags & kFlagUtf8) != 0, dos_host) : stored;
  ToBackSlashes(&name);
  // "docs/a.txt" has become "docs\a.txt" and splits into "docs\" and "a.txt"; "docs/" gives the
  // folder "docs\" and an empty file name.
  const size_t split = name.find_last_of("\\:");
  // A name without a separator sets only the file name, so the folder of a previously held entry
  // would survive if it were not cleared here.
  file_name_.clear();
  folder_.clear();
  if (split == std::string::npos) {
    SetFileName(name);
  } else {
    SetFileName(name.substr(split + 1));
    SetFolder(name.substr(0, split + 1));
  }
  // Comes after the setters, which reset the flag whenever they change a part of the name.
  stored_name_ = stored;
  stored_name_current_ = true;
}

// On success the stream stands just after the name, so the caller has to read or skip the extra
// field and comment. On failure the fields keep their old values.
bool TZipHeaderInfo::ReadCentral(ByteStream*& stream, const NextDiskCallback& next_disk) {
  const int64_t start = stream->Position();
  uint8_t h[kCentralHeaderSize];
  int64_t got = stream->Read(h, sizeof h);
  // The record may continue on another disk. The callback is asked for it only if nothing was read
  // or the piece starts with the signature; 1 to 3 bytes are too few to tell. The callback may
  // replace the stream pointer, and with 30 bytes read the other 16 are appended at h + 30.
  if (next_disk && got < kCentralHeaderSize &&
      (got == 0 || (got >= 4 && GetU32(h) == CentralSignature))) {
    next_disk(stream);
    got += stream->Read(h + got, kCentralHeaderSize - got);
  }
  if (got != kCentralHeaderSize || GetU32(h) != CentralSignature) {
    stream->Seek(start, soBeginning);
    return false;
  }
  const uint16_t name_length = GetU16(h + 28);
  std::string name(name_length, '\0');
  if (name_length != 0 && stream->Read(&name[0], name_length) != name_length) {
    stream->Seek(start, soBeginning);
    return false;
  }
  VersionMadeBy = GetU16(h + 4);
  VersionNeeded = GetU16(h + 6);
  // Has to be set before SetNameFromArchive, which looks at the UTF-8 bit in Flags.
  Flags = GetU16(h + 8);
  CompressionMethod = GetU16(h + 10);
  LastModFileDateTime = SanitizeDosDateTime(GetU32(h + 12));
  Crc32 = GetU32(h + 16);
  CompressedSize = GetU32(h + 20);
  UncompressedSize = GetU32(h + 24);
  ExtraFieldLength = GetU16(h + 30);
  FileCommentLength = GetU16(h + 32);
  DiskNumberStart = GetU16(h + 34);
  InternalFileAttributes = GetU16(h + 36);
  ExternalFileAttributes = GetU32(h + 38);
  RelativeOffset = GetU32(h + 42);
  // The high byte of VersionMadeBy names the host system and 0 means DOS: 0x0014 passes true,
  // 0x0314 passes false.
  SetNameFromArchive(name, (VersionMadeBy >> 8) == 0);
  // The setters counted the converted name; this restores the byte count found in the archive.
  FileNameLength = name_length;
  // The text is dropped but FileCommentLength keeps the announced length, which is how
  // WriteCentral notices that the comment still has to be loaded.
  file_comment_.reset();
  Selected = false;
  IndexSelected = false;
  CentralOffset = static_cast<uint32_t>(start);
  return true;
}

// Works like ReadCentral but never asks for another disk, so a header cut off at the end of the
// stream fails and the position is restored.
bool TZipHeaderInfo::ReadLocal(ByteStream& stream) {
  const int64_t start = stream.Position();
  uint8_t h[kLocalHeaderSize];
  if (stream.Read(h, sizeof h) != kLocalHeaderSize || GetU32(h) != LocalSignature) {
    stream.Seek(start, soBeginning);
    return false;
  }
  const uint16_t name_length = GetU16(h + 26);
  std::string name(name_length, '\0');
  if (name_length != 0 && stream.Read(&name[0], name_length) != name_length) {
    stream.Seek(start, soBeginning);
    return false;
  }
  VersionMadeBy = 0;
  VersionNeeded = GetU16(h + 4);
  Flags = GetU16(h + 6);
  CompressionMethod = GetU16(h + 8);
  LastModFileDateTime = SanitizeDosDateTime(GetU32(h + 10));
  Crc32 = GetU32(h + 14);
  CompressedSize = GetU32(h + 18);
  UncompressedSize = GetU32(h + 22);
  LocalExtraFieldLength = GetU16(h + 28);
  // A local header carries no comment, disk number or file attributes, so these are zeroed to keep
  // an earlier entry's values from remaining.
  FileCommentLength = 0;
  DiskNumberStart = 0;
  InternalFileAttributes = 0;
  ExternalFileAttributes = 0;
  CentralOffset = 0;
  SetNameFromArchive(name, true);  // a local header has no host byte
  FileNameLength = name_length;
  file_comment_.reset();
  Selected = false;
  IndexSelected = false;
  // The offset is where the header was found, since a local header does not store its own
  // position.
  RelativeOffset = static_cast<uint32_t>(start);
  return true;
}

}  // namespace tovik
