// Input refill, bit readers and the output flush shared by every method.
//
// The refill reads whole blocks of up to 32768 bytes and gathers a block
// across volume boundaries before it is decrypted, so the cipher never
// restarts at a volume change. The flush is the only place output leaves
// the engine: it rejects a block that would pass the header's uncompressed
// size before writing any of it.
#include "decompress/decompress_state.h"

#include <algorithm>
#include <cstring>

#include "support/crc32.h"
#include "support/messages.h"
#include "support/zip_errors.h"

namespace tovik {

const uint16_t kBitMask[17] = {0,   1,   3,    7,    15,   31,    63,    127,  255,
                               511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};

DecompressState::DecompressState()
    : input(new uint8_t[kInputBufferSize + 1]()),
      output(new uint8_t[kOutputBufferSize + 1]()),
      window(new uint8_t[kWindowAllocSize]()) {}

void DecompressState::StartEntry(ByteStream* archive_stream, ByteStream* output_stream,
                                 DecompressHost* entry_host, uint16_t entry_flags,
                                 uint16_t entry_method, uint64_t compressed_size,
                                 uint64_t uncompressed_size) {
  archive = archive_stream;
  out = output_stream;
  host = entry_host;
  flags = entry_flags;
  method = entry_method;
  CompressedLeft = compressed_size;
  HeaderCompressedLeft = compressed_size;
  UncompressedSize = uncompressed_size;
  InputPos = 0;
  InputCount = 0;
  BitBuffer = 0;
  BitCount = 0;
  AtEndOfInput = false;
  LastByte = 0;
  OutputPos = 0;
  OutputCount = 0;
  BytesWritten = 0;
  Crc = 0xFFFFFFFF;
  std::memset(window.get(), 0, kWindowBufferSize);
}

bool DecompressState::Refill() {
  host->ProcessMessages();
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kInputBufferSize, HeaderCompressedLeft));
  HeaderCompressedLeft -= n;
  int64_t got = archive->Read(input.get(), n);
  uint32_t gathered = got > 0 ? static_cast<uint32_t>(got) : 0;
  if (gathered < n && !host->CanContinueOnNextVolume())
    throw EFatalUnzipError(MessageText(kMsgPrematureEnd));
  while (gathered < n) {
    ByteStream* next = host->OpenNextVolume();
    if (next == nullptr) throw EUserCanceled(MessageText(kMsgUserAborted));
    archive = next;
    got = archive->Read(input.get() + gathered, n - gathered);
    if (got > 0) gathered += static_cast<uint32_t>(got);
  }
  InputCount = gathered;
  if (Encrypted() && gathered > 0) host->DecryptInput(input.get(), gathered);
  InputPos = 0;
  return InputCount != 0;
}

void DecompressState::TopUpBitBuffer() {
  AtEndOfInput = true;
  uint8_t byte;
  while (BitCount < 25 && NextInputByte(&byte)) {
    BitBuffer |= static_cast<uint32_t>(byte) << BitCount;
    BitCount = static_cast<uint16_t>(BitCount + 8);
    AtEndOfInput = false;
  }
}

void DecompressState::CopyToOutput(const uint8_t* data, uint32_t n) {
  // A stored encrypted entry is decrypted in the output buffer itself; every
  // other block may be written from where it lies.
  const bool in_place_ok = !(method == 0 && Encrypted());
  while (n > 0) {
    if (OutputCount == 0 && n >= kOutputBufferSize && in_place_ok) {
      WriteBlock(data, kOutputBufferSize);
      OutputPos = 0;
      data += kOutputBufferSize;
      n -= kOutputBufferSize;
      continue;
    }
    const uint32_t chunk = std::min(n, kOutputBufferSize - OutputCount);
    std::memcpy(output.get() + OutputPos, data, chunk);
    OutputPos += chunk;
    OutputCount += chunk;
    if (OutputCount == kOutputBufferSize) FlushOutputBuffer();
    data += chunk;
    n -= chunk;
  }
}

void DecompressState::FlushOutputBuffer() {
  const uint32_t m = OutputCount;
  if (m == 0) return;
  OutputPos = 0;
  if (method == 0 && Encrypted()) host->DecryptStored(output.get(), m);
  WriteBlock(output.get(), m);
  OutputCount = 0;
  OutputPos = 0;
}

void DecompressState::WriteBlock(const uint8_t* data, uint32_t m) {
  const int64_t position = out->Position();
  if (position < 0 || static_cast<uint64_t>(position) + m > UncompressedSize)
    throw EBiggerThanUncompressed(MessageText(kMsgLargerThanSize));
  if (out->Write(data, m) != static_cast<int64_t>(m)) throw ECantWriteUCF(MessageText(kMsgCantWriteUcf));
  Crc = CrcUpdate(Crc, data, m);
  BytesWritten += m;
  host->OutputFlushed(BytesWritten, UncompressedSize, m);
}

}  // namespace tovik
