// The shape of the streams, read back block by block: which matches the
// match finder takes and refuses, where blocks end, how each block is
// coded, and the code length limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deflate_fixture.h"

namespace tovik::deflate::testing {
namespace {

std::vector<TraceItem> AllItems(const std::vector<TraceBlock>& blocks) {
  std::vector<TraceItem> items;
  for (const TraceBlock& block : blocks) items.insert(items.end(), block.items.begin(), block.items.end());
  return items;
}

// Position 0 is never a match source, so the second byte of a run cannot
// match the first: two literals, then matches only, the first at distance
// 1. The lazy loop hashes every position inside its matches, so all its
// matches copy from one byte back; the greedy loop skips the inside of
// matches longer than LazyLimit, and copies from the start of the last one.
TEST(DeflateMatches, RunOfOneByteIsTwoLiteralsThenMatches) {
  const std::string input(70000, 'z');
  Compressor compressor;
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::vector<TraceItem> items = AllItems(TraceStream(compressor.Run(level, input).stream));
    ASSERT_GT(items.size(), 3u);
    EXPECT_EQ(items[0].distance, 0u);
    EXPECT_EQ(items[1].distance, 0u);
    EXPECT_EQ(items[2].distance, 1u);
    for (size_t i = 2; i < items.size(); ++i) {
      ASSERT_NE(items[i].distance, 0u) << "item " << i;
      if (level >= 4) {
        ASSERT_EQ(items[i].distance, 1u) << "item " << i;
      }
    }
  }
}

// Across window slides, matches never reach farther than 32,506 bytes.
TEST(DeflateMatches, NoMatchReachesFartherThan32506Bytes) {
  const std::string input = DistantMatches(300000, 71);
  Compressor compressor;
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    uint32_t farthest = 0;
    for (const TraceItem& item : AllItems(TraceStream(compressor.Run(level, input).stream))) {
      farthest = std::max(farthest, item.distance);
    }
    EXPECT_LE(farthest, 32506u);
    EXPECT_GE(farthest, 32000u);
  }
}

// The lazy loop (levels 4 to 9) refuses a 3-byte match more than 4,096
// bytes back; the greedy loop takes them.
TEST(DeflateMatches, LazyLevelsRefuseFarThreeByteMatches) {
  // 40 byte values at random: 3-byte repeats at every distance, longer ones
  // rare, and blocks coded with Huffman codes (not stored).
  std::string input = RandomData(300000, 72);
  for (char& c : input) c = static_cast<char>('0' + static_cast<uint8_t>(c) % 40);
  Compressor compressor;
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    size_t far_three = 0;
    size_t near_three = 0;
    for (const TraceItem& item : AllItems(TraceStream(compressor.Run(level, input).stream))) {
      if (item.length == 3) (item.distance > 4096 ? far_three : near_three) += 1;
    }
    EXPECT_GT(near_three, 0u);
    if (level >= 4) {
      EXPECT_EQ(far_three, 0u);
    } else {
      EXPECT_GT(far_three, 0u);
    }
  }
}

// Three new bytes, then a 258-byte copy: a quarter of the items are matches
// and they cover nearly all input. From level 3 on, such a block ends at
// its 4,096th item; at levels 1 and 2 a block holds 32,767 items.
TEST(DeflateBlocks, BlockEndsEarlyWhenItsMatchesHalveTheInput) {
  const std::string chunk = RandomData(258, 81);
  const std::string fresh = RandomData(3 * 9000, 82);
  std::string input = chunk;
  for (size_t i = 0; i < 9000; ++i) input += fresh.substr(3 * i, 3) + chunk;
  Compressor compressor;
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::vector<TraceBlock> blocks = TraceStream(compressor.Run(level, input).stream);
    ASSERT_GE(blocks.size(), 2u);
    const size_t expected = level >= 3 ? 4096 : 32767;
    for (size_t b = 0; b + 1 < blocks.size(); ++b) EXPECT_EQ(blocks[b].items.size(), expected) << "block " << b;
  }
}

// A fixed-code block costs no code tables; dynamic codes are taken only
// when they are smaller in bytes.
TEST(DeflateBlocks, DynamicCodesOnlyWhenSmallerThanFixedCodes) {
  const std::string inputs[] = {Text(200000, 91), BinaryRecords(150000, 92), DistantMatches(100000, 93),
                                Text(300, 94), std::string(5000, 'q')};
  Compressor compressor;
  size_t dynamic = 0;
  size_t fixed = 0;
  for (const std::string& input : inputs) {
    for (int level = 1; level <= 9; ++level) {
      SCOPED_TRACE("level " + std::to_string(level));
      for (const TraceBlock& block : TraceStream(compressor.Run(level, input).stream)) {
        if (block.type == 2) {
          ++dynamic;
          EXPECT_LT((block.bit_length + 7) / 8, (block.fixed_bit_length + 7) / 8);
        } else if (block.type == 1) {
          ++fixed;
          EXPECT_EQ(block.bit_length, block.fixed_bit_length);
        }
      }
    }
  }
  EXPECT_GT(dynamic, 0u);
  EXPECT_GT(fixed, 0u);
}

// This text costs 46 bytes under the fixed codes and 46 under its dynamic
// codes: a tie, which goes to the fixed codes. The expected stream is the
// one Info-ZIP zip 3.0 writes for the same bytes at -6.
TEST(DeflateBlocks, TieBetweenFixedAndDynamicGoesToFixed) {
  const std::string input = Text(47, 45);
  ASSERT_EQ(input, "folder window header\nof archive data deflate de");
  const unsigned char expected[] = {
      0x4b, 0xcb, 0xcf, 0x49, 0x49, 0x2d, 0x52, 0x28, 0xcf, 0xcc, 0x4b, 0xc9, 0x2f, 0x57, 0xc8, 0x48,
      0x4d, 0x04, 0xf2, 0xb8, 0xf2, 0xd3, 0x14, 0x12, 0x8b, 0x92, 0x33, 0x32, 0xcb, 0x52, 0x15, 0x52,
      0x12, 0x4b, 0x12, 0x15, 0x52, 0x52, 0xd3, 0x72, 0x12, 0x4b, 0x80, 0x9c, 0x54, 0x00};
  Compressor compressor;
  const Compressed out = compressor.Run(6, input);
  EXPECT_EQ(out.stream, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  const std::vector<TraceBlock> blocks = TraceStream(out.stream);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].type, 1);
}

// Skewed frequencies want codes longer than 15 bits; they are cut to 15 and
// the code stays complete (zlib refuses an over-full or longer code).
TEST(DeflateBlocks, CodeLengthsAreLimited) {
  const std::string input = SkewedBytes(150000, 101);
  Compressor compressor;
  for (int level : {1, 4, 6, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Compressed out = compressor.Run(level, input);
    EXPECT_EQ(ZlibInflate(out.stream, input.size()), input);
    int longest = 0;
    int longest_run = 0;
    for (const TraceBlock& block : TraceStream(out.stream)) {
      longest = std::max(longest, block.longest_code);
      longest_run = std::max(longest_run, block.longest_run_code);
    }
    EXPECT_EQ(longest, 15);
    EXPECT_LE(longest_run, 7);
  }
}

}  // namespace
}  // namespace tovik::deflate::testing
