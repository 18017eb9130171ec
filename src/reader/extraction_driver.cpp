// The extraction driver: selects entries, builds each output path below
// DestDir, settles clashes with existing files, checks passwords, hands the
// entry's data to its decoder through the shared DecompressState, checks
// the CRC and restores date and attributes. Problems with one entry go to
// the events (OnSkippingFile, OnBadPassword, OnBadCRC) and the run goes on;
// archive-level failures (data ending early, a volume that does not come,
// an output that cannot be written) leave UnZip after the entry's partial
// file has been deleted.
//
// With TestOnly the same checks run with a sink for output: no file or
// folder is created.
#include <memory>
#include <string>

#include "engine/brevka.h"
#include "format/byte_order.h"
#include "platform/platform.h"
#include "decompress/explode.h"
#include "decompress/inflate.h"
#include "decompress/unreduce.h"
#include "decompress/unshrink.h"
#include "reader/extraction_rules.h"
#include "support/file_util.h"
#include "support/messages.h"
#include "support/path_names.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/wildcard.h"
#include "support/zip_errors.h"

namespace tovik {
namespace {

// Local header fields the driver needs (offsets in the 30-byte header).
constexpr int kLocalNameLengthAt = 26;
constexpr int kLocalExtraLengthAt = 28;
// Attribute bits an extracted file may take from its entry: read-only,
// hidden, system and archive. Folder and volume bits, and the Unix mode in
// the high word, are never applied.
constexpr uint32_t kRetainedAttributes = 0x27;
constexpr uint32_t kStoredBlock = 32768;
constexpr size_t kPromptLimit = 255;

// Takes every byte and keeps only their count: the output of TestOnly.
class SinkStream : public ByteStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    position_ += count;
    if (position_ > size_) size_ = position_;
    return count;
  }
  int64_t Seek(int64_t offset, int origin) override {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_;
    position_ = base + offset < 0 ? 0 : base + offset;
    return position_;
  }
  int64_t Size() override { return size_; }

 private:
  int64_t position_ = 0;
  int64_t size_ = 0;
};

// Whether a FilesList line selects an entry. Both sides are lower-cased;
// the line is a wildcard pattern over the stored folder and name.
bool LineSelects(const std::string& line, const TZipHeaderInfo& entry) {
  return IsMatch(LowerAscii(line), LowerAscii(entry.FullName()));
}

}  // namespace

bool IsSupportedMethod(uint16_t method) {
  // Stored, shrink, reduce with factors 1 to 4, implode, deflate.
  return method <= 6 || method == 8;
}

int TUnBrevka::UnZip() {
  if (DestDir() == "?") return 0;
  ReadZip();
  OpenArchive();
  int n = 0;
  try {
    n = ExtractEntries(*ArchiveStream);
  } catch (...) {
    CloseArchive();
    throw;
  }
  CloseArchive();
  return n;
}

