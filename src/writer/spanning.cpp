// Spanning and blocks: in a multi-volume mode the archive is written in
// pieces, one file of the archive's name per removable disk (mmSpan) or
// numbered files of a fixed size beside each other (mmBlocks, extensions
// .001, .002, ...). A piece's capacity is VolumeRoom; an entry's data is
// compressed into a temporary file first and then split over the pieces.
#include <vector>

#include "engine/brevka.h"
#include "platform/platform.h"
#include "support/file_util.h"
#include "support/messages.h"
#include "support/path_names.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/zip_errors.h"

namespace tovik {
namespace {

constexpr int64_t kProgressChunk = 16384;  // copy step when progress is reported

}  // namespace

std::string TBrevka::BlockName(int number) const { return ChangeFileExt(ZipName(), "." + ThreeDigits(number)); }

int64_t TBrevka::ZipDriveFreeSpace() const {
  const std::string& name = ZipName();
  int drive = 0;  // the current drive
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = UpperAscii(name.substr(0, 1))[0];
    if (letter >= 'A' && letter <= 'Z') drive = letter - 'A' + 1;
  }
  return platform::Current().FreeSpace(drive);
}

int64_t TBrevka::RoomLeft() { return VolumeRoom - OutputStream->Size(); }

void TBrevka::RequireRoomOnFreshVolume(int64_t needed) {
  if (RoomLeft() < needed) throw ENotEnoughRoom(MessageText(kMsgNotEnoughRoom));
}

void TBrevka::WriteDiskLabel() {
  if (MultiMode() != mmSpan || !MultiZipInfo.WriteDiskLabels || ZipName().empty()) return;
  const std::string drive = UpperAscii(ZipName().substr(0, 1));
  if (drive != "A" && drive != "B") return;
  WriteVolumeLabel(drive + ":\\", "PKBACK# " + ThreeDigits(CurrentDisk + 1));
}

void TBrevka::NextVolume() {
  const TMultiMode mode = MultiMode();
  if (mode == mmNone) return;
  // The finished piece is closed with its errors reported: a piece that
  // did not reach the disk fails the Zip.
  OutputStream->Close();
  OutputStream.reset();
  if (mode == mmBlocks) {
    ++CurrentDisk;
    OutputName = BlockName(CurrentDisk + 1);
    VolumeRoom = MultiZipInfo.BlockSize;
  } else {
    WriteDiskLabel();
    // Without a handler the built-in prompt asks; keeping the old name
    // would delete the piece just written.
    if (OnGetNextDisk)
      OnGetNextDisk(*this, CurrentDisk + 2, OutputName);
    else
      PromptForNextDisk(*this, CurrentDisk + 2, OutputName);
    if (OutputName.empty()) throw EUserCanceled(MessageText(kMsgCanceledZip));
    ++CurrentDisk;
    if (FileExists(OutputName)) platform::Current().RemoveFile(OutputName);
    if (OnPrepareNextDisk) OnPrepareNextDisk(*this, CurrentDisk + 1);
    VolumeRoom = ZipDriveFreeSpace();
  }
  OutputStream = std::make_unique<TLFNFileStream>(OutputName, ArchiveBufferSize, FlushFilesOnClose,
                                                  platform::OpenMode::kCreate);
  NewEndRecord->EntriesOnThisDisk = 0;
}

void TBrevka::CopySpanTempToVolumes() {
  const int64_t uncompressed = CurrentEntry->UncompressedSize;
  const int64_t temp_size = SpanTempStream->Size();
  // The second half of the file's progress is the copy.
  int64_t file_total = 0, file_done = 0;
  if (OnFilePercentDone) {
    file_total = temp_size + uncompressed;
    file_done = uncompressed;
  }
  // The second pass counts the bytes really copied.
  if (OnTotalPercentDone) TotalBytes -= uncompressed - temp_size;
  const bool report = OnFilePercentDone || OnTotalPercentDone;

  if (RoomLeft() <= 0) {
    NextVolume();
    RequireRoomOnFreshVolume(1);
  }
  SpanTempStream->Seek(0, soBeginning);
  std::vector<uint8_t> buffer(report ? static_cast<size_t>(kProgressChunk) : 0);
  int64_t remaining = temp_size;
  // A full piece is left for a fresh one; a fresh one without room is an
  // error, never a silently shortened entry.
  while (remaining > 0) {
    const int64_t piece = Min64(remaining, RoomLeft());
    remaining -= piece;
    if (!report) {
      OutputStream->CopyFrom(*SpanTempStream, piece);
    } else {
      for (int64_t left = piece; left > 0;) {
        const int64_t chunk = Min64(left, kProgressChunk);
        SpanTempStream->ReadBuffer(buffer.data(), chunk);
        OutputStream->WriteBuffer(buffer.data(), chunk);
        left -= chunk;
        if (OnFilePercentDone) {
          file_done += chunk;
          OnFilePercentDone(*this, PercentOf(file_total, file_done));
        }
        if (OnTotalPercentDone) {
          BytesDone += chunk;
          OnTotalPercentDone(*this, PercentOf64(BytesDone, TotalBytes));
        }
      }
    }
    if (remaining > 0 || RoomLeft() <= 0) {
      NextVolume();
      RequireRoomOnFreshVolume(1);
    }
  }
}

}  // namespace tovik
