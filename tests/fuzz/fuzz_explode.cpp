// Explode on any bytes. Header: one byte of flags (bit 1: 8 KiB dictionary,
// bit 2: three trees), three bytes of uncompressed size; then the data.
#include "decompress/explode.h"
#include "fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovik;
  if (size < 4) return 0;
  const uint16_t flags = data[0] & 6;
  fuzz::DecodeEntry([](DecompressState& s) { Explode(s); }, data + 4, size - 4, 6, flags, fuzz::SizeFrom(data + 1),
                    nullptr);
  return 0;
}
