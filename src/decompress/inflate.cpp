// Inflate decodes into the linear window (linear_window.h): the output
// leaves in the same 32768-byte blocks as from a circular window, and
// matches never wrap; a distance before the entry's start copies zeros.
//
// Why it is fast:
// - The hot loop reads the input a machine word at a time into a 64-bit bit
//   buffer (32-bit on 32-bit systems) and decodes with two-level packed
//   tables whose first level holds up to 11 bits.
// - It runs while the input buffer holds a safe margin of bytes, so it never
//   tests for the end of the input; near the end of each input block, and
//   for the block headers, a careful path pulls one byte at a time through
//   NextInputByte, which refills, crosses volumes and pads exactly as the
//   shared bit reader does (past the end of the data, the last byte again).
//   A stream that consumes those padding bits is damaged and ends there.
// - Match copies go 32 or 8 bytes at a time when the distance allows, with
//   the window's slack taking the overrun; the next table entry is looked
//   up before the copy.
// The careful path never asks for more bits than the bit reader of the
// format would, so a refill (and a volume change) happens no earlier.
#include "decompress/inflate.h"

#include <cstring>

#include "decompress/inflate_tables.h"
#include "decompress/linear_window.h"
#include "support/zip_errors.h"

namespace tovik {
namespace {

// Raised inside the decoder when a damaged stream reads past its data.
struct PastEndOfData {};

#if UINTPTR_MAX > 0xFFFFFFFFu
using BitWord = uint64_t;
#else
using BitWord = uint32_t;
#endif
constexpr uint32_t kWordBits = sizeof(BitWord) * 8;

// Input bytes the hot loop needs before an iteration: word-wide loads of
// every refill it may do in one symbol.
constexpr uint32_t kFastInputMargin = 32;

// First-level widths the format's bit reader asks for before a lookup.
constexpr uint32_t kFixedLitLenWidth = 7;
constexpr uint32_t kFixedDistWidth = 5;
constexpr uint32_t kDynamicLitLenWidth = 9;
constexpr uint32_t kDynamicDistWidth = 6;

// Block results.
constexpr int kBlockOk = 0;
constexpr int kBlockBadData = 1;
constexpr int kBlockBadType = 2;

// Order of the code-length code lengths (RFC 1951 3.2.7).
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline uint32_t Mask(uint32_t n) { return (1u << n) - 1; }

inline BitWord LoadWord(const uint8_t* p) {
  BitWord word;
  std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = sizeof word == 8 ? static_cast<BitWord>(__builtin_bswap64(word)) : static_cast<BitWord>(__builtin_bswap32(static_cast<uint32_t>(word)));
#endif
  return word;
}

class Inflater {
 public:
  explicit Inflater(DecompressState& state) : s_(state), window_(state) {}
  void Run();

 private:
  // Results of the hot loop and of one careful symbol.
  enum class Step { kMore, kEndOfBlock, kInvalid };

  int InflateBlock(bool* last);
  int CopyStoredBlock();
  int DecodeFixedBlock();
  int DecodeDynamicBlock();
  int DecodeLiteralsAndMatches(const PackedTable& tl, const PackedTable& td, uint32_t bl, uint32_t bd);
  Step FastLoop(const PackedTable& tl, const PackedTable& td, const uint8_t* in_start, uint32_t in_count);
  Step CarefulSymbol(const PackedTable& tl, const PackedTable& td, uint32_t bl, uint32_t bd);
  uint32_t CarefulLookup(const PackedTable& table, uint32_t width);

  // The careful bit reader: whole bytes through NextInputByte; past the end
  // of the data the last byte delivered is used again.
  void PullByte() {
    uint8_t byte;
    if (s_.NextInputByte(&byte))
      s_.LastByte = byte;
    else
      padding_bits_ += 8;
    bitbuf_ |= static_cast<BitWord>(s_.LastByte & 0xFF) << bitcnt_;
    bitcnt_ += 8;
  }
  void Ensure(uint32_t n) {
    while (bitcnt_ < n) PullByte();
  }
  void Drop(uint32_t n) {
    // The padding bits stand above the real ones. A valid stream ends within
    // its data, so a stream that consumes padding is damaged: decoding it
    // further would only make garbage for the size and CRC checks to reject,
    // up to the size its header claims (gigabytes from a few bytes).
    if (n + padding_bits_ > bitcnt_) throw PastEndOfData();
    bitbuf_ >>= n;
    bitcnt_ -= n;
  }
  uint32_t Take(uint32_t n) {
    Ensure(n);
    const uint32_t value = static_cast<uint32_t>(bitbuf_) & Mask(n);
    Drop(n);
    return value;
  }

