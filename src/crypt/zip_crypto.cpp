/*
 * Encrypts and decrypts bytes in place with a key stream drawn from three chained keys. Each byte
 * is combined with the stream first, and its plaintext then advances the keys, so bytes must be
 * processed in order and without gaps. Both header methods restart the keys from the password, and
 * the entry's data must follow on the same object.
 */
#include "crypt/zip_crypto.h"

#include <cstring>

#include "support/crc32.h"

namespace tovik {

void ZipKeys::InitKeys(const std::string& password) {
  Key0 = 0x12345678;
  Key1 = 0x23456789;
  Key2 = 0x34567890;
  for (unsigned char c : password) UpdateKeys(c);
}

// The order matters: Key1 takes the new Key0, and Key2 the new Key1.
void ZipKeys::UpdateKeys(uint8_t plain) {
  Key0 = CrcStep(Key0, plain);
  Key1 = (Key1 + (Key0 & 0xFF)) * 134775813u + 1;
  Key2 = CrcStep(Key2, static_cast<uint8_t>(Key1 >> 24));
}

uint8_t ZipKeys::KeyStreamByte() const {
  // For Key2 = 0x34567890, t is 0x7892, the product's low 16 bits are 0xABD6 and the result is
  // 0xAB.
  const uint32_t t = (Key2 & 0xFFFF) | 2;
  return static_cast<uint8_t>(((t * (t ^ 1)) & 0xFFFF) >> 8);
}

uint8_t ZipKeys::EncryptByte(uint8_t plain) {
  const uint8_t k = KeyStreamByte();
  UpdateKeys(plain);
  return static_cast<uint8_t>(plain ^ k);
}

void ZipKeys::EncryptBuffer(uint8_t* buffer, size_t count) {
  for (size_t i = 0; i < count; ++i) buffer[i] = EncryptByte(buffer[i]);
}

void ZipKeys::DecryptBuffer(uint8_t* buffer, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t plain = static_cast<uint8_t>(buffer[i] ^ KeyStreamByte());
    buffer[i] = plain;
    // Feeding the ciphertext instead would part the keys from the encrypting side's.
    UpdateKeys(plain);
  }
}

void ZipKeys::MakeEncryptionHeader(const std::string& password, const uint8_t random10[10], uint32_t crc,
                                   uint8_t header[kEncryptionHeaderSize]) {
  InitKeys(password);
  for (int i = 0; i < 10; ++i) header[i] = EncryptByte(random10[i]);
  // A CRC of 0x12345678 gives 0x34 here and 0x12 in the last byte, before encryption.
  header[10] = EncryptByte(static_cast<uint8_t>(crc >> 16));
  header[11] = EncryptByte(static_cast<uint8_t>(crc >> 24));
}

uint8_t ZipKeys::CheckEncryptionHeader(const std::string& password, const uint8_t header[kEncryptionHeaderSize]) {
  InitKeys(password);
  uint8_t copy[kEncryptionHeaderSize];
  std::memcpy(copy, header, sizeof copy);
  DecryptBuffer(copy, sizeof copy);
  return copy[kEncryptionHeaderSize - 1];
}

}  // namespace tovik
