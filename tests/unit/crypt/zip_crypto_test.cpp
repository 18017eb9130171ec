/*
 * Checks the ZIP cipher against a second implementation kept in step with it, first for the keys a
 * password leaves and then for ciphertext byte by byte. The header tests use fixed random bytes
 * and a fixed CRC, so the expected check bytes can be written as plain numbers.
 */
#include "crypt/zip_crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik {
namespace {

// An independent model of the cipher: the CRC step computed bit by bit
// instead of through the table.
struct ModelKeys {
  uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
  static uint32_t Step(uint32_t crc, uint8_t b) {
    crc ^= b;
    // The negated low bit is a mask, all ones when the bit is set and else zero, so the polynomial
    // is applied without a branch.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    return crc;
  }
  void Update(uint8_t p) {
    // The order matters: k1 takes the low byte of the new k0, and k2 the top byte of the new k1.
    k0 = Step(k0, p);
    k1 = static_cast<uint32_t>((static_cast<uint64_t>(k1) + (k0 & 0xFF)) * 134775813u + 1);
    k2 = Step(k2, static_cast<uint8_t>(k1 >> 24));
  }
  uint8_t Stream() const {
    // Leaves the keys as they are. With the initial k2 of 0x34567890, t is 0x7892 and the result
    // 0xAB.
    const uint32_t t = (k2 & 0xFFFF) | 2;
    return static_cast<uint8_t>(((t * (t ^ 1)) & 0xFFFF) >> 8);
  }
};

TEST(ZipKeys, KeysAfterPasswordsMatchAnIndependentModel) {
  for (const std::string& password : {std::string(), std::string("a"), std::string("secret"), std::string("with space "), std::string("\xE9t\xE9")}) {
    ZipKeys keys;
    keys.InitKeys(password);
    ModelKeys model;
    for (unsigned char c : password) model.Update(c);
    EXPECT_EQ(keys.Key0, model.k0) << password;
    EXPECT_EQ(keys.Key1, model.k1) << password;
    EXPECT_EQ(keys.Key2, model.k2) << password;
  }
  ZipKeys a, ab;
  a.InitKeys("a");
  ab.InitKeys("ab");
  EXPECT_NE(a.Key0, ab.Key0);
}

TEST(ZipKeys, EncryptThenDecryptRestoresThePlaintext) {
  const std::string plain = "The entry's bytes, with a few repeats: aaaaaaaaaaaaaaaa";
  std::string data = plain;
  ZipKeys enc;
  enc.InitKeys("pw");
  ModelKeys model;
  model.Update('p');
  model.Update('w');
  std::string expected;
  for (unsigned char c : plain) {
    // The key byte is drawn before Update, which is fed the plaintext byte and not the encrypted
    // one.
    expected += static_cast<char>(c ^ model.Stream());
    model.Update(c);
  }
  enc.EncryptBuffer(reinterpret_cast<uint8_t*>(&data[0]), data.size());
  EXPECT_EQ(data, expected);
  ZipKeys dec;
  dec.InitKeys("pw");
  dec.DecryptBuffer(reinterpret_cast<uint8_t*>(&data[0]), data.size());
  EXPECT_EQ(data, plain);
}

TEST(EncryptionHeader, LayoutAndCheckByte) {
  const uint8_t random10[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const uint32_t crc = 0xA1B2C3D4;
  uint8_t header[kEncryptionHeaderSize];
  ZipKeys writer;
  writer.MakeEncryptionHeader("secret", random10, crc, header);
  uint8_t plain[kEncryptionHeaderSize];
  // DecryptBuffer works in place, so a copy is decrypted and the header stays encrypted for the
  // reader below.
  std::copy(header, header + kEncryptionHeaderSize, plain);
  ZipKeys check;
  check.InitKeys("secret");
  check.DecryptBuffer(plain, sizeof plain);
  EXPECT_EQ(std::string(plain, plain + 10), std::string(random10, random10 + 10));
  EXPECT_EQ(plain[10], 0xB2);
  EXPECT_EQ(plain[11], 0xA1);

  ZipKeys reader;
  EXPECT_EQ(reader.CheckEncryptionHeader("secret", header), 0xA1);
  // The reader's keys continue exactly where the writer's do.
  EXPECT_EQ(reader.Key0, writer.Key0);
  EXPECT_EQ(reader.Key2, writer.Key2);
  EXPECT_NE(reader.CheckEncryptionHeader("Secret", header), 0xA1);
}

TEST(EncryptionHeader, ExpectedCheckByteDependsOnTheDescriptorFlag) {
  // Flag bit 3 is clear in 0x0001 and set in 0x0009, which moves the source from the top CRC byte
  // to bits 8 to 15 of the third argument.
  EXPECT_EQ(ExpectedCheckByte(0x0001, 0xA1B2C3D4, 0x58A16B2A), 0xA1);
  EXPECT_EQ(ExpectedCheckByte(0x0009, 0xA1B2C3D4, 0x58A16B2A), 0x6B);  // high byte of the time
}

}  // namespace
}  // namespace tovik
