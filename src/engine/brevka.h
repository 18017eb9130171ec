// The archive component: TUnBrevka loads an archive's directory and
// extracts entries; TBrevka, derived from it, also builds and updates
// archives. One object holds every setting, event hook and the working state
// of one archive; a caller sets properties, assigns handlers, runs UnZip or
// Zip, and frees the object.
//
// This header declares the whole component. The operations are defined by
// subsystem: engine/ (construction, settings, copying), reader/ (directory
// reader, extraction driver, multi-volume reading) and writer/ (update
// driver, entry writer, gathering, spanning, configuration file).
#ifndef TOVIK_ENGINE_BREVKA_H_
#define TOVIK_ENGINE_BREVKA_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypt/zip_crypto.h"
#include "decompress/decompress_state.h"
#include "deflate/deflate.h"
#include "engine/events.h"
#include "engine/settings.h"
#include "format/end_central.h"
#include "format/header_info.h"
#include "format/sorted_zip.h"
#include "platform/platform.h"
#include "support/buffered_stream.h"
#include "support/date_time.h"
#include "support/persistent.h"

namespace tovik {

using TStringList = std::vector<std::string>;

// Multi-volume settings of a TBrevka.
class TMultiZipInfo : public TPersistent {
 public:
  int64_t BlockSize = 1457600;       // limit of every block after the first (mmBlocks)
  int64_t FirstBlockSize = 1457600;  // limit of the first block (mmBlocks)
  int64_t SaveOnFirstDisk = 0;       // bytes left free on the first volume
  bool SaveZipInfoOnFirstDisk = false;
  TMultiMode MultiMode = mmNone;
  bool CheckDiskLabels = true;
  bool WriteDiskLabels = true;

  void CopyFrom(const TPersistent& source) override;
};

class TUnBrevka : public TPersistent, private DecompressHost {
 public:
  TUnBrevka();
  ~TUnBrevka() override;

  void CopyFrom(const TPersistent& source) override;
  // After the object was loaded from a stream.
  virtual void AfterLoad();

  // Published settings ------------------------------------------------------
  int ThisVersion() const { return this_version_; }
  void SetThisVersion(int) { this_version_ = 223; }  // a constant: the argument is ignored

  const std::string& ZipName() const { return zip_name_; }
  // Same name (ignoring case): nothing. A name ending in "?" opens a file
  // dialog (cancel raises EUserCanceled). Any other name forgets the loaded
  // archive.
  virtual void SetZipName(const std::string& name);

  const std::string& DestDir() const { return dest_dir_; }
  // "?" opens a folder dialog (cancel raises EUserCanceled); one trailing
  // "\" is dropped.
  void SetDestDir(const std::string& folder);

  const std::string& RootDir() const { return root_dir_; }
  // Empty clears; otherwise kept with one trailing "\".
  void SetRootDir(const std::string& folder);

  TZipSortMode SortMode = ByNone;
  bool RecreateDirs = false;
  TUZOverwriteMode OverwriteMode = Prompt;
  TStringList FilesList;
  bool DoAll = false;
  TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
  bool KeepZipOpen = false;
  bool DoProcessMessages = true;
  bool RetainAttributes = true;
  bool ReplaceReadOnly = false;
  bool FlushFilesOnClose = false;
  bool OEMConvert = true;

  // Public settings -----------------------------------------------------------
  std::string Password;
  virtual bool CheckDiskLabels() const { return check_disk_labels_; }
  virtual void SetCheckDiskLabels(bool value) { check_disk_labels_ = value; }
  virtual TMultiMode MultiMode() const { return multi_mode_; }
  virtual void SetMultiMode(TMultiMode value) { multi_mode_ = value; }
  // Extraction checks every selected entry (password, data, CRC) without
  // creating any file or folder. Used by the command-line tool's "test".
  bool TestOnly = false;

