// The directory reader: opens the archive, finds the end record, reads the
// central directory into Directory (archive order) and builds SortedView.
//
// Archives without a usable end record are refused, reported as a part of a
// multi-volume set, or rebuilt from their local headers (IncompleteZipMode).
// The rebuild also rescues archives with a stub in front whose offsets were
// never adjusted: the central directory that follows the last local header
// is then merged into the rebuilt entries where the offsets agree.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/brevka.h"
#include "format/byte_order.h"
#include "format/signatures.h"
#include "platform/platform.h"
#include "support/file_util.h"
#include "support/messages.h"
#include "support/path_names.h"
#include "support/text.h"
#include "support/zip_errors.h"

namespace tovik {
namespace {

// The comment accessors open the archive for one read; a single-volume
// archive is closed again afterwards (KeepZipOpen decides), also when the
// read fails. A set's current volume stays open.
class CloseWhenSingleVolume {
 public:
  explicit CloseWhenSingleVolume(TUnBrevka& component) : component_(component) {}
  ~CloseWhenSingleVolume() {
    if (component_.MultiMode() == mmNone) component_.CloseArchive();
  }
  CloseWhenSingleVolume(const CloseWhenSingleVolume&) = delete;
  CloseWhenSingleVolume& operator=(const CloseWhenSingleVolume&) = delete;

 private:
  TUnBrevka& component_;
};

// Volume numbers above this are not plausible in an end record.
constexpr uint16_t kMaxDiskNumber = 999;
// A damaged self-extractor is scanned from here: its stub holds no entries.
constexpr int64_t kExeScanStart = 14000;
// The scan pumps messages after this many bytes that start no signature.
constexpr uint32_t kScanPumpInterval = 10240;
// Central headers read between two message pumps.
constexpr uint32_t kCentralPumpInterval = 1024;

TSortedZip* NewDirectoryList() {
  auto* list = new TSortedZip(TDuplicates::dupError);
  list->OwnsItems = true;
  list->SortOrder = ByNone;
  return list;
}

// Reads the stream byte by byte through a block buffer and knows the
// absolute position of the next byte.
class ByteScanner {
 public:
  ByteScanner(ByteStream& stream, int64_t start) : stream_(stream), base_(start) {
    stream_.Seek(start, soBeginning);
  }
  bool Next(uint8_t* byte) {
    if (pos_ == len_) {
      base_ += static_cast<int64_t>(len_);
      pos_ = 0;
      const int64_t n = stream_.Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
      len_ = n > 0 ? static_cast<size_t>(n) : 0;
      if (len_ == 0) return false;
    }
    *byte = buffer_[pos_++];
    return true;
  }
  int64_t Position() const { return base_ + static_cast<int64_t>(pos_); }

