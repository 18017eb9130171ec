/*
 * Puts a single buffer between callers and a wrapped stream, holding either bytes read ahead or
 * bytes not yet written; mode_ tells which. Read and Write switch the mode themselves, writing out
 * or giving back what the other left, and Seek empties the buffer before it moves the target. A
 * failed write is remembered in write_failed_ until Flush throws it. The file variant owns its
 * file and should be ended with Close, since its destructor drops write errors.
 */
#include "support/buffered_stream.h"

#include <cstring>

#include "platform/errors.h"
#include "support/messages.h"

namespace tovik {

TS_BufferStream::TS_BufferStream(ByteStream* target, int32_t capacity)
    : target_(target), data_(static_cast<size_t>(capacity > 0 ? capacity : 1)), capacity_(capacity > 0 ? capacity : 1) {}

TS_BufferStream::~TS_BufferStream() { FlushSilently(); }

// Serves the destructors, which must not throw: an error while writing the pending bytes is
// swallowed.
void TS_BufferStream::FlushSilently() {
  if (mode_ == BufferMode::bmWriting) {
    try {
      FlushBuffer();
    } catch (...) {
    }
  }
}

// End of data and a failed read look the same here: both leave the buffer empty and idle and
// return false.
bool TS_BufferStream::FillBuffer() {
  const int64_t n = target_->Read(data_.data(), capacity_);
  cursor_ = 0;
  limit_ = n > 0 ? n : 0;
  mode_ = n > 0 ? BufferMode::bmReading : BufferMode::bmIdle;
  return n > 0;
}

// The pending bytes are given up even when the target takes too few of them, so they are not
// written twice.
bool TS_BufferStream::FlushBuffer() {
  const int64_t pending = cursor_ > 0 ? cursor_ : 0;
  bool ok = true;
  if (pending > 0) ok = target_->Write(data_.data(), pending) == pending;
  if (!ok) write_failed_ = true;
  cursor_ = 0;
  mode_ = BufferMode::bmIdle;
  return ok;
}

// Distance from the target's position to the caller's. After 4096 bytes were read ahead and 100
// consumed it is -3996; with 100 bytes waiting to be written it is +100.
int64_t TS_BufferStream::BufferedOffset() const {
  switch (mode_) {
    case BufferMode::bmReading: return cursor_ - limit_;
    case BufferMode::bmWriting: return cursor_;
    case BufferMode::bmIdle: return 0;
  }
  return 0;
}

int64_t TS_BufferStream::Read(void* buffer, int64_t count) {
  if (mode_ == BufferMode::bmWriting) {
    if (!FlushBuffer()) throw EWriteError(MessageText(kMsgSeekError));
    cursor_ = limit_ = 0;
  } else if (cursor_ < 0) {
    cursor_ = limit_ = 0;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t delivered = 0;
  while (count > 0) {
    const bool empty = mode_ != BufferMode::bmReading || cursor_ == limit_;
    if (empty && count >= capacity_) {
      // A request of a whole buffer or more goes straight to the target.
      mode_ = BufferMode::bmIdle;
      cursor_ = limit_ = 0;
      const int64_t n = target_->Read(out, count);
      if (n <= 0) break;
      out += n;
      count -= n;
      delivered += n;
      continue;
    }
    // A short count is returned when the data ends; only the bytes delivered so far are reported.
    if (empty && !FillBuffer()) break;
    const int64_t n = count < limit_ - cursor_ ? count : limit_ - cursor_;
    std::memcpy(out, data_.data() + cursor_, static_cast<size_t>(n));
    cursor_ += n;
    out += n;
    count -= n;
    delivered += n;
  }
  return delivered;
}

int64_t TS_BufferStream::Write(const void* buffer, int64_t count) {
  if (mode_ == BufferMode::bmReading) {
    // Drop the unread bytes: the wrapped stream goes back to the logical position.
    target_->Seek(cursor_ - limit_, soCurrent);
    cursor_ = 0;
    limit_ = capacity_;
  } else if (cursor_ < 0 || mode_ == BufferMode::bmIdle) {
    cursor_ = 0;
    limit_ = capacity_;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t taken = 0;
  while (count > 0) {
    if (cursor_ == 0 && count >= capacity_) {
      // Nothing pending and a whole buffer or more to write: straight to the
      // target, counting only what it took.
      mode_ = BufferMode::bmIdle;
      const int64_t n = target_->Write(in, count);
      Written = true;
      if (n != count) {
        write_failed_ = true;
        return taken + (n > 0 ? n : 0);
      }
      return taken + n;
    }
    const int64_t room = capacity_ - cursor_;
    const int64_t n = count < room ? count : room;
    std::memcpy(data_.data() + cursor_, in, static_cast<size_t>(n));
    cursor_ += n;
    mode_ = BufferMode::bmWriting;
    in += n;
    count -= n;
    taken += n;
    // Flushing as soon as the buffer is full keeps room above 0 on the next pass. With capacity 4
    // and 1 byte pending, a write of 8 copies 3, flushes, then sends 5 directly.
    if (cursor_ == capacity_) {
      if (!FlushBuffer()) {
        // The buffer's bytes did not reach the target: at most the bytes of
        // this call that were not in it count as taken, which is none.
        Written = true;
        return 0;
      }
      mode_ = BufferMode::bmWriting;
    }
  }
  if (cursor_ == 0) mode_ = BufferMode::bmIdle;
  Written = true;
  return taken;
}

int64_t TS_BufferStream::Seek(int64_t offset, int origin) {
  const int64_t position = target_->Seek(0, soCurrent) + BufferedOffset();
  int64_t target_position;
  switch (origin) {
    case soBeginning: target_position = offset; break;
    case soCurrent: target_position = position + offset; break;
    // The sign is ignored: with a size of 100, both -10 and 10 lead to 90.
    case soEnd: target_position = Size() - (offset < 0 ? -offset : offset); break;
    default: throw Exception(FormatMessage(kMsgInvalidSeekOrigin, origin));
  }
  // Asking for the position with Seek(0, soCurrent) ends here and leaves the buffer intact.
  if (target_position == position) return position;
  if (mode_ == BufferMode::bmWriting && !FlushBuffer()) throw Exception(MessageText(kMsgSeekError));
  const int64_t result = target_->Seek(target_position, soBeginning);
  // The -1 marks a buffer without a position; the next Read or Write resets it to 0.
  cursor_ = -1;
  mode_ = BufferMode::bmIdle;
  return result;
}

int64_t TS_BufferStream::Size() {
  const int64_t target_position = target_->Seek(0, soCurrent);
  const int64_t logical = target_position + BufferedOffset();
  const int64_t size = target_->Size();
  // Unflushed bytes past the target's end count too: 100 on the target plus 20 pending there give
  // 120.
  return logical > size ? logical : size;
}

void TS_BufferStream::Flush() {
  if (mode_ == BufferMode::bmWriting) FlushBuffer();
  if (write_failed_) throw EWriteError("Stream write error");
}

TLFNFileStream::TLFNFileStream(const std::string& path, int32_t capacity, bool flush_on_close,
                               platform::OpenMode mode)
    : TS_BufferStream(nullptr, capacity) {
  // The base starts with a null target because file_ does not exist until the base is built.
  file_ = std::make_unique<platform::FileStream>(path, mode);
  SetTarget(file_.get());
  FlushOnDestroy = flush_on_close && (mode == platform::OpenMode::kCreate || mode == platform::OpenMode::kWrite);
}

TLFNFileStream::~TLFNFileStream() {
  if (closed_) return;
  // Must happen here, as file_ is already destroyed when the base destructor runs.
  FlushSilently();
  if (FlushOnDestroy && Written) file_->file().FlushToDisk();
}

void TLFNFileStream::Close() {
  if (closed_) return;
  // Set before Flush, so that the destructor does not repeat the work if Flush throws.
  closed_ = true;
  Flush();
  if (FlushOnDestroy && Written && !file_->file().FlushToDisk())
    throw EWriteError("Cannot write \"" + file_->path() + "\" through to the disk");
  file_->Close();
}

}  // namespace tovik
