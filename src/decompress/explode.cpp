// The format, as the decoder reads it:
//   - With three trees (flag bit 2): the literal tree's 256 code lengths;
//     then the length tree's 64 and the distance tree's 64. Each list is
//     whole bytes: a count - 1, then bytes of (run - 1) << 4 | (length - 1).
//   - Then, until the entry's size is produced: one bit; 1 is a literal
//     (its code, or 8 raw bits with two trees), 0 a match: 6 (4 KiB
//     dictionary) or 7 (8 KiB) raw low distance bits, the distance code,
//     the length code, and for length code 63 another 8 raw bits.
// The trees are Shannon-Fano codes whose bits arrive inverted against the
// canonical tables BuildDecodeTables makes, so lookups use the complement
// of the bit buffer. Decoding counts output bytes only: past the end of the
// data the bit reader pads, as the format's reader does.
#include "decompress/explode.h"

#include "decompress/decode_tables.h"
#include "decompress/linear_window.h"

namespace tovik {
namespace {

// Value tables: bases 3 + code or 2 + code for lengths, 1 + 128 code or
// 1 + 64 code for distances; code 63 takes 8 extra bits.
struct ExplodeTables {
  uint16_t length3[64], length2[64], dist8k[64], dist4k[64], extra[64];
  constexpr ExplodeTables() : length3(), length2(), dist8k(), dist4k(), extra() {
    for (int code = 0; code < 64; ++code) {
      length3[code] = static_cast<uint16_t>(3 + code);
      length2[code] = static_cast<uint16_t>(2 + code);
      dist8k[code] = static_cast<uint16_t>(1 + 128 * code);
      dist4k[code] = static_cast<uint16_t>(1 + 64 * code);
      extra[code] = code == 63 ? 8 : 0;
    }
  }
};
constexpr ExplodeTables kTables;

// Results of the decode loop.
constexpr int kExplodeOk = 0;
constexpr int kExplodeInvalidCode = 1;
constexpr int kExplodeBadLengths = 4;
constexpr int kExplodeBytesLeft = 5;

class Exploder {
 public:
  explicit Exploder(DecompressState& state) : s_(state), window_(state) {}

  int ReadCodeLengths(uint16_t* l, int n);
  int ExplodeWithLiterals(const DecodeEntry* tb, const DecodeEntry* tl, const DecodeEntry* td, int bb, int bl,
                          int bd, bool eight_k);
  int ExplodeWithoutLiterals(const DecodeEntry* tl, const DecodeEntry* td, int bl, int bd, bool eight_k);

 private:
  template <bool kCodedLiterals>
  int DecodeLoop(const DecodeEntry* tb, const DecodeEntry* tl, const DecodeEntry* td, int bb, int bl, int bd,
                 bool eight_k);
  // The next symbol of a tree whose first table is `bits` wide; null on an
  // invalid code.
  const DecodeEntry* DecodeSymbol(const DecodeEntry* table, int bits);
  uint32_t Take(int n) {
    s_.EnsureBits(n, b_, k_);
    const uint32_t value = b_ & kBitMask[n];
    DecompressState::DropBits(n, b_, k_);
    return value;
  }
  uint8_t NextByte() {
    uint8_t byte;
    if (s_.NextInputByte(&byte)) s_.LastByte = byte;
    return static_cast<uint8_t>(s_.LastByte);
  }

