// Folding CRC-32 with PCLMULQDQ (x86 with SSE4.1; chosen at run time).
//
// The reflected CRC of a message is the remainder of the message times x^32
// modulo the polynomial. Four 128-bit lanes run over 64 bytes at a time:
// each lane is multiplied by x^(512+64) and x^512 mod P (its two halves)
// and XORed into the next 64 bytes. The lanes then fold into one with
// x^(128+64), x^128, the 128 bits shrink to 64 and then 32, and a Barrett
// reduction gives the remainder. The constants are those powers of x mod P,
// bit-reflected, for P = 0x104C11DB7:
//   k1 = x^(4*128+32) mod P  k2 = x^(4*128-32) mod P   (64-byte fold)
//   k3 = x^(128+32) mod P    k4 = x^(128-32) mod P     (16-byte fold)
//   k5 = x^64 mod P, mu = floor(x^64 / P), P itself.
// Inputs shorter than 64 bytes, and the last size % 16 bytes, take the
// table step (CrcUpdateSliced).
#include "support/crc32_fold.h"

#include "support/crc32.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TOVIK_CRC_FOLD_X86 1
#include <immintrin.h>
#endif

namespace tovik {

#ifdef TOVIK_CRC_FOLD_X86
namespace {

#define TOVIK_TARGET_PCLMUL __attribute__((target("pclmul,sse4.1")))

TOVIK_TARGET_PCLMUL inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// lane's low half times k's low constant, plus its high half times k's high
// constant, plus the next 128 bits.
TOVIK_TARGET_PCLMUL inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
                       next);
}

TOVIK_TARGET_PCLMUL uint32_t FoldPclmul(uint32_t crc, const uint8_t* p, size_t size) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly_mu = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  size -= 64;
  while (size >= 64) {
    x1 = Fold(x1, k1k2, Load(p));
    x2 = Fold(x2, k1k2, Load(p + 16));
    x3 = Fold(x3, k1k2, Load(p + 32));
    x4 = Fold(x4, k1k2, Load(p + 48));
    p += 64;
    size -= 64;
  }
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  while (size >= 16) {
    x1 = Fold(x1, k3k4, Load(p));
    p += 16;
    size -= 16;
  }
  // 128 -> 64 bits (and 32 zero bits appended), then 64 -> 32.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00));
  // Barrett reduction.
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly_mu, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly_mu, 0x00);
  crc = static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
  return size > 0 ? CrcUpdateSliced(crc, p, size) : crc;
}

bool HavePclmul() {
  static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return have;
}

}  // namespace
#endif

bool CrcFold(uint32_t* crc, const uint8_t* data, size_t size) {
#ifdef TOVIK_CRC_FOLD_X86
  if (size >= 64 && HavePclmul()) {
    *crc = FoldPclmul(*crc, data, size);
    return true;
  }
#else
  (void)crc;
  (void)data;
  (void)size;
#endif
  return false;
}

}  // namespace tovik
