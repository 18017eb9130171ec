// The traditional ZIP encryption: a stream cipher of three 32-bit keys,
// initialised from the password and advanced by every plaintext byte.
//
// Encryption header (12 bytes in front of an encrypted entry's data,
// counted in its compressed size): ten random bytes, then bits 16-23 and
// 24-31 of the entry's CRC-32, all encrypted. A reader checks only the last
// byte: the CRC's top byte, or the high byte of the DOS time when flag bit 3
// is set (the CRC was not known when the local header was written).
#ifndef TOVIK_CRYPT_ZIP_CRYPTO_H_
#define TOVIK_CRYPT_ZIP_CRYPTO_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovik {

constexpr int kEncryptionHeaderSize = 12;

class ZipKeys {
 public:
  uint32_t Key0 = 0, Key1 = 0, Key2 = 0;

  // Starting values fixed by the format, then every byte of the password
  // (its ANSI bytes, unconverted).
  void InitKeys(const std::string& password);
  void UpdateKeys(uint8_t plain);
  uint8_t KeyStreamByte() const;
  uint8_t EncryptByte(uint8_t plain);
  void EncryptBuffer(uint8_t* buffer, size_t count);
  void DecryptBuffer(uint8_t* buffer, size_t count);

  // InitKeys(password), then encrypts the header: `random10` (ten bytes of
  // the caller's random source) and the two high bytes of `crc`. The keys
  // are left ready for the entry's data.
  void MakeEncryptionHeader(const std::string& password, const uint8_t random10[10], uint32_t crc,
                            uint8_t header[kEncryptionHeaderSize]);
  // InitKeys(password), decrypts a copy of the 12 bytes and answers the last
  // decrypted byte; the keys are left ready for the entry's data.
  uint8_t CheckEncryptionHeader(const std::string& password, const uint8_t header[kEncryptionHeaderSize]);
};

// The check byte a correct password yields for an entry.
inline uint8_t ExpectedCheckByte(uint16_t flags, uint32_t crc, uint32_t dos_date_time) {
  return (flags & 0x0008) ? static_cast<uint8_t>(dos_date_time >> 8) : static_cast<uint8_t>(crc >> 24);
}

}  // namespace tovik

#endif  // TOVIK_CRYPT_ZIP_CRYPTO_H_
