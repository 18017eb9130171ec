// The update driver: Zip turns FilesList into the archive ZipName.
//
// Without an archive of that name (or in a multi-volume mode) the archive is
// written straight to its place. With one, it is rebuilt into a temporary
// file: each old entry is copied unchanged or replaced by a newer file, new
// files follow, and the temporary file then replaces the old archive. The
// old archive is renamed to a backup until the new one is verified in its
// place, so a failure at any point leaves it as it was.
#include <cstring>
#include <string>
#include <vector>

#include "engine/brevka.h"
#include "platform/file_stream.h"
#include "platform/platform.h"
#include "support/file_util.h"
#include "support/messages.h"
#include "support/path_names.h"
#include "support/text.h"
#include "support/zip_errors.h"

namespace tovik {
namespace {

constexpr int kMaxEntries = 0xFFFF;

// Room the configuration file needs on the first volume, per file to add.
constexpr int64_t kConfigBytesPerPathEntry = 83;
constexpr int64_t kConfigBytesPerNameEntry = 58;
constexpr int64_t kConfigSlack = 2048;

int64_t FileSizeOf(const std::string& path) {
  platform::SearchRecord found;
  auto search = platform::Current().FindFirst(path, &found);
  return search ? static_cast<int64_t>(found.size) : -1;
}

// Whether two files hold the same bytes (read through the platform).
bool SameBytes(const std::string& a, const std::string& b) {
  platform::FileStream left(a, platform::OpenMode::kRead);
  platform::FileStream right(b, platform::OpenMode::kRead);
  if (left.Size() != right.Size()) return false;
  std::vector<uint8_t> x(65536), y(65536);
  for (;;) {
    const int64_t n = left.Read(x.data(), static_cast<int64_t>(x.size()));
    if (n <= 0) return right.Read(y.data(), 1) <= 0;
    right.ReadBuffer(y.data(), n);
    if (std::memcmp(x.data(), y.data(), static_cast<size_t>(n)) != 0) return false;
  }
}

}  // namespace

int TBrevka::Zip() {
  const int written = RunZip();
  if (OnZipComplete) OnZipComplete(*this, written);
  return written;
}

void TBrevka::OpenOutput() {
  if (MultiMode() == mmBlocks) OutputName = BlockName(CurrentDisk + 1);
  OutputStream = std::make_unique<TLFNFileStream>(OutputName, ArchiveBufferSize, FlushFilesOnClose,
                                                  platform::OpenMode::kCreate);
  NewNameIndex = new TSortedZip(TDuplicates::dupAccept);
  NewNameIndex->SortOrder = ByName;
  NewNameIndex->OwnsItems = false;
  NewDirectory = new TSortedZip(TDuplicates::dupAccept);
  NewDirectory->SortOrder = ByNone;
  NewEndRecord = std::make_unique<TEndCentral>();
  if (UpdatingArchive) {
    NewEndRecord->CopyFrom(EndRecord);
    // The comment may still wait in the old archive; the length written is
    // always that of the text held.
    NewEndRecord->SetZipComment(EndRecord.ZipComment() ? *EndRecord.ZipComment()
                                                       : EndRecord.HasComment() ? GetZipComment() : std::string());
    NewEndRecord->EntriesOnThisDisk = 0;
    NewEndRecord->TotalEntries = 0;
  }
}

void TBrevka::AddToNewDirectory() {
  if (NewEndRecord->TotalEntries >= kMaxEntries)
    throw EArchiveLimit("More than 65535 entries: the archive format cannot count them");
  NewEndRecord->EntriesOnThisDisk++;
  NewEndRecord->TotalEntries++;
  TZipHeaderInfo* entry = CurrentEntry;
  NewNameIndex->Add(entry);
  CurrentEntry = nullptr;
  NewDirectory->Add(entry);
}

void TBrevka::RecordEntry(const std::string& line) {
  AddToNewDirectory();
  ++written_;
  if (Dispose) dispose_list_.push_back(line);
}

void TBrevka::KeepEntry(int index) {
  CopyEntry(index);
  const TZipHeaderInfo& old = *Directory->Entry(index);
  if (old.ExtraFieldLength > 0) {
    // The central extra field lies behind the name in the old central
    // directory; a short read fails the Zip rather than write a header that
    // announces bytes it does not hold.
    std::string extra(old.ExtraFieldLength, '\0');
    ArchiveStream->Seek(static_cast<int64_t>(old.CentralOffset) + kCentralHeaderSize + old.FileNameLength,
                        soBeginning);
    if (ArchiveStream->Read(&extra[0], old.ExtraFieldLength) != old.ExtraFieldLength)
      throw EBadZipFile("The central extra field of \"" + old.FullName() + "\" cannot be read: " +
                        MessageText(kMsgPrematureEnd));
    kept_extras_.emplace_back(CurrentEntry, std::move(extra));
  }
  AddToNewDirectory();
}

void TBrevka::ProcessExistingEntries() {
  const int count = Directory ? Directory->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TZipHeaderInfo& old = *Directory->Entry(i);
    CurrentEntry = NewHeaderRecord();
    try {
      CurrentEntry->CopyFrom(old);
      if (i == 0 && old.RelativeOffset > 0 && KeepLeadingData) {
        // Whatever precedes the first entry, such as a self-extractor.
        ArchiveStream->Seek(0, soBeginning);
        OutputStream->CopyFrom(*ArchiveStream, old.RelativeOffset);
      }
      if (old.HasComment() && !old.FileComment()) CurrentEntry->SetFileComment(FileCommentAt(i));

      int line = -1;
      for (size_t j = 0; j < FilesList.size(); ++j)
        if (MatchesEntry(FilesList[j], old)) {
          line = static_cast<int>(j);
          break;
        }
      if (line < 0) {
        KeepEntry(i);
        continue;
      }
      const std::string path = FilesList[static_cast<size_t>(line)];
      // A folder line is dated by the folder itself, named without its final "\".
      if (ZipAction != zaReplace && DateTimeAt(i) >= FileDateTime(ExcludeTrailingBackslash(path))) {
        // Not older than the file: kept.
        if (Dispose) dispose_list_.push_back(path);
        FilesList.erase(FilesList.begin() + line);
        if (OnUpdate) OnUpdate(*this, uaKeeping, i);
        KeepEntry(i);
        continue;
      }
      delete CurrentEntry;
      CurrentEntry = NewHeaderRecord();
      if (OnUpdate) OnUpdate(*this, uaReplacing, i);
      if (AddFileEntry(path)) {
        RecordEntry(path);
      } else {
        // The replacement was not written (gone, unreadable, skipped): the
        // old entry stays rather than being lost.
        CurrentEntry->Clear();
        CurrentEntry->CopyFrom(old);
        if (old.HasComment() && !old.FileComment()) CurrentEntry->SetFileComment(FileCommentAt(i));
        KeepEntry(i);
      }
      FilesList.erase(FilesList.begin() + line);
    } catch (...) {
      delete CurrentEntry;
      CurrentEntry = nullptr;
      throw;
    }
  }
}

