// CRC-32 by carry-less multiplication (x86 with PCLMULQDQ and SSE4.1,
// chosen at run time): the same register step as the table, about five
// times faster on long buffers. Used by CrcUpdate; not a public interface.
#ifndef TOVIK_SUPPORT_CRC32_FOLD_H_
#define TOVIK_SUPPORT_CRC32_FOLD_H_

#include <cstddef>
#include <cstdint>

namespace tovik {

// Runs the register over `size` bytes when the processor can fold and
// `size` is at least 64; false (register untouched) otherwise.
bool CrcFold(uint32_t* crc, const uint8_t* data, size_t size);

}  // namespace tovik

#endif  // TOVIK_SUPPORT_CRC32_FOLD_H_
