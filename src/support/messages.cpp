/*
 * Maps message ids to fixed texts through one switch, and fills a number into those that hold a
 * "%d". FormatMessage builds on MessageText, so an unknown id gives an empty string from both.
 */
#include "support/messages.h"

namespace tovik {

// The results are string literals: they stay valid for the whole run and must not be freed. The
// default is "" and not null, so callers can build a std::string from any id.
const char* MessageText(int id) {
  switch (id) {
    case kMsgOpenZipFile: return "Open a Zip File";
    case kMsgZipFilter:
      return "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*";
    case kMsgCanceledDestDir: return "User canceled Set Desination Directory";
    case kMsgIndexOutOfRange: return "Index %d is out of range";
    case kMsgUserAborted: return "User Aborted Operation";
    case kMsgIncompleteZip: return "Incomplete Zip File";
    case kMsgNotValidZip: return "Not a valid zip file!";
    case kMsgInsertDisk: return "Please insert disk ";
    case kMsgOfMultiDiskSet: return " of the multi-disk set.";
    case kMsgCanceledZipName: return "User canceled setting zip file name.";
    case kMsgCanceledZip: return "User canceled Zip operation";
    case kMsgSeekError: return "Seek error";
    case kMsgInvalidSeekOrigin: return "Invalid seek origin (%d)";
    case kMsgInflateOutOfMemory: return "*** inflate out of memory ***";
    case kMsgPrematureEnd: return "Premature end of file reached";
    case kMsgReplaceExisting: return "Replace existing file ";
    case kMsgFileExistsAlert: return "File Exists Alert";
    case kMsgUnknownMethod: return "Unknown Compression Method";
    case kMsgZipError: return "Zip Error";
    case kMsgLargerThanSize: return "File is larger than uncompressed size!";
    // The final space matters: MoveOrCopyFile appends the source path directly.
    case kMsgCouldNotCopy: return "Could not copy from ";
    case kMsgError: return "Error";
    case kMsgNotEnoughRoom: return "Not enough room to write archive";
    case kMsgCantWriteUcf: return "Cant write uncompressed file";
    default: return "";
  }
}

std::string FormatMessage(int id, int value) {
  std::string text = MessageText(id);
  // Only the first "%d" is replaced and a text without one comes back unchanged;
  // kMsgIndexOutOfRange with 5 gives "Index 5 is out of range".
  const size_t pos = text.find("%d");
  if (pos != std::string::npos) text.replace(pos, 2, std::to_string(value));
  return text;
}

}  // namespace tovik
