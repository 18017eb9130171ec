// Hand-made streams for unshrink, unreduce and explode: the odd cases of
// the formats and the invalid data that must end an entry cleanly.
#include <gtest/gtest.h>

#include "decompress/explode.h"
#include "decompress/unreduce.h"
#include "decompress/unshrink.h"
#include "decompress_fixture.h"
#include "support/zip_errors.h"

namespace tovik::testing {
namespace {

const Decoder kUnshrink = [](DecompressState& s) { Unshrink(s); };
const Decoder kUnreduce = [](DecompressState& s) { Unreduce(s); };
const Decoder kExplode = [](DecompressState& s) { Explode(s); };

// Shrink codes, with the code width following "256, 1".
class ShrinkWriter {
 public:
  ShrinkWriter& Codes(std::initializer_list<uint32_t> codes) {
    for (uint32_t c : codes) bw_.Bits(c, width_);
    return *this;
  }
  ShrinkWriter& Wider() {
    Codes({256, 1});
    ++width_;
    return *this;
  }
  ShrinkWriter& PartialClear() { return Codes({256, 2}); }
  std::string Finish() const { return bw_.Finish(); }

 private:
  BitWriter bw_;
  int width_ = 9;
};

struct LegacyCase {
  const char* name;
  std::string stream;
  std::string expected;  // the whole output
};

TEST(UnshrinkStreams, HandMadeCases) {
  ShrinkWriter six_wider;
  six_wider.Codes({'A'});
  for (int i = 0; i < 4; ++i) six_wider.Wider();  // 9 -> 13
  six_wider.Codes({256, 1, 256, 1, 'B', 'C'});    // past 13 bits: the entry ends
  const LegacyCase cases[] = {
      {"Literals", ShrinkWriter().Codes({'a', 'b', 'c'}).Finish(), "abc"},
      {"CodeDefinedAndUsedAtOnce", ShrinkWriter().Codes({'A', 257}).Finish(), "AAA"},
      {"StringCodes", ShrinkWriter().Codes({'a', 'b', 257, 259}).Finish(), "abababa"},
      {"WiderCodesAfter256And1", ShrinkWriter().Codes({'A'}).Wider().Codes({'B', 257}).Finish(), "ABAB"},
      // 257 = "AB" and 258 = "BC" are nobody's prefix: the clear frees both,
      // and the next definition (C + D) takes 257.
      {"PartialClearReusesTheLowestCode", ShrinkWriter().Codes({'A', 'B', 'C'}).PartialClear().Codes({'D', 257}).Finish(),
       "ABCDCD"},
      {"OtherControlCodesDoNothing", ShrinkWriter().Codes({'x', 256, 7, 'y'}).Finish(), "xy"},
      {"WidthPast13EndsTheEntry", six_wider.Finish(), "A"},
      // 300 is undefined twice in a row: its chain refers to itself.
      {"SelfReferencingChainEndsTheEntry", ShrinkWriter().Codes({'A', 300, 300, 'B'}).Finish(), "AAA"},
      // 400 undefined makes 258 = 400 + 'B'; the partial clear must leave the
      // free 400 free, so it decodes as the previous string and its first byte.
      {"UndefinedCodeThenPartialClear",
       ShrinkWriter().Codes({'A', 400, 'B'}).PartialClear().Codes({400}).Finish(), "AAABBB"},
      {"Empty", "", ""},
  };
  for (const LegacyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeRun run = RunDecoder(kUnshrink, c.stream, c.expected.size() + 100, 1);
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.output, c.expected);
    EXPECT_EQ(run.flushes.size(), c.expected.empty() ? 0u : 1u);
  }
}

TEST(UnshrinkStreams, FullTableDefinesNothingUntilAClear) {
  // 8191 - 257 + 1 = 7935 definitions fill the table; the next code then
  // defines nothing, and 8191 still names the last string defined.
  ShrinkWriter w;
  w.Codes({'a'});
  for (int i = 0; i < 4; ++i) w.Wider();
  std::string expected = "a";
  for (int i = 0; i < 7935; ++i) {
    w.Codes({static_cast<uint32_t>('a' + i % 2)});
    expected += static_cast<char>('a' + i % 2);
  }
  w.Codes({'z', 8191});
  // 8191 was defined by the last step before the table filled: previous
  // code 'b' or 'a' and the byte after it.
  expected += 'z';
  const std::string last_defined = std::string(1, 'a' + 7933 % 2) + std::string(1, 'a' + 7934 % 2);
  expected += last_defined;
  const DecodeRun run = RunDecoder(kUnshrink, w.Finish(), expected.size(), 1);
  EXPECT_EQ(run.output, expected);
}

// Reduce streams with every follower set empty: bytes are 8 raw bits.
std::string ReduceBytes(std::initializer_list<uint8_t> bytes) {
  BitWriter bw;
  for (int x = 0; x < 256; ++x) bw.Bits(0, 6);
  for (uint8_t b : bytes) bw.Bits(b, 8);
  return bw.Finish();
}

TEST(UnreduceStreams, HandMadeCases) {
  struct Case {
    const char* name;
    uint16_t method;
    std::string stream, expected;
  };
  const Case cases[] = {
      {"EscapeZeroIsTheByte144", 2, ReduceBytes({'a', 144, 0, 'b'}), "a\x90" "b"},
      // Factor 1: V = 127 fills the length mask, so one more byte adds to
      // the length: 127 + 255 + 3 = 385 bytes from distance 1.
      {"LongestCopyOfFactor1", 2, ReduceBytes({'a', 144, 127, 255, 0}), std::string(386, 'a')},
      // Factor 4: distance (V >> 4) * 256 + D + 1 = 15 * 256 + 255 + 1 = 4096.
      {"DistanceBeforeTheStartGivesZeros", 5, ReduceBytes({'x', 144, 0xF2, 255}), "x" + std::string(5, '\0')},
      {"ShortCopyRepeats", 3, ReduceBytes({'a', 'b', 144, 0x01, 1}), "ababab"},
      {"EmptyEntryReadsOnlyTheSets", 2, ReduceBytes({}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeRun run = RunDecoder(kUnreduce, c.stream, c.expected.size(), c.method);
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.output, c.expected);
  }
}

TEST(UnreduceStreams, FollowerIndexPastTheSetSelectsZero) {
  // An earlier entry fills every follower set with 0x55; the next one gives
  // the set of byte 0 one member and indexes position 1 (past its size).
  DecompressState state;
  BitWriter full;
  for (int x = 0; x < 256; ++x) {
    full.Bits(63, 6);
    for (int i = 0; i < 63; ++i) full.Bits(0x55, 8);
  }
  full.Bits(0, 1).Bits(0, 6);  // one byte: index 0 of the set of byte 0
  ASSERT_EQ(RunDecoder(kUnreduce, full.Finish(), 1, 2, 0, &state).output, "\x55");

  BitWriter bw;
  for (int x = 255; x >= 1; --x) bw.Bits(0, 6);
  bw.Bits(1, 6).Bits('Q', 8);  // the set of byte 0: "Q"
  bw.Bits(0, 1).Bits(1, 1);    // a set member, index 1
  const DecodeRun run = RunDecoder(kUnreduce, bw.Finish(), 1, 2, 0, &state);
  EXPECT_EQ(run.output, std::string(1, '\0'));
}

TEST(UnreduceStreams, CopyPastTheSizeReachesTheCaller) {
  const DecodeRun run = RunDecoder(kUnreduce, ReduceBytes({'a', 144, 5, 0}), 3, 2);
  ASSERT_TRUE(run.error);
  EXPECT_THROW(std::rethrow_exception(run.error), EBiggerThanUncompressed);
  EXPECT_EQ(run.output, "");
}

// Implode trees: a code-length list (count - 1, then (run - 1) << 4 |
// (length - 1) bytes) and the codes to write, inverted as the format sends
// them.
struct Tree {
  std::vector<uint8_t> lengths;
  std::vector<uint32_t> codes;
  explicit Tree(std::vector<uint8_t> l) : lengths(std::move(l)), codes(CanonicalCodes(lengths)) {}
  std::string List() const {
    std::string bytes;
    for (size_t i = 0; i < lengths.size();) {
      size_t run = 1;
      while (i + run < lengths.size() && lengths[i + run] == lengths[i] && run < 16) ++run;
      bytes.push_back(static_cast<char>((run - 1) << 4 | (lengths[i] - 1)));
      i += run;
    }
    return std::string(1, static_cast<char>(bytes.size() - 1)) + bytes;
  }
  void Put(BitWriter& bw, uint32_t symbol) const {
    bw.Code(~codes[symbol] & ((1u << lengths[symbol]) - 1), lengths[symbol]);
  }
};

const Tree kFlat64(std::vector<uint8_t>(64, 6));
// A tree with codes of 1 to 11 bits, so that the first table width matters.
const Tree kDeep64 = [] {
  std::vector<uint8_t> l = {1, 2, 3, 4, 5};
  l.insert(l.end(), 5, 10);
  l.insert(l.end(), 54, 11);
  return Tree(l);
}();

// Two trees, 4 KiB dictionary: literal 'a', then a match.
std::string TwoTreeStream(const Tree& lengths, const Tree& distances, uint32_t low, uint32_t dist_code,
                          uint32_t length_code, uint32_t extra) {
  BitWriter bw;
  bw.Bits(1, 1).Bits('a', 8);
  bw.Bits(0, 1).Bits(low, 6);
  distances.Put(bw, dist_code);
  lengths.Put(bw, length_code);
  if (length_code == 63) bw.Bits(extra, 8);
  return lengths.List() + distances.List() + bw.Finish();
}

TEST(ExplodeStreams, HandMadeCases) {
  const LegacyCase cases[] = {
      // distance 4 + 1, length 2 + 3: four bytes before the start, then 'a'.
      {"SourceBeforeTheStartGivesZeros", TwoTreeStream(kFlat64, kFlat64, 4, 0, 3, 0), std::string("a\0\0\0\0a", 6)},
      // Length code 63 takes 8 more bits: 65 + 255 = 320 with two trees.
      {"LongestMatchOfTwoTrees", TwoTreeStream(kFlat64, kFlat64, 0, 0, 63, 255), std::string(321, 'a')},
      {"DeepDistanceCode", TwoTreeStream(kFlat64, kDeep64, 0, 0, 0, 0), "aaa"},
  };
  for (const LegacyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeRun run = RunDecoder(kExplode, c.stream, c.expected.size(), 6, 0);
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.output, c.expected);
  }
}

TEST(ExplodeStreams, ThreeTreesWithCodedLiterals) {
  const Tree literals(std::vector<uint8_t>(256, 8));
  BitWriter bw;
  bw.Bits(1, 1);
  literals.Put(bw, 'z');
  bw.Bits(0, 1).Bits(0, 7);  // 8 KiB dictionary: 7 low distance bits
  kFlat64.Put(bw, 0);        // distance 1
  kFlat64.Put(bw, 63);       // length 3 + 63 ...
  bw.Bits(255, 8);           // ... + 255 = 321
  const std::string stream = literals.List() + kFlat64.List() + kFlat64.List() + bw.Finish();
  const DecodeRun run = RunDecoder(kExplode, stream, 322, 6, 6);
  EXPECT_EQ(run.output, std::string(322, 'z'));
}

TEST(ExplodeStreams, DistanceWidthFollowsTheCompressedSize) {
  // The first distance table is 7 bits wide up to 200000 compressed bytes
  // and 8 beyond; both decode the same codes.
  BitWriter bw;
  bw.Bits(1, 1).Bits('q', 8);
  std::string expected = "q";
  for (uint32_t code : {0u, 5u, 9u, 10u, 63u}) {
    bw.Bits(1, 1).Bits('r', 8);
    expected += 'r';
    bw.Bits(0, 1).Bits(1, 6);  // low part 1
    kDeep64.Put(bw, code);     // distance 1 + 64 * code + 1
    kFlat64.Put(bw, 1);        // length 3
    const uint32_t distance = 1 + 64 * code + 1;
    for (int i = 0; i < 3; ++i) {
      const int64_t from = static_cast<int64_t>(expected.size()) - distance;
      expected += from >= 0 ? expected[static_cast<size_t>(from)] : '\0';
    }
  }
  const std::string stream = kFlat64.List() + kDeep64.List() + bw.Finish();
  for (size_t total : {size_t{200000}, size_t{200001}}) {
    SCOPED_TRACE(total);
    const std::string padded = stream + std::string(total - stream.size(), '\0');
    EXPECT_EQ(RunDecoder(kExplode, padded, expected.size(), 6, 0).output, expected);
  }
}

TEST(ExplodeStreams, BadTreesGiveNoOutput) {
  const Tree incomplete(std::vector<uint8_t>(64, 7));  // 64 codes of 7 bits fill half the space
  struct Case {
    const char* name;
    std::string stream;
  };
  const Case cases[] = {
      {"IncompleteLengthTree", TwoTreeStream(incomplete, kFlat64, 0, 0, 0, 0)},
      {"ListOfTooManyLengths", std::string("\x04\xF5\xF5\xF5\xF5\xF5", 6) + kFlat64.List() + std::string(8, '\0')},
      {"ListOfTooFewLengths", std::string("\x00\xF5", 2) + kFlat64.List() + std::string(8, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeRun run = RunDecoder(kExplode, c.stream, 10, 6, 0);
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.flushes.empty());
  }
}

TEST(ExplodeStreams, MatchPastTheSizeReachesTheCaller) {
  const DecodeRun run = RunDecoder(kExplode, TwoTreeStream(kFlat64, kFlat64, 0, 0, 63, 255), 100, 6, 0);
  ASSERT_TRUE(run.error);
  EXPECT_THROW(std::rethrow_exception(run.error), EBiggerThanUncompressed);
}

TEST(ExplodeStreams, EmptyEntryBuildsTheTreesAndFlushesNothing) {
  const DecodeRun run = RunDecoder(kExplode, kFlat64.List() + kFlat64.List(), 0, 6, 0);
  EXPECT_FALSE(run.error);
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(run.flushes.empty());
}

}  // namespace
}  // namespace tovik::testing