  DecompressState& s_;
  LinearWindow window_;
  uint32_t b_ = 0;  // bit buffer of the decode loop
  uint32_t k_ = 0;  // bits in it
};

// 0, or 4 when the list does not describe exactly n lengths.
int Exploder::ReadCodeLengths(uint16_t* l, int n) {
  int bytes = NextByte() + 1;
  int k = 0;
  do {
    const uint8_t b = NextByte();
    const int run = (b >> 4) + 1;
    const uint16_t length = static_cast<uint16_t>((b & 15) + 1);
    if (k + run > n) return kExplodeBadLengths;
    for (int i = 0; i < run; ++i) l[k++] = length;
  } while (--bytes > 0);
  return k == n ? kExplodeOk : kExplodeBadLengths;
}

const DecodeEntry* Exploder::DecodeSymbol(const DecodeEntry* table, int bits) {
  s_.EnsureBits(bits, b_, k_);
  const DecodeEntry* entry = table + (~b_ & kBitMask[bits]);
  while (entry->Extra > kExtraLiteral) {
    if (entry->Extra == kExtraInvalid) return nullptr;
    DecompressState::DropBits(entry->Bits, b_, k_);
    const int more = entry->Extra - 16;
    s_.EnsureBits(more, b_, k_);
    entry = entry->Next + (~b_ & kBitMask[more]);
  }
  DecompressState::DropBits(entry->Bits, b_, k_);
  return entry;
}

template <bool kCodedLiterals>
int Exploder::DecodeLoop(const DecodeEntry* tb, const DecodeEntry* tl, const DecodeEntry* td, int bb, int bl,
                         int bd, bool eight_k) {
  const int low_bits = eight_k ? 7 : 6;
  int64_t left = static_cast<int64_t>(s_.UncompressedSize);
  while (left > 0) {
    s_.EnsureBits(1, b_, k_);
    const bool literal = (b_ & 1) != 0;
    DecompressState::DropBits(1, b_, k_);
    if (literal) {
      --left;
      uint8_t byte;
      if (kCodedLiterals) {
        const DecodeEntry* entry = DecodeSymbol(tb, bb);
        if (entry == nullptr) return kExplodeInvalidCode;
        byte = static_cast<uint8_t>(entry->Value);
      } else {
        byte = static_cast<uint8_t>(Take(8));
      }
      window_.data[window_.w++] = byte;
    } else {
      const uint32_t low = Take(low_bits);
      const DecodeEntry* entry = DecodeSymbol(td, bd);
      if (entry == nullptr) return kExplodeInvalidCode;
      const uint32_t distance = low + entry->Value;
      entry = DecodeSymbol(tl, bl);
      if (entry == nullptr) return kExplodeInvalidCode;
      uint32_t n = entry->Value;
      if (entry->Extra != 0) n += Take(8);
      left -= n;
      // A match longer than what is left is copied whole: the flush then
      // finds the output longer than the entry.
      CopyMatch(window_.data + window_.w, distance, n);
      window_.w += n;
    }
    window_.HandOverIfFull();
  }
  window_.HandOverRest();
  return s_.CompressedLeft != 0 ? kExplodeBytesLeft : kExplodeOk;
}

int Exploder::ExplodeWithLiterals(const DecodeEntry* tb, const DecodeEntry* tl, const DecodeEntry* td, int bb,
                                  int bl, int bd, bool eight_k) {
  return DecodeLoop<true>(tb, tl, td, bb, bl, bd, eight_k);
}

int Exploder::ExplodeWithoutLiterals(const DecodeEntry* tl, const DecodeEntry* td, int bl, int bd, bool eight_k) {
  return DecodeLoop<false>(nullptr, tl, td, 0, bl, bd, eight_k);
}

}  // namespace

void Explode(DecompressState& state) {
  const bool eight_k = (state.flags & 2) != 0;
  const bool three_trees = (state.flags & 4) != 0;
  // Large entries get a wider first distance table.
  int bd = state.CompressedLeft > 200000 ? 8 : 7;
  int bb = 9, bl = 7;
  Exploder exploder(state);
  DecodeTablesHolder literals, lengths, distances;
  uint16_t l[256];
  if (three_trees) {
    if (exploder.ReadCodeLengths(l, 256) != kExplodeOk) return;
    if (BuildDecodeTables(l, 256, 256, nullptr, nullptr, &literals.table, &bb) != kBuildComplete) return;
  }
  if (exploder.ReadCodeLengths(l, 64) != kExplodeOk) return;
  if (BuildDecodeTables(l, 64, 0, three_trees ? kTables.length3 : kTables.length2, kTables.extra, &lengths.table,
                        &bl) != kBuildComplete)
    return;
  if (exploder.ReadCodeLengths(l, 64) != kExplodeOk) return;
  if (BuildDecodeTables(l, 64, 0, eight_k ? kTables.dist8k : kTables.dist4k, kTables.extra, &distances.table,
                        &bd) != kBuildComplete)
    return;
  // The loop's result (an invalid code, bytes left over) shows only in the
  // output; the CRC check judges it.
  if (three_trees)
    exploder.ExplodeWithLiterals(literals.table, lengths.table, distances.table, bb, bl, bd, eight_k);
  else
    exploder.ExplodeWithoutLiterals(lengths.table, distances.table, bl, bd, eight_k);
  FreeDecodeTables(&literals.table);
  FreeDecodeTables(&lengths.table);
  FreeDecodeTables(&distances.table);
  state.FlushOutputBuffer();
}

}  // namespace tovik