  DecompressState& s_;
  LinearWindow window_;
  // Bits above bitcnt_ are either zero or the low bits of the next input
  // byte (a word-wide load ran ahead); ORing that byte in again keeps them.
  BitWord bitbuf_ = 0;
  uint32_t bitcnt_ = 0;
  // How many of the bits held are padding past the end of the data.
  uint32_t padding_bits_ = 0;
  uint32_t litlen_entries_[kLitLenTableSize];
  uint32_t dist_entries_[kDistTableSize];
  uint32_t codelen_entries_[kCodeLenTableSize];
};

void Inflater::Run() {
  bool last = false;
  do {
    int result;
    try {
      result = InflateBlock(&last);
    } catch (const EUserCanceled&) {
      throw;
    } catch (...) {
      return;
    }
    if (result != kBlockOk) return;
  } while (!last);
  window_.HandOverRest();
  s_.FlushOutputBuffer();
}

int Inflater::InflateBlock(bool* last) {
  *last = Take(1) != 0;
  switch (Take(2)) {
    case 0: return CopyStoredBlock();
    case 1: return DecodeFixedBlock();
    case 2: return DecodeDynamicBlock();
    default: return kBlockBadType;
  }
}

// Stored block: up to the next byte boundary, LEN and NLEN (16 bits each,
// NLEN the one's complement of LEN), then LEN bytes as they stand.
int Inflater::CopyStoredBlock() {
  Drop(bitcnt_ & 7);
  const uint32_t len_field = Take(16);
  const uint32_t nlen_field = Take(16);
  if (nlen_field != (~len_field & 0xFFFF)) return kBlockBadData;
  uint32_t left = len_field;
  window_.HandOverIfFull();
  // Bytes already in the bit buffer come first.
  while (left > 0 && bitcnt_ >= 8) {
    window_.data[window_.w++] = static_cast<uint8_t>(bitbuf_);
    Drop(8);
    --left;
    window_.HandOverIfFull();
  }
  if (left == 0) return kBlockOk;
  bitbuf_ = 0;  // the copy takes the bytes straight from the input buffer
  while (left > 0) {
    uint32_t chunk = window_.flush_at - window_.w;
    if (chunk > left) chunk = left;
    if (chunk > s_.InputCount) chunk = s_.InputCount;
    if (chunk == 0) {
      // The input buffer is empty: one byte the careful way refills it.
      uint8_t byte;
      if (s_.NextInputByte(&byte)) s_.LastByte = byte;
      window_.data[window_.w++] = static_cast<uint8_t>(s_.LastByte);
      --left;
    } else {
      std::memcpy(window_.data + window_.w, s_.input.get() + s_.InputPos, chunk);
      s_.InputPos += chunk;
      s_.InputCount -= chunk;
      s_.CompressedLeft -= chunk;
      window_.w += chunk;
      s_.LastByte = window_.data[window_.w - 1];
      left -= chunk;
    }
    window_.HandOverIfFull();
  }
  return kBlockOk;
}

int Inflater::DecodeFixedBlock() {
  return DecodeLiteralsAndMatches(FixedLitLenTable(), FixedDistTable(), kFixedLitLenWidth, kFixedDistWidth) == 0
             ? kBlockOk
             : kBlockBadData;
}

// Dynamic block header: HLIT (5 bits) + 257 literal/length codes, HDIST
// (5 bits) + 1 distance codes, HCLEN (4 bits) + 4 code-length code lengths
// of 3 bits in kCodeLengthOrder, then the code lengths of both codes in one
// run, coded with the code-length code (16: repeat the previous length 3-6
// times, 17: 3-10 zeros, 18: 11-138 zeros).
int Inflater::DecodeDynamicBlock() {
  const uint32_t nlit = Take(5) + 257;
  const uint32_t ndist = Take(5) + 1;
  const uint32_t nclen = Take(4) + 4;
  if (nlit > 286 || ndist > 30) return kBlockBadData;

  uint8_t code_lengths[19] = {};
  for (uint32_t i = 0; i < nclen; ++i) code_lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(Take(3));
  PackedTable clt{codelen_entries_, 0};
  // All-zero lengths leave no code at all: bad data, like an incomplete set.
  if (BuildPackedTable(TableKind::kCodeLen, code_lengths, 19, &clt) != CodeStatus::kComplete)
    return kBlockBadData;

  uint8_t lengths[286 + 30];
  const uint32_t total = nlit + ndist;
  uint32_t i = 0;
  uint8_t previous = 0;
  while (i < total) {
    // One level (the code-length table is as wide as its longest code).
    Ensure(clt.bits);
    const uint32_t entry = clt.entries[static_cast<uint32_t>(bitbuf_) & Mask(clt.bits)];
    Drop(EntryBits(entry));
    const uint32_t symbol = EntryValue(entry);
    if (symbol < 16) {
      previous = static_cast<uint8_t>(symbol);
      lengths[i++] = previous;
      continue;
    }
    uint32_t repeat;
    uint8_t value = 0;
    if (symbol == 16) {
      repeat = 3 + Take(2);
      value = previous;
    } else if (symbol == 17) {
      repeat = 3 + Take(3);
      previous = 0;
    } else {
      repeat = 11 + Take(7);
      previous = 0;
    }
    if (repeat > total - i) return kBlockBadData;
    std::memset(lengths + i, value, repeat);
    i += repeat;
  }

  PackedTable tl{litlen_entries_, 0};
  const CodeStatus lit_status = BuildPackedTable(TableKind::kLitLen, lengths, nlit, &tl);
  if (lit_status != CodeStatus::kComplete && lit_status != CodeStatus::kEmpty) return kBlockBadData;
  PackedTable td{dist_entries_, 0};
  const CodeStatus dist_status = BuildPackedTable(TableKind::kDist, lengths + nlit, ndist, &td);
  if (dist_status != CodeStatus::kComplete && dist_status != CodeStatus::kEmpty) return kBlockBadData;
  return DecodeLiteralsAndMatches(tl, td, kDynamicLitLenWidth, kDynamicDistWidth) == 0 ? kBlockOk
                                                                                        : kBlockBadData;
}

// 0 at the end of the block, 1 on an invalid code.
int Inflater::DecodeLiteralsAndMatches(const PackedTable& tl, const PackedTable& td, uint32_t bl,
                                       uint32_t bd) {
  for (;;) {
    Step step = Step::kMore;
    if (s_.InputCount >= kFastInputMargin)
      step = FastLoop(tl, td, s_.input.get() + s_.InputPos, s_.InputCount);
    if (step == Step::kMore) step = CarefulSymbol(tl, td, bl, bd);
    if (step == Step::kEndOfBlock) return 0;
    if (step == Step::kInvalid) return 1;
  }
}

// Decodes while `in_count` bytes of the input buffer from `in_start` hold
// kFastInputMargin bytes. Answers kMore when the margin is
// used up.
//
// At the top of the loop the bit buffer holds at least kWordBits - 8 bits
// and `entry` is already the first-level literal/length entry for them.
// The next entry is looked up before a match is copied, so the lookup
// overlaps the copy. Bit budget per step (64-bit buffer, 56 bits): up to
// three first-level literals of at most 11 bits, or a length (15 + 5 bits)
// and a distance (15 + 13 bits); a 32-bit buffer refills in between.
Inflater::Step Inflater::FastLoop(const PackedTable& tl, const PackedTable& td, const uint8_t* const in_start,
                                  uint32_t in_count) {
  const uint8_t* const in_limit = in_start + (in_count - kFastInputMargin);
  const uint8_t* in = in_start;
  BitWord bitbuf = bitbuf_;
  uint32_t bitcnt = bitcnt_;
  uint8_t* const win = window_.data;
  uint32_t w = window_.w;
  // A local copy: byte stores into the window could alias the member.
  uint32_t flush_at = window_.flush_at;
  const uint32_t* const lt = tl.entries;
  const uint32_t lmask = Mask(tl.bits);
  const uint32_t* const dt = td.entries;
  const uint32_t dmask = Mask(td.bits);
  constexpr bool kWide = kWordBits == 64;
  Step step = Step::kMore;

  // Tops the bit buffer up to at least kWordBits - 8 bits, taking whole
  // bytes; the load may reach into the byte after them (see bitbuf_). The
  // bits already held do not change.
  auto refill = [&]() {
    bitbuf |= LoadWord(in) << bitcnt;
    const uint32_t taken = (kWordBits - 1 - bitcnt) >> 3;
    in += taken;
    bitcnt += taken * 8;
  };
  auto consume = [&](uint32_t n) {
    bitbuf >>= n;
    bitcnt -= n;
  };
  // A length or distance: the value plus the extra bits behind the code.
  auto take_item = [&](uint32_t e) {
    const uint32_t low = static_cast<uint32_t>(bitbuf) & Mask(EntryBits(e));
    consume(EntryBits(e));
    return EntryValue(e) + (low >> EntryCodeBits(e));
  };
  auto lookup = [&](const uint32_t* table, uint32_t mask) { return table[static_cast<uint32_t>(bitbuf) & mask]; };

  refill();
  uint32_t entry = lookup(lt, lmask);
  while (in <= in_limit) {
    if (w >= flush_at) {
      window_.w = w;
      window_.HandOverBlock();
      w = window_.w;
      flush_at = window_.flush_at;
    }
    if (entry & kEntryLiteral) {
      // First-level literals: up to three without a refill.
      consume(EntryBits(entry));
      win[w++] = static_cast<uint8_t>(EntryValue(entry));
      entry = lookup(lt, lmask);
      if (entry & kEntryLiteral) {
        consume(EntryBits(entry));
        win[w++] = static_cast<uint8_t>(EntryValue(entry));
        if (kWide) {
          entry = lookup(lt, lmask);
          if (entry & kEntryLiteral) {
            consume(EntryBits(entry));
            win[w++] = static_cast<uint8_t>(EntryValue(entry));
            refill();
            entry = lookup(lt, lmask);
            continue;
          }
        } else {
          refill();
          entry = lookup(lt, lmask);
          continue;
        }
      }
      refill();  // `entry` stays right: its bits were already held
      continue;
    }
    if (entry & kEntryLink) {
      consume(EntryBits(entry));
      entry = lt[EntryValue(entry) + (static_cast<uint32_t>(bitbuf) & Mask(EntryCodeBits(entry)))];
      if (entry & kEntryLiteral) {
        consume(EntryBits(entry));
        win[w++] = static_cast<uint8_t>(EntryValue(entry));
        refill();
        entry = lookup(lt, lmask);
        continue;
      }
    }
    if (entry & (kEntryEndOfBlock | kEntryInvalid)) {
      if (entry & kEntryInvalid) {
        step = Step::kInvalid;
      } else {
        consume(EntryBits(entry));
        step = Step::kEndOfBlock;
      }
      break;
    }
    const uint32_t length = take_item(entry);
    if (!kWide) refill();
    entry = lookup(dt, dmask);
    if (entry & kEntryLink) {
      consume(EntryBits(entry));
      entry = dt[EntryValue(entry) + (static_cast<uint32_t>(bitbuf) & Mask(EntryCodeBits(entry)))];
    }
    if (entry & kEntryInvalid) {
      step = Step::kInvalid;
      break;
    }
    uint32_t distance;
    if (!kWide && EntryBits(entry) > bitcnt) {
      // Code and extra bits do not fit what a 32-bit buffer holds.
      consume(EntryCodeBits(entry));
      refill();
      const uint32_t extra = EntryExtraBits(entry);
      distance = EntryValue(entry) + (static_cast<uint32_t>(bitbuf) & Mask(extra));
      consume(extra);
    } else {
      distance = take_item(entry);
    }
    refill();
    entry = lookup(lt, lmask);
    CopyMatch(win + w, distance, length);
    w += length;
  }

  const uint32_t used = static_cast<uint32_t>(in - in_start);
  s_.InputPos += used;
  s_.InputCount -= used;
  s_.CompressedLeft -= used;
  if (used > 0) s_.LastByte = in[-1];
  bitbuf_ = bitbuf;
  bitcnt_ = bitcnt;
  window_.w = w;
  return step;
}

// The entry of the next code, pulling bytes only until the code is known
// (after the `width` bits the format's reader would ask for first). Sub-table
// entries come back with the first level already dropped.
uint32_t Inflater::CarefulLookup(const PackedTable& table, uint32_t width) {
  Ensure(width);
  for (;;) {
    const uint32_t entry = table.entries[static_cast<uint32_t>(bitbuf_) & Mask(table.bits)];
    if (entry & kEntryLink) {
      const uint32_t first = EntryBits(entry);
      const uint32_t sub =
          table.entries[EntryValue(entry) + (static_cast<uint32_t>(bitbuf_ >> first) & Mask(EntryCodeBits(entry)))];
      if (first + EntryCodeBits(sub) <= bitcnt_) {
        Drop(first);
        return sub;
      }
    } else if (EntryCodeBits(entry) <= bitcnt_) {
      return entry;
    }
    PullByte();
  }
}

Inflater::Step Inflater::CarefulSymbol(const PackedTable& tl, const PackedTable& td, uint32_t bl, uint32_t bd) {
  window_.HandOverIfFull();
  uint32_t entry = CarefulLookup(tl, bl);
  if (entry & kEntryInvalid) return Step::kInvalid;
  Drop(EntryCodeBits(entry));
  if (entry & kEntryLiteral) {
    window_.data[window_.w++] = static_cast<uint8_t>(EntryValue(entry));
    return Step::kMore;
  }
  if (entry & kEntryEndOfBlock) return Step::kEndOfBlock;
  const uint32_t length = EntryValue(entry) + Take(EntryExtraBits(entry));
  entry = CarefulLookup(td, bd);
  if (entry & kEntryInvalid) return Step::kInvalid;
  Drop(EntryCodeBits(entry));
  const uint32_t distance = EntryValue(entry) + Take(EntryExtraBits(entry));
  CopyMatch(window_.data + window_.w, distance, length);
  window_.w += length;
  return Step::kMore;
}

}  // namespace

void Inflate(DecompressState& state) {
  Inflater inflater(state);
  inflater.Run();
}

}  // namespace tovik
