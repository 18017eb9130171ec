// The shared input and output machinery: refill, bit readers, flush.
#include "decompress/decompress_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "decompress_fixture.h"
#include "support/zip_errors.h"
#include "temp_dir.h"

namespace tovik::testing {
namespace {

// One entry with its streams and host. StartEntry receives the addresses of the sibling members,
// so an Entry has to stay where it was built.
struct Entry {
  DecompressState state;
  MemoryStream archive;
  MemoryStream out;
  RecordingHost host;
  Entry(const std::string& archive_bytes, uint64_t compressed, uint64_t size, uint16_t method = 8,
        uint16_t flags = 0)
      : archive(archive_bytes) {
    state.StartEntry(&archive, &out, &host, flags, method, compressed, size);
  }
  // Reads until NextInputByte answers false. An exception from a refill passes through, and the
  // bytes gathered so far are lost.
  std::string Drain() {
    std::string bytes;
    uint8_t b;
    while (state.NextInputByte(&b)) bytes.push_back(static_cast<char>(b));
    return bytes;
  }
};

TEST(DecompressInput, NothingOnceCompressedLeftIsUsedUp) {
  Entry e("0123456789", 4, 0);
  EXPECT_EQ(e.Drain(), "0123");
  uint8_t b = 0;
  // The end is lasting: asking again gives false and, as the read count below shows, does not
  // touch the archive.
  EXPECT_FALSE(e.state.NextInputByte(&b));
  EXPECT_EQ(e.archive.Position(), 4) << "no byte past the entry is read";
  EXPECT_EQ(e.archive.reads, 1);
}

TEST(DecompressInput, RefillsInBlocksOf32768AndPumpsOncePerBlock) {
  const std::string data = RandomBytes(70000, 1);
  Entry e(data, data.size(), 0);
  EXPECT_EQ(e.Drain(), data);
  // 70000 bytes are two blocks of 32768 and one of 4464.
  EXPECT_EQ(e.archive.reads, 3);
  EXPECT_EQ(e.host.pumps, 3);
}

TEST(DecompressInput, ShortReadIsPrematureEnd) {
  // Six bytes exist where ten are declared, and the host is not spanned, so no further volume is
  // asked for.
  Entry e("abcdef", 10, 0);
  try {
    e.Drain();
    FAIL() << "no error";
  } catch (const EFatalUnzipError& error) {
    EXPECT_STREQ(error.what(), "Premature end of file reached");
  }
}

TEST(DecompressInput, ShortReadContinuesOnTheNextVolumesBeforeDecrypting) {
  // 40000 bytes over three volumes: the first block is gathered from all
  // three, then decrypted as one piece.
  const std::string plain = RandomBytes(40000, 2);
  const std::string cipher = ToyEncrypt(plain);
  // The compressed size is the total over all volumes, not the 10000 bytes the first one holds.
  // Flag bit 0 marks the entry as encrypted.
  Entry e(cipher.substr(0, 10000), cipher.size(), 0, 8, 1);
  e.host.spanned = true;
  e.host.volumes.push_back(std::make_unique<MemoryStream>(cipher.substr(10000, 15000)));
  e.host.volumes.push_back(std::make_unique<MemoryStream>(cipher.substr(25000)));
  EXPECT_EQ(e.Drain(), plain);
  EXPECT_EQ(e.host.volume_requests, 2);
  // The first block takes 10000, 15000 and 7768 bytes from the three volumes, and the remaining
  // 7232 form the second. Decrypting after each read would record 10000 first.
  EXPECT_EQ(e.host.input_decrypts, (std::vector<uint32_t>{32768, 40000 - 32768}));
  EXPECT_EQ(e.state.archive, e.host.current.get()) << "the state reads from the new volume";
}

TEST(DecompressInput, NoNextVolumeIsUserAbort) {
  Entry e("abc", 10, 0);
  // The same shortage as in the test before, but now a volume is requested, and the empty queue
  // answers null.
  e.host.spanned = true;
  try {
    e.Drain();
    FAIL() << "no error";
  } catch (const EUserCanceled& error) {
    EXPECT_STREQ(error.what(), "User Aborted Operation");
  }
}

TEST(DecompressBits, TakeBitsLowBitsFirstThenZeros) {
  Entry e("\xA5\x3C", 2, 0);
  DecompressState& s = e.state;
  // The two bytes form 0x3CA5 with the first byte lowest, so the takes of 4, 8 and 4 bits give 5,
  // CA and 3.
  EXPECT_EQ(s.TakeBits(4), 0x5u);
  EXPECT_FALSE(s.AtEndOfInput);
  EXPECT_EQ(s.TakeBits(8), 0xCAu);
  EXPECT_EQ(s.TakeBits(4), 0x3u);
  // All sixteen bits are gone, so this take finds nothing to load.
  EXPECT_EQ(s.TakeBits(5), 0u);
  EXPECT_TRUE(s.AtEndOfInput) << "no byte at all came in the last top-up";
  EXPECT_EQ(s.TakeBits(16), 0u);
}

TEST(DecompressBits, TopUpSetsEndOnlyWhenNoByteCame) {
  Entry e("\xFF", 1, 0);
  DecompressState& s = e.state;
  s.TopUpBitBuffer();
  // One byte came, fewer than a top-up could hold, and that does not yet count as the end.
  EXPECT_FALSE(s.AtEndOfInput);
  EXPECT_EQ(s.BitCount, 8);
  s.TopUpBitBuffer();
  EXPECT_TRUE(s.AtEndOfInput);
  EXPECT_EQ(s.TakeBits(9), 0xFFu) << "the remaining bits, then a zero";
}

TEST(DecompressBits, EnsureBitsPadsWithTheLastByte) {
  Entry e("\x81", 1, 0);
  uint32_t buffer = 0, count = 0;
  // The buffer and the count belong to the caller and are updated by reference. One byte exists
  // for the three needed, so 0x81 is repeated twice.
  e.state.EnsureBits(24, buffer, count);
  EXPECT_EQ(count, 24u);
  EXPECT_EQ(buffer, 0x818181u);
  // A new entry starts from LastByte 0: padding before any byte is zeros.
  e.state.StartEntry(&e.archive, &e.out, &e.host, 0, 8, 0, 0);
  // StartEntry does not know these locals, so the old bits have to be dropped here by hand.
  buffer = count = 0;
  e.state.EnsureBits(16, buffer, count);
  EXPECT_EQ(buffer, 0u);
}

TEST(DecompressState, StartEntryZeroesTheWindow) {
  DecompressState state;
  // Fills the window with a nonzero pattern first, as a fresh one might hold zeros anyway.
  std::memset(state.window.get(), 0x77, kWindowAllocSize);
  MemoryStream archive, out;
  RecordingHost host;
  state.StartEntry(&archive, &out, &host, 0, 8, 0, 0);
  for (uint32_t i = 0; i < kWindowBufferSize; ++i) ASSERT_EQ(state.window[i], 0) << i;
}

// Puts `bytes` through PutOutputByte and the final flush.
void Emit(Entry& e, const std::string& bytes) {
  for (char c : bytes) e.state.PutOutputByte(static_cast<uint8_t>(c));
  // PutOutputByte flushes by itself when the buffer is full; this call sends the remainder, which
  // would otherwise stay in the buffer.
  e.state.FlushOutputBuffer();
}

TEST(DecompressFlush, WritesChecksumsAndReports) {
  const std::string data = TextBytes(80000, 3);
  Entry e("", 0, data.size());
  Emit(e, data);
  EXPECT_EQ(e.out.bytes(), data);
  EXPECT_EQ(~e.state.Crc, Crc32Of(data));
  EXPECT_EQ(e.state.BytesWritten, data.size());
  using F = RecordingHost::Flush;
  // Each report holds the total including the block just written, the declared size and the
  // block's own length; 80000 is twice 32768 plus 14464.
  EXPECT_EQ(e.host.flushes, (std::vector<F>{{32768, 80000, 32768}, {65536, 80000, 32768}, {80000, 80000, 14464}}));
}

TEST(DecompressFlush, EmptyEntryFlushesNothing) {
  Entry e("", 0, 0);
  e.state.FlushOutputBuffer();
  EXPECT_TRUE(e.host.flushes.empty());
  EXPECT_EQ(e.out.writes, 0);
  // The register starts with all bits set, so its complement is 0 when no byte has been added.
  EXPECT_EQ(~e.state.Crc, 0u);
}

TEST(DecompressFlush, SizeCheckFailsBeforeTheBlockIsWritten) {
  const std::string data = TextBytes(40000, 4);
  // One byte less than the data. The first block of 32768 fits, and the last 7232 would bring the
  // total to 40000.
  Entry e("", 0, 39999);
  try {
    Emit(e, data);
    FAIL() << "no error";
  } catch (const EBiggerThanUncompressed& error) {
    EXPECT_STREQ(error.what(), "File is larger than uncompressed size!");
  }
  EXPECT_EQ(e.out.bytes(), data.substr(0, 32768)) << "the first block passed, the second never went out";
  EXPECT_EQ(e.host.flushes.size(), 1u);
}

TEST(DecompressFlush, SizesPast2GiBAreOrdinary) {
  // Sizes are unsigned 64-bit: an entry of 3 GiB (or 5 GiB) flushes its
  // first block and reports against the full size.
  for (uint64_t size : {uint64_t{0xC0000000}, uint64_t{5} << 30}) {
    // 3 GiB would be negative as a signed 32-bit number, and 5 GiB does not fit in 32 bits at all.
    // Writing only three bytes of it raises nothing, since a flush checks for too much output and
    // not for too little.
    Entry e("", 0, size);
    Emit(e, "abc");
    EXPECT_EQ(e.out.bytes(), "abc");
    ASSERT_EQ(e.host.flushes.size(), 1u);
    EXPECT_EQ(e.host.flushes[0].size, size);
  }
}

TEST(DecompressFlush, ShortWriteIsCantWrite) {
  Entry e("", 0, 100);
  // The stream takes 60 of the 100 bytes, so the write comes back short.
  e.out.write_budget = 60;
  try {
    Emit(e, std::string(100, 'x'));
    FAIL() << "no error";
  } catch (const ECantWriteUCF& error) {
    EXPECT_STREQ(error.what(), "Cant write uncompressed file");
  }
  // The host is told of a block only once it has been written in full.
  EXPECT_TRUE(e.host.flushes.empty());
}

TEST(DecompressFlush, StoredEntriesAreDecryptedInTheFlushOnly) {
  const std::string plain = TextBytes(50000, 5);
  struct Case {
    const char* name;
    uint16_t method, flags;
    bool decrypted;
  };
  for (const Case& c : {Case{"stored encrypted", 0, 1, true}, Case{"stored plain", 0, 0, false},
                        Case{"deflated encrypted", 8, 1, false}}) {
    SCOPED_TRACE(c.name);
    Entry e("", 0, plain.size(), c.method, c.flags);
    // Only method 0 with flag bit 0 is decrypted in the flush. Deflated data is decrypted when its
    // input is read, so it is given as plaintext here.
    const std::string given = c.decrypted ? ToyEncrypt(plain) : plain;
    // The stored path fills the output buffer itself.
    for (size_t at = 0; at < given.size(); at += kOutputBufferSize) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kOutputBufferSize, given.size() - at));
      std::memcpy(e.state.output.get(), given.data() + at, n);
      // Filling the buffer directly bypasses PutOutputByte, so the count must be set by hand
      // before the flush, which goes by it.
      e.state.OutputCount = n;
      e.state.FlushOutputBuffer();
    }
    EXPECT_EQ(e.out.bytes(), plain);
    // 50000 bytes make two buffers, 32768 and 17232, each decrypted once.
    EXPECT_EQ(e.host.stored_decrypts.size(), c.decrypted ? 2u : 0u);
    EXPECT_TRUE(e.host.input_decrypts.empty());
  }
}

TEST(DecompressFlush, WindowToOutputSplitsAtTheBufferEnd) {
  Entry e("", 0, 100000);
  const std::string a = RandomBytes(30000, 6), b = RandomBytes(32768, 7);
  std::memcpy(e.state.window.get(), a.data(), a.size());
  e.state.WindowToOutput(static_cast<uint32_t>(a.size()));
  // Overwrites the window from its start, which works because the first call has already copied
  // its bytes to the output buffer.
  std::memcpy(e.state.window.get(), b.data(), b.size());
  e.state.WindowToOutput(static_cast<uint32_t>(b.size()));
  // The second call tops the buffer up with 2768 bytes, flushes it and then stores its other
  // 30000.
  EXPECT_EQ(e.state.OutputCount, 30000u) << "one buffer went out, 30000 bytes wait";
  e.state.FlushOutputBuffer();
  EXPECT_EQ(e.out.bytes(), a + b);
  ASSERT_EQ(e.host.flushes.size(), 2u);
  EXPECT_EQ(e.host.flushes[0].flushed, 32768u);
}

}  // namespace
}  // namespace tovik::testing
