// The window between entries: comparisons at the end of an entry run past
// its last byte, so what lies there must not depend on earlier entries or
// on uninitialised memory. The window starts zeroed and is wiped after
// every entry; the output is the same run to run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deflate/work_areas.h"
#include "deflate_fixture.h"

namespace tovik::deflate::testing {
namespace {

// Ends in 0x01 and 15 zeros; earlier, 0x01 is followed by 19 and by 24
// zeros. Reading zeros past the end, the farther copy matches longer and
// wins; reading other bytes, the nearer one would.
std::string TailThatMatchesPastTheEnd(size_t head) {
  return RandomData(head, 121) + '\x01' + std::string(24, '\0') + RandomData(3000, 122) + '\x01' +
         std::string(19, '\0') + RandomData(100, 123) + '\x01' + std::string(15, '\0');
}

TEST(DeflateWindow, SameOutputRunToRunAndAfterOtherEntries) {
  const std::string inputs[] = {std::string(70000, 'z'), TailThatMatchesPastTheEnd(5000),
                                TailThatMatchesPastTheEnd(90000)};
  const std::string filler(200000, '\xff');
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    for (const std::string& input : inputs) {
      Compressor fresh;
      const Compressed first = fresh.Run(level, input);
      EXPECT_EQ(ZlibInflate(first.stream, input.size()), input);
      EXPECT_EQ(fresh.Run(level, input).stream, first.stream);
      Compressor used;
      used.Run(level, filler);
      used.Run(level, RandomData(65536, 124));
      EXPECT_EQ(used.Run(level, input).stream, first.stream);
    }
  }
}

// After an entry no byte of its input stays in the window.
TEST(DeflateWindow, WipedAfterEachEntry) {
  Compressor compressor;
  for (size_t size : {size_t{1000}, size_t{40000}, size_t{300000}}) {
    SCOPED_TRACE(size);
    compressor.Run(6, std::string(size, '\x5a'));
    const uint8_t* window = compressor.areas().Window;
    size_t nonzero = 0;
    for (uint32_t i = 0; i < kWindowSize - 1; ++i) nonzero += window[i] != 0;
    EXPECT_EQ(nonzero, 0u);
  }
}

}  // namespace
}  // namespace tovik::deflate::testing
