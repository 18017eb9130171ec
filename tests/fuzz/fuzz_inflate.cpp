// Inflate on any bytes, with zlib as a differential control: whenever zlib
// decodes the input as a complete raw deflate stream, inflate must give the
// same bytes (it accepts a superset of what zlib accepts).
#include <zlib.h>

#include "decompress/inflate.h"
#include "fuzz_decoder.h"

// Output allowed when zlib refuses the input: past the first full block,
// small enough to keep the runs fast (decoding a damaged stream goes on over
// the padding until an error or the size check).
constexpr uint64_t kInvalidOutput = 48 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovik;
  static std::string expected;
  expected.assign(fuzz::kMaxOutput, '\0');
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(&expected[0]);
  z.avail_out = static_cast<uInt>(expected.size());
  const bool zlib_ok = inflate(&z, Z_FINISH) == Z_STREAM_END;
  expected.resize(z.total_out);
  inflateEnd(&z);

  std::string got;
  const uint64_t declared = zlib_ok ? expected.size() : kInvalidOutput;
  const bool ok = fuzz::DecodeEntry([](DecompressState& s) { Inflate(s); }, data, size, 8, 0, declared, &got);
  if (zlib_ok && (!ok || got != expected)) __builtin_trap();
  return 0;
}
