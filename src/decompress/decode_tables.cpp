// The table builder walks the codes in canonical order with a bit-reversed
// counter (the input delivers codes least significant bit first), opening a
// sub-table whenever a code is longer than the levels above can index.
// A sub-table is made just wide enough for the codes that share its prefix:
// its width grows while the codes of the following lengths still fit.
//
// The lengths are checked first: over-subscribed sets are refused before
// anything is allocated; the missing codes of an incomplete set are added as
// dummy codes of the longest length, which become invalid entries.
#include "decompress/decode_tables.h"

#include <new>

#include "platform/platform.h"
#include "support/messages.h"

namespace tovik {
namespace {

constexpr int kMaxBits = 16;
constexpr uint32_t kMaxCodes = 288;

void ReportOutOfMemory() {
  platform::Current().ShowMessageBox(MessageText(kMsgInflateOutOfMemory), MessageText(kMsgError),
                                     platform::MessageButtons::kOk);
}

}  // namespace

int BuildDecodeTables(const uint16_t* b, uint32_t n, uint32_t s, const uint16_t* d,
                      const uint16_t* e, DecodeEntry** t, int* m) {
  *t = nullptr;
  if (n > kMaxCodes) return kBuildOversubscribed;

  // Codes of each length.
  int c[kMaxBits + 1] = {};
  for (uint32_t i = 0; i < n; ++i) {
    if (b[i] > kMaxBits) return kBuildOversubscribed;
    ++c[b[i]];
  }
  if (c[0] == static_cast<int>(n)) {
    *m = 0;
    return kBuildComplete;
  }

  // Smallest and largest length; the first-level width lies between them.
  int k = 1;
  while (c[k] == 0) ++k;
  int g = kMaxBits;
  while (c[g] == 0) --g;
  int l = *m;
  if (l < k) l = k;
  if (l > g) l = g;
  *m = l;

  // Kraft check; the unused codes of the longest length become dummies.
  int y = 1 << k;
  for (int j = k; j < g; ++j) {
    y -= c[j];
    if (y < 0) return kBuildOversubscribed;
    y <<= 1;
  }
  y -= c[g];
  if (y < 0) return kBuildOversubscribed;
  c[g] += y;

  // Values sorted by length, equal lengths in increasing order.
  int x[kMaxBits + 2] = {};
  for (int j = 1; j < g; ++j) x[j + 1] = x[j] + c[j];
  uint16_t v[kMaxCodes];
  for (uint32_t i = 0; i < n; ++i)
    if (b[i] != 0) v[x[b[i]]++] = static_cast<uint16_t>(i);
  const int used = x[g];  // real values; the dummies follow them

  DecodeEntry* levels[kMaxBits] = {};
  DecodeEntry** link = t;  // where the next allocated table is chained in
  DecodeEntry* q = nullptr;
  DecodeEntry r;
  x[0] = 0;
  int i = 0;   // the current code, bit-reversed
  int h = -1;  // level of the current table
  int w = -l;  // bits decoded by the levels above it
  int p = 0;   // next value in v
  int z = 0;   // entries of the current table

  for (; k <= g; ++k) {
    int a = c[k];
    while (a-- > 0) {
      // Open tables down to the level that indexes a code of k bits.
      while (k > w + l) {
        ++h;
        w += l;
        const int zmax = g - w < l ? g - w : l;
        int j = k - w;
        int f = 1 << j;
        if (f > a + 1) {
          // Too few codes of k bits to fill 2^j entries: widen the table
          // while the codes of the following lengths keep it full.
          f -= a + 1;
          while (++j < zmax) {
            f <<= 1;
            if (f <= c[w + j]) break;
            f -= c[w + j];
          }
        }
        z = 1 << j;
        DecodeEntry* block = new (std::nothrow) DecodeEntry[static_cast<uint32_t>(z) + 1];
        if (block == nullptr) {
          FreeDecodeTables(t);
          ReportOutOfMemory();
          return kBuildOutOfMemory;
        }
        q = block + 1;
        *link = q;
        link = &block->Next;
        levels[h] = q;
        if (h > 0) {
          x[h] = i;
          DecodeEntry to_table;
          to_table.Extra = static_cast<uint8_t>(16 + j);
          to_table.Bits = static_cast<uint8_t>(l);
          to_table.Next = q;
          to_table.Value = r.Value;
          levels[h - 1][i >> (w - l)] = to_table;
        }
      }

      // The entry of this code.
      r.Bits = static_cast<uint8_t>(k - w);
      r.Next = nullptr;
      if (p >= used) {
        r.Extra = kExtraInvalid;  // keeps the Value of the entry before it
      } else if (v[p] < s) {
        r.Extra = v[p] < 256 ? kExtraLiteral : kExtraEndOfBlock;
        r.Value = v[p];
        ++p;
      } else {
        r.Extra = static_cast<uint8_t>(e[v[p] - s]);
        r.Value = d[v[p] - s];
        ++p;
      }
      for (int j = i >> w; j < z; j += 1 << (k - w)) q[j] = r;

      // Next code of k bits, counting bit-reversed.
      int j = 1 << (k - 1);
      while (i & j) {
        i ^= j;
        j >>= 1;
      }
      i ^= j;

      // Leave the tables that are full.
      while (h > 0 && (i & ((1 << w) - 1)) != x[h]) {
        --h;
        w -= l;
      }
    }
  }
  return y != 0 && g != 1 ? kBuildIncomplete : kBuildComplete;
}

void FreeDecodeTables(DecodeEntry** t) {
  DecodeEntry* table = *t;
  while (table != nullptr) {
    DecodeEntry* block = table - 1;
    table = block->Next;
    delete[] block;
  }
  *t = nullptr;
}

}  // namespace tovik