 private:
  ByteStream& stream_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(65536);
  int64_t base_;
  size_t pos_ = 0;
  size_t len_ = 0;
};

// Restores the screen cursor when the scope ends.
class CursorKeeper {
 public:
  CursorKeeper() : saved_(platform::Current().GetCursor()) {}
  ~CursorKeeper() { Restore(); }
  void Restore() { platform::Current().SetCursor(saved_); }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  platform::Cursor saved_;
};

}  // namespace

std::string TUnBrevka::LoadCommentBytes(ByteStream& stream, int64_t position, uint32_t length) {
  const int64_t kept = stream.Position();
  std::string bytes(length, '\0');
  int64_t got = 0;
  if (length != 0) {
    stream.Seek(position, soBeginning);
    got = stream.Read(&bytes[0], length);
  }
  stream.Seek(kept, soBeginning);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

void TUnBrevka::ReadZip() {
  for (;;) {
    CursorKeeper cursor;
    platform::Current().SetCursor(platform::Cursor::kHourglass);
    try {
      OpenArchive();
    } catch (const EIncompleteZip&) {
      cursor.Restore();
      ArchiveStream.reset();
      // The handler was asked before the error was raised; with one
      // assigned the load is tried again (the host may have inserted the
      // last volume or chosen another mode).
      if (OnInCompleteZip) continue;
      return;
    } catch (...) {
      ClearZip();
      throw;
    }
    CloseArchive();
    return;
  }
}

void TUnBrevka::OpenArchive() {
  if (!ArchiveStream)
    ArchiveStream = std::make_unique<TLFNFileStream>(zip_name_, ArchiveBufferSize, false,
                                                     platform::OpenMode::kReadDenyWrite);
  if (Directory && FileDateTime(zip_name_) == ArchiveDate) return;
  ReadDirectory(*ArchiveStream);
}

void TUnBrevka::CloseArchive() {
  if (!KeepZipOpen) ArchiveStream.reset();
}

void TUnBrevka::ClearZip() {
  ArchiveStream.reset();
  FreeDirectory();
  EndRecord.Clear();
  Rebuilt = false;
  ArchiveDate = 0;
  SetMultiMode(mmNone);
  zip_name_.clear();
}

void TUnBrevka::ReadDirectory(ByteStream& stream) {
  CursorKeeper cursor;
  ByteStream* s = &stream;
  reading_ = s;
  struct ReadingReset {
    ByteStream*& target;
    ~ReadingReset() { target = nullptr; }
  } reading_reset{reading_};

  ArchiveDate = FileDateTime(zip_name_);
  if (Directory) FreeDirectory();
  // An archive comment the host set before the load survives it; nothing
  // else of an earlier load does.
  std::optional<std::string> host_comment;
  if (EndRecord.CommentsChanged) host_comment = EndRecord.ZipComment() ? *EndRecord.ZipComment() : std::string();
  EndRecord.Clear();

  bool found = EndRecord.Find(*s);
  if (found && (EndRecord.NumberOfThisDisk > kMaxDiskNumber || EndRecord.DiskWithCentralDirectory > kMaxDiskNumber ||
                EndRecord.NumberOfThisDisk < EndRecord.DiskWithCentralDirectory ||
                static_cast<int32_t>(EndRecord.CentralDirectoryOffset) < 0)) {
    found = false;
    EndRecord.Clear();
  }

  // A multi-volume set may keep a copy of its directory beside the first
  // volume: the configuration file.
  std::unique_ptr<TLFNFileStream> config;
  if (!found) {
    const std::string config_name = ChangeFileExt(zip_name_, ".zfc");
    if (FileExists(config_name)) {
      config = std::make_unique<TLFNFileStream>(config_name, ArchiveBufferSize, false, platform::OpenMode::kRead);
      if (EndRecord.Find(*config)) {
        found = true;
        s = config.get();
        reading_ = s;
      } else {
        config.reset();
      }
    }
  }
  const bool from_config = config != nullptr;

  if (found) {
    CurrentDisk = from_config ? 0 : EndRecord.NumberOfThisDisk;
    if (EndRecord.NumberOfThisDisk == 0) {
      SetMultiMode(mmNone);
    } else if (zip_name_.size() < 2 || zip_name_[1] != ':') {
      SetMultiMode(mmBlocks);
    } else if (platform::Current().IsRemovableDrive(UpperAscii(LeftChars(zip_name_, 3)))) {
      SetMultiMode(mmSpan);
    } else {
      SetMultiMode(mmBlocks);
    }
    if (EndRecord.TotalEntries != 0) {
      if (!from_config && MultiMode() != mmNone && EndRecord.DiskWithCentralDirectory != CurrentDisk) {
        s = NextDisk(EndRecord.DiskWithCentralDirectory + 1);
        reading_ = s;
      }
      s->Seek(from_config ? 0 : static_cast<int64_t>(EndRecord.CentralDirectoryOffset), soBeginning);
    }
  } else {
    if (OnInCompleteZip) OnInCompleteZip(*this, IncompleteZipMode);
    switch (IncompleteZipMode) {
      case izAssumeNotAZip: throw ENotAZipFile(MessageText(kMsgNotValidZip));
      case izAssumeMulti: throw EIncompleteZip(MessageText(kMsgIncompleteZip));
      case izAssumeBad:
        if (!RebuildFromLocalHeaders()) {
          cursor.Restore();
          ClearZip();
          throw EBadZipFile(MessageText(kMsgNotValidZip));
        }
        break;
    }
  }

  if (!Directory || Directory->Count() == 0) {
    FreeDirectory();
    Directory = NewDirectoryList();
    SortedView = Directory;
  }

  ReadCentralDirectory(s, from_config);

  if (EndRecord.NumberOfThisDisk > 0 && EndRecord.HasComment() && !host_comment) {
    // Comments of a multi-volume set are loaded now, while the volume that
    // holds them is at hand. The held text is exactly the bytes read (up to
    // a first 0), and the length field follows it.
    if (!from_config && EndRecord.NumberOfThisDisk != CurrentDisk) {
      s = NextDisk(EndRecord.NumberOfThisDisk + 1);
      reading_ = s;
    }
    EndRecord.SetZipComment(LoadCommentBytes(*s, EndRecord.ZipCommentPos, EndRecord.ZipCommentLength));
    EndRecord.CommentsChanged = false;
  }
  // CurrentDisk keeps naming the volume that is open: NextDisk set it on
  // every switch, and a configuration file stands beside the first volume.
  if (from_config) CurrentDisk = 0;
  if (host_comment) {
    EndRecord.SetZipComment(*host_comment);
    EndRecord.CommentsChanged = true;
  }
  ApplySortMode(SortMode);
}

void TUnBrevka::ReadCentralDirectory(ByteStream*& stream, bool from_config) {
  uint32_t i = 0;
  // Extra-field recovery: some writers announce an extra field in the
  // central header without storing it. When the header after such an entry
  // cannot be read, the extra field is taken to be absent.
  uint16_t pending_extra = 0;
  TZipHeaderInfo* pending_entry = nullptr;
  uint32_t since_pump = 0;

  while (i < EndRecord.TotalEntries) {
    if (DoProcessMessages && ++since_pump == kCentralPumpInterval) {
      since_pump = 0;
      platform::Current().ProcessMessages();
    }
    std::unique_ptr<TZipHeaderInfo> record(NewHeaderRecord());
    TZipHeaderInfo::NextDiskCallback next_disk;
    if (!Rebuilt && !from_config && MultiMode() != mmNone) {
      TZipHeaderInfo* target = record.get();
      next_disk = [this, target](ByteStream*& s) { NextDiskForHeader(*target, s); };
    }
    bool ok = record->ReadCentral(stream, next_disk);
    if (!ok && pending_extra > 0 && pending_entry && stream->Position() >= pending_extra) {
      pending_entry->ExtraFieldLength = 0;
      stream->Seek(-static_cast<int64_t>(pending_extra), soCurrent);
      pending_entry = nullptr;
      ok = record->ReadCentral(stream, next_disk);
    }
    pending_extra = 0;
    pending_entry = nullptr;

    if (!ok) {
      if (Rebuilt) break;
      if (MultiMode() == mmNone && !from_config && RebuildFromLocalHeaders()) {
        // The central directory, if any, starts where the scan stopped.
        stream = reading_;
        i = 0;
        continue;
      }
      record.reset();
      ClearZip();
      throw EBadZipFile(MessageText(kMsgNotValidZip));
    }

    const int64_t skip = static_cast<int64_t>(record->ExtraFieldLength) + record->FileCommentLength;
    if (Rebuilt) {
      int32_t position = 0;
      if (Directory->Find(record.get(), &position)) {
        TZipHeaderInfo* entry = Directory->Entry(position);
        const uint32_t offset = entry->RelativeOffset;
        entry->CopyFrom(*record);
        entry->RelativeOffset = offset;
      }
      stream->Seek(skip, soCurrent);
      ++i;
      continue;
    }

    TZipHeaderInfo* added = record.get();
    try {
      Directory->Add(added);
      record.release();
    } catch (const std::exception&) {
      // Two headers at one volume and offset: the directory lies. The scan
      // of a multi-volume set would see only the open volume, so such a
      // set is refused instead.
      if (MultiMode() == mmNone && !from_config && RebuildFromLocalHeaders()) {
        stream = reading_;
        i = 0;
        continue;
      }
      record.reset();
      ClearZip();
      throw EBadZipFile(MessageText(kMsgNotValidZip));
    }

    if (EndRecord.NumberOfThisDisk > 0 && added->HasComment()) {
      const int64_t at = stream->Position() + added->ExtraFieldLength;
      added->SetFileComment(LoadCommentBytes(*stream, at, added->FileCommentLength));
    }
    stream->Seek(skip, soCurrent);
    if (added->ExtraFieldLength > 0) {
      pending_extra = added->ExtraFieldLength;
      pending_entry = added;
    }
    ++i;
  }
}

bool TUnBrevka::RebuildFromLocalHeaders() {
  if (Rebuilt) return false;
  Rebuilt = true;
  FreeDirectory();
  ByteStream* stream = reading_ ? reading_ : ArchiveStream.get();
  if (!stream) return false;

  const int64_t start = SameText(ExtractFileExt(zip_name_), ".EXE") ? kExeScanStart : 0;
  ByteScanner scan(*stream, start);
  int matched = 0;
  uint32_t idle = 0;
  int64_t signature_at = -1;
  uint8_t b = 0;
  while (signature_at < 0) {
    if (!scan.Next(&b)) return false;
    if (b == LocalSignatureBytes[matched]) {
      ++matched;
    } else {
      matched = b == LocalSignatureBytes[0] ? 1 : 0;
    }
    if (b != LocalSignatureBytes[0] && DoProcessMessages && ++idle == kScanPumpInterval) {
      idle = 0;
      platform::Current().ProcessMessages();
    }
    if (matched < 4) continue;
    matched = 0;
    // The version needed to extract follows; a high byte of 10 or more
    // does not belong to a real local header.
    uint8_t version[2];
    if (!scan.Next(&version[0]) || !scan.Next(&version[1])) return false;
    if (version[1] < 10) signature_at = scan.Position() - 6;
  }

  stream->Seek(signature_at, soBeginning);
  Directory = NewDirectoryList();
  SortedView = Directory;
  for (;;) {
    std::unique_ptr<TZipHeaderInfo> record(NewHeaderRecord());
    if (!record->ReadLocal(*stream)) break;
    int64_t skip = static_cast<int64_t>(record->CompressedSize) + record->LocalExtraFieldLength;
    if (record->HasDataDescriptor()) skip += 16;
    try {
      Directory->Add(record.get());
    } catch (const std::exception&) {
      break;
    }
    record.release();
    stream->Seek(skip, soCurrent);
  }
  const int64_t end = stream->Position();
  EndRecord.NumberOfThisDisk = 0;
  CurrentDisk = 0;
  EndRecord.CentralDirectoryOffset = static_cast<uint32_t>(end);
  EndRecord.TotalEntries = static_cast<uint16_t>(Count());
  return true;
}

void TUnBrevka::ApplySortMode(TZipSortMode mode) {
  if (SortedView && SortedView != Directory) delete SortedView;
  SortedView = nullptr;
  if (mode == ByNone || !Directory) {
    SortedView = Directory;
  } else {
    auto* view = new TSortedZip(TDuplicates::dupAccept);
    view->OwnsItems = false;
    view->SortOrder = mode;
    for (int32_t i = 0; i < Directory->Count(); ++i) view->Add(Directory->Entry(i));
    SortedView = view;
  }
  SortMode = mode;
}

int TUnBrevka::Count() const { return Directory ? Directory->Count() : 0; }

TZipHeaderInfo* TUnBrevka::NewHeaderRecord() const {
  auto* record = new TZipHeaderInfo;
  record->OEMConvert = OEMConvert;
  return record;
}

TZipHeaderInfo& TUnBrevka::EntryAt(int index) {
  if (index < 0 || index >= Count() || !SortedView) throw EListError(FormatMessage(kMsgIndexOutOfRange, index));
  return *SortedView->Entry(index);
}

std::string TUnBrevka::FileNameAt(int index) { return EntryAt(index).FileName(); }

DateTime TUnBrevka::DateTimeAt(int index) {
  DateTime value = 0;
  if (!DosDateTimeToDateTime(EntryAt(index).LastModFileDateTime, &value)) return NowDateTime();
  return value;
}

std::string TUnBrevka::FileCommentAt(int index) {
  {
    TZipHeaderInfo& entry = EntryAt(index);
    if (!entry.HasComment()) return std::string();
    if (entry.FileComment()) return *entry.FileComment();
  }
  const CloseWhenSingleVolume close_after(*this);
  OpenArchive();
  // The load may have replaced the entry.
  TZipHeaderInfo& entry = EntryAt(index);
  if (!entry.HasComment()) return std::string();
  if (entry.FileComment()) return *entry.FileComment();
  ByteStream& stream = *ArchiveStream;
  std::string bytes;
  const std::string header = LoadCommentBytes(stream, entry.CentralOffset, kCentralHeaderSize);
  if (header.size() == kCentralHeaderSize) {
    const auto* h = reinterpret_cast<const uint8_t*>(header.data());
    if (GetU32(h) == CentralSignature) {
      const int64_t at = static_cast<int64_t>(entry.CentralOffset) + kCentralHeaderSize + GetU16(h + 28) + GetU16(h + 30);
      bytes = LoadCommentBytes(stream, at, entry.FileCommentLength);
    }
  }
  // The length field follows what was really there.
  const bool changed = EndRecord.CommentsChanged;
  entry.SetFileComment(bytes);
  EndRecord.CommentsChanged = changed;
  return *entry.FileComment();
}

void TUnBrevka::SetFileCommentAt(int index, const std::string& text) {
  TZipHeaderInfo* entry = &EntryAt(index);
  // An announced comment is compared in full, so that clearing one that was
  // never loaded is a change.
  if (entry->HasComment() && !entry->FileComment()) {
    FileCommentAt(index);
    entry = &EntryAt(index);
  }
  const std::string current = entry->FileComment() ? *entry->FileComment() : std::string();
  if (text == current) return;
  if (text.empty())
    entry->SetFileComment(std::nullopt);
  else
    entry->SetFileComment(text);
  EndRecord.CommentsChanged = true;
}

std::string TUnBrevka::GetZipComment() {
  if (!EndRecord.HasComment()) return std::string();
  if (EndRecord.ZipComment()) return *EndRecord.ZipComment();
  const CloseWhenSingleVolume close_after(*this);
  OpenArchive();
  if (!EndRecord.HasComment()) return std::string();
  if (EndRecord.ZipComment()) return *EndRecord.ZipComment();
  const bool changed = EndRecord.CommentsChanged;
  EndRecord.SetZipComment(LoadCommentBytes(*ArchiveStream, EndRecord.ZipCommentPos, EndRecord.ZipCommentLength));
  EndRecord.CommentsChanged = changed;
  return EndRecord.ZipComment() ? *EndRecord.ZipComment() : std::string();
}

void TUnBrevka::SetZipCommentText(const std::string& text) {
  if (EndRecord.HasComment() && !EndRecord.ZipComment()) GetZipComment();
  const std::string current = EndRecord.ZipComment() ? *EndRecord.ZipComment() : std::string();
  if (text == current) return;
  EndRecord.SetZipComment(text);
  EndRecord.CommentsChanged = true;
}

}  // namespace tovik
