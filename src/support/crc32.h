// CRC-32 of the ZIP format: IEEE 802.3 polynomial in reflected form
// (0xEDB88320), register started at all ones and complemented at the end by
// the caller. The byte step is also the key update of the traditional
// encryption.
#ifndef TOVIK_SUPPORT_CRC32_H_
#define TOVIK_SUPPORT_CRC32_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovik {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// register := table[(register XOR byte) AND 0xFF] XOR (register >> 8)
constexpr uint32_t CrcStep(uint32_t crc, uint8_t byte) {
  return kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// Runs the register over `size` bytes (no initial or final complement), by
// carry-less multiplication where the processor has it, else by the table.
uint32_t CrcUpdate(uint32_t crc, const void* data, size_t size);
// The same by the table alone, eight bytes a step.
uint32_t CrcUpdateSliced(uint32_t crc, const void* data, size_t size);

}  // namespace tovik

#endif  // TOVIK_SUPPORT_CRC32_H_
