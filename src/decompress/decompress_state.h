// The input and output machinery every decompression method shares: an
// input buffer refilled from the archive (crossing to the next volume and
// decrypting as it goes), two bit readers, the window, and an output buffer
// whose flush checks the size, writes, keeps the CRC-32 and reports
// progress.
//
// Bits are taken least significant bit first. The three buffers are
// allocated zeroed once per extraction run; the window is zeroed again at
// the start of every entry, so nothing ever reads memory that was not
// written, nor the bytes of an earlier entry.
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
constexpr uint32_t kWindowBufferSize = 32780;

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
  std::unique_ptr<uint8_t[]> window;  // kWindowBufferSize

  // The entry being decompressed (set by StartEntry).
  ByteStream* archive = nullptr;  // current volume; replaced at a volume change
  ByteStream* out = nullptr;      // the output file (or a sink when testing)
  DecompressHost* host = nullptr;
  uint16_t flags = 0;   // general purpose flags of the entry
  uint16_t method = 0;  // compression method of the entry

  // Per-entry counters. Sizes and counts are unsigned 64-bit: entries of
  // 2 GiB and more are ordinary.
  uint64_t CompressedLeft = 0;    // bytes NextInputByte may still deliver
  uint64_t UncompressedSize = 0;  // output length from the header
  uint64_t HeaderCompressedLeft = 0;  // still to be read into the input buffer
  uint32_t InputPos = 0;          // index of the next byte in `input`
  uint32_t InputCount = 0;        // bytes left in `input`
  uint32_t BitBuffer = 0;         // shared bit buffer of TakeBits
  uint16_t BitCount = 0;
  bool AtEndOfInput = false;      // the last top-up read no byte at all
  uint16_t LastByte = 0;          // the byte most recently handed to EnsureBits
  uint32_t OutputPos = 0;         // index of the next byte in `output`
  uint32_t OutputCount = 0;       // bytes held in `output`
  uint64_t BytesWritten = 0;      // bytes of this entry flushed so far
  uint32_t Crc = 0xFFFFFFFF;      // running CRC-32 register

  // Resets every per-entry field, zeroes the window and sets the sizes.
  // `compressed_size` excludes the 12-byte encryption header.
  void StartEntry(ByteStream* archive_stream, ByteStream* output_stream, DecompressHost* entry_host,
                  uint16_t entry_flags, uint16_t entry_method, uint64_t compressed_size,
                  uint64_t uncompressed_size);

  bool Encrypted() const { return (flags & 1) != 0; }

  // Delivers the next compressed byte into *byte; false once CompressedLeft
  // is used up. Raises EFatalUnzipError "Premature end of file reached" on a
  // short read that cannot continue on another volume.
  bool NextInputByte(uint8_t* byte);
  // Fills BitBuffer until BitCount >= 25 or no byte comes; sets AtEndOfInput
  // only when not a single byte came.
  void TopUpBitBuffer();
  // n = 1 to 16; past the end of input the remaining bits, then zeros.
  uint32_t TakeBits(int n);
  // Caller-held bit buffers (inflate, explode). Past the end of input the
  // count still grows and LastByte is ORed in again.
  void EnsureBits(int n, uint32_t& buffer, uint32_t& count);
  static void DropBits(int n, uint32_t& buffer, uint32_t& count) {
    buffer >>= n;
    count -= static_cast<uint32_t>(n);
  }

  void PutOutputByte(uint8_t byte) {
    output[OutputPos++] = byte;
    if (++OutputCount == kOutputBufferSize) FlushOutputBuffer();
  }
  // Copies window bytes 0 to n - 1 into the output buffer, flushing as it fills.
  void WindowToOutput(uint32_t n);
  // Decrypts (stored entries), checks the size (EBiggerThanUncompressed),
  // writes (ECantWriteUCF on a short write), updates Crc and reports.
  void FlushOutputBuffer();

 private:
  void Refill();
};

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_DECOMPRESS_STATE_H_
