// Helpers of the compressor's tests: an in-memory DeflateIo, zlib as the
// reference inflater and deflater, a small RFC 1951 reader that lists a
// stream's blocks and items, and generators of test inputs.
#ifndef TOVIK_TESTS_UNIT_DEFLATE_DEFLATE_FIXTURE_H_
#define TOVIK_TESTS_UNIT_DEFLATE_DEFLATE_FIXTURE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "deflate/deflate.h"

namespace tovik::deflate::testing {

// Serves `input` in pieces no longer than the chunk sizes (cycled) and
// collects the output. With `scramble`, every buffer handed to WriteOutput
// is recorded and then overwritten in place, as encryption would.
class MemoryIo : public DeflateIo {
 public:
  explicit MemoryIo(std::string input, std::vector<uint32_t> chunks = {});
  uint32_t ReadSource(uint8_t* destination, uint32_t max) override;
  void WriteOutput(uint8_t* data, uint32_t count) override;

  std::string output;
  bool scramble = false;
  uint32_t largest_request = 0;  // the most ReadSource was asked for
  // When set, called before each write with the bytes written so far.
  std::function<void(uint64_t)> before_write;

 private:
  std::string input_;
  std::vector<uint32_t> chunks_;
  size_t position_ = 0;
  size_t calls_ = 0;
};

struct Compressed {
  std::string stream;     // what WriteOutput received
  uint64_t result = 0;    // what DeflateEntry answered
  DeflateEntryInfo entry;
};

// One compressor with its own work areas and tables, reused entry to entry
// the way an archive operation reuses them.
class Compressor {
 public:
  Compressor();
  Compressed Run(int level, const std::string& input, std::vector<uint32_t> chunks = {}, bool scramble = false);
  // `entry` is the entry's state before the call.
  Compressed Run(int level, MemoryIo& io, const DeflateEntryInfo& entry = {});
  DeflateWorkAreas& areas() { return *areas_; }

 private:
  WorkAreasPtr areas_;
  TablesPtr tables_;
};

// Raw inflate (no header) through zlib; fails the current test when the
// stream is not one complete valid deflate stream.
std::string ZlibInflate(const std::string& stream, size_t expected_size);
// Size of zlib's raw deflate of `input` (windowBits -15, memLevel 8).
uint64_t ZlibDeflateSize(int level, const std::string& input);
// The entry's data decoded: the stream itself for a stored entry.
std::string Decode(const Compressed& compressed, size_t expected_size);

// One item of a block: a literal (distance 0, length 1) or a match.
struct TraceItem {
  uint32_t length;
  uint32_t distance;
};
struct TraceBlock {
  int type = 0;  // 0 stored, 1 fixed, 2 dynamic
  bool final = false;
  uint64_t covered = 0;     // input bytes the block decodes to
  uint64_t bit_length = 0;  // the block's bits, header included
  // Fixed and dynamic blocks: the bits the same symbols take under the
  // fixed codes, header included.
  uint64_t fixed_bit_length = 0;
  std::vector<TraceItem> items;
  int longest_code = 0;      // dynamic: longest literal/length or distance code
  int longest_run_code = 0;  // dynamic: longest code-length code
};
// Reads a raw deflate stream block by block; raises std::runtime_error on
// anything it cannot read.
std::vector<TraceBlock> TraceStream(const std::string& stream);

// Generated inputs.
std::string Text(size_t size, uint32_t seed);
std::string RandomData(size_t size, uint32_t seed);
// Binary records: little-endian counters, small fields, a recurring tag.
std::string BinaryRecords(size_t size, uint32_t seed);
// Random blocks copied again from far back, slightly changed: many matches
// of all lengths near the largest distance.
std::string DistantMatches(size_t size, uint32_t seed);
// Literals with Fibonacci frequencies among others, so that the literal
// tree grows deeper than the code length limit.
std::string SkewedBytes(size_t size, uint32_t seed);

}  // namespace tovik::deflate::testing

#endif  // TOVIK_TESTS_UNIT_DEFLATE_DEFLATE_FIXTURE_H_
