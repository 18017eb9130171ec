// Codes are read least significant bit first, 9 bits wide at the start.
// Codes 0 to 255 are bytes; 256 introduces a control code (1: one bit
// wider, 2: partial clear); 257 to 8191 are strings, each a prefix code and
// a suffix byte, defined in the lowest free slot as the input goes.
//
// The tables live in the window buffer:
//   bytes     0-16385  prefix, 8193 x 16 bits (0xFFFF: free)
//   bytes 16390-24582  suffix, 8193 bytes
//   bytes 24585-32776  string stack, 8192 bytes, growing downward
// Strings are assembled on the stack backwards and copied out in one piece
// when they fit the output buffer.
#include "decompress/unshrink.h"

#include <cstring>

namespace tovik {
namespace {

constexpr uint32_t kPrefixAt = 0;
constexpr uint32_t kSuffixAt = 16390;
constexpr uint32_t kStackAt = 24585;
constexpr uint32_t kStackSize = 8192;
constexpr uint32_t kTableSize = 8192;  // codes 0 to 8191 can be defined
constexpr uint16_t kFree = 0xFFFF;
constexpr uint16_t kMark = 0x8000;
constexpr uint32_t kFirstString = 257;
constexpr int kMaxWidth = 13;
static_assert(kStackAt + kStackSize <= kWindowBufferSize, "unshrink tables fit the window");

class Unshrinker {
 public:
  explicit Unshrinker(DecompressState& state) : s_(state), w_(state.window.get()) {}
  void Run();
  void ClearUnusedCodes();

 private:
  uint16_t Prefix(uint32_t code) const {
    uint16_t value;
    std::memcpy(&value, w_ + kPrefixAt + 2 * code, 2);
    return value;
  }
  void SetPrefix(uint32_t code, uint16_t value) { std::memcpy(w_ + kPrefixAt + 2 * code, &value, 2); }
  uint8_t& Suffix(uint32_t code) { return w_[kSuffixAt + code]; }
  // The lowest free code at or above `from`, or 8192.
  uint32_t FreeCodeFrom(uint32_t from) const {
    while (from < kTableSize && Prefix(from) != kFree) ++from;
    return from;
  }
  // Reads a code; false when not a single byte was left for it.
  bool ReadCode(uint32_t* code) {
    *code = s_.TakeBits(width_);
    return !s_.AtEndOfInput;
  }

  DecompressState& s_;
  uint8_t* const w_;
  int width_ = 9;
  uint32_t next_free_ = kFirstString;
};

void Unshrinker::ClearUnusedCodes() {
  // 1. Mark every code below the next free one; 2. unmark the codes that
  // are a prefix of another, among those marked (a prefix at or past the
  // next free code is a free slot and stays free); 3. free the marked ones.
  for (uint32_t c = kFirstString; c < next_free_; ++c) SetPrefix(c, static_cast<uint16_t>(Prefix(c) | kMark));
  for (uint32_t c = kFirstString; c < next_free_; ++c) {
    const uint32_t p = Prefix(c) & 0x7FFFu;
    if (p >= kFirstString && p < next_free_) SetPrefix(p, static_cast<uint16_t>(Prefix(p) & ~kMark));
  }
  for (uint32_t c = kFirstString; c < next_free_; ++c)
    if (Prefix(c) & kMark) SetPrefix(c, kFree);
  next_free_ = FreeCodeFrom(kFirstString);
}

void Unshrinker::Run() {
  for (uint32_t c = 256; c <= kTableSize; ++c) SetPrefix(c, kFree);
  for (uint32_t c = 0; c < 256; ++c) {
    SetPrefix(c, 0);
    Suffix(c) = static_cast<uint8_t>(c);
  }
  uint8_t* const stack = w_ + kStackAt;

  uint32_t code;
  if (ReadCode(&code)) {
    uint8_t last_byte = static_cast<uint8_t>(code);
    s_.PutOutputByte(last_byte);
    uint32_t previous = code;
    for (;;) {
      if (!ReadCode(&code)) break;
      bool stop = false;
      while (code == 256) {
        const uint32_t control = s_.TakeBits(width_);
        if (control == 1) {
          if (width_ == kMaxWidth) {  // wider than any valid stream: end the entry
            stop = true;
            break;
          }
          ++width_;
        } else if (control == 2) {
          ClearUnusedCodes();
        }
        if (!ReadCode(&code)) {
          stop = true;
          break;
        }
      }
      if (stop) break;

      // Assemble the string backwards. An undefined code stands for the
      // previous string followed by its own first byte.
      const uint32_t incoming = code;
      uint32_t top = kStackSize;
      if (Prefix(code) == kFree) {
        stack[--top] = last_byte;
        code = previous;
      }
      while (code >= kFirstString) {
        if (top == 0) {  // a chain longer than any string: invalid data
          stop = true;
          break;
        }
        const uint16_t prefix = Prefix(code);
        if (prefix == kFree) {
          stack[--top] = last_byte;
          code = previous;
        } else if (prefix >= kTableSize) {
          stop = true;
          break;
        } else {
          stack[--top] = Suffix(code);
          code = prefix;
        }
      }
      if (stop || top == 0) break;
      last_byte = static_cast<uint8_t>(code);
      stack[--top] = last_byte;

      const uint32_t length = kStackSize - top;
      if (s_.OutputCount + length < kOutputBufferSize) {
        std::memcpy(s_.output.get() + s_.OutputPos, stack + top, length);
        s_.OutputPos += length;
        s_.OutputCount += length;
      } else {
        for (uint32_t i = top; i < kStackSize; ++i) s_.PutOutputByte(stack[i]);
      }

      if (next_free_ < kTableSize) {
        SetPrefix(next_free_, static_cast<uint16_t>(previous));
        Suffix(next_free_) = last_byte;
        next_free_ = FreeCodeFrom(next_free_ + 1);
      }
      previous = incoming;
    }
  }
  s_.FlushOutputBuffer();
}

}  // namespace

void Unshrink(DecompressState& state) {
  Unshrinker unshrinker(state);
  unshrinker.Run();
}

}  // namespace tovik
