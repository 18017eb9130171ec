/*
 * Builds whole-count transfers and a default Size from the virtual Read, Write and Seek of the
 * derived stream.
 */
#include "platform/byte_stream.h"

#include <vector>

#include "platform/errors.h"

namespace tovik {

int64_t ByteStream::Size() {
  // Measuring moves the stream to its end, so the position is saved first and put back afterwards.
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void ByteStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void ByteStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t ByteStream::CopyFrom(ByteStream& source, int64_t count) {
  constexpr int64_t kChunk = 65536;
  std::vector<uint8_t> buffer(static_cast<size_t>(count < kChunk ? (count > 0 ? count : 1) : kChunk));
  int64_t done = 0;
  while (done < count) {
    // The last round takes what is left: 150000 bytes go as 65536, 65536 and 18928.
    const int64_t n = count - done < kChunk ? count - done : kChunk;
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    done += n;
  }
  return done;
}

}  // namespace tovik
