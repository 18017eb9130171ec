// The constant tables of deflate (RFC 1951): extra bits per length,
// distance and code-length code, the order code lengths are sent in, and
// the tables built once per component (fixed codes, code lookups).
#ifndef TOVIK_DEFLATE_DEFLATE_TABLES_H_
#define TOVIK_DEFLATE_DEFLATE_TABLES_H_

#include <cstdint>

#include "deflate/deflate.h"

namespace tovik::deflate {

inline constexpr int kLengthCodes = 29;      // length codes, symbols 257..285
inline constexpr int kLiteralCodes = 286;    // literal/length alphabet in use
inline constexpr int kFixedLiteralCodes = 288;
inline constexpr int kDistanceCodes = 30;
inline constexpr int kRunCodes = 19;         // code-length alphabet
inline constexpr int kEndOfBlock = 256;
inline constexpr int kMaxBits = 15;          // longest literal or distance code
inline constexpr int kMaxRunBits = 7;        // longest code-length code
inline constexpr int kHeapSize = 2 * kLiteralCodes + 1;  // 573

// Code-length symbols: 16 repeats the previous length 3-6 times (2 extra
// bits), 17 a zero length 3-10 times (3 bits), 18 a zero 11-138 times (7).
inline constexpr int kRepeat3To6 = 16;
inline constexpr int kZeros3To10 = 17;
inline constexpr int kZeros11To138 = 18;

inline constexpr int32_t ExtraLengthBits[kLengthCodes] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr int32_t ExtraDistBits[kDistanceCodes] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr int32_t ExtraRunBits[kRunCodes] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
inline constexpr uint8_t RunCodeOrder[kRunCodes] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// One node of a Huffman tree, two 16-bit words. While a block is counted
// and its tree built, the first word is the frequency and the second the
// parent's node index; once lengths and codes are assigned, the second is
// the code length and the first the code, bit-reversed because the bit
// writer fills from the least significant bit.
struct TreeNode {
  uint16_t FreqOrCode;
  uint16_t DadOrLen;
};

struct DeflateTables {
  TreeNode StaticLiteralTree[kFixedLiteralCodes];
  TreeNode StaticDistTree[kDistanceCodes];
  int32_t BaseLength[kLengthCodes];  // first length - 3 of each length code
  int32_t BaseDist[kDistanceCodes];  // first distance - 1 of each distance code
  uint8_t LengthCode[256];           // length code for each match length - 3
  // [0..255]: distance code of distance - 1 below 256;
  // [256..511]: distance code of (distance - 1) >> 7.
  uint8_t DistCode[512];
};

// Fills `tables`; done once per component.
void InitTables(DeflateTables& tables);

// The distance code of a distance d, given as x = d - 1 (0 to 32,767).
inline uint32_t DistanceCodeOf(const DeflateTables& tables, uint32_t x) {
  return x < 256 ? tables.DistCode[x] : tables.DistCode[256 + (x >> 7)];
}

// The `len` low bits of `code` in reverse order.
uint32_t ReverseBits(uint32_t code, int len);

// Gives every node 0..largest with a nonzero length its canonical code
// (bit-reversed), from the number of codes of each length in
// `bit_length_count` (entries 0..15).
void SetCodes(TreeNode* tree, int largest, const uint16_t* bit_length_count);

}  // namespace tovik::deflate

#endif  // TOVIK_DEFLATE_DEFLATE_TABLES_H_
