// How hard each pack level searches. Levels 1 to 3 run the greedy loop,
// 4 to 9 the lazy one; row 0 is never used (level 0 entries are stored by
// the entry writer and never reach the compressor).
#ifndef TOVIK_DEFLATE_LEVEL_TABLE_H_
#define TOVIK_DEFLATE_LEVEL_TABLE_H_

#include <cstdint>

namespace tovik::deflate {

struct LevelRow {
  uint16_t CutLength;   // a match this long cuts the chain search to a quarter
  uint16_t LazyLimit;   // lazy: no search past a pending match this long;
                        // greedy: longest match whose inner positions are hashed
  uint16_t StopLength;  // a search stops at a match this long
  uint16_t ChainLimit;  // most chain entries one search examines
};

inline constexpr LevelRow LevelTable[10] = {
    //     cut  lazy  stop  chain
    /* 0 */ {0,    0,    0,    0},
    /* 1 */ {4,    4,    8,    4},
    /* 2 */ {4,    5,   16,    8},
    /* 3 */ {4,    6,   32,   32},
    /* 4 */ {4,    4,   16,   16},
    /* 5 */ {8,   16,   32,   32},
    /* 6 */ {8,   16,  128,  128},
    /* 7 */ {8,   32,  128,  256},
    /* 8 */ {32, 128,  258, 1024},
    /* 9 */ {32, 258,  258, 4096},
};

// Pack levels outside 1 to 9 would index past the table: they are clamped.
constexpr int ClampPackLevel(int pack_level) {
  return pack_level < 1 ? 1 : (pack_level > 9 ? 9 : pack_level);
}

// Levels up to this one use the greedy loop.
inline constexpr int kLastFastLevel = 3;

}  // namespace tovik::deflate

#endif  // TOVIK_DEFLATE_LEVEL_TABLE_H_
