// CRC-32, percentages, the DOS date clamp and the text helpers.
#include <gtest/gtest.h>

#include <string>

#include "support/crc32.h"
#include "support/date_time.h"
#include "support/path_names.h"
#include "support/percent.h"
#include "support/text.h"

namespace tovik {
namespace {

// CrcUpdate works on the raw register, so the all-ones start and the final inversion are supplied
// here. Empty input leaves the register at 0xFFFFFFFF, which inverts to 0.
uint32_t Crc(const std::string& s) { return ~CrcUpdate(0xFFFFFFFF, s.data(), s.size()); }

TEST(Crc32, KnownValuesAndSlicedEqualsBytewise) {
  EXPECT_EQ(Crc(""), 0x00000000u);
  EXPECT_EQ(Crc("123456789"), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  std::string data;
  // The cast keeps the low eight bits: i = 40 gives 280 + 5 = 285, stored as 29. The shifted term
  // grows by one every eight bytes.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + (i >> 3));
  // The register returned by one CrcUpdate call is handed to the next without inversion, so the
  // cut must not show. Split 0 makes the first call empty, and 999 leaves one byte for the second.
  for (size_t split : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{13}, size_t{999}}) {
    uint32_t bytewise = 0xFFFFFFFF;
    for (unsigned char c : data) bytewise = CrcStep(bytewise, c);
    uint32_t sliced = CrcUpdate(0xFFFFFFFF, data.data(), split);
    sliced = CrcUpdate(sliced, data.data() + split, data.size() - split);
    EXPECT_EQ(sliced, bytewise) << "split at " << split;
  }
}

TEST(Percent, RoundsHalfToEvenAndCaps) {
  // Exact halves go to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38. A
  // zero or negative total gives 0, more done than total stays at 100, and the last row needs
  // 64-bit arithmetic.
  struct Case {
    int64_t done, total;
    int expected;
  } cases[] = {
      {2, 3, 67}, {1, 8, 12}, {3, 8, 38}, {5, 8, 62}, {1, 200, 0}, {3, 200, 2},
      {10, 0, 0}, {10, -5, 0}, {150, 100, 100}, {100, 100, 100}, {0, 7, 0},
      {int64_t{5} << 32, int64_t{10} << 32, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentOf64(c.done, c.total), c.expected) << c.done << "/" << c.total;
    // PercentOf takes the total first, the reverse of PercentOf64.
    EXPECT_EQ(PercentOf(c.total, c.done), c.expected) << c.done << "/" << c.total;
  }
}

// Fields are packed without range checks, so that a test can build invalid values such as month
// 13. The last argument counts two-second units: 29 means 58 seconds.
uint32_t Dos(int y, int mo, int d, int h, int mi, int s2) {
  return static_cast<uint32_t>((y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s2);
}

// Each field is clamped by itself, and the day only to 1 to 31 whatever the month. That is why 31
// April passes here and is refused by DosDateTimeToDateTime.
TEST(SanitizeDosDateTime, ClampsOnlyOutOfRangeFields) {
  struct Case {
    const char* name;
    uint32_t in, out;
  } cases[] = {
      {"valid value passes bit for bit", Dos(2020, 2, 29, 13, 45, 15), Dos(2020, 2, 29, 13, 45, 15)},
      {"zero date and time", 0, Dos(1980, 1, 1, 0, 0, 0)},
      {"month 13", Dos(2001, 13, 5, 1, 2, 3), Dos(2001, 12, 5, 1, 2, 3)},
      {"hour 31, minute 63, second 62", Dos(2001, 5, 5, 31, 63, 31), Dos(2001, 5, 5, 23, 59, 29)},
      {"year 2100 and later", Dos(2107, 1, 1, 0, 0, 0), Dos(2099, 1, 1, 0, 0, 0)},
      {"day 31 of April is kept", Dos(2010, 4, 31, 0, 0, 0), Dos(2010, 4, 31, 0, 0, 0)},
      {"all ones", 0xFFFFFFFF, Dos(2099, 12, 31, 23, 59, 29)},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeDosDateTime(c.in), c.out) << c.name;
}

TEST(DateTimeValues, DosConversionRejectsImpossibleDaysAndRoundTrips) {
  // The value -1 shows that a failed conversion leaves the output as it was.
  DateTime value = -1;
  EXPECT_FALSE(DosDateTimeToDateTime(Dos(2010, 4, 31, 0, 0, 0), &value));
  EXPECT_FALSE(DosDateTimeToDateTime(Dos(2010, 2, 30, 0, 0, 0), &value));
  EXPECT_EQ(value, -1);
  ASSERT_TRUE(DosDateTimeToDateTime(Dos(1980, 1, 1, 0, 0, 0), &value));
  EXPECT_DOUBLE_EQ(value, 29221.0);  // days since 1899-12-30
  DateTime earlier = 0, later = 0;
  ASSERT_TRUE(DosDateTimeToDateTime(Dos(2024, 7, 1, 10, 0, 0), &earlier));
  ASSERT_TRUE(DosDateTimeToDateTime(Dos(2024, 7, 1, 10, 0, 1), &later));  // two seconds on
  EXPECT_LT(earlier, later);
  // The list holds a leap day and 2107, the last year that seven bits above 1980 can hold.
  // Conversion does not apply the 2099 limit of SanitizeDosDateTime.
  for (uint32_t dos : {Dos(1980, 1, 1, 0, 0, 0), Dos(2000, 2, 29, 23, 59, 29), Dos(2107, 12, 31, 12, 30, 10)}) {
    ASSERT_TRUE(DosDateTimeToDateTime(dos, &value));
    EXPECT_EQ(DateTimeToDosDateTime(value), dos);
  }
}

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(CompareText("readme.TXT", "README.txt"), 0);
  EXPECT_LT(CompareText("a.txt", "B.txt"), 0);
  EXPECT_LT(CompareText("doc", "docs"), 0);
  // This fixes the direction of folding: "S" (0x53) is below the backslash (0x5C), while "s"
  // (0x73) is above it, so folding to lower case would reverse the order.
  EXPECT_LT(CompareText("docs\\", "doc\\"), 0);  // S sorts before the backslash
  EXPECT_NE(CompareText("\xC9", "\xE9"), 0);     // accented capitals do not fold
  EXPECT_EQ(LowerAscii("AbC\xC9"), "abc\xC9");
  // Control bytes are trimmed along with spaces, but only at the ends.
  EXPECT_EQ(Trim(" \t\r\nx y\x01 "), "x y");
  EXPECT_TRUE(IsBlank(" \x02\x1f "));
  EXPECT_EQ(RightChars("abc", 5), "abc");
  EXPECT_EQ(RightChars("abcdef", 3), "def");
  EXPECT_EQ(LeftChars("abc", 0), "");
  EXPECT_EQ(LeftChars("abc", -1), "");
  EXPECT_TRUE(IsNonAsciiUtf8("caf\xC3\xA9"));
  EXPECT_TRUE(IsNonAsciiUtf8("\xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsNonAsciiUtf8("plain"));
  EXPECT_FALSE(IsNonAsciiUtf8("caf\x82"));      // a DOS code page byte
  EXPECT_FALSE(IsNonAsciiUtf8("\xC0\xAF"));     // overlong
  EXPECT_FALSE(IsNonAsciiUtf8("\xE2\x82"));     // cut short
  EXPECT_EQ(ThreeDigits(2), "002");
  EXPECT_EQ(ThreeDigits(1234), "1234");
  std::string s = "a/b\\c/";
  ToBackSlashes(&s);
  EXPECT_EQ(s, "a\\b\\c\\");
  ToForwardSlashes(&s);
  EXPECT_EQ(s, "a/b/c/");
}

TEST(PathNames, SplitsWindowsPaths) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
    const char* drive;
  } cases[] = {
      {"C:\\data\\sub\\a.txt", "C:\\data\\sub\\", "a.txt", ".txt", "C:"},
      {"C:a.txt", "C:", "a.txt", ".txt", "C:"},
      {"\\\\srv\\share\\a\\b.txt", "\\\\srv\\share\\a\\", "b.txt", ".txt", "\\\\srv\\share"},
      {"dir.v2\\README", "dir.v2\\", "README", "", ""},
      {"name", "", "name", "", ""},
  };
  // In each row folder plus name gives back the whole path, so the folder keeps its final
  // backslash or colon.
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ExtractFileDrive(c.path), c.drive) << c.path;
  }
  EXPECT_EQ(ChangeFileExt("A:\\BACKUP.ZIP", ".002"), "A:\\BACKUP.002");
  // The dot in the folder name is no extension, so the new one is appended.
  EXPECT_EQ(ChangeFileExt("dir.v2\\archive", ".zfc"), "dir.v2\\archive.zfc");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\x"), "C:\\x\\");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\x\\"), "C:\\x");
}

}  // namespace
}  // namespace tovik