  // Events --------------------------------------------------------------------
  TStartUnZipInfoEvent OnStartUnZipInfo;
  TStartUnZipEvent OnStartUnZip;
  TEndUnZipEvent OnEndUnZip;
  TPromptForOverwriteEvent OnPromptForOverwrite;
  TSkippingFileEvent OnSkippingFile;
  TBadPasswordEvent OnBadPassword;
  TBadCRCEvent OnBadCRC;
  TInCompleteZipEvent OnInCompleteZip;
  TGetNextDiskEvent OnGetNextDisk;  // the constructor assigns PromptForNextDisk
  TFileCountEvent OnUnZipComplete;
  TGetNextBufferEvent OnGetNextBuffer;  // declared; nothing fires it
  TCryptEvent OnDecrypt;
  TPercentDoneEvent OnFilePercentDone;
  TPercentDoneEvent OnTotalPercentDone;

  // Directory reader (reader/directory_reader.cpp) ----------------------------
  // Opens the archive and loads its directory with the busy cursor shown and
  // the incomplete-archive retry.
  void ReadZip();
  // Makes sure ArchiveStream is open and the loaded directory current.
  void OpenArchive();
  // Frees ArchiveStream unless KeepZipOpen.
  void CloseArchive();
  // Forgets the archive entirely (ZipName emptied without the setter).
  void ClearZip();
  void ReadDirectory(ByteStream& stream);
  bool RebuildFromLocalHeaders();
  void ApplySortMode(TZipSortMode mode);
  int Count() const;
  TZipHeaderInfo* NewHeaderRecord() const;
  // Index-based access in SortedView order; a bad index raises EListError
  // "Index %d is out of range".
  std::string FileNameAt(int index);
  DateTime DateTimeAt(int index);
  std::string FileCommentAt(int index);
  void SetFileCommentAt(int index, const std::string& text);
  std::string GetZipComment();
  void SetZipCommentText(const std::string& text);
  // The entry at `index` of SortedView (bounds checked as above).
  TZipHeaderInfo& EntryAt(int index);

  // Extraction driver (reader/extraction_driver.cpp) --------------------------
  // Extracts the selected entries below DestDir; answers how many.
  int UnZip();

  // Multi-volume reading (reader/multi_disk_reader.cpp) -----------------------
  // Replaces ArchiveStream by volume n (counted from 1).
  ByteStream* NextDisk(int n);
  bool DiskLabelMatches(int n);
  void PromptForNextDisk(TUnBrevka& Sender, int NextDiskNumber, std::string& FName);

  // Working state ---------------------------------------------------------------
  std::unique_ptr<TLFNFileStream> ArchiveStream;
  int32_t ArchiveBufferSize = 8192;
  TSortedZip* Directory = nullptr;   // owns its entries; archive order
  TSortedZip* SortedView = nullptr;  // Directory itself when SortMode is ByNone
  TEndCentral EndRecord;
  DateTime ArchiveDate = 0;
  int CurrentDisk = 0;
  TZipHeaderInfo ScratchHeader;
  uint32_t Crc = 0xFFFFFFFF;
  int64_t TotalBytes = 0;
  int64_t BytesDone = 0;
  bool Rebuilt = false;
  ZipKeys Keys;

 protected:
  // Frees SortedView when it is a separate list (judged by SortMode) and
  // Directory; both become null.
  void FreeDirectory();
  // Reads 12 bytes at the stream's position, takes 12 off
  // ScratchHeader.CompressedSize and answers the check byte. `complete` is
  // false when fewer than 12 bytes (or fewer than 12 compressed bytes) were
  // there; nothing is taken off then.
  uint8_t ReadEncryptionHeader(const std::string& password, ByteStream& stream, bool* complete);

