// The input and output machinery every decompression method shares: an
// input buffer refilled from the archive (crossing to the next volume and
// decrypting as it goes), two bit readers, the window, and an output buffer
// whose flush checks the size, writes, keeps the CRC-32 and reports
// progress.
//
// Bits are taken least significant bit first: a byte read from the input is
// placed above the bits already held, and taking n bits returns the low n.
//
// The three buffers are allocated zeroed once per extraction run; the first
// kWindowBufferSize bytes of the window are zeroed again at the start of
// every entry, so nothing ever reads memory that was not written, nor the
// bytes of an earlier entry (a distance reaching before the start of an
// entry gives zeros).
//
// The extraction driver owns one DecompressState per run and supplies a
// DecompressHost for the services that belong to the component (volume
// changes, decryption events, progress events, the message pump).
#ifndef TOVIK_DECOMPRESS_DECOMPRESS_STATE_H_
#define TOVIK_DECOMPRESS_DECOMPRESS_STATE_H_

#include <cstdint>
#include <memory>

#include "platform/byte_stream.h"

namespace tovik {

constexpr uint32_t kInputBufferSize = 32768;   // allocated with one spare byte
constexpr uint32_t kOutputBufferSize = 32768;  // allocated with one spare byte
// The part of the window every method shares and that is zeroed per entry:
// the 32 KiB sliding window of inflate and explode, unshrink's code tables,
// unreduce's window and follower sets.
constexpr uint32_t kWindowBufferSize = 32780;
// Inflate and explode decode into a linear span behind the 32 KiB history:
// window bytes 32768 on, four output blocks of 32768 bytes, plus room for
// the longest match and word-wide copies to run over. Each block is written
// out when it is full; a full span slides down to its last 32 KiB.
constexpr uint32_t kWindowHistory = 32768;
constexpr uint32_t kWindowSpanEnd = kWindowHistory + 4 * kOutputBufferSize;
constexpr uint32_t kWindowAllocSize = kWindowSpanEnd + 1024;

// Bit masks 2^n - 1 for n = 0 to 16, shared by every decompressor.
extern const uint16_t kBitMask[17];

class DecompressHost {
 public:
  virtual ~DecompressHost() = default;
  // Once per input refill (the host pumps messages when DoProcessMessages).
  virtual void ProcessMessages() = 0;
  // Whether a short read may go on in the next volume: the set spans
  // volumes and the component has an OnGetNextDisk handler.
  virtual bool CanContinueOnNextVolume() = 0;
  // Opens the next volume (current + 2, counted from 1) and answers its
  // stream at its start; null when none came back. May raise EUserCanceled.
  virtual ByteStream* OpenNextVolume() = 0;
  // Decrypts `n` input bytes of an encrypted entry in place (OnDecrypt when
  // the component has one, else the traditional cipher). Not for stored.
  virtual void DecryptInput(uint8_t* data, uint32_t n) = 0;
  // Decrypts `n` bytes of an encrypted stored entry in place, always with
  // the traditional cipher.
  virtual void DecryptStored(uint8_t* data, uint32_t n) = 0;
  // After every flush of `flushed` bytes; `written` is the entry's total
  // so far and `size` its uncompressed size from the header.
  virtual void OutputFlushed(uint64_t written, uint64_t size, uint32_t flushed) = 0;
};

class DecompressState {
 public:
  DecompressState();
  DecompressState(const DecompressState&) = delete;
  DecompressState& operator=(const DecompressState&) = delete;

  // Buffers, allocated zeroed for the run.
  std::unique_ptr<uint8_t[]> input;   // kInputBufferSize + 1
  std::unique_ptr<uint8_t[]> output;  // kOutputBufferSize + 1
  std::unique_ptr<uint8_t[]> window;  // kWindowAllocSize

  // The entry being decompressed (set by StartEntry).
  ByteStream* archive = nullptr;  // current volume; replaced at a volume change
  ByteStream* out = nullptr;      // the output file (or a sink when testing)
  DecompressHost* host = nullptr;
  uint16_t flags = 0;   // general purpose flags of the entry
  uint16_t method = 0;  // compression method of the entry

