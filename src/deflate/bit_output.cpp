// Byte alignment, buffer hand-over and stored block bodies of the bit
// writer.
#include "deflate/bit_output.h"

#include <cstring>

namespace tovik::deflate {

void BitOutput::FlushOutput() {
  if (OutputOffset != 0) {
    io_.WriteOutput(OutputBuffer, OutputOffset);
    bytes_written_ += OutputOffset;
    OutputOffset = 0;
  }
}

// Moves the pending bits, padded with zeros to a whole byte, into the
// buffer (at most four bytes, since fewer than 32 bits are pending).
void BitOutput::PutPendingBytes() {
  if (OutputOffset > OutputSize - 4) FlushOutput();
  while (PendingBitCount > 0) {
    OutputBuffer[OutputOffset++] = static_cast<uint8_t>(PendingBits);
    PendingBits >>= 8;
    PendingBitCount -= 8;
  }
  PendingBits = 0;
  PendingBitCount = 0;
}

void BitOutput::AlignToByte() {
  PutPendingBytes();
  FlushOutput();
}

void BitOutput::WriteStoredBlock(const uint8_t* data, uint32_t len, bool header, uint8_t* copy) {
  PutPendingBytes();
  if (header) {
    if (OutputOffset > OutputSize - 4) FlushOutput();
    uint8_t* out = OutputBuffer + OutputOffset;
    const uint32_t complement = ~len & 0xFFFF;
    out[0] = static_cast<uint8_t>(len);
    out[1] = static_cast<uint8_t>(len >> 8);
    out[2] = static_cast<uint8_t>(complement);
    out[3] = static_cast<uint8_t>(complement >> 8);
    OutputOffset += 4;
  }
  FlushOutput();
  if (len == 0) return;
  std::memcpy(copy, data, len);
  io_.WriteOutput(copy, len);
  bytes_written_ += len;
}

}  // namespace tovik::deflate
