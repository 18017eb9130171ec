// The component's event types. Every event is optional (called only when
// assigned); its first parameter is the component; a reference parameter is
// an in-out value the handler may change (skip, retry, stop, a new name or
// password).
#ifndef TOVIK_ENGINE_EVENTS_H_
#define TOVIK_ENGINE_EVENTS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "engine/settings.h"

namespace tovik {

// A forward declaration is enough because the signatures below take the component by reference; a
// handler that uses its members needs the full definition in its own source file. Calling an empty
// std::function throws std::bad_function_call, so code that fires an event has to test it first.
class TUnBrevka;
// TStartZipEvent passes this by non-const reference while its FName is const, so a handler can
// change the header or set Skip but cannot rename the file through FName. The handler works on the
// caller's object, so its changes are still there when it returns.
class TZipHeaderInfo;
// TStartZipInfoEvent hands this over as a changeable reference. A handler that wants another
// archive comment should call SetZipComment, which sets text and length together; raising
// ZipCommentLength alone, with no text held, makes TEndCentral::Write throw.
class TEndCentral;

using TStartUnZipInfoEvent =
    std::function<void(TUnBrevka& Sender, int NumFiles, int64_t TotalBytes, bool& StopNow)>;
using TStartUnZipEvent =
    std::function<void(TUnBrevka& Sender, int FileIndex, std::string& FName, bool& Skip)>;
using TEndUnZipEvent = std::function<void(TUnBrevka& Sender, int FileIndex, const std::string& FName)>;
using TPromptForOverwriteEvent =
    std::function<void(TUnBrevka& Sender, bool& OverWriteIt, int FileIndex, std::string& FName)>;
using TSkippingFileEvent = std::function<void(TUnBrevka& Sender, TSkipReason Reason,
                                              const std::string& FName, int FileIndex, bool& Retry)>;
using TBadPasswordEvent =
    std::function<void(TUnBrevka& Sender, int FileIndex, std::string& NewPassword)>;
using TBadCRCEvent =
    std::function<void(TUnBrevka& Sender, uint32_t CalcCRC, uint32_t StoredCRC, int FileIndex)>;
using TInCompleteZipEvent = std::function<void(TUnBrevka& Sender, TIncompleteZipMode& IncompleteMode)>;
using TGetNextDiskEvent = std::function<void(TUnBrevka& Sender, int NextDisk, std::string& FName)>;
using TFileCountEvent = std::function<void(TUnBrevka& Sender, int FileCount)>;
using TGetNextBufferEvent =
    std::function<void(TUnBrevka& Sender, uint8_t*& Buffer, const std::string& FName, int AmountUsed,
                       int BufferNum, bool& Quit)>;
using TCryptEvent =
    std::function<void(TUnBrevka& Sender, uint8_t* buffer, int length, const std::string& Password)>;
using TPercentDoneEvent = std::function<void(TUnBrevka& Sender, int Percent)>;
using TStartZipInfoEvent = std::function<void(TUnBrevka& Sender, int NumFiles, int64_t TotalBytes,
                                              TEndCentral& EndCentralRecord, bool& StopNow)>;
using TStartZipEvent =
    std::function<void(TUnBrevka& Sender, const std::string& FName, TZipHeaderInfo& ZipHeader, bool& Skip)>;
using TEndZipEvent = std::function<void(TUnBrevka& Sender, const std::string& FName, int64_t UncompressedSize,
                                        int64_t CompressedSize, int64_t CurrentZipSize)>;
using TFileSkipEvent = std::function<void(TUnBrevka& Sender, const std::string& FName, bool& Skip)>;
using TFileNameEvent = std::function<void(TUnBrevka& Sender, const std::string& FName)>;
using TUpdateEvent = std::function<void(TUnBrevka& Sender, TUpdateAction UDAction, int FileIndex)>;
using TDiskNumberEvent = std::function<void(TUnBrevka& Sender, int DiskNum)>;

}  // namespace tovik

#endif  // TOVIK_ENGINE_EVENTS_H_
