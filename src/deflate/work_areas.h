// The compressor's large buffers, allocated zeroed once per archive
// operation and reused from entry to entry.
#ifndef TOVIK_DEFLATE_WORK_AREAS_H_
#define TOVIK_DEFLATE_WORK_AREAS_H_

#include <cstdint>

#include "deflate/deflate.h"

namespace tovik::deflate {

inline constexpr uint32_t kWindowHalf = 32768;
inline constexpr uint32_t kWindowSize = 2 * kWindowHalf;
inline constexpr uint32_t kHashSize = 32768;
inline constexpr uint32_t kHashMask = kHashSize - 1;
inline constexpr uint32_t kHashShift = 5;       // three shifts push a byte out of 15 bits
inline constexpr uint32_t kMinMatch = 3;
inline constexpr uint32_t kMaxMatch = 258;
inline constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;  // 262
inline constexpr uint32_t kMaxDistance = kWindowHalf - kMinLookahead;   // 32,506
inline constexpr uint32_t kSlideAt = kWindowHalf + kMaxDistance;        // 65,274
inline constexpr uint32_t kTooFar = 4096;  // lazy loop: a 3-byte match farther back is refused
// Bytes the match comparison may read past a string start: it loads whole
// 8-byte words, and the window is padded so that no load leaves it.
inline constexpr uint32_t kWindowPadding = 512;

inline constexpr uint32_t kLiteralBufferSize = 32768;
inline constexpr uint32_t kFlagBufferSize = kLiteralBufferSize / 8;

struct DeflateWorkAreas {
  // Uncompressed input: two halves of 32 KiB, the upper one slid down as
  // the input moves on. Positions are 16-bit; position 0 is never a match
  // source, so a head or link of 0 means "none".
  uint8_t Window[kWindowSize + kWindowPadding];
  // Most recent position of each 3-byte hash, 0 for none.
  uint16_t HashHeads[kHashSize];
  // Previous position with the same hash as position p, at index p (0 for
  // none). Indexed by the whole position rather than p & 0x7FFF, so the
  // chain walk needs no mask; the links a search can reach (within 32,506
  // bytes) are the same either way, since p + 32,768 is never entered while
  // p is still in reach. Never cleared: an entry is always written before
  // it is followed.
  uint16_t ChainLinks[kWindowSize];
  // The current block's items: one byte each (literal, or match length - 3),
  // a 16-bit distance - 1 per match, and one flag bit per item (set for a
  // match), eight items to a byte.
  uint8_t LiteralBuffer[kLiteralBufferSize];
  uint16_t DistanceBuffer[kLiteralBufferSize];
  uint8_t FlagBuffer[kFlagBufferSize];
  // Stored blocks are handed to the output from this copy: the output may
  // encrypt in place, and the window must keep the bytes later matches use.
  uint8_t StoredCopy[kWindowSize];
};

}  // namespace tovik::deflate

#endif  // TOVIK_DEFLATE_WORK_AREAS_H_
