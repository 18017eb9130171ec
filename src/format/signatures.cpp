#include "format/signatures.h"

namespace tovik {

uint32_t CentralSignature = 0;
uint32_t LocalSignature = 0;
uint32_t EndSignature = 0;
uint8_t LocalSignatureBytes[4] = {0, 0, 0, 0};
uint8_t EndSignatureFirstByte = 0;

void SetSignatures(uint32_t central, uint32_t local, uint32_t end) {
  CentralSignature = central ? central : kStandardCentralSignature;
  LocalSignature = local ? local : kStandardLocalSignature;
  EndSignature = end ? end : kStandardEndSignature;
  for (int i = 0; i < 4; ++i) LocalSignatureBytes[i] = static_cast<uint8_t>(LocalSignature >> (8 * i));
  EndSignatureFirstByte = static_cast<uint8_t>(EndSignature);
}

namespace {
// The library's start-up code: the records work from the first call on.
struct SignatureInit {
  SignatureInit() { SetSignatures(0, 0, 0); }
} signature_init;
}  // namespace

}  // namespace tovik
