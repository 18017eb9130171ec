// Shared by the decoder fuzz targets: one entry decoded from bytes in
// memory into a sink, with a host that does nothing. The engine's own
// errors (a size check, a premature end) are expected outcomes; anything
// else that escapes, and every memory error, is a finding.
#ifndef TOVIK_TESTS_FUZZ_FUZZ_DECODER_H_
#define TOVIK_TESTS_FUZZ_FUZZ_DECODER_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "decompress/decompress_state.h"
#include "platform/errors.h"

namespace tovik::fuzz {

// Largest output a fuzz input may ask for: decoders that count output bytes
// pad past the end of the data until they have produced it.
constexpr uint64_t kMaxOutput = 1 << 20;

class InputStream : public ByteStream {
 public:
  InputStream(const uint8_t* data, size_t size) : data_(data), size_(static_cast<int64_t>(size)) {}
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::min<int64_t>(count, size_ - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override {
    position_ = origin == soBeginning ? offset : origin == soCurrent ? position_ + offset : size_ + offset;
    return position_;
  }

 private:
  const uint8_t* data_;
  int64_t size_;
  int64_t position_ = 0;
};

// Keeps what is written (up to kMaxOutput plus one block).
class OutputStream : public ByteStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override {
    bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    return count;
  }
  int64_t Seek(int64_t, int) override { return static_cast<int64_t>(bytes.size()); }
  std::string bytes;
};

class QuietHost : public DecompressHost {
 public:
  void ProcessMessages() override {}
  bool CanContinueOnNextVolume() override { return false; }
  ByteStream* OpenNextVolume() override { return nullptr; }
  void DecryptInput(uint8_t*, uint32_t) override {}
  void DecryptStored(uint8_t*, uint32_t) override {}
  void OutputFlushed(uint64_t, uint64_t, uint32_t) override {}
};

// Decodes `data` with `decoder` as an entry of method `method`, flags
// `flags` and uncompressed size `size`. Answers whether the decoder ended
// without an error; `out` receives what reached the output.
template <typename Decoder>
bool DecodeEntry(Decoder decoder, const uint8_t* data, size_t size, uint16_t method, uint16_t flags,
                 uint64_t uncompressed, std::string* out) {
  DecompressState state;
  InputStream in(data, size);
  OutputStream sink;
  QuietHost host;
  state.StartEntry(&in, &sink, &host, flags, method, size, uncompressed);
  bool ok = true;
  try {
    decoder(state);
  } catch (const Exception&) {
    ok = false;  // the engine's own errors: a size check, a short read
  }
  if (sink.bytes.size() > uncompressed) __builtin_trap();  // the size check let too much through
  if (out != nullptr) *out = std::move(sink.bytes);
  return ok;
}

// A little-endian 24-bit size from the input's header, at most kMaxOutput.
inline uint64_t SizeFrom(const uint8_t* p) {
  return std::min<uint64_t>(kMaxOutput, p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16);
}

}  // namespace tovik::fuzz

#endif  // TOVIK_TESTS_FUZZ_FUZZ_DECODER_H_
