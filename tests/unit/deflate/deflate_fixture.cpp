/*
 * Compresses test inputs in memory and checks the results by two routes: zlib inflates the stream
 * or gives a size to compare with, and TraceStream parses it into blocks and items. A Compressor
 * passes a MemoryIo to DeflateEntry and moves the collected output into a Compressed, which Decode
 * turns back into data according to the method set in the entry. TraceStream reads through one
 * BitReader, whose position carries on from block to block, and builds Huffman decoders from code
 * lengths. The generators at the end depend only on size and seed.
 */
#include "deflate_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "temp_dir.h"

namespace tovik::deflate::testing {

MemoryIo::MemoryIo(std::string input, std::vector<uint32_t> chunks)
    : input_(std::move(input)), chunks_(std::move(chunks)) {}

// The piece is the smallest of `max`, the input left and the next chunk size; 0 is returned once
// the input is used up. With 10 bytes, chunks {4, 3} and a `max` of 8, the calls return 4, 3, 3
// and 0.
uint32_t MemoryIo::ReadSource(uint8_t* destination, uint32_t max) {
  largest_request = std::max(largest_request, max);
  size_t n = std::min<size_t>(max, input_.size() - position_);
  if (!chunks_.empty()) n = std::min<size_t>(n, chunks_[calls_++ % chunks_.size()]);
  std::memcpy(destination, input_.data() + position_, n);
  position_ += n;
  return static_cast<uint32_t>(n);
}

void MemoryIo::WriteOutput(uint8_t* data, uint32_t count) {
  // Called before the append, so the size passed on leaves out the buffer now being written.
  if (before_write) before_write(output.size());
  output.append(reinterpret_cast<const char*>(data), count);
  // The copy must be taken before this loop. Changing the caller's buffer exposes a compressor
  // that reads output bytes again after handing them over.
  if (scramble) {
    for (uint32_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(data[i] ^ 0xA5 ^ i);
  }
}

Compressor::Compressor() : areas_(NewWorkAreas()), tables_(NewTables()) {}

Compressed Compressor::Run(int level, const std::string& input, std::vector<uint32_t> chunks, bool scramble) {
  MemoryIo io(input, std::move(chunks));
  io.scramble = scramble;
  return Run(level, io);
}

Compressed Compressor::Run(int level, MemoryIo& io, const DeflateEntryInfo& entry) {
  Compressed c;
  c.entry = entry;
  // DeflateEntry updates the copy in `c.entry`, so the caller's entry keeps its values for a later
  // run.
  c.result = DeflateEntry(level, *areas_, *tables_, io, c.entry);
  // Moves the output out of `io`; its other members, such as `largest_request`, can still be read
  // by the caller.
  c.stream = std::move(io.output);
  return c;
}

std::string ZlibInflate(const std::string& stream, size_t expected_size) {
  // The spare byte lets a stream that decodes to one byte too many show as a longer result. It
  // also keeps the buffer non-empty when nothing is expected.
  std::string out(expected_size + 1, '\0');
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  EXPECT_EQ(rc, Z_STREAM_END) << (z.msg ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

uint64_t ZlibDeflateSize(int level, const std::string& input) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound is asked for after the parameters are set, so it fits them and a single Z_FINISH
  // call can complete the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(input.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  // The leading :: is needed, because inside this namespace the plain name finds the namespace
  // tovik::deflate before zlib's function.
  EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
  const uint64_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

std::string Decode(const Compressed& compressed, size_t expected_size) {
  if (compressed.entry.CompressionMethod == 0) return compressed.stream;
  return ZlibInflate(compressed.stream, expected_size);
}

// ---- RFC 1951 reader ------------------------------------------------------

namespace {

// Reads bits from the lowest of each byte upwards, and the first bit read becomes the lowest of
// the result. For a first byte of 0x05, Get(1) gives 1 and Get(2) then gives 2: a final dynamic
// block. Only a reference to the data is kept, so the string must outlive the reader.
class BitReader {
 public:
  explicit BitReader(const std::string& data) : data_(data) {}
  // Asking for 0 bits returns 0 without moving, so callers need no special case for symbols that
  // have no extra bits.
  uint32_t Get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++position_) {
      if ((position_ >> 3) >= data_.size()) throw std::runtime_error("stream ends inside a block");
      v |= static_cast<uint32_t>((static_cast<uint8_t>(data_[position_ >> 3]) >> (position_ & 7)) & 1) << i;
    }
    return v;
  }
  void Align() { position_ = (position_ + 7) & ~static_cast<uint64_t>(7); }
  uint64_t position() const { return position_; }

 private:
  const std::string& data_;
  uint64_t position_ = 0;
};

// Canonical Huffman decoding by code length: codes of each length are
// consecutive, with symbols in increasing order.
class Huffman {
 public:
  // Lengths must be 0 to 15, where 0 marks a symbol without a code.
  explicit Huffman(const std::vector<int>& lengths) : count_(16, 0) {
    for (int len : lengths) ++count_[len];
    count_[0] = 0;
    int left = 1;
    for (int len = 1; len < 16; ++len) {
      // `left` is the number of codes still free at this length. Lengths {1, 1, 1} give 2 - 3 = -1
      // and are refused. Incomplete codes pass, as the 30 fixed distance codes of 5 bits must.
      left = (left << 1) - count_[len];
      if (left < 0) throw std::runtime_error("over-subscribed code");
    }
    std::vector<int> offset(16, 0);
    // Sorts the symbols by length, then by value. Lengths {2, 1, 0, 2} give offsets 0 for length 1
    // and 1 for length 2, so `symbol_` starts with 1, 0, 3.
    for (int len = 1; len < 15; ++len) offset[len + 1] = offset[len] + count_[len];
    symbol_.resize(lengths.size());
    for (size_t n = 0; n < lengths.size(); ++n) {
      if (lengths[n] != 0) symbol_[offset[lengths[n]]++] = static_cast<int>(n);
    }
    for (int len : lengths) longest_ = std::max(longest_, len);
  }
  // Huffman codes arrive highest bit first, so the code grows by one bit per round. `first` is the
  // first code of the current length and `index` its place in `symbol_`. With the lengths {2, 1,
  // 0, 2}, bits 1, 1 miss at length 1, then code 3 less `first` 2 plus `index` 1 picks
  // `symbol_[2]`, symbol 3.
  int Decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= static_cast<int>(in.Get(1));
      const int count = count_[len];
      if (code - first < count) return symbol_[index + code - first];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw std::runtime_error("no such code");
  }
  int longest() const { return longest_; }

 private:
  std::vector<int> count_;
  std::vector<int> symbol_;
  int longest_ = 0;
};

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kRunOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

}  // namespace

std::vector<TraceBlock> TraceStream(const std::string& stream) {
  std::vector<TraceBlock> blocks;
  BitReader in(stream);
  std::vector<int> fixed_lengths(288);
  // Symbols 286 and 287 never stand for a length, yet they must be counted here: without them the
  // 9-bit codes would start at other values.
  for (int n = 0; n < 288; ++n) fixed_lengths[n] = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
  const Huffman fixed_literals(fixed_lengths);
  const Huffman fixed_distances(std::vector<int>(30, 5));
  bool final = false;
  while (!final) {
    TraceBlock block;
    const uint64_t start = in.position();
    block.final = final = in.Get(1) != 0;
    block.type = static_cast<int>(in.Get(2));
    if (block.type == 0) {
      in.Align();
      const uint32_t len = in.Get(16);
      if ((in.Get(16) ^ 0xFFFF) != len) throw std::runtime_error("stored length complement mismatch");
      // The bytes are read only to move on and to notice a stream that ends early; a stored block
      // lists no items.
      for (uint32_t i = 0; i < len; ++i) in.Get(8);
      block.covered = len;
    } else if (block.type == 1 || block.type == 2) {
      const Huffman* literals = &fixed_literals;
      const Huffman* distances = &fixed_distances;
      // Declared outside the branch so that the pointers stay valid while the items are read. The
      // all-zero lengths are placeholders, replaced before use.
      Huffman dynamic_literals({0, 0});
      Huffman dynamic_distances({0, 0});
      if (block.type == 2) {
        const int hlit = static_cast<int>(in.Get(5)) + 257;
        const int hdist = static_cast<int>(in.Get(5)) + 1;
        const int hclen = static_cast<int>(in.Get(4)) + 4;
        std::vector<int> run_lengths(19, 0);
        // Lengths not sent stay 0. With `hclen` 4, only symbols 16, 17, 18 and 0 can have a code.
        for (int i = 0; i < hclen; ++i) run_lengths[kRunOrder[i]] = static_cast<int>(in.Get(3));
        const Huffman runs(run_lengths);
        std::vector<int> lengths;
        // Literal and distance lengths form one sequence, and a repeat may cross from the first
        // into the second. It is therefore split only when complete, after checking that the last
        // repeat did not run past the end.
        while (lengths.size() < static_cast<size_t>(hlit + hdist)) {
          const int sym = runs.Decode(in);
          if (sym < 16) {
            lengths.push_back(sym);
          } else if (sym == 16) {
            if (lengths.empty()) throw std::runtime_error("repeat with no previous length");
            lengths.insert(lengths.end(), 3 + in.Get(2), lengths.back());
          } else {
            lengths.insert(lengths.end(), sym == 17 ? 3 + in.Get(3) : 11 + in.Get(7), 0);
          }
        }
        if (lengths.size() != static_cast<size_t>(hlit + hdist)) throw std::runtime_error("code lengths overrun");
        dynamic_literals = Huffman(std::vector<int>(lengths.begin(), lengths.begin() + hlit));
        dynamic_distances = Huffman(std::vector<int>(lengths.begin() + hlit, lengths.end()));
        block.longest_code = std::max(dynamic_literals.longest(), dynamic_distances.longest());
        block.longest_run_code = runs.longest();
        literals = &dynamic_literals;
        distances = &dynamic_distances;
      }
      block.fixed_bit_length = 3;
      for (;;) {
        const int sym = literals->Decode(in);
        // Counts the end symbol as well: a block holding just the literal 'A' comes to 3 + 8 + 7 =
        // 18 bits. `hlit` is at most 288, so the index stays in range.
        block.fixed_bit_length += fixed_lengths[static_cast<size_t>(sym)];
        if (sym < 256) {
          block.items.push_back({1, 0});
          ++block.covered;
        } else if (sym == 256) {
          break;
        } else {
          if (sym > 285) throw std::runtime_error("bad length symbol");
          const int code = sym - 257;
          // Symbol 266 gives code 9, base 13 and one extra bit, so a length of 13 or 14. The extra
          // bits must be read before the distance code, which follows them in the stream.
          const uint32_t length = static_cast<uint32_t>(kLengthBase[code]) + in.Get(kLengthExtra[code]);
          const int dcode = distances->Decode(in);
          if (dcode > 29) throw std::runtime_error("bad distance symbol");
          const uint32_t distance = static_cast<uint32_t>(kDistBase[dcode]) + in.Get(kDistExtra[dcode]);
          block.fixed_bit_length += static_cast<uint64_t>(kLengthExtra[code] + 5 + kDistExtra[dcode]);
          block.items.push_back({length, distance});
          block.covered += length;
        }
      }
    } else {
      throw std::runtime_error("reserved block type");
    }
    block.bit_length = in.position() - start;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// ---- inputs ---------------------------------------------------------------

std::string Text(size_t size, uint32_t seed) { return tovik::testing::TextBytes(size, seed); }
std::string RandomData(size_t size, uint32_t seed) { return tovik::testing::RandomBytes(size, seed); }

namespace {
// A state of 0 would stay 0 for ever, so callers start from `seed | 1`. An even seed thus gives
// the same sequence as the next odd one.
uint32_t Next(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
}  // namespace

std::string BinaryRecords(size_t size, uint32_t seed) {
  std::string out;
  uint32_t x = seed | 1;
  for (uint32_t record = 0; out.size() < size; ++record) {
    out += "REC";
    for (int i = 0; i < 4; ++i) out += static_cast<char>((record >> (8 * i)) & 0xFF);
    out += static_cast<char>(Next(x) % 7);
    out += static_cast<char>(Next(x) & 0xFF);
    out += std::string(Next(x) % 5, '\0');
    out += static_cast<char>(0x80 | (Next(x) & 0x0F));
  }
  // Records are 10 to 14 bytes long, so the last may overshoot and is cut.
  out.resize(size);
  return out;
}

std::string DistantMatches(size_t size, uint32_t seed) {
  uint32_t x = seed | 1;
  std::string out = RandomData(std::min<size_t>(size, 32000), seed);
  while (out.size() < size) {
    // Copy a piece from 32,000 to 32,506 bytes back (the farthest a match
    // may reach), then one new byte.
    const size_t back = std::min<size_t>(32000 + Next(x) % 507, out.size());
    const size_t len = 1 + Next(x) % 300;
    const size_t from = out.size() - back;
    // Appending may move the string's storage, so bytes are fetched by index. A copy of at most
    // 300 bytes from at least 32,000 back never reaches its own output.
    for (size_t i = 0; i < len; ++i) out += out[from + i];
    out += static_cast<char>(Next(x) & 0xFF);
  }
  out.resize(size);
  return out;
}

std::string SkewedBytes(size_t size, uint32_t seed) {
  // Symbols 0-25 picked with Fibonacci weights, each followed by a two-byte
  // counter in 32-255. No 3-byte string comes back within 150,000 bytes, so
  // all are literals, and the symbols' frequencies make the deepest tree
  // for their count.
  std::vector<uint64_t> weight = {1, 1};
  while (weight.size() < 26) weight.push_back(weight[weight.size() - 1] + weight[weight.size() - 2]);
  uint64_t total = 0;
  for (uint64_t w : weight) total += w;
  uint32_t x = seed | 1;
  std::string out;
  out.reserve(size + 2);
  for (uint32_t i = 0; out.size() < size; ++i) {
    // `pick` is below `total`, so the walk below always stops at a valid symbol. A pick of 3 loses
    // 1 and 1, and the remaining 1 is under weight 2, which gives symbol 2.
    uint64_t pick = ((static_cast<uint64_t>(Next(x)) << 32) | Next(x)) % total;
    size_t symbol = 0;
    while (pick >= weight[symbol]) pick -= weight[symbol++];
    out += static_cast<char>(symbol);
    out += static_cast<char>(32 + i % 224);
    // The two counter bytes repeat after 224 * 224 = 50,176 rounds, that is 150,528 bytes.
    out += static_cast<char>(32 + (i / 224) % 224);
  }
  out.resize(size);
  return out;
}

}  // namespace tovik::deflate::testing
