/*
 * Adapts a platform file to the stream interface, turning its negative error results into
 * exceptions or short counts. After Close, the stream reads and writes nothing and reports
 * position and size 0.
 */
#include "platform/file_stream.h"

#include "platform/errors.h"

namespace tovik::platform {

FileStream::FileStream(const std::string& path, OpenMode mode) : path_(path) {
  std::string reason;
  file_ = Current().OpenFile(path, mode, &reason);
  if (!file_) {
    const std::string text = (mode == OpenMode::kCreate ? "Cannot create file \"" : "Cannot open file \"") +
                             path + "\"" + (reason.empty() ? "" : ". " + reason);
    if (mode == OpenMode::kCreate) throw EFCreateError(text);
    throw EFOpenError(text);
  }
}

FileStream::~FileStream() = default;

int64_t FileStream::Read(void* buffer, int64_t count) {
  if (!file_) return 0;
  const int64_t n = file_->Read(buffer, count);
  // An error must not pass as a short count, which callers take for the end of the data.
  if (n < 0) throw EReadError("Cannot read from \"" + path_ + "\"");
  return n;
}

int64_t FileStream::Write(const void* buffer, int64_t count) {
  if (!file_) return 0;
  const int64_t n = file_->Write(buffer, count);
  // An error counts as zero bytes taken, so WriteBuffer sees a short write and raises.
  return n < 0 ? 0 : n;
}

int64_t FileStream::Seek(int64_t offset, int origin) {
  if (!file_) return 0;
  const int64_t pos = file_->Seek(offset, origin);
  if (pos < 0) throw EStreamError("Cannot seek in \"" + path_ + "\"");
  return pos;
}

int64_t FileStream::Size() { return file_ ? file_->Size() : 0; }

void FileStream::Close() {
  if (!file_) return;
  // Taking the handle out first leaves the stream closed even when the throw below happens, and a
  // second Close does nothing.
  std::unique_ptr<File> file = std::move(file_);
  if (!file->Close()) throw EWriteError("Cannot close \"" + path_ + "\"");
}

}  // namespace tovik::platform
