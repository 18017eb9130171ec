// The format, as the decoder reads it (bits least significant first):
//   - 256 follower sets, for the preceding byte 255 down to 0: a 6-bit size
//     N, then N bytes of 8 bits.
//   - Then bytes: when the set of the previous byte is empty, 8 raw bits;
//     otherwise a 1 bit and 8 raw bits, or a 0 bit and an index of
//     ceil(log2 N) bits (1 bit for N = 1) into the set.
//   - The bytes form a second layer: 144 is an escape. 144 0 is the byte
//     144; 144 V [E] D is a copy of (V & length mask) + 3 bytes (plus E when
//     that part is all ones) from ((V >> (8 - factor)) * 256 + D + 1) back.
//
// The window buffer holds the 16 KiB window (bytes 0-16383) and the follower
// sets (bytes 16384-32767, 64 per set). The sets are zero beyond their size
// (the window is zeroed per entry), so an index past the size, which no
// valid stream holds, selects the byte 0.
#include "decompress/unreduce.h"

#include <cstring>

namespace tovik {
namespace {

constexpr uint32_t kWindowSize = 16384;
constexpr uint32_t kSetsAt = 16384;
constexpr uint32_t kSetSize = 64;
constexpr uint8_t kEscape = 144;

// Index width by follower-set size: 1 for 1, ceil(log2 N) for 2 to 64 (8
// for an empty set, which is never indexed).
struct IndexWidths {
  uint16_t bits[65];
  constexpr IndexWidths() : bits() {
    bits[0] = 8;
    for (int n = 1; n <= 64; ++n) {
      int b = 1;
      while ((1 << b) < n) ++b;
      bits[n] = static_cast<uint16_t>(b);
    }
  }
};
constexpr IndexWidths kIndexWidths;

class Unreducer {
 public:
  explicit Unreducer(DecompressState& state)
      : s_(state), window_(state.window.get()), sets_(state.window.get() + kSetsAt) {}
  void LoadFollowerSets();
  void Run(int factor);

 private:
  void Output(uint8_t byte) {
    window_[w_++] = byte;
    if (w_ == kWindowSize) WindowFull();
  }
  void WindowFull() {
    s_.WindowToOutput(kWindowSize);
    w_ = 0;
    not_wrapped_ = false;
  }
  void Copy(uint32_t d, uint32_t n);

  DecompressState& s_;
  uint8_t* const window_;
  uint8_t* const sets_;
  uint8_t sizes_[256] = {};
  uint32_t w_ = 0;
  bool not_wrapped_ = true;
};

void Unreducer::LoadFollowerSets() {
  for (int x = 255; x >= 0; --x) {
    sizes_[x] = static_cast<uint8_t>(s_.TakeBits(6));
    for (uint32_t i = 0; i < sizes_[x]; ++i) sets_[kSetSize * x + i] = static_cast<uint8_t>(s_.TakeBits(8));
  }
}

// Copies n bytes from window position d on; before the window first wraps,
// a source before the entry's first byte gives zeros.
void Unreducer::Copy(uint32_t d, uint32_t n) {
  while (n > 0) {
    d &= kWindowSize - 1;
    uint32_t chunk = kWindowSize - (d > w_ ? d : w_);
    if (chunk > n) chunk = n;
    n -= chunk;
    if (not_wrapped_ && d >= w_) {
      std::memset(window_ + w_, 0, chunk);
    } else if (static_cast<int32_t>(w_ - d) < static_cast<int32_t>(chunk)) {
      for (uint32_t i = 0; i < chunk; ++i) window_[w_ + i] = window_[d + i];
    } else {
      std::memcpy(window_ + w_, window_ + d, chunk);
    }
    w_ += chunk;
    d += chunk;
    if (w_ == kWindowSize) WindowFull();
  }
}

void Unreducer::Run(int factor) {
  const uint32_t length_mask = (1u << (8 - factor)) - 1;
  const int distance_shift = 8 - factor;
  const uint32_t distance_mask = (1u << factor) - 1;
  LoadFollowerSets();
  int64_t left = static_cast<int64_t>(s_.UncompressedSize);
  uint8_t previous = 0;
  int state = 0;
  uint32_t v = 0, l = 0;
  while (left > 0) {
    uint8_t c;
    const uint8_t size = sizes_[previous];
    if (size == 0 || s_.TakeBits(1) == 1) {
      c = static_cast<uint8_t>(s_.TakeBits(8));
    } else {
      const uint32_t index = s_.TakeBits(kIndexWidths.bits[size]);
      c = sets_[kSetSize * previous + index];
    }
    switch (state) {
      case 0:
        if (c == kEscape) {
          state = 1;
        } else {
          Output(c);
          --left;
        }
        break;
      case 1:
        if (c == 0) {
          Output(kEscape);
          --left;
          state = 0;
        } else {
          v = c;
          l = v & length_mask;
          state = l == length_mask ? 2 : 3;
        }
        break;
      case 2:
        l += c;
        state = 3;
        break;
      default: {
        const uint32_t n = l + 3;
        const uint32_t distance = ((v >> distance_shift) & distance_mask) * 256 + c + 1;
        left -= n;
        // Copied whole even when longer than what is left: the flush then
        // finds the output longer than the entry.
        Copy(w_ - distance, n);
        state = 0;
        break;
      }
    }
    previous = c;
  }
  s_.WindowToOutput(w_);
  s_.FlushOutputBuffer();
}

}  // namespace

void Unreduce(DecompressState& state) {
  if (state.method < 2 || state.method > 5) return;  // not a reduced entry
  Unreducer unreducer(state);
  unreducer.Run(state.method - 1);
}

}  // namespace tovik
