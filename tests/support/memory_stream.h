// A ByteStream over bytes in memory, for tests: reads, writes (growing the
// buffer), seeks, and can be told to take only a number of bytes in all and
// then fail, like a full disk.
#ifndef TOVIK_TESTS_SUPPORT_MEMORY_STREAM_H_
#define TOVIK_TESTS_SUPPORT_MEMORY_STREAM_H_

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/byte_stream.h"

namespace tovik::testing {

class MemoryStream : public ByteStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override {
    ++reads;
    if (position_ >= static_cast<int64_t>(bytes_.size()) || count <= 0) return 0;
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes_.size()) - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    ++writes;
    int64_t n = count;
    if (write_budget >= 0) {
      n = std::min<int64_t>(count, write_budget);
      write_budget -= n;
    }
    if (n <= 0) return 0;
    if (position_ + n > static_cast<int64_t>(bytes_.size())) bytes_.resize(static_cast<size_t>(position_ + n));
    std::memcpy(&bytes_[static_cast<size_t>(position_)], buffer, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  int64_t Seek(int64_t offset, int origin) override {
    ++seeks;
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : static_cast<int64_t>(bytes_.size());
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
  }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

  const std::string& bytes() const { return bytes_; }
  // Bytes the stream still takes before it fails; -1 for no limit.
  int64_t write_budget = -1;
  int reads = 0, writes = 0, seeks = 0;

 private:
  std::string bytes_;
  int64_t position_ = 0;
};

}  // namespace tovik::testing

#endif  // TOVIK_TESTS_SUPPORT_MEMORY_STREAM_H_
