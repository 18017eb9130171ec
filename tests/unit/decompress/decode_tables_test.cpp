// The two table builders: BuildDecodeTables (linked tables, explode) and
// BuildPackedTable (inflate), against canonical codes computed here.
#include "decompress/decode_tables.h"

#include <gtest/gtest.h>

#include <random>

#include "decompress/inflate_tables.h"
#include "decompress_fixture.h"

namespace tovik::testing {
namespace {

// Lengths of a random complete prefix code of `n` symbols, none longer than
// `max_len`: leaves are split at random until there are n of them.
std::vector<uint8_t> RandomCompleteLengths(uint32_t n, int max_len, std::mt19937& rng) {
  // One leaf of depth 0 covers the whole code space, and each split replaces a leaf by two of half
  // its share, so the code stays complete: {0}, {1, 1}, {2, 1, 2}. The caller needs n of at least
  // 2, as a single symbol would keep length 0.
  std::vector<uint8_t> depths = {0};
  while (depths.size() < n) {
    std::vector<size_t> splittable;
    for (size_t i = 0; i < depths.size(); ++i)
      if (depths[i] < max_len) splittable.push_back(i);
    // A leaf can be split as long as n is at most 2 to the power max_len; beyond that the list
    // would be empty and the modulo a division by zero.
    const size_t at = splittable[rng() % splittable.size()];
    const uint8_t d = static_cast<uint8_t>(depths[at] + 1);
    depths[at] = d;
    depths.push_back(d);
  }
  std::shuffle(depths.begin(), depths.end(), rng);
  return depths;
}

// Reverses the low n bits: the input delivers a code's first bit lowest.
uint32_t Reverse(uint32_t code, int n) {
  uint32_t r = 0;
  // With n = 3, the code 110 becomes 011.
  for (int i = 0; i < n; ++i) r |= ((code >> i) & 1) << (n - 1 - i);
  return r;
}

// Decodes the pattern `bits` (least significant bit first) through linked
// tables; answers the entry and the bits consumed.
const DecodeEntry* Lookup(const DecodeEntry* t, int m, uint32_t bits, int* used) {
  const DecodeEntry* e = t + (bits & kBitMask[m]);
  *used = 0;
  // An Extra above kExtraLiteral is a link to a further table, except for kExtraInvalid, which
  // ends the walk like a decoded symbol.
  while (e->Extra > kExtraLiteral && e->Extra != kExtraInvalid) {
    *used += e->Bits;
    bits >>= e->Bits;
    // A link stores 16 plus the index width of the next table: an Extra of 19 means that three
    // more bits select the entry.
    const int more = e->Extra - 16;
    e = e->Next + (bits & kBitMask[more]);
  }
  *used += e->Bits;
  return e;
}

TEST(DecodeTables, EveryCanonicalCodeDecodes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // From 2 to 288 symbols. A limit of 9 bits still suffices for 288, as 512 codes fit, while 8
    // bits would give only 256. The odd rounds allow 16 bits and so deeper chains of tables.
    const uint32_t n = 2 + rng() % 287;
    const int max_len = round % 2 ? 16 : 9;
    const std::vector<uint8_t> lengths8 = RandomCompleteLengths(n, max_len, rng);
    const std::vector<uint16_t> lengths(lengths8.begin(), lengths8.end());
    const std::vector<uint32_t> codes = CanonicalCodes(lengths8);
    // Values from 20 on are "non-simple": base 1000 + v, extra v % 14.
    std::vector<uint16_t> base(n), extra(n);
    for (uint32_t v = 0; v < n; ++v) {
      base[v] = static_cast<uint16_t>(1000 + v);
      // Stays at 13 or less, because Lookup would take an entry with a count above kExtraLiteral
      // for a link.
      extra[v] = static_cast<uint16_t>(v % 14);
    }
    // With fewer than 20 symbols all of them are simple, and base and extra go unused.
    const uint32_t s = n < 20 ? n : 20;
    DecodeTablesHolder tables;
    // Passed in as the wished width of the first table and overwritten with the width used, which
    // Lookup must index by.
    int m = 7;
    ASSERT_EQ(BuildDecodeTables(lengths.data(), n, s, base.data(), extra.data(), &tables.table, &m),
              kBuildComplete);
    ASSERT_NE(tables.table, nullptr);
    for (uint32_t v = 0; v < n; ++v) {
      SCOPED_TRACE("round " + std::to_string(round) + " value " + std::to_string(v));
      int used = 0;
      const DecodeEntry* e = Lookup(tables.table, m, Reverse(codes[v], lengths[v]), &used);
      // The bits above the code are zero in the pattern, so this count is what shows that the
      // entry takes exactly the code's length.
      EXPECT_EQ(used, lengths[v]);
      if (v < s) {
        EXPECT_EQ(e->Extra, v < 256 ? kExtraLiteral : kExtraEndOfBlock);
        EXPECT_EQ(e->Value, v);
      } else {
        // Both arrays are indexed from s, not from 0: with s = 20, value 25 has extra[5], which is
        // 5, and base[5], which is 1005.
        EXPECT_EQ(e->Extra, extra[v - s]);
        EXPECT_EQ(e->Value, base[v - s]);
      }
    }
  }
}

TEST(DecodeTables, ResultsAndWidths) {
  struct Case {
    const char* name;
    std::vector<uint16_t> lengths;
    int wished_m, result, m;  // m: the width answered (when tables are built)
    bool table;
  };
  // Four codes of length 2 fill the code space, and the wish of 7 shrinks to the longest length,
  // 2. Eight of length 3 raise a wish of 1 to 3. Three of length 2 leave a quarter unused but
  // still get a table; three of length 1 claim one and a half times the space and get none.
  const Case cases[] = {
      {"complete", {2, 2, 2, 2}, 7, kBuildComplete, 2, true},
      {"width raised to the shortest", {3, 3, 3, 3, 3, 3, 3, 3}, 1, kBuildComplete, 3, true},
      {"incomplete", {2, 2, 2}, 7, kBuildIncomplete, 2, true},
      {"oversubscribed", {1, 1, 1}, 7, kBuildOversubscribed, 1, false},
      {"all zero", {0, 0, 0}, 7, kBuildComplete, 0, false},
      {"lone code of length 1", {0, 1, 0}, 7, kBuildComplete, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeTablesHolder tables;
    int m = c.wished_m;
    // With 256 simple values and at most eight symbols, no symbol reaches the base and extra
    // arrays, so both may be null.
    EXPECT_EQ(BuildDecodeTables(c.lengths.data(), static_cast<uint32_t>(c.lengths.size()), 256, nullptr, nullptr,
                                &tables.table, &m),
              c.result);
    EXPECT_EQ(tables.table != nullptr, c.table);
    if (c.table) {
      // The m of a row without a table is not compared.
      EXPECT_EQ(m, c.m);
    }
  }
  // The pattern a lone code leaves unused is an invalid entry.
  DecodeTablesHolder lone;
  const uint16_t lengths[] = {0, 1, 0};
  int m = 7;
  // Symbol 1 owns the one-bit code 0. The build counts as complete although half of the code space
  // is empty.
  ASSERT_EQ(BuildDecodeTables(lengths, 3, 256, nullptr, nullptr, &lone.table, &m), kBuildComplete);
  EXPECT_EQ(lone.table[0].Extra, kExtraLiteral);
  EXPECT_EQ(lone.table[0].Value, 1);
  EXPECT_EQ(lone.table[1].Extra, kExtraInvalid);
  FreeDecodeTables(&lone.table);
  EXPECT_EQ(lone.table, nullptr);
}

// Decodes a pattern through a packed table; answers the entry and the bits.
uint32_t PackedLookup(const PackedTable& t, uint32_t bits, uint32_t* used) {
  uint32_t e = t.entries[bits & ((1u << t.bits) - 1)];
  *used = 0;
  // In a link, EntryBits is the number of bits to drop, EntryValue the offset of the subtable
  // within the same array and EntryCodeBits its index width. In a final entry EntryCodeBits is the
  // number of bits consumed at that level.
  if (e & kEntryLink) {
    *used = EntryBits(e);
    bits >>= EntryBits(e);
    e = t.entries[EntryValue(e) + (bits & ((1u << EntryCodeBits(e)) - 1))];
  }
  *used += EntryCodeBits(e);
  return e;
}

TEST(InflateTables, EveryCanonicalCodeDecodes) {
  std::mt19937 rng(11);
  // Shared by both kinds of table and not cleared between rounds, so a slot the builder failed to
  // write could show an entry of an earlier round.
  std::vector<uint32_t> storage(kLitLenTableSize);
  for (int round = 0; round < 300; ++round) {
    const TableKind kind = round % 3 == 0 ? TableKind::kDist : TableKind::kLitLen;
    // A literal/length code has at least 257 symbols here, so the end-of-block symbol 256 is
    // present in each such round.
    const uint32_t n = kind == TableKind::kDist ? 2 + rng() % 29 : 257 + rng() % 30;
    const std::vector<uint8_t> lengths = RandomCompleteLengths(n, 15, rng);
    const std::vector<uint32_t> codes = CanonicalCodes(lengths);
    PackedTable table{storage.data(), 0};
    ASSERT_EQ(BuildPackedTable(kind, lengths.data(), n, &table), CodeStatus::kComplete);
    for (uint32_t v = 0; v < n; ++v) {
      SCOPED_TRACE("round " + std::to_string(round) + " symbol " + std::to_string(v));
      uint32_t used = 0;
      // The builder must have set table.bits by now; it started at 0, which would send each lookup
      // to entry 0.
      const uint32_t e = PackedLookup(table, Reverse(codes[v], lengths[v]), &used);
      EXPECT_EQ(used, lengths[v]);
      if (kind == TableKind::kDist) {
        // Distance symbols are numbered from 0 like literals, so neither flag may appear on them.
        EXPECT_EQ(e & (kEntryLiteral | kEntryEndOfBlock), 0u);
        EXPECT_EQ((e & kEntryInvalid) != 0, v >= 30);
      } else if (v < 256) {
        EXPECT_TRUE(e & kEntryLiteral);
        EXPECT_EQ(EntryValue(e), v);
      } else if (v == 256) {
        EXPECT_TRUE(e & kEntryEndOfBlock);
      } else {
        EXPECT_EQ((e & kEntryInvalid) != 0, v >= 286);
      }
    }
  }
}

TEST(InflateTables, StatusOfOddCodes) {
  std::vector<uint32_t> storage(kLitLenTableSize);
  PackedTable table{storage.data(), 0};
  const std::vector<uint8_t> empty(30, 0), lone = {0, 0, 1}, incomplete = {2, 2, 2}, over = {1, 1, 1};
  // A deflate block of literals alone needs no distance codes, so an empty set has its own status
  // and still yields a table, whose first entry is invalid.
  EXPECT_EQ(BuildPackedTable(TableKind::kDist, empty.data(), 30, &table), CodeStatus::kEmpty);
  EXPECT_TRUE(table.entries[0] & kEntryInvalid);
  EXPECT_EQ(BuildPackedTable(TableKind::kDist, lone.data(), 3, &table), CodeStatus::kComplete);
  // Symbol 2 has the one-bit code 0. For distances the other pattern, 1, stays invalid, unlike in
  // the code-length table below.
  EXPECT_FALSE(table.entries[0] & kEntryInvalid);
  EXPECT_TRUE(table.entries[1] & kEntryInvalid);
  EXPECT_EQ(BuildPackedTable(TableKind::kDist, incomplete.data(), 3, &table), CodeStatus::kIncomplete);
  EXPECT_EQ(BuildPackedTable(TableKind::kDist, over.data(), 3, &table), CodeStatus::kOversubscribed);
  // A lone code-length code reads the same symbol from both patterns.
  EXPECT_EQ(BuildPackedTable(TableKind::kCodeLen, lone.data(), 3, &table), CodeStatus::kComplete);
  EXPECT_EQ(EntryValue(table.entries[0]), 2u);
  EXPECT_EQ(EntryValue(table.entries[1]), 2u);
}

}  // namespace
}  // namespace tovik::testing
