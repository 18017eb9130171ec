// PLACEHOLDER: replaced by the decompression work.
#include "decompress/decompress_state.h"
#include "platform/errors.h"
namespace tovik {
const uint16_t kBitMask[17] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
DecompressState::DecompressState() {}
void DecompressState::StartEntry(ByteStream*, ByteStream*, DecompressHost*, uint16_t, uint16_t, uint64_t, uint64_t) { throw Exception("decompression not built yet"); }
}  // namespace tovik
