// The window of inflate and explode as a linear span: output goes to
// window bytes 32768 on, behind 32 KiB of history that is zero at the start
// of the entry, so a distance that reaches before the entry's first byte
// copies zeros, and a match never wraps.
//
// Each 32768 output bytes are handed to the output buffer as soon as they
// are complete, as a circular window of 32768 bytes would hand them over;
// when the span is full, its last 32 KiB (and anything decoded past it)
// slide down to the front.
#ifndef TOVIK_DECOMPRESS_LINEAR_WINDOW_H_
#define TOVIK_DECOMPRESS_LINEAR_WINDOW_H_

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decompress/decompress_state.h"

namespace tovik {

// Room a decoder may write past the block end in one step: the longest
// match (explode: 321 bytes) and CopyMatch's overrun.
constexpr uint32_t kWindowStepRoom = 321 + 31;
static_assert(kWindowAllocSize >= kWindowSpanEnd + kWindowStepRoom, "window slack");

struct LinearWindow {
  explicit LinearWindow(DecompressState& s) : state(s), data(s.window.get()) {}

  static constexpr uint32_t kBlock = kOutputBufferSize;

  DecompressState& state;
  uint8_t* const data;
  uint32_t w = kWindowHistory;             // next output position
  uint32_t flush_at = kWindowHistory + kBlock;  // end of the block not yet handed over

  // Hands over the block once w has reached flush_at; call after every
  // step (a step writes at most kWindowStepRoom bytes past flush_at).
  void HandOverIfFull() {
    if (w >= flush_at) HandOverBlock();
  }
  void HandOverBlock();
  // Hands over what is left at the end of the entry.
  void HandOverRest() { state.CopyToOutput(data + flush_at - kBlock, w - (flush_at - kBlock)); }
};

// Copies `len` bytes from `dist` bytes back (1 to 32768, all inside the
// window thanks to the history), upward, so that an overlapping copy repeats
// the recent bytes. Copies in chunks no longer than the distance, so every
// byte read is already in place; may write up to 31 bytes beyond the end.
inline void CopyMatch(uint8_t* dst, uint32_t dist, uint32_t len) {
  const uint8_t* src = dst - dist;
  uint8_t* const end = dst + len;
  if (dist >= 32) {
    do {
#if defined(__SSE2__)
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), b);
#else
      uint64_t a[4];
      std::memcpy(a, src, 32);
      std::memcpy(dst, a, 32);
#endif
      src += 32;
      dst += 32;
    } while (dst < end);
  } else if (dist >= 8) {
    do {
      uint64_t chunk;
      std::memcpy(&chunk, src, 8);
      std::memcpy(dst, &chunk, 8);
      src += 8;
      dst += 8;
    } while (dst < end);
  } else if (dist == 1) {
    std::memset(dst, *src, len);
  } else {
    while (dst < end) *dst++ = *src++;
  }
}

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_LINEAR_WINDOW_H_
