// The zip configuration file: a copy of a multi-volume archive's central
// directory and end record beside its first volume, so the set can be
// listed from the first disk. It is the archive name with extension ".zfc";
// it holds every entry's central header (46 bytes, name, comment; no extra
// field) in archive order, then the end record and the archive comment. Its
// offsets keep their meaning for the volumes, not for this file.
//
// A failure here does not fail the Zip, whose archive is complete: the user
// is told and the file may be missing or incomplete.
#include "engine/brevka.h"
#include "platform/platform.h"
#include "support/messages.h"

namespace tovik {

void TBrevka::WriteConfigFile(const std::string& file_name) {
  platform::Platform& os = platform::Current();
  std::unique_ptr<TLFNFileStream> out;
  try {
    out = std::make_unique<TLFNFileStream>(file_name, ArchiveBufferSize, FlushFilesOnClose,
                                           platform::OpenMode::kCreate);
  } catch (const Exception&) {
    os.ShowMessageBox(kMsgCantCreateConfig, "", platform::MessageButtons::kOk);
    return;
  }
  try {
    const int count = Directory ? Directory->Count() : 0;
    for (int i = 0; i < count; ++i) {
      // The header as written into the archive, without its extra field,
      // so the announced length must say none follows.
      TZipHeaderInfo header;
      header.OEMConvert = Directory->Entry(i)->OEMConvert;
      header.CopyFrom(*Directory->Entry(i));
      header.ExtraFieldLength = 0;
      header.WriteCentral(*out);
    }
    EndRecord.Write(*out);
    out->Close();
  } catch (const Exception&) {
    os.ShowMessageBox(kMsgCantSaveConfig, "", platform::MessageButtons::kOk);
  }
}

}  // namespace tovik
