/*
 * Checks the text that the list command and the progress display produce. The formatting functions
 * are called directly and their strings compared, with columns measured against ListHeader instead
 * of fixed numbers. Console is driven through temporary files in place of the terminal, so that
 * its exact output, carriage returns included, can be read back.
 */
#include "listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console.h"

namespace tovik::cli {
namespace {

// For method 8 the flag values 2, 4 and 6 choose the last letter, and bit 0 must not affect it:
// flags 1 still gives "Defl:N". Unknown methods show their number padded to three digits.
TEST(CliListing, MethodNames) {
  const struct {
    uint16_t method;
    uint16_t flags;
    const char* name;
  } cases[] = {
      {0, 0, "Stored"},   {1, 0, "Shrunk"},   {2, 0, "Reduce1"}, {5, 0, "Reduce4"},
      {6, 0, "Implode"},  {8, 0, "Defl:N"},   {8, 2, "Defl:X"},  {8, 4, "Defl:F"},
      {8, 6, "Defl:S"},   {8, 1, "Defl:N"},   {7, 0, "Unk:007"}, {99, 0, "Unk:099"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MethodName(c.method, c.flags), c.name);
  }
}

// Halves round away from zero on both sides: 1000 to 995 saves 0.5% and gives 1, 1000 to 1005
// gives -1, and 996 gives 0. A size of 0 yields 0 whatever the compressed size, as there is
// nothing to divide by. In the last row size times 100 no longer fits 32 bits.
TEST(CliListing, SavedPercent) {
  const struct {
    uint64_t size, compressed;
    int percent;
  } cases[] = {
      {0, 0, 0},       {0, 12, 0},      {100, 100, 0},   {100, 46, 54},  {200, 99, 51},   // 50.5 rounds up
      {1000, 996, 0},  {1000, 995, 1},  {100, 112, -12}, {1000, 1005, -1}, {4294967295u, 1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.compressed));
    EXPECT_EQ(SavedPercent(c.size, c.compressed), c.percent);
  }
}

TEST(CliListing, DatesAndRows) {
  // 2024-02-29 13:45:58: date (44 << 9 | 2 << 5 | 29), time (13 << 11 | 45 << 5 | 29).
  const uint32_t dos = (uint32_t{(44u << 9) | (2u << 5) | 29u} << 16) | ((13u << 11) | (45u << 5) | 29u);
  // The year field 44 counts from 1980 and the low 29 is 58 seconds halved; the text stops at the
  // minutes.
  EXPECT_EQ(FormatDosDateTime(dos), "2024-02-29 13:45");
  EXPECT_EQ(FormatDosDateTime(0), "1980-00-00 00:00");  // shown as stored

  ListRow row;
  row.size = 48894;
  row.compressed = 22602;
  row.method = 8;
  row.flags = 1;
  row.dos_time = dos;
  row.crc = 0x8c7685ad;
  row.name = "d/sub/b.txt";
  std::string line = FormatListRow(row);
  // The "*" comes from bit 0 of the flags, which marks an encrypted entry.
  EXPECT_NE(line.find("Defl:N*"), std::string::npos) << line;
  // 22602 of 48894 bytes is 46.2%, so 53.8% is saved and rounds to 54.
  EXPECT_NE(line.find("54%"), std::string::npos) << line;
  EXPECT_NE(line.find("8c7685ad"), std::string::npos) << line;
  // The name starts in the column of the header's "Name".
  EXPECT_EQ(line.find("d/sub/b.txt"), ListHeader().find("Name"));
  EXPECT_EQ(ListRule().size(), ListHeader().size());
  EXPECT_EQ(FormatListTotals(10, 5, 1).find("1 entry"), ListHeader().find("Name"));
  EXPECT_NE(FormatListTotals(10, 5, 2).find("2 entries"), std::string::npos);
}

TEST(CliListing, PrintableLines) {
  EXPECT_EQ(PrintableLines("one\r\ntwo\nthree\rfour"), (std::vector<std::string>{"one", "two", "three", "four"}));
  // Escape and bell each become "?", so text taken from an archive cannot send control sequences
  // to the terminal.
  EXPECT_EQ(PrintableLines("a\x1b]0;x\x07"), (std::vector<std::string>{"a?]0;x?"}));
  EXPECT_TRUE(PrintableLines("").empty());
}

TEST(CliProgress, BarFitsItsWidth) {
  // At width 20 the line is 19 characters: 12 cells, two brackets, a space and a four-character
  // percentage.
  EXPECT_EQ(RenderProgressBar(0, 20), "[............]   0%");
  EXPECT_EQ(RenderProgressBar(50, 20), "[######......]  50%");
  EXPECT_EQ(RenderProgressBar(100, 20), "[############] 100%");
  EXPECT_EQ(RenderProgressBar(150, 20), RenderProgressBar(100, 20));
  EXPECT_EQ(RenderProgressBar(-3, 20), RenderProgressBar(0, 20));
  EXPECT_EQ(RenderProgressBar(7, 8), "  7%");  // too narrow for a bar
  for (int width : {12, 40, 80, 200}) {
    SCOPED_TRACE(width);
    // Strictly less, because a line that fills the last column can make a terminal wrap, and a
    // carriage return would then not get back to the start of the bar.
    EXPECT_LT(static_cast<int>(RenderProgressBar(100, width).size()), width);
  }
}

// Lines never land on top of the bar: each clears it first, and the next
// report draws it again.
TEST(CliProgress, ConsoleClearsTheBarBeforeEachLine) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out && err);
  {
    // The inner scope matters: the final blanking in the expected text is written when the Console
    // is destroyed, so that must happen before the file is read.
    Console console(true, out, err, 20);
    console.Progress(10);
    console.Progress(10);  // unchanged: not drawn again
    console.Problem("a.txt: no such file");
    console.Progress(60);
  }
  // Rewinds before reading, as a stream must be repositioned between writing and reading, and
  // closes the file, so it can be used once per stream.
  auto read_all = [](std::FILE* f) {
    std::rewind(f);
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  };
  // 19 spaces cover exactly the 19 characters of the bar, and the second "\r" puts the cursor back
  // at the start.
  const std::string blank = "\r" + std::string(19, ' ') + "\r";
  EXPECT_EQ(read_all(err), "\r" + RenderProgressBar(10, 20) + blank + "tovik: a.txt: no such file\n" + "\r" +
                               RenderProgressBar(60, 20) + blank);
  EXPECT_EQ(read_all(out), "");

  std::FILE* quiet_err = std::tmpfile();
  {
    // With the first argument false no bar is drawn, so nothing at all may reach the error stream.
    Console console(false, stdout, quiet_err, 20);
    console.Progress(50);
  }
  EXPECT_EQ(read_all(quiet_err), "");
}

}  // namespace
}  // namespace tovik::cli
