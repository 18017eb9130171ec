// A ByteStream over an open platform File: the unbuffered file stream that
// the buffered stream of the support library wraps.
#ifndef TOVIK_PLATFORM_FILE_STREAM_H_
#define TOVIK_PLATFORM_FILE_STREAM_H_

#include <memory>
#include <string>

#include "platform/byte_stream.h"
#include "platform/platform.h"

namespace tovik::platform {

class FileStream : public ByteStream {
 public:
  // Opens `path` in `mode` through the current platform; raises EFCreateError
  // (kCreate) or EFOpenError (other modes) with the path and the system's
  // reason when that fails.
  FileStream(const std::string& path, OpenMode mode);
  ~FileStream() override;

  // Raises EReadError when the system reports a read error.
  int64_t Read(void* buffer, int64_t count) override;
  // Answers the bytes the file took (short on a full disk or an error).
  int64_t Write(const void* buffer, int64_t count) override;
  // Raises EStreamError when the system cannot seek.
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override;

  File& file() { return *file_; }
  const std::string& path() const { return path_; }
  // Closes the file; raises EWriteError when the system reports an error.
  void Close();

 private:
  std::string path_;
  std::unique_ptr<File> file_;
};

}  // namespace tovik::platform

#endif  // TOVIK_PLATFORM_FILE_STREAM_H_
