// Multi-level Huffman decoding tables built from code lengths, as explode
// uses them (inflate has its own packed tables, inflate_tables.h).
//
// A code is decoded by indexing the first table with the next m bits of the
// input (least significant bit first) and, for codes longer than that,
// following links into sub-tables. Every table lives in its own block of
// 2^j + 1 entries whose first entry is not part of the table but links to
// the table allocated after it; FreeDecodeTables walks that chain.
#ifndef TOVIK_DECOMPRESS_DECODE_TABLES_H_
#define TOVIK_DECOMPRESS_DECODE_TABLES_H_

#include <cstdint>

namespace tovik {

// Extra values of a DecodeEntry besides 0 to 13 (a length or distance code
// with Extra extra bits) and 17 to 32 (a link to a sub-table indexed by
// Extra - 16 more bits).
constexpr uint8_t kExtraEndOfBlock = 15;
constexpr uint8_t kExtraLiteral = 16;
constexpr uint8_t kExtraInvalid = 99;  // a bit pattern no code of an incomplete set uses

struct DecodeEntry {
  uint8_t Extra = 0;
  uint8_t Bits = 0;           // input bits this entry consumes at its level
  uint16_t Value = 0;         // literal, base value, or symbol
  DecodeEntry* Next = nullptr;  // a link's sub-table (or, in a block's first entry, the next table)
};

// Build results.
constexpr int kBuildComplete = 0;
constexpr int kBuildIncomplete = 1;  // tables built; the caller frees them
constexpr int kBuildOversubscribed = 2;
constexpr int kBuildOutOfMemory = 3;

// Builds the tables of the code whose lengths are b[0..n-1] (each 0 to 16;
// n at most 288). Values below s are simple: their entry holds the value
// itself (Extra 16 for values below 256, 15 for 256 and above); value v >= s
// gets Value d[v - s] and Extra e[v - s]. *m is the wished first-level width
// on entry and the width used on return. *t is the handle of the first
// table, or null when every length is 0 (result 0).
//
// An incomplete code counts as complete when its longest length is 1 (a
// single code of length 1); its unused pattern is an invalid entry. Out of
// memory frees what was built, shows "*** inflate out of memory ***" and
// answers 3. Results 2 and 3 leave nothing to free.
int BuildDecodeTables(const uint16_t* b, uint32_t n, uint32_t s, const uint16_t* d,
                      const uint16_t* e, DecodeEntry** t, int* m);

// Releases every table reachable from *t and sets *t to null.
void FreeDecodeTables(DecodeEntry** t);

// Owns the tables of one code for the length of a scope.
class DecodeTablesHolder {
 public:
  DecodeTablesHolder() = default;
  ~DecodeTablesHolder() { FreeDecodeTables(&table); }
  DecodeTablesHolder(const DecodeTablesHolder&) = delete;
  DecodeTablesHolder& operator=(const DecodeTablesHolder&) = delete;
  DecodeEntry* table = nullptr;
};

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_DECODE_TABLES_H_
