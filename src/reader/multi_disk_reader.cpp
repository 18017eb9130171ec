// Reading multi-volume sets: switching the archive stream to another volume,
// the label check of spanned disks and the built-in disk prompt.
//
// Volumes count from 0 inside archives and in CurrentDisk, from 1 here, in
// OnGetNextDisk, in block extensions (".002") and in disk labels
// ("PKBACK# 002": the last three of at most 11 characters).
#include <memory>
#include <string>

#include "engine/brevka.h"
#include "platform/platform.h"
#include "support/file_util.h"
#include "support/messages.h"
#include "support/path_names.h"
#include "support/text.h"
#include "support/zip_errors.h"

namespace tovik {

ByteStream* TUnBrevka::NextDisk(int n) {
  ArchiveStream.reset();
  std::string name = zip_name_;
  for (;;) {
    disk_prompt_used_ = false;
    if (OnGetNextDisk)
      OnGetNextDisk(*this, n, name);
    else
      PromptForNextDisk(*this, n, name);
    const bool built_in = !OnGetNextDisk || disk_prompt_used_;
    if (CheckDiskLabels() && !name.empty() && !DiskLabelMatches(n)) continue;
    if (name.empty()) throw EUserCanceled(kMsgCanceledNewDisk);
    if (FileExists(name)) break;
    // The built-in answer for blocks is the same name every time: asking
    // again would never end. A person at a disk drive (mmSpan) or a host
    // handler may still bring the volume.
    if (built_in && MultiMode() != mmSpan) throw EUserCanceled(kMsgCanceledNewDisk);
  }
  ArchiveStream = std::make_unique<TLFNFileStream>(name, ArchiveBufferSize, false, platform::OpenMode::kReadDenyWrite);
  CurrentDisk = n - 1;
  ArchiveDate = FileDateTime(name);
  zip_name_ = name;  // the stored value: the loaded directory stays
  if (reading_) reading_ = ArchiveStream.get();
  return ArchiveStream.get();
}

void TUnBrevka::NextDiskForHeader(TZipHeaderInfo&, ByteStream*& stream) {
  stream = NextDisk(CurrentDisk + 2);
}

bool TUnBrevka::DiskLabelMatches(int n) {
  if (MultiMode() != mmSpan) return true;
  const std::string label = LeftChars(ReadVolumeLabel(UpperAscii(LeftChars(zip_name_, 3))), 11);
  return RightChars(label, 3) == ThreeDigits(n);
}

void TUnBrevka::PromptForNextDisk(TUnBrevka&, int NextDiskNumber, std::string& FName) {
  disk_prompt_used_ = true;
  if (MultiMode() == mmSpan) {
    platform::Platform& os = platform::Current();
    const platform::Cursor saved = os.GetCursor();
    os.SetCursor(platform::Cursor::kArrow);
    const std::string text =
        std::string(MessageText(kMsgInsertDisk)) + std::to_string(NextDiskNumber) + MessageText(kMsgOfMultiDiskSet);
    const platform::MessageAnswer answer = os.ShowMessageBox(text, "", platform::MessageButtons::kOkCancel);
    os.SetCursor(saved);
    if (answer != platform::MessageAnswer::kOk) FName.clear();
    return;
  }
  FName = ChangeFileExt(FName, "." + ThreeDigits(NextDiskNumber));
}

}  // namespace tovik
