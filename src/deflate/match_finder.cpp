// The match finder: a hash-chained sliding window of 64 KiB (two halves of
// 32 KiB) turns the input into literals and (length, distance) matches.
// Levels 1 to 3 take the longest match at each position (greedy); levels 4
// to 9 look one position ahead before they commit to a match (lazy).
//
// Strings are hashed on their first three bytes, 15 bits, shifting 5 bits
// per byte, so three shifts push a byte out. Each hash bucket heads a chain
// of earlier positions through ChainLinks; a search walks it newest first,
// bounded by the level table. Matches are 3 to 258 bytes long and reach at
// most 32,506 bytes back: 32 KiB less the 262 bytes of lookahead kept ahead
// of the string. The window slides once the string passes 65,274.
#include <cstring>

#include "deflate/deflate.h"
#include "deflate/deflate_context.h"
#include "deflate/level_table.h"

namespace tovik::deflate {
namespace {

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Number of equal leading bytes of a and b, at most `max` (a multiple of
// 8). Compares eight bytes at a time; the first differing byte is the
// lowest (little-endian) or highest (big-endian) set byte of the XOR.
inline uint32_t CommonPrefix(const uint8_t* a, const uint8_t* b, uint32_t max) {
  for (uint32_t n = 0; n < max; n += 8) {
    const uint64_t diff = Load64(a + n) ^ Load64(b + n);
    if (diff != 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      return n + static_cast<uint32_t>(__builtin_clzll(diff)) / 8;
#else
      return n + static_cast<uint32_t>(__builtin_ctzll(diff)) / 8;
#endif
    }
  }
  return max;
}

}  // namespace

uint64_t DeflateEntry(int pack_level, DeflateWorkAreas& areas, DeflateTables& tables, DeflateIo& io,
                      DeflateEntryInfo& entry) {
  DeflateContext context(ClampPackLevel(pack_level), areas, tables, io, entry);
  return context.Run();
}

DeflateContext::DeflateContext(int pack_level, DeflateWorkAreas& areas, const DeflateTables& tables,
                               DeflateIo& io, DeflateEntryInfo& entry)
    : PackLevel(pack_level),
      tables_(tables),
      entry_(entry),
      io_(io),
      window_(areas.Window),
      HashHeads(areas.HashHeads),
      ChainLinks(areas.ChainLinks),
      LiteralBuffer(areas.LiteralBuffer),
      DistanceBuffer(areas.DistanceBuffer),
      FlagBuffer(areas.FlagBuffer),
      StoredCopy(areas.StoredCopy),
      out_(io) {}

uint64_t DeflateContext::Run() {
  try {
    StartEntry();
    InitMatcher();
    return PackLevel <= kLastFastLevel ? DeflateFast() : DeflateLazy();
  } catch (...) {
    // The entry is abandoned; its plaintext does not stay behind either.
    WipeWindow();
    throw;
  }
}

// A result of 0xFFFF counts as a failed read and ends the input like 0;
// a source that answers more than asked is held to what was asked.
uint32_t DeflateContext::ReadInput(uint8_t* destination, uint32_t max) {
  const uint32_t n = io_.ReadSource(destination, max);
  if (n == 0xFFFF) return 0;
  return n > max ? max : n;
}

void DeflateContext::InitMatcher() {
  std::memset(HashHeads, 0, kHashSize * sizeof(HashHeads[0]));
  const LevelRow& row = LevelTable[PackLevel];
  CutLength = row.CutLength;
  LazyLimit = row.LazyLimit;
  StopLength = row.StopLength;
  ChainLimit = row.ChainLimit;
  // General purpose flag bits 1 and 2 hint the level: bit 2 for the fastest
  // (1, 2), bit 1 for the strongest (8, 9), neither for normal (3 to 7).
  entry_.Flags = static_cast<uint16_t>(entry_.Flags & ~6u);
  if (PackLevel <= 2) {
    entry_.Flags |= 4;
  } else if (PackLevel >= 8) {
    entry_.Flags |= 2;
  }
  StringStart = 0;
  BlockStart = 0;
  MatchStart = 0;
  Lookahead = ReadInput(window_, kWindowHalf);
  if (Lookahead == 0) {
    InputDone = true;
    return;
  }
  InputDone = false;
  if (Lookahead < kMinLookahead) RefillWindow();
  InsertHash = 0;
  for (uint32_t j = 0; j < kMinMatch - 1; ++j) {
    InsertHash = ((InsertHash << kHashShift) ^ window_[j]) & kHashMask;
  }
}

// Moves the upper half of the window, and of the chain links, down over
// the lower one; positions that were in the lower half drop out of the
// hash chains (they become 0). The upper links are stale until entered.
void DeflateContext::SlideWindow() {
  std::memcpy(window_, window_ + kWindowHalf, kWindowHalf);
  MatchStart = (MatchStart - kWindowHalf) & 0xFFFF;
  StringStart -= kWindowHalf;
  BlockStart -= static_cast<int32_t>(kWindowHalf);
  for (uint32_t n = 0; n < kHashSize; ++n) {
    const uint32_t v = HashHeads[n];
    HashHeads[n] = static_cast<uint16_t>(v >= kWindowHalf ? v - kWindowHalf : 0);
  }
  for (uint32_t n = 0; n < kWindowHalf; ++n) {
    const uint32_t v = ChainLinks[n + kWindowHalf];
    ChainLinks[n] = static_cast<uint16_t>(v >= kWindowHalf ? v - kWindowHalf : 0);
  }
}

// Reads until 262 bytes are ahead of StringStart or the input ends. The
// slide is tested on every call, also once the input has ended, so that
// StringStart never passes 65,274 and every comparison (up to 258 bytes
// past StringStart) stays inside the window.
void DeflateContext::RefillWindow() {
  do {
    uint32_t free = (kWindowSize - Lookahead - StringStart) & 0xFFFF;
    if (free == 0xFFFF) {
      free = 0xFFFE;  // a read of 0xFFFF bytes would look like a failure
    } else if (StringStart >= kSlideAt) {
      SlideWindow();
      free += kWindowHalf;
    }
    if (InputDone || free == 0) break;  // a full window already holds the lookahead
    const uint32_t n = ReadInput(window_ + StringStart + Lookahead, free);
    if (n == 0) {
      InputDone = true;
    } else {
      Lookahead += n;
    }
  } while (Lookahead < kMinLookahead && !InputDone);
}

// Walks the chain from `candidate` (not 0, at most 32,506 back) for the
// longest match at StringStart that beats PrevLength; sets MatchStart to
// it and answers its length, or PrevLength when none beats it. The length
// may run past Lookahead (into zeros or older input): callers cut it.
uint32_t DeflateContext::FindLongestMatch(uint32_t candidate) {
  uint32_t chain = ChainLimit;
  uint32_t best = PrevLength;
  const uint32_t limit = StringStart > kMaxDistance ? StringStart - kMaxDistance : 0;
  if (PrevLength >= CutLength) chain >>= 2;
  const uint16_t* const links = ChainLinks;
  const uint8_t* const window = window_;
  const uint8_t* const scan = window + StringStart;
  const uint16_t scan_start = Load16(scan);
  uint16_t scan_end = Load16(scan + best - 1);
  do {
    const uint8_t* const match = window + candidate;
    // Cheap rejection first: the two bytes that would extend the best
    // match, then the first two.
    if (Load16(match + best - 1) == scan_end && Load16(match) == scan_start) {
      const uint32_t len = 2 + CommonPrefix(scan + 2, match + 2, kMaxMatch - 2);
      if (len > best) {
        MatchStart = candidate;
        best = len;
        if (len >= StopLength) break;
        scan_end = Load16(scan + best - 1);
      }
    }
    candidate = links[candidate];
  } while (candidate > limit && --chain != 0);
  return best;
}

// Greedy loop (levels 1 to 3): take the longest match at each position.
// Inner positions of matches up to LazyLimit are hashed; longer matches are
// skipped over and the hash restarts behind them.
uint64_t DeflateContext::DeflateFast() {
  PrevLength = kMinMatch - 1;
  uint32_t length = 0;
  uint32_t candidate = 0;
  while (Lookahead != 0) {
    // With fewer than 3 bytes left the previous candidate stays; whatever it
    // finds is cut below 3 bytes and becomes a literal.
    if (Lookahead >= kMinMatch) candidate = HashInsert(StringStart);
    if (candidate != 0 && StringStart - candidate <= kMaxDistance) {
      length = FindLongestMatch(candidate);
      if (length > Lookahead) length = Lookahead;
    }
    bool flush;
    if (length >= kMinMatch) {
      flush = TallySymbol(StringStart - MatchStart, length - kMinMatch);
      Lookahead -= length;
      if (length <= LazyLimit) {
        for (--length; length != 0; --length) HashInsert(++StringStart);
        ++StringStart;
      } else {
        StringStart += length;
        length = 0;
        InsertHash = window_[StringStart];
        InsertHash = ((InsertHash << kHashShift) ^ window_[StringStart + 1]) & kHashMask;
      }
    } else {
      flush = TallySymbol(0, window_[StringStart]);
      --Lookahead;
      ++StringStart;
    }
    if (flush) {
      CloseBlock(false);
      BlockStart = static_cast<int32_t>(StringStart);
    }
    if (Lookahead < kMinLookahead) RefillWindow();
  }
  return CloseBlock(true);
}

// Lazy loop (levels 4 to 9): a match found at one position is held back
// while the next position is searched; the longer of the two wins, and the
// byte in front of a later match goes out as a literal. A 3-byte match more
// than 4,096 bytes back is refused: its distance code costs more than the
// three literals would.
uint64_t DeflateContext::DeflateLazy() {
  uint32_t length = kMinMatch - 1;
  uint32_t candidate = 0;
  MatchPending = false;
  while (Lookahead != 0) {
    if (Lookahead >= kMinMatch) candidate = HashInsert(StringStart);
    PrevLength = length;
    const uint32_t prev_match = MatchStart;
    length = kMinMatch - 1;
    if (candidate != 0 && PrevLength < LazyLimit && StringStart - candidate <= kMaxDistance) {
      length = FindLongestMatch(candidate);
      if (length > Lookahead) length = Lookahead;
      if (length == kMinMatch && StringStart - MatchStart > kTooFar) length = kMinMatch - 1;
    }
    if (PrevLength >= kMinMatch && length <= PrevLength) {
      // The pending match at StringStart - 1 is at least as good: emit it
      // and hash its remaining inner positions.
      const bool flush = TallySymbol(StringStart - 1 - prev_match, PrevLength - kMinMatch);
      Lookahead -= PrevLength - 1;
      for (uint32_t n = PrevLength - 2; n != 0; --n) HashInsert(++StringStart);
      ++StringStart;
      MatchPending = false;
      length = kMinMatch - 1;
      if (flush) {
        CloseBlock(false);
        BlockStart = static_cast<int32_t>(StringStart);
      }
    } else if (MatchPending) {
      // This position's match is better: the byte before it is a literal.
      if (TallySymbol(0, window_[StringStart - 1])) {
        CloseBlock(false);
        BlockStart = static_cast<int32_t>(StringStart);
      }
      ++StringStart;
      --Lookahead;
    } else {
      MatchPending = true;
      ++StringStart;
      --Lookahead;
    }
    if (Lookahead < kMinLookahead) RefillWindow();
  }
  if (MatchPending) TallySymbol(0, window_[StringStart - 1]);
  return CloseBlock(true);
}

// Hands the block that ends at StringStart to the block output, with its
// input bytes while they are still in the window (a stored block needs
// them) and without once its start has slid out.
uint64_t DeflateContext::CloseBlock(bool last) {
  const uint8_t* data = BlockStart >= 0 ? window_ + BlockStart : nullptr;
  const auto stored_length = static_cast<uint32_t>(static_cast<int64_t>(StringStart) - BlockStart);
  return EmitBlock(data, stored_length, last);
}

}  // namespace tovik::deflate
