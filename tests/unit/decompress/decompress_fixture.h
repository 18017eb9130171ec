// Helpers for the decompressor tests: a recording DecompressHost with
// in-memory volumes, a run of one decoder over bytes in memory, and a bit
// writer for hand-made streams (least significant bit first, Huffman codes
// with their first bit first).
#ifndef TOVIK_TESTS_UNIT_DECOMPRESS_DECOMPRESS_FIXTURE_H_
#define TOVIK_TESTS_UNIT_DECOMPRESS_DECOMPRESS_FIXTURE_H_

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decompress/decompress_state.h"
#include "memory_stream.h"
#include "support/crc32.h"
#include "support/zip_errors.h"

namespace tovik::testing {

// XOR with a running key byte: a stand-in cipher whose output depends on
// where it restarts, so a block decrypted in two pieces shows.
inline void ToyCipher(uint8_t* data, uint32_t n, uint8_t* key) {
  for (uint32_t i = 0; i < n; ++i) {
    data[i] ^= *key;
    *key = static_cast<uint8_t>(*key * 5 + 1);
  }
}
inline std::string ToyEncrypt(std::string bytes) {
  uint8_t key = 0x5A;
  ToyCipher(reinterpret_cast<uint8_t*>(&bytes[0]), static_cast<uint32_t>(bytes.size()), &key);
  return bytes;
}

class RecordingHost : public DecompressHost {
 public:
  struct Flush {
    uint64_t written, size;
    uint32_t flushed;
    bool operator==(const Flush& o) const {
      return written == o.written && size == o.size && flushed == o.flushed;
    }
  };

  void ProcessMessages() override { ++pumps; }
  bool CanContinueOnNextVolume() override { return spanned; }
  ByteStream* OpenNextVolume() override {
    ++volume_requests;
    if (cancel_on_volume) throw EUserCanceled("canceled by the test");
    if (volumes.empty()) return nullptr;
    current = std::move(volumes.front());
    volumes.pop_front();
    return current.get();
  }
  void DecryptInput(uint8_t* data, uint32_t n) override {
    input_decrypts.push_back(n);
    ToyCipher(data, n, &input_key);
  }
  void DecryptStored(uint8_t* data, uint32_t n) override {
    stored_decrypts.push_back(n);
    ToyCipher(data, n, &stored_key);
  }
  void OutputFlushed(uint64_t written, uint64_t size, uint32_t flushed) override {
    flushes.push_back({written, size, flushed});
  }

  bool spanned = false;
  bool cancel_on_volume = false;  // OpenNextVolume raises EUserCanceled
  std::deque<std::unique_ptr<MemoryStream>> volumes;  // handed out in order
  std::unique_ptr<MemoryStream> current;
  uint8_t input_key = 0x5A, stored_key = 0x5A;
  int pumps = 0, volume_requests = 0;
  std::vector<uint32_t> input_decrypts, stored_decrypts;
  std::vector<Flush> flushes;
};

// One entry decompressed from bytes in memory.
struct DecodeRun {
  std::string output;          // bytes that reached the output stream
  uint32_t crc = 0;            // complemented CRC register after the run
  std::exception_ptr error;    // what the decoder raised, if anything
  std::vector<RecordingHost::Flush> flushes;
};

using Decoder = std::function<void(DecompressState&)>;

inline DecodeRun RunDecoder(const Decoder& decoder, const std::string& compressed, uint64_t size,
                            uint16_t method = 8, uint16_t flags = 0, DecompressState* reuse = nullptr) {
  std::unique_ptr<DecompressState> own;
  DecompressState* state = reuse;
  if (state == nullptr) {
    own = std::make_unique<DecompressState>();
    state = own.get();
  }
  MemoryStream archive(compressed);
  MemoryStream out;
  RecordingHost host;
  state->StartEntry(&archive, &out, &host, flags, method, compressed.size(), size);
  DecodeRun run;
  try {
    decoder(*state);
  } catch (...) {
    run.error = std::current_exception();
  }
  run.output = out.bytes();
  run.crc = ~state->Crc;
  run.flushes = host.flushes;
  return run;
}

inline uint32_t Crc32Of(const std::string& bytes) {
  return ~CrcUpdate(0xFFFFFFFF, bytes.data(), bytes.size());
}

// Writes a bit stream least significant bit first.
class BitWriter {
 public:
  // The low n bits of value, lowest first.
  BitWriter& Bits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // A Huffman code of n bits: its most significant bit goes first.
  BitWriter& Code(uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) Bit((code >> i) & 1);
    return *this;
  }
  BitWriter& AlignToByte() {
    while (count_ != 0) Bit(0);
    return *this;
  }
  BitWriter& Bytes(const std::string& bytes) {
    AlignToByte();
    out_ += bytes;
    return *this;
  }
  // The stream so far, the last byte padded with zero bits.
  std::string Finish() const {
    std::string result = out_;
    if (count_ != 0) result.push_back(static_cast<char>(pending_));
    return result;
  }

 private:
  void Bit(uint32_t bit) {
    pending_ = static_cast<uint8_t>(pending_ | bit << count_);
    if (++count_ == 8) {
      out_.push_back(static_cast<char>(pending_));
      pending_ = 0;
      count_ = 0;
    }
  }
  std::string out_;
  uint8_t pending_ = 0;
  int count_ = 0;
};

// Canonical codes of a list of code lengths (codes with their first bit as
// the most significant).
inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  uint32_t count[17] = {}, next[17] = {};
  for (uint8_t len : lengths) ++count[len];
  count[0] = 0;
  uint32_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
  return codes;
}

}  // namespace tovik::testing

#endif  // TOVIK_TESTS_UNIT_DECOMPRESS_DECOMPRESS_FIXTURE_H_
