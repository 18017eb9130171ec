// Inflate: hand-made streams for the odd cases, the failure rules, and zlib
// as a control for round trips.
#include "decompress/inflate.h"

#include <gtest/gtest.h>

#include <cstring>

#include "decompress_fixture.h"
#include "support/zip_errors.h"
#include "temp_dir.h"

#ifdef TOVIK_HAVE_ZLIB
#include <zlib.h>
#endif

namespace tovik::testing {
namespace {

// Adapts Inflate to the Decoder type that RunDecoder takes. The tests that build their own host
// and streams call Inflate directly instead.
const Decoder kInflate = [](DecompressState& s) { Inflate(s); };

// Fixed Huffman codes (RFC 1951 3.2.6).
void FixedLiteral(BitWriter& bw, uint32_t symbol) {
  // The four ranges have their own first code and width: '!' (33) becomes 0x30 + 33 = 0x51 in 8
  // bits, 256 becomes 0 in 7 bits, and 285 becomes 0xC0 + 5 = 0xC5 in 8 bits. Symbols 286 and 287
  // can be written too, which the failure cases rely on, although they stand for no length.
  if (symbol < 144) bw.Code(0x30 + symbol, 8);
  else if (symbol < 256) bw.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) bw.Code(symbol - 256, 7);
  else bw.Code(0xC0 + symbol - 280, 8);
}
// Fixed distance codes are plain 5-bit numbers, so 30 and 31 can be written although no distance
// belongs to them.
void FixedDistance(BitWriter& bw, uint32_t code) { bw.Code(code, 5); }

// A dynamic block header for the given lengths, with a code-length code of
// sixteen 4-bit codes (symbols 0 to 15, no repeats).
void DynamicHeader(BitWriter& bw, bool last, const std::vector<uint8_t>& litlen,
                   const std::vector<uint8_t>& dist) {
  bw.Bits(last ? 1 : 0, 1).Bits(2, 2);
  // The subtractions are unsigned, so litlen needs at least 257 entries and dist at least one. A
  // block without distance codes therefore passes {0}, not an empty list.
  bw.Bits(static_cast<uint32_t>(litlen.size() - 257), 5).Bits(static_cast<uint32_t>(dist.size() - 1), 5);
  bw.Bits(15, 4);  // all 19 code-length code lengths follow
  // The format sends the code-length code lengths in this order, not by symbol number.
  static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  // Sixteen codes of 4 bits fill the code space exactly (16 * 1/16 = 1), and canonical numbering
  // then gives symbol n the code n.
  for (uint8_t symbol : kOrder) bw.Bits(symbol < 16 ? 4 : 0, 3);
  // Because code and symbol are the same number here, the length itself is written as the code.
  // This holds for lengths up to 15.
  for (uint8_t len : litlen) bw.Code(len, 4);
  // The distance lengths continue the same sequence, with no marker between the two lists.
  for (uint8_t len : dist) bw.Code(len, 4);
}

// A dynamic block: literals 'a' and 'b', end of block, length code 257
// (3 bytes), each of 2 bits; `dist` gives the distance code lengths.
struct SmallDynamic {
  // 258 entries, one more than the minimum, so that length symbol 257 exists.
  std::vector<uint8_t> litlen = std::vector<uint8_t>(258, 0);
  std::vector<uint8_t> dist;
  std::vector<uint32_t> lit_codes, dist_codes;
  explicit SmallDynamic(std::vector<uint8_t> dist_lengths) : dist(std::move(dist_lengths)) {
    // Four 2-bit codes make a complete code: 'a' is 00, 'b' 01, end of block 10 and length symbol
    // 257 is 11. The literal side is therefore valid, and a case varies just the distance side.
    litlen['a'] = litlen['b'] = litlen[256] = litlen[257] = 2;
    lit_codes = CanonicalCodes(litlen);
    dist_codes = CanonicalCodes(dist);
  }
  void Header(BitWriter& bw) { DynamicHeader(bw, true, litlen, dist); }
  void Lit(BitWriter& bw, uint32_t symbol) { bw.Code(lit_codes[symbol], litlen[symbol]); }
  // The symbol needs a nonzero length in `dist`. Cases that want a pattern without a symbol write
  // the bits by hand.
  void Dist(BitWriter& bw, uint32_t symbol) { bw.Code(dist_codes[symbol], dist[symbol]); }
};

// One table row. The stream is built when the test calls `make`, so a lambda must hold by value
// whatever it needs from the loop that created it.
struct StreamCase {
  const char* name;
  std::function<std::string()> make;
  bool ok;                // decodes to `expected`; otherwise no output at all
  // Not read for a failing case, which is checked for empty output instead.
  std::string expected;
};

// The shortest stored block: last flag, type 0, padding to a byte, then length 0 and its
// complement 0xFFFF.
std::string StoredEmpty() { return BitWriter().Bits(1, 1).Bits(0, 2).AlignToByte().Bits(0, 16).Bits(0xFFFF, 16).Finish(); }

std::vector<StreamCase> HandMadeStreams() {
  std::vector<StreamCase> cases;
  cases.push_back({"EmptyStoredBlock", StoredEmpty, true, ""});
  // The complement of 3 is 0xFFFC, so 0xFFFB breaks the check. The three bytes are still present,
  // so missing data is not what ends the decoding.
  cases.push_back({"StoredLengthComplementMismatch",
                   [] { return BitWriter().Bits(1, 1).Bits(0, 2).AlignToByte().Bits(3, 16).Bits(0xFFFB, 16).Bytes("abc").Finish(); },
                   false, ""});
  cases.push_back({"StoredThenFixed", [] {
                     BitWriter bw;
                     // The stored bytes end on a byte boundary, so the next block header starts
                     // with the very next bit.
                     bw.Bits(0, 1).Bits(0, 2).AlignToByte().Bits(3, 16).Bits(0xFFFC, 16).Bytes("xyz");
                     bw.Bits(1, 1).Bits(1, 2);
                     FixedLiteral(bw, '!');
                     FixedLiteral(bw, 256);
                     return bw.Finish();
                   }, true, "xyz!"});
  // Block type 3 is reserved by the format and has no decoding.
  cases.push_back({"BlockType3", [] { return BitWriter().Bits(1, 1).Bits(3, 2).Finish(); }, false, ""});
  // The match overlaps its own output: each copied byte is the source of the next one, so the copy
  // has to run forward byte by byte. One literal and 258 copies give 259 bytes.
  cases.push_back({"DistanceOneLength258", [] {
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(1, 2);
                     FixedLiteral(bw, 'x');
                     FixedLiteral(bw, 285);  // length 258, no extra bits
                     FixedDistance(bw, 0);   // distance 1
                     FixedLiteral(bw, 256);
                     return bw.Finish();
                   }, true, std::string(259, 'x')});
  // With one byte written, distance 3 starts two bytes before the output. The five copied bytes
  // are 0, 0, 'a', and then the two zeros just written. The expected string has an explicit length
  // because it contains NUL bytes.
  cases.push_back({"DistanceBeforeStartGivesZeros", [] {
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(1, 2);
                     FixedLiteral(bw, 'a');
                     FixedLiteral(bw, 259);  // length 5
                     FixedDistance(bw, 2);   // distance 3
                     FixedLiteral(bw, 256);
                     return bw.Finish();
                   }, true, std::string("a\0\0a\0\0", 6)});
  cases.push_back({"FixedLiteralCode286", [] {
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(1, 2);
                     // This literal decodes correctly before the bad symbol, yet the expected
                     // output is empty: it is still waiting in the window when the block fails.
                     FixedLiteral(bw, 'a');
                     FixedLiteral(bw, 286);
                     return bw.Finish();
                   }, false, ""});
  cases.push_back({"FixedLiteralCode287", [] {
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(1, 2);
                     FixedLiteral(bw, 287);
                     return bw.Finish();
                   }, false, ""});
  for (uint32_t code : {30u, 31u}) {
    // `code` is captured by value because the lambda runs long after this loop has ended.
    cases.push_back({code == 30 ? "FixedDistanceCode30" : "FixedDistanceCode31", [code] {
                       BitWriter bw;
                       bw.Bits(1, 1).Bits(1, 2);
                       FixedLiteral(bw, 'a');
                       FixedLiteral(bw, 257);
                       FixedDistance(bw, code);
                       FixedLiteral(bw, 256);
                       return bw.Finish();
                     }, false, ""});
  }
  // Decoding must stop at the end of the last block, and the bytes behind it must neither raise
  // nor reach the output.
  cases.push_back({"TrailingDataIgnored", [] {
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(1, 2);
                     FixedLiteral(bw, 'q');
                     FixedLiteral(bw, 256);
                     return bw.Finish() + "trailing garbage \xFF\xFF\xFF";
                   }, true, "q"});
  // A single 1-bit distance code leaves half the code space unused, but the format allows it.
  // Symbol 0 is distance 1, so the match of 3 repeats the 'b'.
  cases.push_back({"DynamicLoneDistanceCodeOfLength1", [] {
                     SmallDynamic d({1});
                     BitWriter bw;
                     d.Header(bw);
                     d.Lit(bw, 'a');
                     d.Lit(bw, 'b');
                     d.Lit(bw, 257);
                     d.Dist(bw, 0);
                     d.Lit(bw, 256);
                     return bw.Finish();
                   }, true, "abbbb"});
  cases.push_back({"DynamicLoneDistanceCodeUnusedPattern", [] {
                     SmallDynamic d({1});
                     BitWriter bw;
                     d.Header(bw);
                     d.Lit(bw, 'a');
                     d.Lit(bw, 257);
                     bw.Code(1, 1);  // the pattern the lone code leaves unused
                     d.Lit(bw, 256);
                     return bw.Finish();
                   }, false, ""});
  // Two 2-bit codes fill half the space. Unlike the lone 1-bit code this must be refused, even
  // though the block holds no match that would use a distance.
  cases.push_back({"DynamicIncompleteDistanceCode", [] {
                     SmallDynamic d({2, 2});
                     BitWriter bw;
                     d.Header(bw);
                     d.Lit(bw, 'a');
                     d.Lit(bw, 256);
                     return bw.Finish();
                   }, false, ""});
  // A distance code with no symbols is acceptable as long as the block holds no match.
  cases.push_back({"DynamicEmptyDistanceCodeWithLiteralsOnly", [] {
                     SmallDynamic d({0});
                     BitWriter bw;
                     d.Header(bw);
                     d.Lit(bw, 'b');
                     d.Lit(bw, 'a');
                     d.Lit(bw, 256);
                     return bw.Finish();
                   }, true, "ba"});
  cases.push_back({"DynamicEmptyDistanceCodeWithMatch", [] {
                     SmallDynamic d({0});
                     BitWriter bw;
                     d.Header(bw);
                     d.Lit(bw, 'b');
                     d.Lit(bw, 257);
                     // Zero bits stand where the distance code is due, so the decoder has input to
                     // read but no code to match it with.
                     bw.Bits(0, 8);
                     return bw.Finish();
                   }, false, ""});
  cases.push_back({"DynamicIncompleteLiteralCode", [] {
                     std::vector<uint8_t> litlen(257, 0);
                     litlen['a'] = litlen[256] = 2;
                     litlen['b'] = 2;  // three codes of 2 bits: one pattern unused
                     BitWriter bw;
                     DynamicHeader(bw, true, litlen, {1});
                     bw.Code(0, 2);
                     return bw.Finish();
                   }, false, ""});
  // Four 2-bit codes already fill the space, and the 1-bit code adds another half: 4/4 + 1/2 =
  // 1.5.
  cases.push_back({"DynamicOversubscribedLiteralCode", [] {
                     std::vector<uint8_t> litlen(257, 0);
                     litlen['a'] = litlen['b'] = litlen['c'] = litlen[256] = 2;
                     litlen['d'] = 1;
                     BitWriter bw;
                     DynamicHeader(bw, true, litlen, {1});
                     bw.Code(0, 4);
                     return bw.Finish();
                   }, false, ""});
  // The field counts from 257, so 30 asks for 287 lengths and 31 for 288, while the literal/length
  // alphabet has 286 usable symbols.
  for (uint32_t hlit : {30u, 31u}) {
    cases.push_back({hlit == 30 ? "DynamicHlit30" : "DynamicHlit31", [hlit] {
                       BitWriter bw;
                       bw.Bits(1, 1).Bits(2, 2).Bits(hlit, 5).Bits(0, 5).Bits(15, 4);
                       for (int i = 0; i < 19; ++i) bw.Bits(4, 3);
                       return bw.Finish() + std::string(64, '\0');
                     }, false, ""});
  }
  // The field counts from 1, so 30 asks for 31 distance lengths where 30 distance symbols exist.
  cases.push_back({"DynamicHdist30", [] {
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(30, 5).Bits(15, 4);
                     return bw.Finish() + std::string(64, '\0');
                   }, false, ""});
  // With all nineteen lengths zero there is no code that could deliver the 257 + 1 lengths the
  // header announces.
  cases.push_back({"DynamicCodeLengthCodeAllZero", [] {
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(15, 4);
                     for (int i = 0; i < 19; ++i) bw.Bits(0, 3);
                     return bw.Finish() + std::string(64, '\0');
                   }, false, ""});
  cases.push_back({"DynamicRepeatPastTheEnd", [] {
                     // Code-length code: symbols 0 and 18, one bit each; then
                     // "18 + 127" asks for 138 zeros where only 258 - 200 remain.
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(2, 2).Bits(1, 5).Bits(0, 5).Bits(0, 4);  // 258 + 1 lengths, 4 cl lengths
                     bw.Bits(0, 3).Bits(0, 3).Bits(1, 3).Bits(1, 3);               // 16:0 17:0 18:1 0:1
                     for (int i = 0; i < 200; ++i) bw.Code(0, 1);                  // symbol 0
                     // Symbol 18 repeats zero 11 + 127 = 138 times. 200 + 138 = 338 is beyond all
                     // 259 lengths, so the run does not fit even if it may cross into the distance
                     // lengths.
                     bw.Code(1, 1).Bits(127, 7);
                     return bw.Finish() + std::string(8, '\0');
                   }, false, ""});
  // Symbol 16 repeats the previous length, and at the start there is none. The case fixes that it
  // counts as zero: the runs then add up to 6 + 91 + 1 + 138 + 20 + 1 = 257 literal lengths, plus
  // one for the distance.
  cases.push_back({"DynamicRepeatAtStartRepeatsZero", [] {
                     BitWriter bw;
                     bw.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(15, 4);
                     static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
                     for (uint8_t symbol : kOrder) bw.Bits(symbol == 16 || symbol == 0 || symbol == 1 || symbol == 18 ? 2 : 0, 3);
                     // Canonical code-length codes: 0 -> 00, 1 -> 01, 16 -> 10, 18 -> 11.
                     bw.Code(2, 2).Bits(3, 2);   // 16 at the start: 6 times length 0 (symbols 0-5)
                     bw.Code(3, 2).Bits(80, 7);  // 18: 91 zeros (symbols 6-96)
                     bw.Code(1, 2);              // 'a' (97): length 1
                     bw.Code(3, 2).Bits(127, 7); // 18: 138 zeros (98-235)
                     bw.Code(3, 2).Bits(9, 7);   // 18: 20 zeros (236-255)
                     bw.Code(1, 2);              // 256: length 1
                     bw.Code(0, 2);              // the one distance length: 0
                     // 'a' and 256 are the two symbols of length 1, so canonical order gives 'a'
                     // the bit 0 and end of block the bit 1.
                     bw.Code(0, 1).Code(0, 1).Code(1, 1);  // 'a' 'a' end of block
                     return bw.Finish();
                   }, true, "aa"});
  return cases;
}

TEST(InflateStreams, HandMadeCases) {
  for (const StreamCase& c : HandMadeStreams()) {
    SCOPED_TRACE(c.name);
    // A failing case gets room for 1000 bytes, so that it fails because of its stream and not
    // because of the size check.
    const DecodeRun run = RunDecoder(kInflate, c.make(), c.ok ? c.expected.size() : 1000);
    EXPECT_FALSE(run.error) << "a failure inside a block must not raise";
    if (c.ok) {
      EXPECT_EQ(run.output, c.expected);
      EXPECT_EQ(run.crc, Crc32Of(c.expected));
    } else {
      EXPECT_EQ(run.output, "");
      // No flush may have happened either: what a broken block had decoded stays in the window and
      // is dropped.
      EXPECT_TRUE(run.flushes.empty());
    }
  }
}

// Stored block of `n` bytes of `fill`, not last.
std::string StoredBlock(const std::string& bytes, bool last) {
  // `bytes` may hold at most 65535 bytes, the most a 16-bit length can state, so larger data is
  // cut into pieces by the callers.
  BitWriter bw;
  bw.Bits(last ? 1 : 0, 1).Bits(0, 2).AlignToByte();
  // The complement is cut to 16 bits: for 30000 bytes (0x7530) it is 0x8ACF.
  bw.Bits(static_cast<uint32_t>(bytes.size()), 16).Bits(static_cast<uint32_t>(~bytes.size()) & 0xFFFF, 16);
  // The block ends on a byte boundary, so results can be joined as strings and anything may follow
  // a block that is not last.
  return bw.Bytes(bytes).Finish();
}

TEST(InflateWindow, MatchAcrossTheWindowEnd) {
  // 32760 stored bytes, then a match of 20 bytes at distance 100 that
  // straddles byte 32768: the window goes out at 32768 in between.
  const std::string head = TextBytes(32760, 7);
  BitWriter bw;
  bw.Bits(1, 1).Bits(1, 2);
  FixedLiteral(bw, 269);  // length 19 + 2 extra bits
  bw.Bits(1, 2);          // length 20
  FixedDistance(bw, 13);  // distance 97 + 5 extra bits
  bw.Bits(3, 5);          // distance 100
  FixedLiteral(bw, 256);
  const std::string stream = StoredBlock(head.substr(0, 32760), false) + bw.Finish();
  std::string expected = head;
  // Appending one byte at a time keeps the source exactly 100 behind the end, as the decoder's
  // copy does.
  for (int i = 0; i < 20; ++i) expected.push_back(expected[expected.size() - 100]);
  const DecodeRun run = RunDecoder(kInflate, stream, expected.size());
  EXPECT_FALSE(run.error);
  EXPECT_EQ(run.output, expected);
  ASSERT_EQ(run.flushes.size(), 2u);
  EXPECT_EQ(run.flushes[0].flushed, 32768u);
  // Eight bytes of the match fill the window (32760 + 8 = 32768) and the other 12 go out with the
  // final flush.
  EXPECT_EQ(run.flushes[1].flushed, 12u);
  EXPECT_EQ(run.flushes[1].written, 32780u);
}

TEST(InflateWindow, DistanceBeforeStartIsZeroWhateverCameBefore) {
  // Mend: the window is zeroed per entry, so a distance that reaches before
  // the entry's first byte gives zeros, also right after another entry.
  BitWriter bw;
  bw.Bits(1, 1).Bits(1, 2);
  FixedLiteral(bw, 'z');
  FixedLiteral(bw, 284);  // length 227 + 5 extra bits
  bw.Bits(31, 5);         // 258 - 1
  FixedDistance(bw, 29);  // distance 24577 + 13 extra bits
  // 24577 + 8191 = 32768, the full window. In a circular window of that size the source is the
  // slot about to be written, so bytes left by an earlier entry would show up in the output.
  bw.Bits(8191, 13);      // 32768
  FixedLiteral(bw, 256);
  const std::string stream = bw.Finish();
  const std::string expected = "z" + std::string(258, '\0');

  // One state serves all three runs. A new state for the last run would start without old bytes
  // and prove nothing.
  DecompressState state;
  const DecodeRun fresh = RunDecoder(kInflate, stream, expected.size(), 8, 0, &state);
  // An earlier entry fills the window with other bytes.
  const std::string other = RandomBytes(300000, 3);  // long enough to slide into the history
  BitWriter stored;
  std::string earlier;
  for (size_t at = 0; at < other.size(); at += 65535)
    earlier += StoredBlock(other.substr(at, 65535), at + 65535 >= other.size());
  // Checked with ASSERT because the last run means something only if the earlier entry really went
  // through the window.
  ASSERT_EQ(RunDecoder(kInflate, earlier, other.size(), 8, 0, &state).output, other);
  const DecodeRun after = RunDecoder(kInflate, stream, expected.size(), 8, 0, &state);
  EXPECT_EQ(fresh.output, expected);
  EXPECT_EQ(after.output, expected);
}

TEST(InflateFailures, OutputPastTheSize) {
  // 40000 bytes of output from stored blocks.
  const std::string data = TextBytes(40000, 11);
  const std::string stream = StoredBlock(data.substr(0, 30000), false) + StoredBlock(data.substr(30000), true);

  // The size check fails at the first full window: swallowed, nothing out.
  DecodeRun early = RunDecoder(kInflate, stream, 10000);
  EXPECT_FALSE(early.error);
  EXPECT_EQ(early.output, "");

  // It fails at the final flush, after the last block: that one raises.
  DecodeRun late = RunDecoder(kInflate, stream, 39999);
  ASSERT_TRUE(late.error);
  try {
    std::rethrow_exception(late.error);
  } catch (const EBiggerThanUncompressed& e) {
    EXPECT_STREQ(e.what(), "File is larger than uncompressed size!");
  }
  EXPECT_EQ(late.output, data.substr(0, 32768));

  // Exactly the size passes.
  EXPECT_EQ(RunDecoder(kInflate, stream, 40000).output, data);
}

TEST(InflateFailures, PrematureEndIsSilentAndCancelPassesThrough) {
  const std::string stream = StoredBlock(TextBytes(5000, 1), true);
  // The header claims more compressed bytes than the archive holds.
  {
    DecompressState state;
    MemoryStream archive(stream);
    MemoryStream out;
    RecordingHost host;
    // The stream is complete and its 5000 bytes could be decoded. Only the claimed compressed size
    // is wrong, and still nothing is written and nothing raised.
    state.StartEntry(&archive, &out, &host, 0, 8, stream.size() + 100000, 5000);
    EXPECT_NO_THROW(Inflate(state));
    EXPECT_EQ(out.bytes(), "");
  }
  // A spanned set whose next volume the user refuses.
  {
    DecompressState state;
    MemoryStream archive(stream);
    MemoryStream out;
    RecordingHost host;
    host.spanned = true;
    host.cancel_on_volume = true;
    state.StartEntry(&archive, &out, &host, 0, 8, stream.size() + 100000, 5000);
    // A refusal by the user must not be swallowed like a damaged block, or the caller would take
    // the entry as finished.
    EXPECT_THROW(Inflate(state), EUserCanceled);
  }
}

TEST(InflateFailures, PaddingPastTheEndEnds) {
  // Past the end of the data the last byte is used again; whatever the byte
  // and the bit position, decoding ends: by an error inside a block, or at
  // the size check, and never with more output than the size.
  constexpr uint64_t kSize = 1 << 18;
  for (int b = 0; b < 256; ++b) {
    // The prefixes change where the tested byte begins. Alone, its low three bits are the block
    // header. 0x02 opens a fixed block (not last, type 1) and leaves five zero bits, so the byte
    // continues a code already begun; 0x0A 0x03 does the same after one literal.
    for (const std::string& prefix : {std::string(), std::string("\x02", 1), std::string("\x0a\x03", 2)}) {
      SCOPED_TRACE(std::to_string(b) + " after " + std::to_string(prefix.size()));
      const DecodeRun run = RunDecoder(kInflate, prefix + std::string(1, static_cast<char>(b)), kSize);
      EXPECT_LE(run.output.size(), kSize);
      if (run.error) {
        // No other exception type may come out, since errors within a block are swallowed.
        EXPECT_THROW(std::rethrow_exception(run.error), EBiggerThanUncompressed);
      }
    }
  }
}

TEST(InflateFailures, StreamCutShortEndsWhereItsDataEnds) {
  // A damaged stream that runs past its data would decode padding up to the
  // size its header claims; it ends at the end of its data instead, with
  // nothing more written than what was flushed before.
  std::vector<std::string> streams;
  BitWriter bw;
  bw.Bits(0, 1).Bits(1, 2);  // a fixed block that never ends
  // The letters have 8-bit codes, so the stream is 3 + 320000 bits, or 40001 bytes, and it decodes
  // past one full window.
  for (int i = 0; i < 40000; ++i) FixedLiteral(bw, 'a' + i % 26);
  streams.push_back(bw.Finish());
  // After a complete stored block, 0x55 starts a last block of type 2 whose header breaks off
  // after five bits.
  streams.push_back(StoredBlock(TextBytes(1000, 9), false) + "\x55");
  // Far more than the streams can produce, so the size check cannot be what stops the decoding.
  const uint64_t claimed = 4000000000u;
  for (const std::string& stream : streams) {
    // Even the uncut streams lack a proper end. The shorter ones move the point where the data
    // runs out.
    for (size_t keep : {stream.size(), stream.size() - 1, stream.size() / 2}) {
      SCOPED_TRACE(keep);
      const DecodeRun run = RunDecoder(kInflate, stream.substr(0, keep), claimed);
      EXPECT_FALSE(static_cast<bool>(run.error));
      // Bytes still in the window when the data ends are dropped. Of 40000 literals, the 7232
      // after the first window are not written.
      EXPECT_EQ(run.output.size() % 32768, 0u);  // whole flushed blocks only
      EXPECT_LE(run.output.size(), 40000u);
    }
  }
}

TEST(InflateInput, EncryptedInputIsDecryptedBlockByBlock) {
  const std::string data = TextBytes(100000, 5);
  std::string stream;
  for (size_t at = 0; at < data.size(); at += 65535)
    stream += StoredBlock(data.substr(at, 65535), at + 65535 >= data.size());
  DecompressState state;
  MemoryStream archive(ToyEncrypt(stream));
  MemoryStream out;
  RecordingHost host;
  state.StartEntry(&archive, &out, &host, 1, 8, stream.size(), data.size());
  Inflate(state);
  EXPECT_EQ(out.bytes(), data);
  // Two stored blocks with 5 bytes of header each make 100010 bytes of input: three reads of 32768
  // and a rest of 1706. A block must be decrypted once, in order and at its true length.
  EXPECT_EQ(host.input_decrypts, (std::vector<uint32_t>{32768, 32768, 32768, static_cast<uint32_t>(stream.size() - 3 * 32768)}));
  EXPECT_TRUE(host.stored_decrypts.empty());
}

#ifdef TOVIK_HAVE_ZLIB
std::string ZlibDeflate(const std::string& data, int level, int strategy, int window_bits = 15, int mem_level = 8) {
  z_stream z{};
  // The negative window size makes zlib write raw deflate data, without header or checksum, which
  // is what Inflate reads. EXPECT is used because ASSERT cannot return from a function with a
  // result.
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -window_bits, mem_level, strategy), Z_OK);
  // deflateBound covers the worst case, so a single call with Z_FINISH can complete the stream.
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Runs(size_t size, uint32_t seed) {
  std::string random = RandomBytes(size / 16 + 1, seed), out;
  // Each step appends 1 to 256 copies of one byte, as a byte value is below 300 and the remainder
  // leaves it unchanged. This gives long overlapping matches.
  for (size_t i = 0; out.size() < size; ++i) out.append(1 + static_cast<uint8_t>(random[i % random.size()]) % 300, random[(i * 7) % random.size()]);
  out.resize(size);
  return out;
}
#endif