 private:
  // ---- reader section: private members of the directory reader ----
  void ReadCentralDirectory(ByteStream*& stream, bool from_config);
  void NextDiskForHeader(TZipHeaderInfo& record, ByteStream*& stream);
  // Up to `length` bytes at `position` of `stream`; the stream's position
  // is kept. Fewer bytes when the stream ends first.
  static std::string LoadCommentBytes(ByteStream& stream, int64_t position, uint32_t length);
  ByteStream* reading_ = nullptr;   // the stream ReadDirectory works on (the scan uses it)
  bool disk_prompt_used_ = false;   // PromptForNextDisk ran during the last request
  // ---- extraction section: private members of the extraction driver ----
  int ExtractEntries(ByteStream& stream);
  void ExtractEntry(int index);
  std::string BuildTargetFolder();
  void CopyStored();
  void DropFromTotals();
  // DecompressHost
  void ProcessMessages() override;
  bool CanContinueOnNextVolume() override;
  ByteStream* OpenNextVolume() override;
  void DecryptInput(uint8_t* data, uint32_t n) override;
  void DecryptStored(uint8_t* data, uint32_t n) override;
  void OutputFlushed(uint64_t written, uint64_t size, uint32_t flushed) override;

  std::unique_ptr<DecompressState> decompress_;
  int selected_count_ = 0;
  int extracted_ = 0;
  bool retry_entry_ = false;
  bool skip_retry_ = false;
  uint8_t local_header_copy_[kLocalHeaderSize] = {};
  // ---- end of sections ----

  int this_version_ = 223;
  std::string zip_name_;
  std::string dest_dir_;
  std::string root_dir_;
  bool check_disk_labels_ = true;
  TMultiMode multi_mode_ = mmNone;

  friend class TBrevka;
};

class TBrevka : public TUnBrevka, private deflate::DeflateIo {
 public:
  TBrevka();
  ~TBrevka() override;

  void CopyFrom(const TPersistent& source) override;
  void AfterLoad() override;
  void SetZipName(const std::string& name) override;
  bool CheckDiskLabels() const override { return MultiZipInfo.CheckDiskLabels; }
  void SetCheckDiskLabels(bool value) override;
  TMultiMode MultiMode() const override { return MultiZipInfo.MultiMode; }
  void SetMultiMode(TMultiMode value) override;

  // Published settings ----------------------------------------------------------
  int PackLevel = 6;
  bool Recurse = false;
  bool Dispose = false;
  bool StorePaths() const { return store_paths_; }
  // Clearing it also clears StoreVolumes and RelativePaths.
  void SetStorePaths(bool value);
  bool RelativePaths() const { return relative_paths_; }
  // Setting it also sets StorePaths and Recurse.
  void SetRelativePaths(bool value);
  bool StoreVolumes() const { return store_volumes_; }
  // Setting it also sets StorePaths.
  void SetStoreVolumes(bool value);
  TZipAction ZipAction = zaUpdate;
  TMultiZipInfo MultiZipInfo;  // assign through MultiZipInfo.CopyFrom
  bool Store83Names = false;
  std::string TempPath;
  bool SkipIfArchiveBitNotSet = false;
  bool ResetArchiveBitOnZip = false;
  TStringList ExcludeList;
  TStringList NoCompressList;
  bool AddDirEntriesOnRecurse = false;
  bool KeepLeadingData = false;

  // Events ------------------------------------------------------------------------
  TStartZipInfoEvent OnStartZipInfo;
  TStartZipEvent OnStartZip;
  TEndZipEvent OnEndZip;
  TFileSkipEvent OnDisposeFile;
  TFileSkipEvent OnDeleteEntry;  // declared; nothing fires it
  TFileNameEvent OnNoSuchFile;
  TFileCountEvent OnZipComplete;
  TUpdateEvent OnUpdate;
  TDiskNumberEvent OnPrepareNextDisk;
  TFileNameEvent OnRecursingFile;
  TCryptEvent OnEncrypt;

  // Update driver (writer/update_driver.cpp) ----------------------------------------
  // Turns FilesList into the archive ZipName; answers the entries written
  // from files, then fires OnZipComplete.
  int Zip();

  // Entry writer (writer/entry_writer.cpp) --------------------------------------------
  bool AddFileEntry(const std::string& name);
  void CopyEntry(int index);

  // Gathering (writer/gather.cpp) --------------------------------------------------------
  void GatherFiles();
  bool IsListed(const TStringList& list, const std::string& path) const;
  bool IsExcluded(const std::string& path) const { return IsListed(ExcludeList, path); }
  // The stored folder and file name a new entry made from `path` gets.
  void StoredNameOf(const std::string& path, std::string* folder, std::string* file_name) const;
  bool MatchesEntry(const std::string& line, const TZipHeaderInfo& entry) const;
  bool ExistsInArchive(const std::string& path) const;