void TBrevka::WriteCentralDirectory() {
  const bool multi = MultiMode() != mmNone;
  TEndCentral& end = *NewEndRecord;
  int64_t start = OutputStream->Position();
  if (start > kMaxSizeOrOffset)
    throw EArchiveLimit("The central directory would start beyond 4 GiB, which this archive format cannot record");
  end.CentralDirectoryOffset = static_cast<uint32_t>(start);
  end.DiskWithCentralDirectory = static_cast<uint16_t>(CurrentDisk);
  int64_t before = 0;  // central directory bytes on earlier volumes
  size_t next_extra = 0;
  for (int32_t k = 0; k < NewDirectory->Count(); ++k) {
    TZipHeaderInfo& entry = *NewDirectory->Entry(k);
    if (multi && static_cast<int64_t>(entry.CentralSize()) > RoomLeft()) {
      before += OutputStream->Position() - start;
      start = 0;
      NextVolume();
      RequireRoomOnFreshVolume(entry.CentralSize());
      if (k == 0) {
        end.CentralDirectoryOffset = 0;
        end.DiskWithCentralDirectory = static_cast<uint16_t>(CurrentDisk);
      }
    }
    std::string extra;
    if (next_extra < kept_extras_.size() && kept_extras_[next_extra].first == &entry)
      extra = kept_extras_[next_extra++].second;
    const int64_t at = OutputStream->Position();
    if (at > kMaxSizeOrOffset)
      throw EArchiveLimit("The central directory passes 4 GiB, which this archive format cannot record");
    entry.WriteCentral(*OutputStream, extra);
    // As the reader would have found it, so a later update of the loaded
    // directory finds the extra field in this archive.
    entry.CentralOffset = static_cast<uint32_t>(at);
  }
  const int64_t size = before + OutputStream->Position() - start;
  if (size > kMaxSizeOrOffset || OutputStream->Position() > kMaxSizeOrOffset)
    throw EArchiveLimit("The central directory passes 4 GiB, which this archive format cannot record");
  end.CentralDirectorySize = static_cast<uint32_t>(size);
  if (multi && static_cast<int64_t>(end.EndCentralSize()) > RoomLeft()) {
    NextVolume();
    RequireRoomOnFreshVolume(end.EndCentralSize());
  }
  end.NumberOfThisDisk = static_cast<uint16_t>(CurrentDisk);
  end.ZipCommentPos = static_cast<uint32_t>(OutputStream->Position() + kEndRecordSize);
  end.Write(*OutputStream);
  if (MultiMode() == mmSpan) WriteDiskLabel();
}

