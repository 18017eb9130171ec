// Unshrink on any bytes. Header: three bytes of uncompressed size; then the
// data.
#include "decompress/unshrink.h"
#include "fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovik;
  if (size < 3) return 0;
  fuzz::DecodeEntry([](DecompressState& s) { Unshrink(s); }, data + 3, size - 3, 1, 0, fuzz::SizeFrom(data),
                    nullptr);
  return 0;
}
