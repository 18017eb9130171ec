// The bit writer under the block output. Deflate packs bits from the least
// significant end of each byte; Huffman codes are therefore kept
// bit-reversed, and every field goes in with its low bit first.
//
// Bits gather in a 64-bit register and leave it four bytes at a time into a
// 1,024-byte buffer, which is handed to DeflateIo::WriteOutput when it fills
// and at every byte alignment. The byte stream is the same as with any
// narrower register; only the register width differs.
#ifndef TOVIK_DEFLATE_BIT_OUTPUT_H_
#define TOVIK_DEFLATE_BIT_OUTPUT_H_

#include <cstdint>

#include "deflate/deflate.h"

namespace tovik::deflate {

class BitOutput {
 public:
  static constexpr uint32_t OutputSize = 1024;

  explicit BitOutput(DeflateIo& io) : io_(io) {}
  BitOutput(const BitOutput&) = delete;
  BitOutput& operator=(const BitOutput&) = delete;

  // Appends the `length` low bits of `value` (0 to 32 bits; no bit of
  // `value` above them may be set).
  void PutBits(uint32_t value, int length) {
    PendingBits |= static_cast<uint64_t>(value) << PendingBitCount;
    PendingBitCount += length;
    if (PendingBitCount >= 32) {
      if (OutputOffset > OutputSize - 4) FlushOutput();
      uint8_t* out = OutputBuffer + OutputOffset;
      out[0] = static_cast<uint8_t>(PendingBits);
      out[1] = static_cast<uint8_t>(PendingBits >> 8);
      out[2] = static_cast<uint8_t>(PendingBits >> 16);
      out[3] = static_cast<uint8_t>(PendingBits >> 24);
      OutputOffset += 4;
      PendingBits >>= 32;
      PendingBitCount -= 32;
    }
  }

  // Pads the pending bits with zeros to a whole byte and hands everything
  // buffered to the output.
  void AlignToByte();

  // A stored block's body: byte alignment, then with `header` LEN and
  // NOT LEN (16 bits each, little-endian), then the `len` bytes at `data`,
  // handed over from `copy` (at least `len` bytes) so the output may
  // transform them in place.
  void WriteStoredBlock(const uint8_t* data, uint32_t len, bool header, uint8_t* copy);

  // Bytes handed to the output so far.
  uint64_t BytesWritten() const { return bytes_written_; }

 private:
  void FlushOutput();
  void PutPendingBytes();

  DeflateIo& io_;
  uint64_t PendingBits = 0;  // filled from the least significant bit
  int PendingBitCount = 0;   // valid bits in PendingBits, below 32 between calls
  uint32_t OutputOffset = 0;
  uint64_t bytes_written_ = 0;
  uint8_t OutputBuffer[OutputSize];
};

}  // namespace tovik::deflate

#endif  // TOVIK_DEFLATE_BIT_OUTPUT_H_
