// Every stream the compressor writes must inflate (zlib, raw) to its input,
// at every level, whatever the input and however ReadSource and
// WriteOutput behave.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "deflate/work_areas.h"
#include "deflate_fixture.h"

namespace tovik::deflate::testing {
namespace {

struct InputCase {
  const char* name;
  std::string data;
};

std::vector<InputCase> RoundTripInputs() {
  std::string runs;
  for (int i = 0; runs.size() < 150000; ++i) runs += std::string(static_cast<size_t>(1 + (i * 37) % 700), "ab\0\xff"[i % 4]);
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"two bytes", "xy"},
      {"text", Text(100000, 1)},
      {"binary records", BinaryRecords(90000, 2)},
      {"random", RandomData(50000, 3)},
      {"long run of one byte", std::string(200000, 'a')},
      {"runs of varied lengths", runs},
      {"text and binary beyond the slide point", Text(150000, 4) + BinaryRecords(150000, 5) + Text(70000, 6)},
      {"many distant matches", DistantMatches(400000, 7)},
      {"skewed byte frequencies", SkewedBytes(120000, 8)},
  };
}

TEST(DeflateRoundTrip, EveryLevelInflatesToTheInput) {
  Compressor compressor;
  for (const InputCase& c : RoundTripInputs()) {
    for (int level = 1; level <= 9; ++level) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
      const Compressed out = compressor.Run(level, c.data);
      EXPECT_EQ(out.result, out.stream.size());
      EXPECT_EQ(Decode(out, c.data.size()), c.data);
    }
  }
}

TEST(DeflateRoundTrip, SourceThatDeliversAFewBytesPerCall) {
  Compressor compressor;
  const std::string inputs[] = {Text(150000, 11), DistantMatches(120000, 12), std::string(70000, '\0')};
  for (const std::string& input : inputs) {
    for (int level : {1, 3, 4, 6, 9}) {
      SCOPED_TRACE("level " + std::to_string(level));
      MemoryIo io(input, {1, 5, 2, 3, 64});
      const Compressed out = compressor.Run(level, io);
      EXPECT_EQ(out.result, out.stream.size());
      EXPECT_EQ(Decode(out, input.size()), input);
      EXPECT_LE(io.largest_request, 65534u);
    }
  }
}

// WriteOutput encrypts in place. The first block of this input is stored
// (random bytes); the later blocks copy from it. Handing the window itself
// to WriteOutput would corrupt the bytes those matches refer to.
TEST(DeflateRoundTrip, OutputThatTransformsItsBufferInPlace) {
  const std::string random = RandomData(40000, 21);
  const std::string input = random + random.substr(15000) + random.substr(9000, 20000);
  Compressor compressor;
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Compressed out = compressor.Run(level, input, {}, /*scramble=*/true);
    ASSERT_EQ(out.entry.CompressionMethod, 8);
    EXPECT_EQ(ZlibInflate(out.stream, input.size()), input);

    // The case is the intended one: a stored first block, and matches of a
    // later block whose source lies in it.
    const std::vector<TraceBlock> blocks = TraceStream(out.stream);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].type, 0);
    uint64_t position = blocks[0].covered;
    bool reaches_stored_block = false;
    for (size_t b = 1; b < blocks.size(); ++b) {
      for (const TraceItem& item : blocks[b].items) {
        if (item.distance != 0 && position - item.distance < blocks[0].covered) reaches_stored_block = true;
        position += item.length;
      }
    }
    EXPECT_TRUE(reaches_stored_block);
  }
}

// Exceptions of the Io pass through unchanged, the window is wiped, and
// the same work areas compress the next entry as fresh ones would.
TEST(DeflateRoundTrip, IoFailuresPassThroughAndLeaveTheAreasUsable) {
  const std::string first = Text(200000, 31) + RandomData(30000, 32);
  const std::string next = DistantMatches(90000, 33);
  Compressor fresh;
  const std::string expected = fresh.Run(6, next).stream;

  struct Failure {
    const char* name;
    bool in_read;
  };
  for (const Failure& failure : {Failure{"write", false}, Failure{"read", true}}) {
    SCOPED_TRACE(failure.name);
    Compressor compressor;
    struct FailingIo : MemoryIo {
      using MemoryIo::MemoryIo;
      bool fail_read = false;
      uint32_t reads = 0;
      uint32_t ReadSource(uint8_t* destination, uint32_t max) override {
        if (fail_read && ++reads == 4) throw std::runtime_error("read failed");
        return MemoryIo::ReadSource(destination, max);
      }
    } io(first);
    io.fail_read = failure.in_read;
    if (!failure.in_read) {
      io.before_write = [](uint64_t written) {
        if (written > 20000) throw std::runtime_error("write failed");
      };
    }
    EXPECT_THROW(compressor.Run(6, io), std::runtime_error);
    const uint8_t* window = compressor.areas().Window;
    size_t nonzero = 0;
    for (uint32_t i = 0; i < kWindowSize - 1; ++i) nonzero += window[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(compressor.Run(6, next).stream, expected);
  }
}

}  // namespace
}  // namespace tovik::deflate::testing