void TBrevka::ReplaceArchive(const std::string& final_name) {
  platform::Platform& os = platform::Current();
  const int64_t expected = FileSizeOf(OutputName);
  // The old archive steps aside under a free name until the new one is in
  // place and verified.
  std::string backup = final_name + ".tvk-old";
  for (int n = 2; os.GetAttributes(backup) != platform::kAttrInvalid; ++n)
    backup = final_name + ".tvk-old" + std::to_string(n);
  // The new archive keeps the old one's access rights (the temporary file
  // was made private).
  os.CopyPermissions(final_name, OutputName);
  if (!os.RenameFile(final_name, backup))
    throw EWriteError("Cannot move the old archive \"" + final_name + "\" aside; it is unchanged and the new one stays in \"" +
                      OutputName + "\"");
  try {
    MoveOrCopyFile(OutputName, final_name);
    // A rename moves the file itself; a copy is read back and compared.
    const bool copied = os.GetAttributes(OutputName) != platform::kAttrInvalid;
    if (expected < 0 || FileSizeOf(final_name) != expected || (copied && !SameBytes(OutputName, final_name)))
      throw EWriteError(std::string(MessageText(kMsgCouldNotCopy)) + OutputName + " -> " + final_name);
  } catch (...) {
    // A rename that went through is undone; a partial copy is dropped.
    if (os.GetAttributes(OutputName) == platform::kAttrInvalid)
      os.RenameFile(final_name, OutputName);
    else
      os.RemoveFile(final_name);
    os.RenameFile(backup, final_name);
    throw;
  }
  os.RemoveFile(backup);
  os.RemoveFile(OutputName);
}

void TBrevka::PlaceArchive(const std::string& final_name) {
  if (UpdatingArchive) ClearZip();  // closes the old archive before it is replaced
  zip_name_ = final_name;
  if (MultiMode() == mmBlocks) {
    if (CurrentDisk == 0) {
      // A set of one block is an ordinary archive under the archive's name.
      if (!RenameReplacing(OutputName, final_name))
        throw EWriteError("Cannot rename \"" + OutputName + "\" to \"" + final_name + "\"");
      OutputName = final_name;
    } else {
      zip_name_ = BlockName(CurrentDisk + 1);
    }
  }
  if (UpdatingArchive) ReplaceArchive(final_name);
}

void TBrevka::AdoptWrittenArchive(TZipSortMode remembered_sort) {
  platform::Platform& os = platform::Current();
  for (const std::string& name : archive_bit_list_) {
    const uint32_t attributes = os.GetAttributes(name);
    if (attributes != platform::kAttrInvalid && (attributes & platform::kAttrArchive))
      os.SetAttributes(name, attributes & ~platform::kAttrArchive);
  }
  if (Dispose) {
    for (const std::string& name : dispose_list_) {
      bool skip = false;
      if (OnDisposeFile) OnDisposeFile(*this, name, skip);
      if (!skip) os.RemoveFile(name);
    }
  }
  EndRecord.CopyFrom(*NewEndRecord);
  FreeDirectory();
  Directory = NewDirectory;
  SortedView = NewDirectory;
  NewDirectory = nullptr;
  SortMode = ByNone;
  ArchiveDate = FileDateTime(ZipName());
  if (remembered_sort == ByName) {
    // The name index is that view already.
    SortedView = NewNameIndex;
    NewNameIndex = nullptr;
    SortMode = ByName;
  } else if (remembered_sort != ByNone) {
    ApplySortMode(remembered_sort);
  }
  if (OnTotalPercentDone) OnTotalPercentDone(*this, 100);

  if (MultiMode() != mmNone && MultiZipInfo.SaveZipInfoOnFirstDisk && EndRecord.NumberOfThisDisk > 0) {
    const bool span = MultiMode() == mmSpan;
    const platform::Cursor cursor = os.GetCursor();
    try {
      if (span) {
        NextDisk(1);
        os.SetCursor(platform::Cursor::kHourglass);
      }
      WriteConfigFile(ChangeFileExt(ZipName(), ".zfc"));
    } catch (const EUserCanceled&) {
      // The archive is complete; the user only declined the first disk.
      os.ShowMessageBox(kMsgCantCreateConfig, "", platform::MessageButtons::kOk);
    }
    if (span) os.SetCursor(cursor);
  }
}

