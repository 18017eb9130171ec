// Builds the per-component tables: the length and distance code lookups
// with their bases, and the fixed literal/length and distance codes.
#include "deflate/deflate_tables.h"

namespace tovik::deflate {

uint32_t ReverseBits(uint32_t code, int len) {
  uint32_t result = 0;
  for (int i = 0; i < len; ++i) {
    result = (result | (code & 1)) << 1;
    code >>= 1;
  }
  return result >> 1;
}

void SetCodes(TreeNode* tree, int largest, const uint16_t* bit_length_count) {
  uint32_t next_code[kMaxBits + 1];
  uint32_t code = 0;
  for (int bits = 1; bits <= kMaxBits; ++bits) {
    code = (code + bit_length_count[bits - 1]) << 1;
    next_code[bits] = code;
  }
  for (int n = 0; n <= largest; ++n) {
    const int len = tree[n].DadOrLen;
    if (len == 0) continue;
    tree[n].FreqOrCode = static_cast<uint16_t>(ReverseBits(next_code[len]++, len));
  }
}

void InitTables(DeflateTables& tables) {
  // Lengths 3..258 as length - 3 = 0..255. Code 28 alone covers 258 (255),
  // which code 27's range would otherwise reach, so it is set last.
  int32_t length = 0;
  for (int code = 0; code < kLengthCodes - 1; ++code) {
    tables.BaseLength[code] = length;
    for (int n = 0; n < (1 << ExtraLengthBits[code]); ++n) {
      tables.LengthCode[length++] = static_cast<uint8_t>(code);
    }
  }
  tables.LengthCode[255] = kLengthCodes - 1;
  tables.BaseLength[kLengthCodes - 1] = 255;

  // Distances 1..32768 as d - 1 = 0..32767: codes 0-15 directly, codes
  // 16-29 by (d - 1) >> 7, each with 2^(extra - 7) entries.
  int32_t dist = 0;
  for (int code = 0; code < 16; ++code) {
    tables.BaseDist[code] = dist;
    for (int n = 0; n < (1 << ExtraDistBits[code]); ++n) {
      tables.DistCode[dist++] = static_cast<uint8_t>(code);
    }
  }
  dist >>= 7;
  for (int code = 16; code < kDistanceCodes; ++code) {
    tables.BaseDist[code] = dist << 7;
    for (int n = 0; n < (1 << (ExtraDistBits[code] - 7)); ++n) {
      tables.DistCode[256 + dist++] = static_cast<uint8_t>(code);
    }
  }

  // Fixed literal/length code: 8 bits for 0-143, 9 for 144-255, 7 for
  // 256-279, 8 for 280-287; all 288 take part so the code is canonical.
  uint16_t bit_length_count[kMaxBits + 1] = {};
  for (int n = 0; n < kFixedLiteralCodes; ++n) {
    const int len = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
    tables.StaticLiteralTree[n].DadOrLen = static_cast<uint16_t>(len);
    ++bit_length_count[len];
  }
  SetCodes(tables.StaticLiteralTree, kFixedLiteralCodes - 1, bit_length_count);

  for (int n = 0; n < kDistanceCodes; ++n) {
    tables.StaticDistTree[n].DadOrLen = 5;
    tables.StaticDistTree[n].FreqOrCode = static_cast<uint16_t>(ReverseBits(static_cast<uint32_t>(n), 5));
  }
}

}  // namespace tovik::deflate
