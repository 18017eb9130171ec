// Packed two-level decoding tables of inflate: one 32-bit word per entry,
// indexed by the next bits of the input (least significant bit first).
//
// Entry layout:
//   Bit 31-16: value: the literal byte, the length or distance base, the
//              code-length symbol, or (link) the sub-table's start index
//   Bit 15:    literal
//   Bit 14:    link to a sub-table
//   Bit 13:    end of block
//   Bit 12:    invalid code: a pattern that no code of the set uses
//   Bit 11-8:  the code's own bits; for a link, the sub-table's index width
//   Bit 7-0:   bits the whole item takes: the code and the extra bits behind
//              it (a length or distance); for a link, the first-level width
//
// So a length or distance is value + ((bits & mask(bit 7-0)) >> bit 11-8)
// and one shift consumes it. A sub-table entry is never a link. The
// first-level width is at most the longest code length, so short codes
// need small tables.
#ifndef TOVIK_DECOMPRESS_INFLATE_TABLES_H_
#define TOVIK_DECOMPRESS_INFLATE_TABLES_H_

#include <cstdint>

namespace tovik {

constexpr uint32_t kEntryLiteral = 0x8000;
constexpr uint32_t kEntryLink = 0x4000;
constexpr uint32_t kEntryEndOfBlock = 0x2000;
constexpr uint32_t kEntryInvalid = 0x1000;

// Bits of the code and its extra bits (a link: the first-level width).
inline uint32_t EntryBits(uint32_t entry) { return entry & 0xFF; }
// Bits of the code alone (a link: the width of its sub-table).
inline uint32_t EntryCodeBits(uint32_t entry) { return (entry >> 8) & 0xF; }
inline uint32_t EntryExtraBits(uint32_t entry) { return EntryBits(entry) - EntryCodeBits(entry); }
inline uint32_t EntryValue(uint32_t entry) { return entry >> 16; }

// First-level widths and table sizes that hold every complete code of up to
// 15 bits (288 literal/length symbols, 32 distance symbols, 19 code-length
// symbols of up to 7 bits).
constexpr uint32_t kLitLenTableBits = 11;
constexpr uint32_t kLitLenTableSize = 2342;
constexpr uint32_t kDistTableBits = 8;
constexpr uint32_t kDistTableSize = 402;
constexpr uint32_t kCodeLenTableBits = 7;
constexpr uint32_t kCodeLenTableSize = 128;

enum class TableKind { kLitLen, kDist, kCodeLen };

enum class CodeStatus {
  kComplete,        // every pattern decodes (a lone code of length 1 counts)
  kEmpty,           // every length 0: the table decodes nothing but invalid codes
  kIncomplete,      // unused patterns and a longest length above 1
  kOversubscribed,  // more codes than the lengths allow
};

struct PackedTable {
  uint32_t* entries;  // capacity as above for its kind
  uint32_t bits;      // first-level width used
};

// Builds the table of `n` code lengths (0 to 15) of a kind. The unused
// pattern of a lone length-1 code, and the fixed codes without a symbol
// (literal/length 286 and 287, distance 30 and 31), decode as invalid;
// for code lengths the unused pattern repeats the lone symbol. Incomplete
// and over-subscribed sets are refused and leave the table unspecified.
CodeStatus BuildPackedTable(TableKind kind, const uint8_t* lengths, uint32_t n, PackedTable* table);

// The tables of the fixed codes, built once.
const PackedTable& FixedLitLenTable();
const PackedTable& FixedDistTable();

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_INFLATE_TABLES_H_
