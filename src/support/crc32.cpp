// Slicing by eight: eight table lookups per 8 input bytes instead of one per
// byte; the result is bit-identical to the byte step.
#include "support/crc32.h"

#include <cstring>

#include "support/crc32_fold.h"

namespace tovik {
namespace {

// t[k][n] is what byte n contributes to the register once k zero bytes have followed it; each row
// pushes the previous one through one more zero byte.
struct SliceTables {
  uint32_t t[8][256];
  SliceTables() {
    for (int n = 0; n < 256; ++n) t[0][n] = kCrcTable[static_cast<size_t>(n)];
    for (int k = 1; k < 8; ++k)
      for (int n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
};

const SliceTables& Slices() {
  static const SliceTables tables;
  return tables;
}

}  // namespace

uint32_t CrcUpdate(uint32_t crc, const void* data, size_t size) {
  if (CrcFold(&crc, static_cast<const uint8_t*>(data), size)) return crc;
  return CrcUpdateSliced(crc, data, size);
}

uint32_t CrcUpdateSliced(uint32_t crc, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  const SliceTables& s = Slices();
  while (size >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // The register meets the first byte in its low bits, so both words must be taken as
    // little-endian.
    lo = __builtin_bswap32(lo);
    hi = __builtin_bswap32(hi);
#endif
    // The register overlaps only the first four bytes. The byte at p has seven more behind it in
    // the block, hence t[7]; the last has none, hence t[0]. Of 20 bytes, two blocks run here and
    // four bytes take CrcStep.
    lo ^= crc;
    crc = s.t[7][lo & 0xFF] ^ s.t[6][(lo >> 8) & 0xFF] ^ s.t[5][(lo >> 16) & 0xFF] ^ s.t[4][lo >> 24] ^
          s.t[3][hi & 0xFF] ^ s.t[2][(hi >> 8) & 0xFF] ^ s.t[1][(hi >> 16) & 0xFF] ^ s.t[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) crc = CrcStep(crc, *p++);
  return crc;
}

}  // namespace tovik
