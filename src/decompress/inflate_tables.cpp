// Canonical codes are assigned in order of (length, symbol) and placed
// bit-reversed, since the input delivers a code's first bit in the lowest
// position. A code of up to `bits` bits fills every first-level entry whose
// low bits are its pattern; a longer one goes to the sub-table of its first
// `bits` bits, which is made just wide enough for the codes sharing them.
#include "decompress/inflate_tables.h"

namespace tovik {
namespace {

constexpr uint32_t kMaxCodeBits = 15;
constexpr uint32_t kMaxSymbols = 288;
constexpr uint16_t kNoSymbol = 0xFFFF;  // the unused pattern of a lone code

// Literal/length codes 257 to 285 (RFC 1951 3.2.5).
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance codes 0 to 29.
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                    33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

uint32_t MaxTableBits(TableKind kind) {
  switch (kind) {
    case TableKind::kLitLen: return kLitLenTableBits;
    case TableKind::kDist: return kDistTableBits;
    case TableKind::kCodeLen: return kCodeLenTableBits;
  }
  return kCodeLenTableBits;
}

uint32_t Capacity(TableKind kind) {
  switch (kind) {
    case TableKind::kLitLen: return kLitLenTableSize;
    case TableKind::kDist: return kDistTableSize;
    case TableKind::kCodeLen: return kCodeLenTableSize;
  }
  return kCodeLenTableSize;
}

// The entry of a symbol whose code takes `code_bits` at its level.
uint32_t SymbolEntry(TableKind kind, uint16_t symbol, uint16_t lone_symbol, uint32_t code_bits) {
  uint32_t flags_and_value = kEntryInvalid;
  uint32_t extra = 0;
  switch (kind) {
    case TableKind::kLitLen:
      if (symbol < 256) {
        flags_and_value = kEntryLiteral | static_cast<uint32_t>(symbol) << 16;
      } else if (symbol == 256) {
        flags_and_value = kEntryEndOfBlock;
      } else if (symbol <= 285) {
        flags_and_value = static_cast<uint32_t>(kLengthBase[symbol - 257]) << 16;
        extra = kLengthExtra[symbol - 257];
      }
      break;
    case TableKind::kDist:
      if (symbol < 30) {
        flags_and_value = static_cast<uint32_t>(kDistBase[symbol]) << 16;
        extra = kDistExtra[symbol];
      }
      break;
    case TableKind::kCodeLen:
      // The unused pattern of a lone code-length code reads as that code.
      if (symbol == kNoSymbol) symbol = lone_symbol;
      flags_and_value = static_cast<uint32_t>(symbol) << 16;
      break;
  }
  return flags_and_value | code_bits << 8 | (code_bits + extra);
}

PackedTable MakeFixed(TableKind kind) {
  static uint32_t litlen[kLitLenTableSize];
  static uint32_t dist[kDistTableSize];
  uint8_t lengths[kMaxSymbols];
  PackedTable table{kind == TableKind::kLitLen ? litlen : dist, 0};
  uint32_t n;
  if (kind == TableKind::kLitLen) {
    n = 288;
    for (uint32_t i = 0; i < n; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  } else {
    // 30 codes of 5 bits, plus the two patterns no distance uses (30, 31),
    // which decode as invalid.
    n = 32;
    for (uint32_t i = 0; i < n; ++i) lengths[i] = 5;
  }
  BuildPackedTable(kind, lengths, n, &table);
  return table;
}

}  // namespace

CodeStatus BuildPackedTable(TableKind kind, const uint8_t* lengths, uint32_t n, PackedTable* table) {
  uint32_t* entries = table->entries;
  if (n > kMaxSymbols) return CodeStatus::kOversubscribed;
  uint32_t count[kMaxCodeBits + 1] = {};
  for (uint32_t i = 0; i < n; ++i) {
    if (lengths[i] > kMaxCodeBits) return CodeStatus::kOversubscribed;
    ++count[lengths[i]];
  }
  if (count[0] == n) {
    table->bits = 1;
    entries[0] = entries[1] = kEntryInvalid;
    return CodeStatus::kEmpty;
  }

  uint32_t max_len = kMaxCodeBits;
  while (count[max_len] == 0) --max_len;
  int32_t left = 1;
  for (uint32_t len = 1; len <= kMaxCodeBits; ++len) {
    left = 2 * left - static_cast<int32_t>(count[len]);
    if (left < 0) return CodeStatus::kOversubscribed;
  }
  // Only a lone code of length 1 may leave patterns unused.
  const bool lone = left > 0;
  if (lone && max_len != 1) return CodeStatus::kIncomplete;

  // Symbols in canonical order; the unused pattern of a lone code last.
  uint32_t offset[kMaxCodeBits + 2] = {};
  for (uint32_t len = 1; len <= kMaxCodeBits; ++len) offset[len + 1] = offset[len] + count[len];
  uint16_t sorted[kMaxSymbols + 1];
  uint16_t lone_symbol = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (lengths[i] != 0) {
      sorted[offset[lengths[i]]++] = static_cast<uint16_t>(i);
      lone_symbol = static_cast<uint16_t>(i);
    }
  }
  uint32_t total = offset[max_len];
  uint32_t remaining[kMaxCodeBits + 1];
  for (uint32_t len = 0; len <= kMaxCodeBits; ++len) remaining[len] = count[len];
  if (lone) {
    sorted[total++] = kNoSymbol;
    remaining[1] = 2;
  }

  const uint32_t bits = max_len < MaxTableBits(kind) ? max_len : MaxTableBits(kind);
  const uint32_t first_size = 1u << bits;
  table->bits = bits;
  uint32_t next_free = first_size;  // where the next sub-table starts
  uint32_t prefix = first_size;     // first-level index of the open sub-table (none yet)
  uint32_t sub_start = 0, sub_bits = 0;
  uint32_t codeword = 0;  // bit-reversed
  uint32_t len = 1;
  for (uint32_t p = 0; p < total; ++p) {
    while (remaining[len] == 0) ++len;
    if (len <= bits) {
      const uint32_t entry = SymbolEntry(kind, sorted[p], lone_symbol, len);
      for (uint32_t j = codeword; j < first_size; j += 1u << len) entries[j] = entry;
    } else {
      if ((codeword & (first_size - 1)) != prefix) {
        prefix = codeword & (first_size - 1);
        sub_bits = len - bits;
        uint32_t used = remaining[len];
        while (used < (1u << sub_bits) && bits + sub_bits < kMaxCodeBits) {
          ++sub_bits;
          used = 2 * used + remaining[bits + sub_bits];
        }
        sub_start = next_free;
        next_free += 1u << sub_bits;
        if (next_free > Capacity(kind)) return CodeStatus::kOversubscribed;
        entries[prefix] = kEntryLink | sub_start << 16 | sub_bits << 8 | bits;
      }
      const uint32_t entry = SymbolEntry(kind, sorted[p], lone_symbol, len - bits);
      for (uint32_t j = codeword >> bits; j < (1u << sub_bits); j += 1u << (len - bits))
        entries[sub_start + j] = entry;
    }
    --remaining[len];
    // Next code of `len` bits, counting bit-reversed.
    uint32_t bit = 1u << (len - 1);
    while (codeword & bit) {
      codeword ^= bit;
      bit >>= 1;
    }
    codeword ^= bit;
  }
  return CodeStatus::kComplete;
}

const PackedTable& FixedLitLenTable() {
  static const PackedTable table = MakeFixed(TableKind::kLitLen);
  return table;
}

const PackedTable& FixedDistTable() {
  static const PackedTable table = MakeFixed(TableKind::kDist);
  return table;
}

}  // namespace tovik
