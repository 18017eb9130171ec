// TS_BufferStream puts one memory buffer in front of another stream so the
// many small reads and writes of the archive code reach the file in blocks;
// TLFNFileStream is that buffer around a file it opens and owns, the stream
// used for every file the engine touches.
//
// The buffer is idle, holds unread bytes (reading) or holds pending bytes
// (writing). The logical position is the wrapped stream's position plus the
// buffered offset; a seek to the current logical position costs nothing.
//
// Transfers of a whole buffer or more go straight to the wrapped stream.
//
// Failures are never dropped: a flush that fails inside Write makes Write
// answer fewer bytes than it was given, and the failure stays recorded so
// that Flush() and Close() raise. A failed flush before a read or a seek
// raises at once. Destruction flushes silently: success paths must call
// Close() (or Flush()) and let it raise.
#ifndef TOVIK_SUPPORT_BUFFERED_STREAM_H_
#define TOVIK_SUPPORT_BUFFERED_STREAM_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/file_stream.h"
#include "platform/platform.h"

namespace tovik {

enum class BufferMode { bmIdle, bmReading, bmWriting };

class TS_BufferStream : public ByteStream {
 public:
  // `target` is not owned and must outlive this stream.
  TS_BufferStream(ByteStream* target, int32_t capacity);
  ~TS_BufferStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // origin 0: from the start, 1: from the logical position, 2: back from the
  // logical end by |offset| (the sign is ignored). Raises Exception "Invalid
  // seek origin (%d)" for any other origin and "Seek error" when pending
  // bytes cannot be written first.
  int64_t Seek(int64_t offset, int origin) override;
  // The larger of the logical position and the wrapped stream's size; never
  // flushes.
  int64_t Size() override;

  // Writes the pending bytes; raises EWriteError when they (or an earlier
  // flush) did not all reach the wrapped stream.
  void Flush();

  bool FlushOnDestroy = false;
  bool Written = false;
  BufferMode Mode() const { return mode_; }

 protected:
  virtual bool FillBuffer();
  virtual bool FlushBuffer();
  // Writes pending bytes on destruction (errors are dropped there).
  void FlushSilently();
  bool write_failed() const { return write_failed_; }
  void SetTarget(ByteStream* target) { target_ = target; }

 private:
  int64_t BufferedOffset() const;

  ByteStream* target_;
  std::vector<uint8_t> data_;
  int32_t capacity_;
  int64_t cursor_ = -1;  // -1: none
  int64_t limit_ = 0;
  BufferMode mode_ = BufferMode::bmIdle;
  bool write_failed_ = false;
};

class TLFNFileStream : public TS_BufferStream {
 public:
  // Opens `path` in `mode`; raises EFOpenError or EFCreateError. With
  // `flush_on_close` and write access, closing asks the system to write the
  // file through to the disk when anything was written.
  TLFNFileStream(const std::string& path, int32_t capacity, bool flush_on_close,
                 platform::OpenMode mode);
  ~TLFNFileStream() override;

  // Flushes, writes through to the disk when asked, and closes the file;
  // raises EWriteError when any of it fails. Idempotent.
  void Close();

  platform::File& FileHandle() { return file_->file(); }
  const std::string& FileName() const { return file_->path(); }

 private:
  std::unique_ptr<platform::FileStream> file_;
  bool closed_ = false;
};

}  // namespace tovik

#endif  // TOVIK_SUPPORT_BUFFERED_STREAM_H_
