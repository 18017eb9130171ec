/*
 * Holds the record that closes a ZIP archive and moves it between fields and its 22-byte little
 * form on a stream. Find scans the tail and notes where the comment lies without loading it, so
 * the text has to be supplied through SetZipComment before Write accepts a record that announces
 * one. Until then the nonzero length without text marks a comment still to be loaded.
 */
#include "format/end_central.h"

#include <vector>

#include "format/byte_order.h"
#include "format/signatures.h"
#include "platform/errors.h"

namespace tovik {

void TEndCentral::Clear() {
  Signature = EndSignature;
  NumberOfThisDisk = 0;
  DiskWithCentralDirectory = 0;
  EntriesOnThisDisk = 0;
  TotalEntries = 0;
  CentralDirectorySize = 0;
  CentralDirectoryOffset = 0;
  ZipCommentLength = 0;
  zip_comment_.reset();
  ZipCommentPos = 0;
  CommentsChanged = false;
}

void TEndCentral::CopyFrom(const TPersistent& source) {
  const auto* other = dynamic_cast<const TEndCentral*>(&source);
  if (!other) {
    TPersistent::CopyFrom(source);
    return;
  }
  if (other == this) return;
  Signature = other->Signature;
  NumberOfThisDisk = other->NumberOfThisDisk;
  DiskWithCentralDirectory = other->DiskWithCentralDirectory;
  EntriesOnThisDisk = other->EntriesOnThisDisk;
  TotalEntries = other->TotalEntries;
  CentralDirectorySize = other->CentralDirectorySize;
  CentralDirectoryOffset = other->CentralDirectoryOffset;
  ZipCommentLength = other->ZipCommentLength;
  // A source whose comment is announced but not loaded passes on the length without text, so Write
  // refuses the copy too until the comment is set.
  if (other->ZipCommentLength != 0 && other->zip_comment_) {
    zip_comment_ = other->zip_comment_;
    ZipCommentLength = static_cast<uint16_t>(zip_comment_->size());
  } else {
    zip_comment_.reset();
  }
  ZipCommentPos = other->ZipCommentPos;
}

void TEndCentral::CopyTo(TPersistent& destination) const {
  auto* other = dynamic_cast<TEndCentral*>(&destination);
  if (!other) {
    TPersistent::CopyTo(destination);
    return;
  }
  other->CopyFrom(*this);
}

void TEndCentral::SetZipComment(const std::string& text) {
  // Without a zero byte find returns npos and substr takes the whole text; "ab", a zero and "cd"
  // hold "ab" with length 2.
  const std::string held = text.substr(0, text.find('\0'));
  if (held.empty())
    zip_comment_.reset();
  else
    zip_comment_ = held;
  ZipCommentLength = static_cast<uint16_t>(held.size());
}

void TEndCentral::Write(ByteStream& stream) {
  // Throws before the first byte goes out, so an unloaded comment is not silently dropped from the
  // archive.
  if (ZipCommentLength != 0 && !zip_comment_) throw Exception("Archive comment was not loaded");
  ZipCommentLength = static_cast<uint16_t>(zip_comment_ ? zip_comment_->size() : 0);
  uint8_t r[kEndRecordSize];
  PutU32(r + 0, Signature);
  PutU16(r + 4, NumberOfThisDisk);
  PutU16(r + 6, DiskWithCentralDirectory);
  PutU16(r + 8, EntriesOnThisDisk);
  PutU16(r + 10, TotalEntries);
  PutU32(r + 12, CentralDirectorySize);
  PutU32(r + 16, CentralDirectoryOffset);
  PutU16(r + 20, ZipCommentLength);
  stream.WriteBuffer(r, sizeof r);
  if (ZipCommentLength != 0) stream.WriteBuffer(zip_comment_->data(), ZipCommentLength);
}

bool TEndCentral::Find(ByteStream& stream) {
  const int64_t size = stream.Size();
  if (size < kEndRecordSize) return size == 0;
  const int64_t window = size < kEndSearchWindow ? size : kEndSearchWindow;
  std::vector<uint8_t> tail(static_cast<size_t>(window));
  stream.Seek(size - window, soBeginning);
  if (stream.Read(tail.data(), window) != window) return false;
  // Starts 22 bytes before the end, so a full record fits in the buffer at every position tried,
  // and runs backwards so the last signature wins.
  for (int64_t i = window - kEndRecordSize; i >= 0; --i) {
    const uint8_t* p = tail.data() + i;
    if (p[0] != EndSignatureFirstByte || GetU32(p) != EndSignature) continue;
    NumberOfThisDisk = GetU16(p + 4);
    DiskWithCentralDirectory = GetU16(p + 6);
    EntriesOnThisDisk = GetU16(p + 8);
    TotalEntries = GetU16(p + 10);
    CentralDirectorySize = GetU32(p + 12);
    CentralDirectoryOffset = GetU32(p + 16);
    ZipCommentLength = GetU16(p + 20);
    // Converts the buffer index to a stream position. With 100000 bytes the window is 65557 and
    // starts at 34443; a record at i = 65535 gives 34443 + 65535 + 22 = 100000, the end of the
    // stream, as fits an empty comment.
    ZipCommentPos = static_cast<uint32_t>(i + (size - window) + kEndRecordSize);
    return true;
  }
  return false;
}

}  // namespace tovik
