// Unreduce on any bytes. Header: one byte whose low two bits give the
// factor less 1 (method 2 to 5), three bytes of uncompressed size; then the
// data.
#include "decompress/unreduce.h"
#include "fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovik;
  if (size < 4) return 0;
  const uint16_t method = static_cast<uint16_t>(2 + (data[0] & 3));
  fuzz::DecodeEntry([](DecompressState& s) { Unreduce(s); }, data + 4, size - 4, method, 0,
                    fuzz::SizeFrom(data + 1), nullptr);
  return 0;
}
