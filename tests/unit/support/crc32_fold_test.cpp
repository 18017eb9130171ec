// CRC-32 as computed (folded where the processor can) against the table step, for every size around its
// 16- and 64-byte steps, any alignment and any starting register.
#include <gtest/gtest.h>

#include "support/crc32.h"
#include "temp_dir.h"

namespace tovik::testing {
namespace {

TEST(CrcFold, EqualsTheTableStep) {
  const std::string data = RandomBytes(70000, 17);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  for (uint32_t crc : {0xFFFFFFFFu, 0u, 0x12345678u}) {
    for (size_t size = 0; size <= 300; ++size) {
      for (size_t offset : {size_t{0}, size_t{1}, size_t{7}, size_t{13}}) {
        ASSERT_EQ(CrcUpdate(crc, bytes + offset, size), CrcUpdateSliced(crc, bytes + offset, size))
            << "size " << size << " offset " << offset;
      }
    }
    for (size_t size : {size_t{32768}, size_t{32769}, size_t{65535}, size_t{69999}})
      EXPECT_EQ(CrcUpdate(crc, bytes + 1, size), CrcUpdateSliced(crc, bytes + 1, size)) << size;
  }
  // The check value of the format: "123456789" gives 0xCBF43926.
  const std::string check(40, 'x');
  EXPECT_EQ(~CrcUpdate(0xFFFFFFFF, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(CrcUpdate(0xFFFFFFFF, check.data(), 40), CrcUpdateSliced(0xFFFFFFFF, check.data(), 40));
}

}  // namespace
}  // namespace tovik::testing
