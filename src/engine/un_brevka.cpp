// TUnBrevka: construction, the setters that do more than store a value,
// copying settings from another component, and the load hook.
#include <string>

#include "engine/brevka.h"
#include "platform/platform.h"
#include "support/file_util.h"
#include "support/messages.h"
#include "support/path_names.h"
#include "support/text.h"
#include "support/zip_errors.h"

namespace tovik {

// A source of another type goes to the base class, and no field here is touched in that case.
void TMultiZipInfo::CopyFrom(const TPersistent& source) {
  const auto* other = dynamic_cast<const TMultiZipInfo*>(&source);
  if (!other) {
    TPersistent::CopyFrom(source);
    return;
  }
  BlockSize = other->BlockSize;
  FirstBlockSize = other->FirstBlockSize;
  SaveOnFirstDisk = other->SaveOnFirstDisk;
  SaveZipInfoOnFirstDisk = other->SaveZipInfoOnFirstDisk;
  MultiMode = other->MultiMode;
  CheckDiskLabels = other->CheckDiskLabels;
  WriteDiskLabels = other->WriteDiskLabels;
}

TUnBrevka::TUnBrevka() {
  ScratchHeader.OEMConvert = OEMConvert;
  // The built-in disk prompt of whichever component fires the event, so a
  // copied handler never refers to another object.
  OnGetNextDisk = [](TUnBrevka& sender, int next_disk, std::string& name) {
    sender.PromptForNextDisk(sender, next_disk, name);
  };
}

// The TBrevka part of the object is already destroyed when this runs, so any virtual call made
// from ClearZip resolves to TUnBrevka's version.
TUnBrevka::~TUnBrevka() { ClearZip(); }

void TUnBrevka::FreeDirectory() {
  // SortedView may be the same object as Directory, so it is deleted here only when it differs;
  // otherwise the list would be freed twice. Setting both pointers to null makes a second call
  // harmless.
  if (SortedView && SortedView != Directory) delete SortedView;
  SortedView = nullptr;
  delete Directory;
  Directory = nullptr;
}

void TUnBrevka::SetZipName(const std::string& name) {
  // A name that counts as the same returns early and keeps the loaded directory and the open
  // stream.
  if (SameText(name, zip_name_)) return;
  std::string chosen = name;
  if (!name.empty() && name.back() == '?') {
    const std::string folder = ExtractFilePath(name);
    const std::string start = !folder.empty() && FolderExists(folder) ? folder : "C:\\";
    auto picked = platform::Current().OpenFileDialog(MessageText(kMsgOpenZipFile), MessageText(kMsgZipFilter), start);
    if (!picked) throw EUserCanceled(MessageText(kMsgCanceledZipName));
    chosen = *picked;
  }
  zip_name_ = chosen;
  // Directory, end record, date and stream all describe the previous archive, so they are dropped
  // together with its name.
  FreeDirectory();
  ArchiveDate = 0;
  EndRecord.Clear();
  Rebuilt = false;
  ArchiveStream.reset();
}

// The folder dialog opens only for exactly "?", not for a trailing one as in SetZipName.
// Cancelling throws and leaves the old folder in place.
void TUnBrevka::SetDestDir(const std::string& folder) {
  std::string value = folder;
  if (folder == "?") {
    const std::string start = FolderExists(dest_dir_) ? dest_dir_ : platform::Current().CurrentFolder();
    auto picked = platform::Current().FolderDialog(start);
    if (!picked) throw EUserCanceled(MessageText(kMsgCanceledDestDir));
    value = *picked;
  }
  // One trailing backslash is removed, so "C:\out\" is held as "C:\out". The empty test comes
  // first because back() on an empty string is undefined.
  if (!value.empty() && value.back() == '\\') value.pop_back();
  dest_dir_ = value;
}

void TUnBrevka::SetRootDir(const std::string& folder) { root_dir_ = IncludeTrailingBackslash(folder); }

void TUnBrevka::CopyFrom(const TPersistent& source) {
  const auto* other = dynamic_cast<const TUnBrevka*>(&source);
  if (!other) {
    TPersistent::CopyFrom(source);
    return;
  }
  if (other == this) return;
  // The names go straight into the fields instead of through the setters, so copying never opens a
  // dialog.
  zip_name_ = other->zip_name_;
  dest_dir_ = other->dest_dir_;
  root_dir_ = other->root_dir_;
  SortMode = other->SortMode;
  RecreateDirs = other->RecreateDirs;
  OverwriteMode = other->OverwriteMode;
  FilesList = other->FilesList;
  DoAll = other->DoAll;
  IncompleteZipMode = other->IncompleteZipMode;
  KeepZipOpen = other->KeepZipOpen;
  DoProcessMessages = other->DoProcessMessages;
  RetainAttributes = other->RetainAttributes;
  ReplaceReadOnly = other->ReplaceReadOnly;
  OnStartUnZipInfo = other->OnStartUnZipInfo;
  OnFilePercentDone = other->OnFilePercentDone;
  OnTotalPercentDone = other->OnTotalPercentDone;
  OnStartUnZip = other->OnStartUnZip;
  OnEndUnZip = other->OnEndUnZip;
  OnPromptForOverwrite = other->OnPromptForOverwrite;
  OnSkippingFile = other->OnSkippingFile;
  OnBadPassword = other->OnBadPassword;
  OnBadCRC = other->OnBadCRC;
  OnInCompleteZip = other->OnInCompleteZip;
  OnGetNextDisk = other->OnGetNextDisk;
  OnUnZipComplete = other->OnUnZipComplete;
  OnGetNextBuffer = other->OnGetNextBuffer;
}

void TUnBrevka::AfterLoad() {
  this_version_ = 223;
  // The constructor took OEMConvert before loading could change it, so the scratch header needs
  // the value again.
  ScratchHeader.OEMConvert = OEMConvert;
}

TBrevka::TBrevka() = default;

TBrevka::~TBrevka() = default;

void TBrevka::SetZipName(const std::string& name) {
  if (SameText(name, ZipName())) return;
  TUnBrevka::SetZipName(name);
}

// The value is kept twice, in MultiZipInfo and in the base class; the setter writes both so that
// they agree.
void TBrevka::SetCheckDiskLabels(bool value) {
  MultiZipInfo.CheckDiskLabels = value;
  TUnBrevka::SetCheckDiskLabels(value);
}

void TBrevka::SetMultiMode(TMultiMode value) {
  MultiZipInfo.MultiMode = value;
  TUnBrevka::SetMultiMode(value);
}

// Volumes and relative paths make sense only with stored paths, so switching paths off clears
// both. Switching paths on leaves them as they are.
void TBrevka::SetStorePaths(bool value) {
  if (value == store_paths_) return;
  store_paths_ = value;
  if (!value) {
    store_volumes_ = false;
    relative_paths_ = false;
  }
}

// Switching this on also forces stored paths and Recurse; switching it off leaves those two alone.
// Repeating the current value returns early and does not set Recurse again.
void TBrevka::SetRelativePaths(bool value) {
  if (value == relative_paths_) return;
  relative_paths_ = value;
  if (value) {
    store_paths_ = true;
    Recurse = true;
  }
}

void TBrevka::SetStoreVolumes(bool value) {
  if (value == store_volumes_) return;
  store_volumes_ = value;
  if (value) store_paths_ = true;
}

void TBrevka::CopyFrom(const TPersistent& source) {
  TUnBrevka::CopyFrom(source);
  const auto* other = dynamic_cast<const TBrevka*>(&source);
  // A source that is a TUnBrevka but not a TBrevka has already given its shared settings through
  // the base call, and there is nothing more to take from it.
  if (!other || other == this) return;
  PackLevel = other->PackLevel;
  Recurse = other->Recurse;
  Dispose = other->Dispose;
  // The three path flags are copied as fields because SetRelativePaths(true) would force Recurse
  // on, even if the source had it switched off afterwards.
  store_paths_ = other->store_paths_;
  relative_paths_ = other->relative_paths_;
  store_volumes_ = other->store_volumes_;
  ZipAction = other->ZipAction;
  MultiZipInfo.CopyFrom(other->MultiZipInfo);
  Store83Names = other->Store83Names;
  TempPath = other->TempPath;
  SkipIfArchiveBitNotSet = other->SkipIfArchiveBitNotSet;
  ResetArchiveBitOnZip = other->ResetArchiveBitOnZip;
  ExcludeList = other->ExcludeList;
  NoCompressList = other->NoCompressList;
  KeepLeadingData = other->KeepLeadingData;
  AddDirEntriesOnRecurse = other->AddDirEntriesOnRecurse;
  OnStartZip = other->OnStartZip;
  OnStartZipInfo = other->OnStartZipInfo;
  OnEndZip = other->OnEndZip;
  OnDisposeFile = other->OnDisposeFile;
  OnDeleteEntry = other->OnDeleteEntry;
  OnNoSuchFile = other->OnNoSuchFile;
  OnZipComplete = other->OnZipComplete;
  OnUpdate = other->OnUpdate;
}

void TBrevka::AfterLoad() {
  TUnBrevka::AfterLoad();
  // Loading may fill MultiZipInfo directly, so its values are passed through the setters to bring
  // the base class copies into line.
  SetCheckDiskLabels(MultiZipInfo.CheckDiskLabels);
  SetMultiMode(MultiZipInfo.MultiMode);
}

}  // namespace tovik
