// The three record signatures, process-wide values set once at library
// start-up (SetSignatures with zeros selects the standard ones).
#ifndef TOVIK_FORMAT_SIGNATURES_H_
#define TOVIK_FORMAT_SIGNATURES_H_

#include <cstdint>

namespace tovik {

constexpr uint32_t kStandardCentralSignature = 0x02014B50;  // "PK\1\2"
constexpr uint32_t kStandardLocalSignature = 0x04034B50;    // "PK\3\4"
constexpr uint32_t kStandardEndSignature = 0x06054B50;      // "PK\5\6"
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;   // "PK\7\8"

extern uint32_t CentralSignature;
extern uint32_t LocalSignature;
extern uint32_t EndSignature;
// LocalSignature's four bytes in file order, for the byte-wise scan.
extern uint8_t LocalSignatureBytes[4];
// The first byte of EndSignature in file order, for the end-record search.
extern uint8_t EndSignatureFirstByte;

// Each zero argument selects the standard value; the derived bytes follow.
void SetSignatures(uint32_t central, uint32_t local, uint32_t end);

}  // namespace tovik

#endif  // TOVIK_FORMAT_SIGNATURES_H_