TEST(InflateZlibControl, RoundTripsAtEveryLevel) {
#ifndef TOVIK_HAVE_ZLIB
  GTEST_SKIP() << "skipped: zlib is not available to this build";
#else
  struct Source {
    const char* name;
    std::string bytes;
  };
  const std::vector<Source> sources = {
      {"text", TextBytes(300000, 21)},       {"random", RandomBytes(70000, 22)},
      {"runs", Runs(200000, 23)},            {"short", "abcabcabcabcabcabc"},
      {"one", "x"},                          {"empty", ""},
      {"window", TextBytes(32768, 24)},      {"window+1", RandomBytes(32769, 25)},
  };
  for (const Source& src : sources) {
    // Level 0 produces stored blocks, while the higher levels bring in matches and Huffman codes.
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE(std::string(src.name) + " level " + std::to_string(level));
      const std::string stream = ZlibDeflate(src.bytes, level, Z_DEFAULT_STRATEGY);
      const DecodeRun run = RunDecoder(kInflate, stream, src.bytes.size());
      EXPECT_FALSE(run.error);
      // A plain comparison keeps a failure from printing hundreds of thousands of bytes.
      EXPECT_TRUE(run.output == src.bytes);
      // The control value comes from zlib's own crc32, so an error shared by the decoder and the
      // fixture's Crc32Of would show.
      EXPECT_EQ(run.crc, crc32(0, reinterpret_cast<const Bytef*>(src.bytes.data()), static_cast<uInt>(src.bytes.size())));
    }
  }
  // Strategies and small windows give other code shapes.
  const std::string text = TextBytes(150000, 30) + RandomBytes(5000, 31) + Runs(50000, 32);
  // Z_HUFFMAN_ONLY gives no matches, Z_RLE only matches at distance 1, and Z_FIXED no dynamic
  // blocks.
  for (int strategy : {Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
    for (int window_bits : {9, 12, 15}) {
      SCOPED_TRACE("strategy " + std::to_string(strategy) + " window " + std::to_string(window_bits));
      const std::string stream = ZlibDeflate(text, 9, strategy, window_bits, 9);
      EXPECT_TRUE(RunDecoder(kInflate, stream, text.size()).output == text);
    }
  }
#endif
}

