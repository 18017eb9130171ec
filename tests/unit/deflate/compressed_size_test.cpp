// Compressed sizes: a table over a generated corpus against zlib's raw
// deflate at the same level (same window, hash and level parameters, other
// block splitting), which catches ratio regressions; and the size reported
// for an entry past 2^32 bits of output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "deflate_fixture.h"

namespace tovik::deflate::testing {
namespace {

TEST(DeflateCompressedSize, WithinOnePercentOfZlibAtEachLevel) {
  struct Sample {
    const char* name;
    std::string data;
  };
  std::string mixed;
  for (uint32_t i = 0; mixed.size() < 400000; ++i) {
    mixed += Text(3000 + i % 5000, i + 1) + BinaryRecords(2000 + i % 3000, i + 2) + SkewedBytes(500, i + 3);
  }
  std::string runs;
  for (uint32_t i = 0; runs.size() < 300000; ++i) {
    runs += std::string(1 + (i * 7919) % 300, static_cast<char>(i % 5)) + Text(1 + i % 40, i);
  }
  const Sample corpus[] = {
      {"text", Text(500000, 111)},
      {"binary records", BinaryRecords(400000, 112)},
      {"mixed", mixed},
      {"distant matches", DistantMatches(400000, 113)},
      {"runs", runs},
  };
  Compressor compressor;
  uint64_t ours_total = 0;
  uint64_t zlib_total = 0;
  for (const Sample& sample : corpus) {
    for (int level = 1; level <= 9; ++level) {
      SCOPED_TRACE(std::string(sample.name) + ", level " + std::to_string(level));
      const uint64_t ours = compressor.Run(level, sample.data).stream.size();
      const uint64_t zlib = ZlibDeflateSize(level, sample.data);
      std::printf("%-16s level %d  ours %8llu  zlib %8llu  ratio %.4f\n", sample.name, level,
                  static_cast<unsigned long long>(ours), static_cast<unsigned long long>(zlib),
                  static_cast<double>(ours) / static_cast<double>(zlib));
      EXPECT_LE(static_cast<double>(ours), static_cast<double>(zlib) * 1.01);
      EXPECT_GE(static_cast<double>(ours), static_cast<double>(zlib) * 0.99);
      ours_total += ours;
      zlib_total += zlib;
    }
  }
  EXPECT_LE(static_cast<double>(ours_total), static_cast<double>(zlib_total) * 1.01);
}

// More than 512 MiB of compressed output: the size must not wrap at 2^32
// bits, and must equal the bytes actually handed to WriteOutput.
constexpr uint64_t kPastFourGigabits = 513ull << 20;  // random input bytes

TEST(DeflateCompressedSize, EntryPastFourGigabitsOfOutput) {
  class RandomSource : public DeflateIo {
   public:
    uint32_t ReadSource(uint8_t* destination, uint32_t max) override {
      const uint64_t n = std::min<uint64_t>(max, kPastFourGigabits - read_);
      for (uint64_t i = 0; i < n; ++i) {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        destination[i] = static_cast<uint8_t>(x_ >> 24);
      }
      read_ += n;
      return static_cast<uint32_t>(n);
    }
    void WriteOutput(uint8_t*, uint32_t count) override { written += count; }
    uint64_t written = 0;

   private:
    uint64_t read_ = 0;
    uint32_t x_ = 0x2545F491u;
  } io;
  WorkAreasPtr areas = NewWorkAreas();
  TablesPtr tables = NewTables();
  DeflateEntryInfo entry;
  const uint64_t size = DeflateEntry(1, *areas, *tables, io, entry);
  EXPECT_GT(io.written, uint64_t{1} << 29);
  EXPECT_EQ(size, io.written);
  EXPECT_EQ(entry.CompressionMethod, 8);
}

}  // namespace
}  // namespace tovik::deflate::testing