  // Spanning and blocks (writer/spanning.cpp) ------------------------------------------------
  int64_t RoomLeft();
  void NextVolume();

  // Configuration file (writer/config_file.cpp) ---------------------------------------------
  void WriteConfigFile(const std::string& file_name);

  // Working state ---------------------------------------------------------------------------------
  std::unique_ptr<TLFNFileStream> OutputStream;
  std::string OutputName;
  bool UpdatingArchive = false;
  TSortedZip* NewDirectory = nullptr;  // owns the entries written so far
  TSortedZip* NewNameIndex = nullptr;  // ByName, not owning
  std::unique_ptr<TEndCentral> NewEndRecord;
  TZipHeaderInfo* CurrentEntry = nullptr;
  std::unique_ptr<TLFNFileStream> SourceStream;
  std::unique_ptr<TLFNFileStream> SpanTempStream;
  std::string SpanTempName;
  int64_t VolumeRoom = 0;
  int64_t FileBytesRead = 0;

 private:
  // ---- writer section: private members of the update driver and entry writer ----
  // DeflateIo: the compressor reads and writes through these.
  uint32_t ReadSource(uint8_t* destination, uint32_t max) override;
  void WriteOutput(uint8_t* data, uint32_t count) override;
  void WriteEncryptionHeader(const std::string& password);
  // The driver proper; Zip adds the completion event.
  int RunZip();
  // Creates OutputStream on OutputName (the block name in mmBlocks) and the
  // new lists and end record.
  void OpenOutput();
  // Copies or replaces each entry of the loaded directory.
  void ProcessExistingEntries();
  // CopyEntry(index) into CurrentEntry and adds it to the new lists.
  void KeepEntry(int index);
  // Adds CurrentEntry to NewDirectory and NewNameIndex; raises EArchiveLimit
  // past 65535 entries.
  void AddToNewDirectory();
  // CurrentEntry was written from FilesList line `line`.
  void RecordEntry(const std::string& line);
  void WriteCentralDirectory();
  // Puts the finished output in place: the blocks rename, or the backed-up
  // replacement of the old archive. Raises with the old archive restored.
  void PlaceArchive(const std::string& final_name);
  void ReplaceArchive(const std::string& final_name);
  // After success: archive bits, Dispose, the written directory loaded.
  void AdoptWrittenArchive(TZipSortMode remembered_sort);
  // The folder temporary files go to: TempPath when it exists, else the system's.
  std::string WorkFolder() const;
  bool IsNoCompress(const std::string& file_name) const;
  void StoreEntryData();

  deflate::WorkAreasPtr deflate_areas_;
  deflate::TablesPtr deflate_tables_;
  int written_ = 0;
  TStringList dispose_list_;
  TStringList archive_bit_list_;  // cleared only after success
  // Central extra fields of kept entries, read from the old central
  // directory, in the order the entries were written.
  std::vector<std::pair<const TZipHeaderInfo*, std::string>> kept_extras_;
  uint64_t entry_bytes_written_ = 0;  // bytes handed to WriteOutput for CurrentEntry
  // ---- gathering section ----
  // ---- spanning section ----
  void WriteDiskLabel();
  // Copies SpanTempStream onto the volumes behind the local header just written.
  void CopySpanTempToVolumes();
  // After NextVolume: raises ENotEnoughRoom when even a fresh volume has no
  // room for `needed` bytes.
  void RequireRoomOnFreshVolume(int64_t needed);
  // ZipName with the extension ".NNN" of block `number` (counted from 1).
  std::string BlockName(int number) const;
  // Free bytes of the drive of ZipName.
  int64_t ZipDriveFreeSpace() const;
  // ---- end of sections ----

  bool store_paths_ = false;
  bool relative_paths_ = false;
  bool store_volumes_ = false;
};

}  // namespace tovik

#endif  // TOVIK_ENGINE_BREVKA_H_
