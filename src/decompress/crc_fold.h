// CRC-32 of the output at the speed of the decoders: the same register
// step as CrcUpdate (support/crc32.h), computed by carry-less multiplication
// where the processor has it, by CrcUpdate elsewhere.
#ifndef TOVIK_DECOMPRESS_CRC_FOLD_H_
#define TOVIK_DECOMPRESS_CRC_FOLD_H_

#include <cstddef>
#include <cstdint>

namespace tovik {

// Runs the register over `size` bytes (no initial or final complement);
// the result equals CrcUpdate's.
uint32_t CrcUpdateFolded(uint32_t crc, const void* data, size_t size);

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_CRC_FOLD_H_
