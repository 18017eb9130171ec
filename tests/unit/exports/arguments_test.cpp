// How the exports read their arguments.
#include "exports/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/brevka.h"

namespace tovik {
namespace {

// One backslash is added at the end unless the folder already has it. Blank input is exempt, since
// a lone backslash would name the root of the current drive.
TEST(NormalizeFolder, EverySlashBecomesABackslash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:/out/new/sub", "C:\\out\\new\\sub\\"},
      {"C:\\out\\", "C:\\out\\"},
      {"rel/dir/", "rel\\dir\\"},
      {"  ", "  "},  // blank stays as given
      {"", ""},
      {" x ", " x \\"},  // not trimmed
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeFolder(c.in), c.out) << c.in;
}

// Pieces end at "|", CR or LF, and empty ones are dropped, so "\r\n" and "\n\r" each act as one
// break. A separator between matching quotes does not split.
TEST(SplitFileList, PiecesQuotesAndEmptyPieces) {
  struct Case {
    const char* files;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a.txt||b.txt", {"a.txt", "b.txt"}},
      {"|a.txt|", {"a.txt"}},
      {"a b.txt| c.txt ", {"a b.txt", " c.txt "}},  // spaces are kept
      {"a\r\nb\n\rc", {"a", "b", "c"}},
      {"\"x|y\"|z", {"\"x|y\"", "z"}},  // quotes stay in the piece
      {"'p|q'", {"'p|q'"}},
      {"it's|fine", {"it's", "fine"}},  // an unmatched quote is an ordinary character
      {"", {}},
      {"||", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitFileList(c.files), c.pieces) << c.files;
}

// A new TBrevka has these switches off, so the call with false must leave them off.
TEST(PathSwitch, AnyNonZeroByteTurnsEverySwitchOn) {
  TBrevka on, off;
  ApplyPathSwitch(on, true);
  EXPECT_TRUE(on.KeepLeadingData);
  EXPECT_TRUE(on.StorePaths());
  EXPECT_TRUE(on.Recurse);
  EXPECT_TRUE(on.RelativePaths());
  EXPECT_TRUE(on.RecreateDirs);
  ApplyPathSwitch(off, false);
  EXPECT_FALSE(off.StorePaths());
  EXPECT_FALSE(off.Recurse);
  EXPECT_FALSE(off.RelativePaths());
  EXPECT_FALSE(off.RecreateDirs);
}

}  // namespace
}  // namespace tovik