int TUnBrevka::ExtractEntries(ByteStream&) {
  const bool keep_open = KeepZipOpen;
  KeepZipOpen = true;
  skip_retry_ = false;
  decompress_ = std::make_unique<DecompressState>();
  bool resorted = false;
  const TZipSortMode remembered = SortMode;
  extracted_ = 0;

  auto cleanup = [&]() {
    decompress_.reset();
    FilesList.clear();
    if (resorted) ApplySortMode(remembered);
    KeepZipOpen = keep_open;
    if (OnUnZipComplete) OnUnZipComplete(*this, extracted_);
  };

  try {
    if (!TestOnly && !DestDir().empty() && !FolderExists(DestDir())) ForceFolders(DestDir());
    if (EndRecord.NumberOfThisDisk > 0 && SortMode != ByNone) {
      // Spanned sets are read in archive order, volume after volume.
      ApplySortMode(ByNone);
      resorted = true;
    }
    TotalBytes = 0;
    BytesDone = 0;
    const int count = SortedView ? Count() : 0;
    selected_count_ = count;
    for (int i = 0; i < count; ++i) {
      TZipHeaderInfo& entry = *SortedView->Entry(i);
      entry.Selected = DoAll;
      if (entry.FileName().empty() && !RecreateDirs) {
        entry.Selected = false;
        --selected_count_;
        continue;
      }
      if (!entry.Selected) {
        for (const std::string& line : FilesList) {
          if (LineSelects(line, entry)) {
            entry.Selected = true;
            break;
          }
        }
      }
      if (entry.Selected)
        TotalBytes += entry.UncompressedSize;
      else
        --selected_count_;
    }

    bool stop = false;
    if (OnStartUnZipInfo) OnStartUnZipInfo(*this, selected_count_, TotalBytes, stop);
    if (selected_count_ > 0 && !stop) {
      for (int i = 0; i < count && i < Count(); ++i) {
        if (!DoAll && !SortedView->Entry(i)->Selected) continue;
        do {
          ExtractEntry(i);
        } while (retry_entry_);
      }
    }
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
  return extracted_;
}

std::string TUnBrevka::BuildTargetFolder() {
  const std::string& folder = ScratchHeader.Folder();
  if (!RecreateDirs || folder.empty()) return DestDir() + "\\";
  return TargetFolderFor(DestDir(), RootDir(), folder);
}

void TUnBrevka::DropFromTotals() { TotalBytes -= ScratchHeader.UncompressedSize; }

uint8_t TUnBrevka::ReadEncryptionHeader(const std::string& password, ByteStream& stream, bool* complete) {
  *complete = false;
  if (ScratchHeader.CompressedSize < kEncryptionHeaderSize) return 0;
  uint8_t header[kEncryptionHeaderSize];
  if (stream.Read(header, kEncryptionHeaderSize) != kEncryptionHeaderSize) return 0;
  ScratchHeader.CompressedSize -= kEncryptionHeaderSize;
  *complete = true;
  return Keys.CheckEncryptionHeader(password, header);
}

void TUnBrevka::ExtractEntry(int index) {
  retry_entry_ = false;
  ScratchHeader.CopyFrom(*SortedView->Entry(index));
  TZipHeaderInfo& entry = ScratchHeader;
  const std::string stored_name = entry.FullName();

  ByteStream* stream = ArchiveStream.get();
  if (!entry.FileName().empty()) {
    if (EndRecord.NumberOfThisDisk > 0 && entry.DiskNumberStart != CurrentDisk)
      stream = NextDisk(entry.DiskNumberStart + 1);
    if (!stream) throw EFatalUnzipError(MessageText(kMsgPrematureEnd));
    stream->Seek(entry.RelativeOffset, soBeginning);
    if (stream->Read(local_header_copy_, kLocalHeaderSize) != kLocalHeaderSize)
      throw EFatalUnzipError(MessageText(kMsgPrematureEnd));
    stream->Seek(static_cast<int64_t>(GetU16(local_header_copy_ + kLocalNameLengthAt)) +
                     GetU16(local_header_copy_ + kLocalExtraLengthAt),
                 soCurrent);
  }

  const std::string target = BuildTargetFolder();
  if (entry.FileName().empty()) {
    if (RecreateDirs && !TestOnly && !FolderExists(target)) ForceFolders(target);
    ++extracted_;
    return;
  }

  std::string path = target + entry.FileName();
  bool skip = false;
  if (OnStartUnZip) OnStartUnZip(*this, index, path, skip);
  if (skip) return;

  auto skip_entry = [&](TSkipReason reason, const std::string& name) {
    if (OnSkippingFile) OnSkippingFile(*this, reason, name, index, skip_retry_);
    DropFromTotals();
  };

  if (!TestOnly) {
    const std::string folder = ExtractFilePath(path);
    if (!folder.empty() && !FolderExists(folder)) ForceFolders(folder);
  }

  // Password check: the last byte of the decrypted 12-byte header.
  if (entry.Encrypted()) {
    const uint8_t expected = ExpectedCheckByte(entry.Flags, entry.Crc32, entry.LastModFileDateTime);
    for (;;) {
      bool complete = false;
      const uint8_t check = ReadEncryptionHeader(Password, *stream, &complete);
      if (complete && check == expected) break;
      if (complete && OnBadPassword) {
        std::string offered = Password;
        OnBadPassword(*this, index, offered);
        if (offered != Password) {
          Password = offered;
          stream->Seek(-kEncryptionHeaderSize, soCurrent);
          entry.CompressedSize += kEncryptionHeaderSize;
          continue;
        }
      }
      // A header that is not all there (fewer than 12 compressed bytes, or
      // the archive ends) cannot pass: nothing was taken off the size.
      skip_entry(srBadPassword, stored_name);
      return;
    }
  }

  if (!TestOnly && OverwriteMode != Always && FileExists(path)) {
    bool overwrite = false;
    switch (OverwriteMode) {
      case Prompt:
        if (OnPromptForOverwrite) {
          OnPromptForOverwrite(*this, overwrite, index, path);
        } else {
          const std::string text =
              LeftChars(std::string(MessageText(kMsgReplaceExisting)) + FileNameAt(index) + "?", kPromptLimit);
          overwrite = platform::Current().ShowMessageBox(text, MessageText(kMsgFileExistsAlert),
                                                         platform::MessageButtons::kYesNo) ==
                      platform::MessageAnswer::kYes;
        }
        break;
      case Never: overwrite = false; break;
      case ifNewer: overwrite = DateTimeAt(index) > FileDateTime(path); break;
      case ifOlder: overwrite = DateTimeAt(index) < FileDateTime(path); break;
      case Always: overwrite = true; break;
    }
    if (!overwrite) {
      skip_entry(srNoOverwrite, path);
      return;
    }
  }

  SinkStream sink;
  std::unique_ptr<TLFNFileStream> file;
  ByteStream* out = &sink;
  if (!TestOnly) {
    // The system reads a name only up to a 0 byte: "a\0b" would create or
    // overwrite "a" instead.
    if (path.find('\0') != std::string::npos) {
      skip_entry(srCreateError, path);
      return;
    }
#ifdef _WIN32
    if (IsDeviceName(ExtractFileName(path))) {
      skip_entry(srCreateError, path);
      return;
    }
#endif
    // The read-only attribute is the engine's to honour: some accounts
    // (root on Linux) may open a read-only file for writing anyway.
    platform::Platform& os = platform::Current();
    const uint32_t attributes = os.GetAttributes(path);
    if (attributes != platform::kAttrInvalid && (attributes & platform::kAttrReadOnly)) {
      if (!ReplaceReadOnly || !os.SetAttributes(path, attributes & ~platform::kAttrReadOnly)) {
        skip_entry(srCreateError, path);
        return;
      }
    }
    try {
      file = std::make_unique<TLFNFileStream>(path, ArchiveBufferSize, FlushFilesOnClose, platform::OpenMode::kCreate);
    } catch (const Exception&) {
      skip_entry(srCreateError, path);
      return;
    }
    out = file.get();
  }

  // Decompress. Whatever leaves this block with an error first closes and
  // deletes the partial output.
  auto discard_output = [&]() {
    if (!file) return;
    file.reset();
    platform::Current().RemoveFile(path);
  };
  bool completed = false;
  bool unknown_method = false;
  try {
    const uint64_t data_at = static_cast<uint64_t>(entry.RelativeOffset) + kLocalHeaderSize +
                             GetU16(local_header_copy_ + kLocalNameLengthAt) +
                             GetU16(local_header_copy_ + kLocalExtraLengthAt) +
                             (entry.Encrypted() ? kEncryptionHeaderSize : 0);
    stream->Seek(static_cast<int64_t>(data_at), soBeginning);
    decompress_->StartEntry(stream, out, this, entry.Flags, entry.CompressionMethod, entry.CompressedSize,
                            entry.UncompressedSize);
    Crc = 0xFFFFFFFF;
    try {
      switch (entry.CompressionMethod) {
        case 0: CopyStored(); break;
        case 1: Unshrink(*decompress_); break;
        case 2:
        case 3:
        case 4:
        case 5: Unreduce(*decompress_); break;
        case 6: Explode(*decompress_); break;
        case 8: Inflate(*decompress_); break;
        default:
          platform::Current().ShowMessageBox(MessageText(kMsgUnknownMethod), MessageText(kMsgZipError),
                                             platform::MessageButtons::kOk);
          unknown_method = true;
          break;
      }
      completed = !unknown_method;
    } catch (const EBiggerThanUncompressed&) {
      completed = false;
    }
    Crc = decompress_->Crc;
    if (file) {
      try {
        file->Close();
      } catch (const Exception&) {
        throw ECantWriteUCF(MessageText(kMsgCantWriteUcf));
      }
    }
  } catch (...) {
    discard_output();
    throw;
  }
  file.reset();

  if (completed && !TestOnly) {
    if (auto dated = platform::Current().OpenFile(path, platform::OpenMode::kWrite)) {
      dated->SetLastWriteDosTime(SanitizeDosDateTime(entry.LastModFileDateTime));
      dated->Close();
    }
  }

  Crc = ~Crc;
  // An entry of a method this build cannot decode never counts, whatever
  // CRC it stores (an empty output would match a stored 0).
  if (completed && !unknown_method && Crc == entry.Crc32) {
    // Attributes only now: a read-only file that failed its CRC could not
    // be deleted any more.
    if (!TestOnly && RetainAttributes)
      platform::Current().SetAttributes(path, entry.ExternalFileAttributes & kRetainedAttributes);
    if (OnEndUnZip) OnEndUnZip(*this, index, path);
    ++extracted_;
    return;
  }
  if (entry.Encrypted()) {
    if (OnBadPassword) {
      std::string offered = Password;
      OnBadPassword(*this, index, offered);
      if (offered != Password) {
        Password = offered;
        retry_entry_ = true;
      }
    }
    if (!retry_entry_ && OnSkippingFile) OnSkippingFile(*this, srBadPassword, stored_name, index, skip_retry_);
  } else {
    if (OnBadCRC) OnBadCRC(*this, Crc, entry.Crc32, index);
  }
  if (!TestOnly) platform::Current().RemoveFile(path);
}

void TUnBrevka::CopyStored() {
  uint8_t* buffer = decompress_->output.get();
  while (ScratchHeader.CompressedSize > 0) {
    ProcessMessages();
    const uint32_t n = ScratchHeader.CompressedSize < kStoredBlock ? ScratchHeader.CompressedSize : kStoredBlock;
    ScratchHeader.CompressedSize -= n;
    int64_t got = decompress_->archive->Read(buffer, n);
    if (got < 0) got = 0;
    while (got < n) {
      if (EndRecord.NumberOfThisDisk == 0 || !OnGetNextDisk) throw EFatalUnzipError(MessageText(kMsgPrematureEnd));
      decompress_->archive = NextDisk(CurrentDisk + 2);
      const int64_t more = decompress_->archive->Read(buffer + got, n - got);
      if (more > 0) got += more;
    }
    decompress_->OutputCount = n;
    decompress_->FlushOutputBuffer();
  }
}

void TUnBrevka::ProcessMessages() {
  if (DoProcessMessages) platform::Current().ProcessMessages();
}

bool TUnBrevka::CanContinueOnNextVolume() { return EndRecord.NumberOfThisDisk > 0 && OnGetNextDisk != nullptr; }

ByteStream* TUnBrevka::OpenNextVolume() { return NextDisk(CurrentDisk + 2); }

void TUnBrevka::DecryptInput(uint8_t* data, uint32_t n) {
  if (OnDecrypt)
    OnDecrypt(*this, data, static_cast<int>(n), Password);
  else
    Keys.DecryptBuffer(data, n);
}

void TUnBrevka::DecryptStored(uint8_t* data, uint32_t n) { Keys.DecryptBuffer(data, n); }

void TUnBrevka::OutputFlushed(uint64_t written, uint64_t size, uint32_t flushed) {
  if (OnFilePercentDone)
    OnFilePercentDone(*this, PercentOf(static_cast<int64_t>(size), static_cast<int64_t>(written)));
  if (OnTotalPercentDone) {
    BytesDone += flushed;
    OnTotalPercentDone(*this, PercentOf64(BytesDone, TotalBytes));
  }
}

}  // namespace tovik
