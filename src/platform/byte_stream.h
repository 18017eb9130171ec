// The seekable byte stream every record and engine I/O goes through.
//
// Read and Write report the bytes actually moved; the helpers ReadBuffer,
// WriteBuffer and CopyFrom turn a short transfer into an exception. Offsets
// and sizes are 64-bit everywhere, also in the 32-bit build.
#ifndef TOVIK_PLATFORM_BYTE_STREAM_H_
#define TOVIK_PLATFORM_BYTE_STREAM_H_

#include <cstdint>

namespace tovik {

enum SeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class ByteStream {
 public:
  ByteStream() = default;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  virtual ~ByteStream() = default;

  // Delivers up to count bytes; fewer only at the end of the data.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Takes up to count bytes; fewer means the bytes did not reach the target.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves to offset from origin and answers the new position.
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  virtual int64_t Size();
  int64_t Position() { return Seek(0, soCurrent); }

  // Reads exactly count bytes or raises EReadError.
  void ReadBuffer(void* buffer, int64_t count);
  // Writes exactly count bytes or raises EWriteError.
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source's current position; raises on a short
  // read or write. Answers the bytes copied.
  int64_t CopyFrom(ByteStream& source, int64_t count);
};

}  // namespace tovik

#endif  // TOVIK_PLATFORM_BYTE_STREAM_H_