  // Per-entry counters. Sizes and counts are unsigned 64-bit: entries of
  // 2 GiB and more are ordinary.
  uint64_t CompressedLeft = 0;        // bytes NextInputByte may still deliver
  uint64_t UncompressedSize = 0;      // output length from the header
  uint64_t HeaderCompressedLeft = 0;  // still to be read into the input buffer
  uint32_t InputPos = 0;              // index of the next byte in `input`
  uint32_t InputCount = 0;            // bytes left in `input`
  uint32_t BitBuffer = 0;             // shared bit buffer of TakeBits
  uint16_t BitCount = 0;              // valid bits in BitBuffer (16-bit, wraps)
  bool AtEndOfInput = false;          // the last top-up read no byte at all
  uint16_t LastByte = 0;              // the byte most recently handed to a bit reader
  uint32_t OutputPos = 0;             // index of the next byte in `output`
  uint32_t OutputCount = 0;           // bytes held in `output`
  uint64_t BytesWritten = 0;          // bytes of this entry flushed so far
  uint32_t Crc = 0xFFFFFFFF;          // running CRC-32 register

  // Resets every per-entry field, zeroes the window and sets the sizes.
  // `compressed_size` excludes the 12-byte encryption header. The archive
  // stream must stand at the entry's data.
  void StartEntry(ByteStream* archive_stream, ByteStream* output_stream, DecompressHost* entry_host,
                  uint16_t entry_flags, uint16_t entry_method, uint64_t compressed_size,
                  uint64_t uncompressed_size);

  bool Encrypted() const { return (flags & 1) != 0; }

  // Delivers the next compressed byte into *byte; false once CompressedLeft
  // is used up (nothing more is read from the archive then). Raises
  // EFatalUnzipError "Premature end of file reached" on a short read that
  // cannot continue on another volume.
  bool NextInputByte(uint8_t* byte) {
    if (CompressedLeft == 0) return false;
    --CompressedLeft;
    if (InputCount == 0 && !Refill()) return false;
    *byte = input[InputPos++];
    --InputCount;
    return true;
  }
  // Fills BitBuffer until BitCount >= 25 or no byte comes; sets AtEndOfInput
  // only when not a single byte came.
  void TopUpBitBuffer();
  // n = 1 to 16. Once the input is used up, the remaining bits and then
  // zeros; BitCount wraps in 16 bits as it runs below zero.
  uint32_t TakeBits(int n) {
    if (BitCount < n) TopUpBitBuffer();
    const uint32_t value = BitBuffer & kBitMask[n];
    BitBuffer >>= n;
    BitCount = static_cast<uint16_t>(BitCount - n);
    return value;
  }
  // Caller-held bit buffers (explode). Past the end of input the count still
  // grows by 8 and LastByte, the last byte delivered, is ORed in again.
  void EnsureBits(int n, uint32_t& buffer, uint32_t& count) {
    while (count < static_cast<uint32_t>(n)) {
      uint8_t byte;
      if (NextInputByte(&byte)) LastByte = byte;
      buffer |= static_cast<uint32_t>(LastByte) << count;
      count += 8;
    }
  }
  static void DropBits(int n, uint32_t& buffer, uint32_t& count) {
    buffer >>= n;
    count -= static_cast<uint32_t>(n);
  }

  void PutOutputByte(uint8_t byte) {
    output[OutputPos++] = byte;
    if (++OutputCount == kOutputBufferSize) FlushOutputBuffer();
  }
  // Copies window bytes 0 to n - 1 into the output buffer, flushing as it fills.
  void WindowToOutput(uint32_t n) { CopyToOutput(window.get(), n); }
  // The same for any bytes: appended to the output buffer, flushed each time
  // it holds kOutputBufferSize bytes. A whole block handed over while the
  // buffer is empty is flushed straight from `data` (never modified).
  void CopyToOutput(const uint8_t* data, uint32_t n);
  // Decrypts (stored entries), checks the size (EBiggerThanUncompressed),
  // writes (ECantWriteUCF on a short write), updates Crc and reports. Does
  // nothing when the buffer is empty.
  void FlushOutputBuffer();

 private:
  // Reads the next block of at most kInputBufferSize bytes into `input`;
  // false when no byte came.
  bool Refill();
  // Steps 3 to 7 of a flush, for m bytes at `data`.
  void WriteBlock(const uint8_t* data, uint32_t m);
};

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_DECOMPRESS_STATE_H_
