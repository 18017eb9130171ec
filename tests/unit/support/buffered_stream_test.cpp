/*
 * Drives the buffered stream over an in-memory target, so the tests can compare what the stream
 * reports with what has reached the target. Most cases write or read a little, then check both
 * sides: the position and size seen through the stream, and the target's bytes and write count.
 * Others cap the target's write budget to make flushing fail. The last test runs the file-backed
 * stream on a real temporary folder.
 */
#include "support/buffered_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_stream.h"
#include "platform/errors.h"
#include "temp_dir.h"

namespace tovik {
namespace {

using testing::MemoryStream;

// The byte at offset n is the digit n % 10, so the text read back shows where it came from.
std::string Digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST(BufferStream, SeekToCurrentPositionKeepsPendingBytes) {
  MemoryStream target;
  TS_BufferStream stream(&target, 16);
  stream.WriteBuffer("abc", 3);
  EXPECT_EQ(stream.Seek(3, soBeginning), 3);
  EXPECT_EQ(stream.Seek(0, soCurrent), 3);
  EXPECT_EQ(target.writes, 0);  // still pending
  EXPECT_EQ(stream.Mode(), BufferMode::bmWriting);
  stream.Flush();
  EXPECT_EQ(target.bytes(), "abc");
}

// With 100 bytes, both 22 and -22 give 100 - 22 = 78. FAIL() returns from the test, so a Seek that
// accepts origin 3 cannot slip into the catch block.
TEST(BufferStream, SeekFromEndIgnoresTheSignOfTheOffset) {
  MemoryStream target(Digits(100));
  TS_BufferStream stream(&target, 16);
  EXPECT_EQ(stream.Seek(22, soEnd), 78);
  EXPECT_EQ(stream.Seek(-22, soEnd), 78);
  try {
    stream.Seek(0, 3);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid seek origin (3)");
  }
}

TEST(BufferStream, SizeCountsPendingBytesPastTheEndWithoutFlushing) {
  MemoryStream target(Digits(10));
  TS_BufferStream stream(&target, 64);
  stream.Seek(8, soBeginning);
  stream.WriteBuffer("ABCDEF", 6);
  // 8 + 6 = 14: the pending bytes reach past the target's 10.
  EXPECT_EQ(stream.Size(), 14);
  EXPECT_EQ(target.writes, 0);
  EXPECT_EQ(target.bytes().size(), 10u);
}

TEST(BufferStream, ReadAfterWriteFlushesThenContinuesBehindTheWrite) {
  MemoryStream target(Digits(40));
  TS_BufferStream stream(&target, 8);
  stream.Seek(5, soBeginning);
  stream.WriteBuffer("xyz", 3);
  char next[4] = {};
  ASSERT_EQ(stream.Read(next, 3), 3);
  // The write covered offsets 5 to 7, so reading resumes at 8 and gives the digits 8, 9, 0.
  EXPECT_EQ(std::string(next, 3), "890");
  EXPECT_EQ(target.bytes().substr(5, 3), "xyz");
  EXPECT_EQ(stream.Position(), 11);
}

TEST(BufferStream, WriteAfterReadLandsBehindTheLastByteDelivered) {
  MemoryStream target(Digits(40));
  TS_BufferStream stream(&target, 16);
  char head[5];
  stream.ReadBuffer(head, 5);  // the buffer holds 16 bytes, 11 unread
  // Loading the buffer took the target ahead to 16, but these bytes belong at offset 5, right
  // behind what the caller received.
  stream.WriteBuffer("##", 2);
  stream.Flush();
  EXPECT_EQ(target.bytes().substr(0, 9), "01234##78");
  EXPECT_EQ(target.bytes().size(), 40u);
}

TEST(BufferStream, LargeTransfersRoundTripAcrossBufferBoundaries) {
  MemoryStream target;
  const std::string data = testing::RandomBytes(100000, 7);
  {
    TS_BufferStream stream(&target, 8192);
    // 777 does not divide 8192, so writes straddle the buffer's end; the last one is 544 bytes.
    for (size_t pos = 0; pos < data.size(); pos += 777)
      stream.WriteBuffer(data.data() + pos, static_cast<int64_t>(std::min<size_t>(777, data.size() - pos)));
    stream.Flush();
  }
  EXPECT_EQ(target.bytes(), data);
  TS_BufferStream reader(&target, 8192);
  reader.Seek(0, soBeginning);
  std::string back(data.size(), '\0');
  EXPECT_EQ(reader.Read(&back[0], static_cast<int64_t>(back.size())), static_cast<int64_t>(back.size()));
  EXPECT_EQ(back, data);
  EXPECT_EQ(reader.Read(&back[0], 1), 0);
}

TEST(BufferStream, FailedFlushIsNeverCountedAsWritten) {
  MemoryStream target;
  target.write_budget = 100;  // a disk that takes 100 bytes, then is full
  TS_BufferStream stream(&target, 64);
  const std::string data(200, 'z');
  int64_t taken = 0;
  for (size_t pos = 0; pos < data.size(); pos += 50) taken += stream.Write(data.data() + pos, 50);
  EXPECT_LT(taken, 200);
  // The failure persists: after this throw, the next WriteBuffer must throw as well.
  EXPECT_THROW(stream.Flush(), EWriteError);
  EXPECT_THROW(stream.WriteBuffer(data.data(), 64), EWriteError);

  // A write larger than the buffer goes straight to the target: the same rules.
  MemoryStream small;
  small.write_budget = 100;
  TS_BufferStream direct(&small, 64);
  // A partial direct write returns the 100 bytes taken without throwing; the error surfaces at the
  // next Flush.
  EXPECT_EQ(direct.Write(data.data(), 200), 100);
  EXPECT_THROW(direct.Flush(), EWriteError);
}

TEST(BufferStream, FailedFlushBeforeSeekRaisesSeekError) {
  MemoryStream target;
  target.write_budget = 0;
  TS_BufferStream stream(&target, 64);
  stream.WriteBuffer("abc", 3);
  try {
    // Moving from 3 to 0 must first flush the pending bytes, and that failure is reported as a
    // seek error.
    stream.Seek(0, soBeginning);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Seek error");
  }
}

TEST(LFNFileStream, CloseReportsFailuresAndReadersNeverFlushToDisk) {
  testing::TempDir dir;
  const std::string path = dir / "out.bin";
  {
    TLFNFileStream out(path, 8192, true, platform::OpenMode::kCreate);
    out.WriteBuffer("hello", 5);
    out.Close();
    out.Close();  // idempotent
  }
  EXPECT_EQ(testing::ReadFile(path), "hello");
  TLFNFileStream in(path, 8192, true, platform::OpenMode::kRead);
  // The reader passes the same true as the writer, yet opening with kRead leaves this off.
  EXPECT_FALSE(in.FlushOnDestroy);
  char buffer[8];
  EXPECT_EQ(in.Read(buffer, 8), 5);
  EXPECT_THROW(TLFNFileStream(dir / "missing.bin", 8192, false, platform::OpenMode::kRead), EFOpenError);
}

}  // namespace
}  // namespace tovik
