/*
 * Pins down the text rules for paths and sizes. CleanPath, AbsolutePath and IsInside are given
 * literal strings, so no file needs to exist and the current folder is passed in as an argument.
 * The remaining tests cover separators, printable names and size suffixes.
 */
#include "paths.h"

#include <gtest/gtest.h>

namespace tovik::cli {
namespace {

TEST(CliPaths, CleanPath) {
  // A ".." removes the folder before it. In "a\..\..\b" the second one has nothing left to remove,
  // so a relative path keeps it, while "\..\..\etc" drops it at the root. "C:x" is relative to its
  // drive and keeps it too; a share acts as a root.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\\b\\c.txt", "a\\b\\c.txt"},
      {".\\a\\.\\b", "a\\b"},
      {"a\\\\b\\", "a\\b"},
      {".", "."},
      {".\\", "."},
      {"a\\..", "."},
      {"a\\..\\..\\b", "..\\b"},
      {"..\\..\\x", "..\\..\\x"},
      {"\\home\\me\\..\\you", "\\home\\you"},
      {"\\..\\..\\etc", "\\etc"},
      {"\\", "\\"},
      {"C:\\", "C:\\"},
      {"C:\\d\\..\\..\\x", "C:\\x"},
      {"C:x\\..\\..\\y", "C:..\\y"},
      {"\\\\srv\\share\\a\\..\\..\\b", "\\\\srv\\share\\b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CleanPath(c.in), c.out);
  }
}

TEST(CliPaths, AbsolutePathAndInside) {
  EXPECT_EQ(AbsolutePath("a\\b.txt", "\\home\\me"), "\\home\\me\\a\\b.txt");
  EXPECT_EQ(AbsolutePath(".\\a\\..\\..\\x", "\\home\\me"), "\\home\\x");
  EXPECT_EQ(AbsolutePath(".", "\\home\\me"), "\\home\\me");
  EXPECT_EQ(AbsolutePath("\\etc\\hosts", "\\home\\me"), "\\etc\\hosts");
  EXPECT_EQ(AbsolutePath("D:\\x", "C:\\w"), "D:\\x");
  // The drive letter is compared without case, so "c:y" continues from the current folder; "D:y"
  // is on another drive and starts at its root.
  EXPECT_EQ(AbsolutePath("c:y", "C:\\w"), "C:\\w\\y");
  EXPECT_EQ(AbsolutePath("D:y", "C:\\w"), "D:\\y");
  EXPECT_EQ(AbsolutePath("\\tmp\\x", "Z:\\tmp\\w"), "Z:\\tmp\\x");  // rooted: the current drive
  EXPECT_EQ(AbsolutePath("\\\\srv\\sh\\x", "C:\\w"), "\\\\srv\\sh\\x");

  EXPECT_TRUE(IsInside("\\home\\me\\a", "\\home\\me"));
  EXPECT_TRUE(IsInside("\\home\\me", "\\home\\me"));
  // A common prefix is not enough: the match must end at a separator.
  EXPECT_FALSE(IsInside("\\home\\meat", "\\home\\me"));
  EXPECT_FALSE(IsInside("\\home", "\\home\\me"));
  EXPECT_TRUE(IsInside("\\etc", "\\"));
  EXPECT_TRUE(IsInside("C:\\x", "C:\\"));

  EXPECT_TRUE(IsAbsolutePath("\\x"));
  EXPECT_TRUE(IsAbsolutePath("C:\\x"));
  EXPECT_FALSE(IsAbsolutePath("C:x"));
  EXPECT_FALSE(IsAbsolutePath("x\\y"));
}

TEST(CliPaths, SeparatorsAndPrintableText) {
  EXPECT_EQ(ToEnginePath("a/b/c"), "a\\b\\c");
  EXPECT_EQ(ToEntryName("a\\b\\c"), "a/b/c");
#ifdef _WIN32
  EXPECT_EQ(ToUserPath("a\\b"), "a\\b");
#else
  EXPECT_EQ(ToUserPath("a\\b"), "a/b");
#endif
  // Escape sequences in stored names must not reach the terminal.
  EXPECT_EQ(Printable("a\x1b[2Jb\tc\x7f\xc3\xa9"), "a?[2Jb?c?\xc3\xa9");
}

TEST(CliPaths, ParseSize) {
  // Suffixes count in powers of 1024, so "3G" is 3 * 1073741824 = 3221225472. The largest size
  // accepted is 4294967295; "4g" is one byte more and is refused.
  const struct {
    const char* text;
    bool ok;
    int64_t bytes;
  } cases[] = {
      {"1457600", true, 1457600}, {"64k", true, 65536},      {"64K", true, 65536},
      {"2m", true, 2097152},      {"3G", true, 3221225472LL}, {"4294967295", true, 4294967295LL},
      {"4g", false, 0},           {"4294967296", false, 0},  {"0", false, 0},
      {"", false, 0},             {"k", false, 0},           {"1.5m", false, 0},
      {"10kb", false, 0},         {"-5", false, 0},          {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t bytes = 0;
    EXPECT_EQ(ParseSize(c.text, &bytes), c.ok);
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
}

}  // namespace
}  // namespace tovik::cli
