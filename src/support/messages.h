// The engine's message table. Texts are the system's own and are used as
// they stand, typos included.
#ifndef TOVIK_SUPPORT_MESSAGES_H_
#define TOVIK_SUPPORT_MESSAGES_H_

#include <string>

namespace tovik {

enum MessageId : int {
  kMsgOpenZipFile = 176,         // "Open a Zip File"
  kMsgZipFilter = 177,           // file-open dialog filter
  kMsgCanceledDestDir = 178,     // "User canceled Set Desination Directory"
  kMsgIndexOutOfRange = 179,     // "Index %d is out of range"
  kMsgUserAborted = 181,         // "User Aborted Operation"
  kMsgIncompleteZip = 182,       // "Incomplete Zip File"
  kMsgNotValidZip = 183,         // "Not a valid zip file!"
  kMsgInsertDisk = 184,          // "Please insert disk "
  kMsgOfMultiDiskSet = 185,      // " of the multi-disk set."
  kMsgCanceledZipName = 186,     // "User canceled setting zip file name."
  kMsgCanceledZip = 187,         // "User canceled Zip operation"
  kMsgSeekError = 190,           // "Seek error"
  kMsgInvalidSeekOrigin = 191,   // "Invalid seek origin (%d)"
  kMsgInflateOutOfMemory = 193,  // "*** inflate out of memory ***"
  kMsgPrematureEnd = 194,        // "Premature end of file reached"
  kMsgReplaceExisting = 195,     // "Replace existing file "
  kMsgFileExistsAlert = 196,     // "File Exists Alert"
  kMsgUnknownMethod = 197,       // "Unknown Compression Method"
  kMsgZipError = 198,            // "Zip Error"
  kMsgLargerThanSize = 199,      // "File is larger than uncompressed size!"
  kMsgCouldNotCopy = 202,        // "Could not copy from "
  kMsgError = 203,               // "Error"
  kMsgNotEnoughRoom = 204,       // "Not enough room to write archive"
  kMsgCantWriteUcf = 207,        // "Cant write uncompressed file"
};

// The text of a message; "" for an id the table does not hold.
const char* MessageText(int id);
// The text with its "%d" replaced by `value`.
std::string FormatMessage(int id, int value);

// Texts that do not come from the table.
inline constexpr const char kMsgCanceledNewDisk[] = "User canceled loading new disk.";
inline constexpr const char kMsgCantCreateConfig[] = "Unable to create Zip Configuration File to disk";
inline constexpr const char kMsgCantSaveConfig[] = "Unable to save Zip Configuration File to disk";

}  // namespace tovik

#endif  // TOVIK_SUPPORT_MESSAGES_H_