TEST(InflateZlibControl, RandomStreamsAgreeWithZlib) {
#ifndef TOVIK_HAVE_ZLIB
  GTEST_SKIP() << "skipped: zlib is not available to this build";
#else
  // Random mutations of a valid stream: whenever zlib decodes the result in
  // full, inflate must give the same bytes.
  const std::string data = TextBytes(20000, 41);
  const std::string stream = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  std::string random = RandomBytes(3 * 2000, 42);
  int agreed = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string mutated = stream;
    // The random byte is scaled to the stream: 128 picks the middle, and 255 still lands before
    // the end.
    const size_t at = static_cast<uint8_t>(random[3 * i]) * mutated.size() / 256;
    mutated[at] = static_cast<char>(mutated[at] ^ (1 << (random[3 * i + 1] & 7)));
    // The extra 1000 bytes leave room for a flipped bit that lengthens the output. A result that
    // needs more does not reach Z_STREAM_END and is skipped.
    std::string expected(data.size() + 1000, '\0');
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(&mutated[0]);
    z.avail_in = static_cast<uInt>(mutated.size());
    z.next_out = reinterpret_cast<Bytef*>(&expected[0]);
    z.avail_out = static_cast<uInt>(expected.size());
    const int rc = inflate(&z, Z_FINISH);
    expected.resize(z.total_out);
    inflateEnd(&z);
    // Raw deflate has no checksum, so a changed literal can still decode in full. Streams that
    // zlib does not finish give nothing to compare with.
    if (rc != Z_STREAM_END) continue;
    ++agreed;
    EXPECT_TRUE(RunDecoder(kInflate, mutated, expected.size()).output == expected) << "mutation " << i;
  }
  // Guards against an empty test: if nearly every mutation were skipped, the comparison above
  // would hardly have run.
  EXPECT_GT(agreed, 10);
#endif
}

}  // namespace
}  // namespace tovik::testing
