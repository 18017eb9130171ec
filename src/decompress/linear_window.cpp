#include "decompress/linear_window.h"

namespace tovik {

void LinearWindow::HandOverBlock() {
  state.CopyToOutput(data + flush_at - kBlock, kBlock);
  if (flush_at < kWindowSpanEnd) {
    flush_at += kBlock;
    return;
  }
  // Keep the last 32 KiB, and what was decoded past the span, as history.
  constexpr uint32_t kShift = kWindowSpanEnd - kWindowHistory;
  std::memmove(data, data + kShift, w - kShift);
  w -= kShift;
  flush_at = kWindowHistory + kBlock;
}

}  // namespace tovik