int TBrevka::RunZip() {
  if (IsBlank(ZipName()) && !ArchiveStream) return 0;
  platform::Platform& os = platform::Current();

  CurrentDisk = 0;
  written_ = 0;
  dispose_list_.clear();
  archive_bit_list_.clear();
  kept_extras_.clear();
  const TZipSortMode remembered_sort = SortMode;
  const bool remembered_keep_open = KeepZipOpen;
  KeepZipOpen = true;
  // A separate view is not kept across the run: the directory may be
  // reloaded under it. It is rebuilt at the end.
  if (SortedView && SortedView != Directory) delete SortedView;
  SortedView = Directory;
  SortMode = ByNone;
  UpdatingArchive = false;
  OutputName.clear();
  const std::string final_name = ZipName();
  bool output_complete = false;
  bool placed = false;

  // Both ends of the run release the same working state.
  auto release = [&]() {
    KeepZipOpen = remembered_keep_open;
    delete NewNameIndex;
    NewNameIndex = nullptr;
    NewEndRecord.reset();
    kept_extras_.clear();
    dispose_list_.clear();
    archive_bit_list_.clear();
    CloseArchive();
    FilesList.clear();
  };

  try {
    // (Freshening loads the archive's entries inside GatherFiles.)
    if (!FilesList.empty()) GatherFiles();

    const TMultiMode mode = MultiMode();
    if (mode != mmNone && MultiZipInfo.SaveZipInfoOnFirstDisk) {
      const int64_t per_file = StorePaths() ? kConfigBytesPerPathEntry : kConfigBytesPerNameEntry;
      MultiZipInfo.SaveOnFirstDisk += static_cast<int64_t>(FilesList.size()) * per_file + kEndRecordSize +
                                      EndRecord.ZipCommentLength + kConfigSlack;
    }
    if (mode == mmSpan) VolumeRoom = ZipDriveFreeSpace() - MultiZipInfo.SaveOnFirstDisk;
    if (mode == mmBlocks) VolumeRoom = MultiZipInfo.FirstBlockSize;

    deflate_areas_ = deflate::NewWorkAreas();
    if (!deflate_tables_) deflate_tables_ = deflate::NewTables();
    if (FileExists(ZipName()) && mode == mmNone) {
      UpdatingArchive = true;
      OutputName = MakeTempFileName(WorkFolder());
      if (OutputName.empty()) throw EFCreateError("Cannot create a temporary file in \"" + WorkFolder() + "\"");
      OpenArchive();
      if (MultiMode() != mmNone)
        throw EBadZipFile("\"" + ZipName() + "\" is a volume of a multi-volume set, which cannot be updated");
      OpenOutput();
      ProcessExistingEntries();
    } else {
      OutputName = ZipName();
      OpenOutput();
    }

    if (!FilesList.empty()) {
      bool stop = false;
      if (OnStartZipInfo)
        OnStartZipInfo(*this, static_cast<int>(FilesList.size()), TotalBytes, *NewEndRecord, stop);
      if (stop) throw EUserCanceled(MessageText(kMsgCanceledZip));
    }
    // Every byte is handled twice: compressed into a temporary file, then
    // copied onto the volumes.
    if (MultiMode() != mmNone) TotalBytes *= 2;

    const size_t lines = FilesList.size();
    for (size_t i = 0; i < lines; ++i) {
      CurrentEntry = NewHeaderRecord();
      try {
        if (AddFileEntry(FilesList[i])) {
          RecordEntry(FilesList[i]);
        } else {
          delete CurrentEntry;
          CurrentEntry = nullptr;
        }
      } catch (...) {
        delete CurrentEntry;
        CurrentEntry = nullptr;
        throw;
      }
    }

    WriteCentralDirectory();
    // Success only once every byte is on the disk: the close flushes the
    // buffer (often the central directory) and raises when it fails.
    OutputStream->Close();
    OutputStream.reset();
    output_complete = true;
    deflate_areas_.reset();
    PlaceArchive(final_name);
    placed = true;
    AdoptWrittenArchive(remembered_sort);
  } catch (...) {
    deflate_areas_.reset();
    OutputStream.reset();
    delete CurrentEntry;
    CurrentEntry = nullptr;
    // Not yet the loaded directory when a step after the placing (a
    // disposal handler) failed.
    delete NewDirectory;
    NewDirectory = nullptr;
    if (!placed) {
      // An unfinished output goes. A finished one that could not be put in
      // place stays: the old archive was restored and this is the new one.
      if (!output_complete && !OutputName.empty()) os.RemoveFile(OutputName);
      zip_name_ = final_name;
    }
    SortedView = Directory;
    SortMode = remembered_sort;
    if (Directory && remembered_sort != ByNone) {
      SortMode = ByNone;
      try {
        ApplySortMode(remembered_sort);
      } catch (...) {
        // The directory stays reachable in archive order.
        SortedView = Directory;
        SortMode = ByNone;
      }
    }
    release();
    throw;
  }
  release();
  return written_;
}

}  // namespace tovik
