// The engine's exception family. Each class carries its message text; the
// texts come from the message table (support/messages.h).
#ifndef TOVIK_SUPPORT_ZIP_ERRORS_H_
#define TOVIK_SUPPORT_ZIP_ERRORS_H_

#include "platform/errors.h"

namespace tovik {

#define TOVIK_DECLARE_ERROR(Name)          \
  class Name : public Exception {          \
   public:                                 \
    using Exception::Exception;            \
  }

TOVIK_DECLARE_ERROR(EBadZipFile);              // directory cannot be read or rebuilt
TOVIK_DECLARE_ERROR(EIncompleteZip);           // no end record: perhaps a part of a set
TOVIK_DECLARE_ERROR(ENotAZipFile);             // no end record and not taken as a set
TOVIK_DECLARE_ERROR(EFatalUnzipError);         // archive data ends early
TOVIK_DECLARE_ERROR(EUserCanceled);            // a dialog, prompt or event said stop
TOVIK_DECLARE_ERROR(EBiggerThanUncompressed);  // output passes the stored size
TOVIK_DECLARE_ERROR(ENotEnoughRoom);           // the archive output took fewer bytes
TOVIK_DECLARE_ERROR(ECantWriteUCF);            // an extracted file took fewer bytes
// An archive would pass a limit of the format (4 GiB sizes and offsets,
// 65535 entries): refused before any wrapped value reaches a file.
TOVIK_DECLARE_ERROR(EArchiveLimit);

#undef TOVIK_DECLARE_ERROR

}  // namespace tovik

#endif  // TOVIK_SUPPORT_ZIP_ERRORS_H_
