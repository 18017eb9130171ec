// What the compressor sets in the entry: the method (stored when the entry
// does not compress), the text/binary mark and the level hint flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deflate_fixture.h"

namespace tovik::deflate::testing {
namespace {

TEST(DeflateEntryInfo, EntryThatDoesNotCompressIsStoredWhole) {
  struct Case {
    const char* name;
    std::string data;
    uint16_t attributes;
  };
  const Case cases[] = {
      {"empty", "", 1},  // no literals at all counts as text
      {"one byte", "\x01", 0},
      {"two text bytes", "ok", 1},
      {"random, one block", RandomData(20000, 41), 0},
      {"random, just under a block's 32,767 items", RandomData(32700, 42), 0},
  };
  Compressor compressor;
  for (const Case& c : cases) {
    for (int level = 1; level <= 9; ++level) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
      const Compressed out = compressor.Run(level, c.data);
      EXPECT_EQ(out.entry.CompressionMethod, 0);
      EXPECT_EQ(out.stream, c.data);
      EXPECT_EQ(out.result, c.data.size());
      EXPECT_EQ(out.entry.InternalFileAttributes, c.attributes);
    }
  }
}

// Longer random input spans several blocks: they become stored blocks
// (3 header bits, alignment, LEN and NOT LEN), and the entry stays deflated.
TEST(DeflateEntryInfo, LongerRandomEntryIsWrittenAsStoredBlocks) {
  const std::string input = RandomData(100000, 43);
  Compressor compressor;
  for (int level : {1, 4, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Compressed out = compressor.Run(level, input);
    EXPECT_EQ(out.entry.CompressionMethod, 8);
    const std::vector<TraceBlock> blocks = TraceStream(out.stream);
    ASSERT_GE(blocks.size(), 4u);
    uint64_t covered = 0;
    for (const TraceBlock& block : blocks) {
      EXPECT_EQ(block.type, 0);
      covered += block.covered;
    }
    EXPECT_EQ(covered, input.size());
    EXPECT_EQ(out.stream.size(), input.size() + 5 * blocks.size());
  }
}

// Binary when the literals 0-6 and 128-255 are more than a quarter as many
// as the literals 7-127. The inputs hold distinct bytes, so every byte is a
// literal.
TEST(DeflateEntryInfo, TextOrBinaryByTheLiteralsOfTheFirstBlock) {
  auto span = [](int first, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(first + i);
    return s;
  };
  struct Case {
    const char* name;
    std::string data;
    uint16_t attributes;
  };
  const Case cases[] = {
      {"40 text, 10 high", span('A', 40) + span(128, 10), 1},
      {"40 text, 11 high", span('A', 40) + span(128, 11), 0},
      {"40 text, 7 control and 4 high", span('A', 40) + span(0, 7) + span(200, 4), 0},
      {"7 and 127 are text", span(7, 1) + span(127, 1) + span('a', 6) + span(0, 1) + span(200, 1), 1},
      {"6 is binary", span(7, 1) + span(127, 1) + span('a', 6) + span(0, 1) + span(200, 1) + span(6, 1), 0},
  };
  Compressor compressor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compressor.Run(6, c.data).entry.InternalFileAttributes, c.attributes);
  }

  // Only the first block counts: text then random bytes stays text, random
  // bytes then text stays binary (over the whole entry, both would count
  // the other way). The text is random bytes 7-127, so nearly all literals.
  std::string text = RandomData(200000, 44);
  for (char& ch : text) ch = static_cast<char>(7 + static_cast<uint8_t>(ch) % 121);
  const std::string bytes = RandomData(100000, 45);
  for (int level : {1, 6}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Compressed text_first = compressor.Run(level, text.substr(0, 150000) + bytes);
    ASSERT_GE(TraceStream(text_first.stream).size(), 2u);
    EXPECT_EQ(text_first.entry.InternalFileAttributes, 1);
    const Compressed binary_first = compressor.Run(level, bytes.substr(0, 33000) + text);
    ASSERT_GE(TraceStream(binary_first.stream).size(), 2u);
    EXPECT_EQ(binary_first.entry.InternalFileAttributes, 0);
  }
}

TEST(DeflateEntryInfo, LevelHintInFlagBitsOneAndTwo) {
  const uint16_t expected[10] = {0, 4, 4, 0, 0, 0, 0, 0, 2, 2};
  const std::string input = Text(5000, 51);
  Compressor compressor;
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    MemoryIo io(input);
    DeflateEntryInfo before;
    before.Flags = 0x0809 | 6;  // other bits stay; stale level bits go
    EXPECT_EQ(compressor.Run(level, io, before).entry.Flags, 0x0809 | expected[level]);
  }
  // The hint stays on an entry that ends up stored.
  const Compressed stored = compressor.Run(9, RandomData(1000, 52));
  EXPECT_EQ(stored.entry.CompressionMethod, 0);
  EXPECT_EQ(stored.entry.Flags, 2);
}

// Levels outside 1 to 9 never index past the level table: they act as the
// nearest level.
TEST(DeflateEntryInfo, PackLevelOutsideOneToNineIsClamped) {
  const std::string input = Text(60000, 61) + BinaryRecords(60000, 62);
  Compressor compressor;
  const Compressed one = compressor.Run(1, input);
  const Compressed nine = compressor.Run(9, input);
  ASSERT_NE(one.stream, nine.stream);
  struct Case {
    int level;
    const Compressed& same_as;
  };
  for (const Case& c : {Case{0, one}, Case{-1, one}, Case{-100000, one}, Case{10, nine}, Case{12, nine},
                        Case{1 << 30, nine}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    const Compressed out = compressor.Run(c.level, input);
    EXPECT_EQ(out.stream, c.same_as.stream);
    EXPECT_EQ(out.entry.Flags, c.same_as.entry.Flags);
  }
}

}  // namespace
}  // namespace tovik::deflate::testing
