// Gathering the files to add, the list test and the ties between disk paths
// and archive entries. Trees are made under a temporary folder mapped as
// drive Q: of the scriptable platform (a letter not in use, so
// real paths are never mapped).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/brevka.h"
#include "platform/platform.h"
#include "temp_dir.h"
#include "test_platform.h"

namespace tovik {
namespace {

using testing::TempDir;

// The top seven bits hold the years since 1980: 40 << 25 is 0x50000000. Month 1 adds 0x200000 and
// day 1 adds 0x10000.
constexpr uint32_t kDos2020 = 0x50210000;  // 2020-01-01 00:00
constexpr uint32_t kDos2021 = 0x52210000;  // 2021-01-01 00:00

class GatherTest : public ::testing::Test {
 protected:
  // The mapping is done in the body because dir_ is declared after scoped_ and does not exist yet
  // while scoped_ is being initialized.
  GatherTest() : scoped_(&platform_) { platform_.MapDrive('Q', dir_.path()); }

  // Creates Q:\<relative> ("/" or "\" separators) and answers its engine path.
  std::string File(const std::string& relative, const std::string& bytes) {
    testing::WriteFile(dir_ / relative, bytes);
    return Drive(relative);
  }
  // The argument is taken by value, so the caller's string keeps its separators. "d/a.txt" becomes
  // "Q:\d\a.txt".
  static std::string Drive(std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return "Q:\\" + relative;
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on. Call it after the last
  // write to the file, since writing sets a new time.
  void SetDosTime(const std::string& path, uint32_t dos_time) {
    auto file = platform::Current().OpenFile(path, platform::OpenMode::kWrite);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->SetLastWriteDosTime(dos_time));
    ASSERT_TRUE(file->Close());
  }
  // GatherFiles replaces the lines in FilesList with its results, so the lines are assigned anew
  // on each call. Other settings of zip_ carry over from one call to the next.
  std::vector<std::string> Gather(const std::vector<std::string>& lines) {
    zip_.FilesList = lines;
    zip_.GatherFiles();
    return zip_.FilesList;
  }
  // Used where the order of a walk is not part of the expectation. A set also hides duplicates, so
  // tests that care about them compare the vector or TotalBytes.
  static std::set<std::string> AsSet(const std::vector<std::string>& lines) {
    return std::set<std::string>(lines.begin(), lines.end());
  }
  // Q:\d: a.txt (1 byte), b.txt (2), c.dat (3), README (4),
  // sub\s.txt (5), sub\deep\t.txt (6), sub\u.dat (7).
  void MakeTree() {
    // The sizes all differ, so a file that is left out or counted twice shows in TotalBytes.
    File("d/a.txt", "a");
    File("d/b.txt", "bb");
    File("d/c.dat", "ccc");
    File("d/README", "rrrr");
    File("d/sub/s.txt", "sssss");
    File("d/sub/deep/t.txt", "tttttt");
    File("d/sub/u.dat", "uuuuuuu");
  }

  // The order of these members matters: scoped_ holds the address of platform_, so platform_ comes
  // first and is destroyed last. zip_ is destroyed before the folder and the platform it works on.
  testing::TestPlatform platform_;
  platform::ScopedPlatform scoped_;
  TempDir dir_;
  TBrevka zip_;
};

// Lines that stay come first, in their order; then each wildcard line's
// results; names that cannot be found are reported once and dropped.
TEST_F(GatherTest, PlainLinesFirstThenWildcardResults) {
  MakeTree();
  // Bare names are completed with RootDir, here given without a final backslash: "b.txt" becomes
  // "Q:\d\b.txt".
  zip_.SetRootDir("Q:\\d");
  std::vector<std::string> missing;
  zip_.OnNoSuchFile = [&](TUnBrevka&, const std::string& name) { missing.push_back(name); };
  // A stale value, so that the zero expected below proves that gathering resets the progress
  // count.
  zip_.BytesDone = 99;

  const std::vector<std::string> result =
      Gather({"Q:\\d\\*.dat", "Q:\\d\\sub\\", "b.txt", "Q:\\d\\none.txt", "nothere.txt", "Q:\\d\\sub\\*.txt",
              "Q:\\d\\README"});
  // README is listed after both kinds of wildcard line and still comes before c.dat, because plain
  // lines are settled first. sub\deep\t.txt is absent since recursion is off.
  const std::vector<std::string> expected = {"Q:\\d\\sub\\", "Q:\\d\\b.txt", "Q:\\d\\README", "Q:\\d\\c.dat",
                                             "Q:\\d\\sub\\s.txt"};
  EXPECT_EQ(result, expected);
  EXPECT_EQ(missing, (std::vector<std::string>{"Q:\\d\\none.txt", "Q:\\d\\nothere.txt"}));
  // b.txt, README, c.dat and s.txt are counted; the folder line adds nothing.
  EXPECT_EQ(zip_.TotalBytes, 2 + 4 + 3 + 5);
  EXPECT_EQ(zip_.BytesDone, 0);
}

TEST_F(GatherTest, RecursionMarksAndSetting) {
  MakeTree();
  const std::set<std::string> top = {"Q:\\d\\a.txt", "Q:\\d\\b.txt"};
  const std::set<std::string> all = {"Q:\\d\\a.txt", "Q:\\d\\b.txt", "Q:\\d\\sub\\s.txt",
                                     "Q:\\d\\sub\\deep\\t.txt"};
  struct Case {
    const char* line;
    bool recurse;
    std::set<std::string> expected;
  };
  // A leading "|" turns recursion off for its line and ">" turns it on, whatever Recurse says.
  // Only an unmarked line follows the setting.
  const Case cases[] = {
      {"Q:\\d\\*.txt", false, top},
      {"Q:\\d\\*.txt", true, all},
      {"|Q:\\d\\*.txt", true, top},
      {">Q:\\d\\*.txt", false, all},
      {"|Q:\\d\\*.txt", false, top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    zip_.Recurse = c.recurse;
    EXPECT_EQ(AsSet(Gather({c.line})), c.expected);
  }
}

TEST_F(GatherTest, StarDotStarTakesNamesWithoutExtension) {
  MakeTree();
  // In a walk "*.*" also takes README, although IsMatch needs a real dot for the same pattern. The
  // walk therefore cannot simply hand this pattern to IsMatch.
  EXPECT_EQ(AsSet(Gather({"|Q:\\d\\*.*"})),
            (std::set<std::string>{"Q:\\d\\a.txt", "Q:\\d\\b.txt", "Q:\\d\\c.dat", "Q:\\d\\README"}));
}

// With AddDirEntriesOnRecurse each folder found comes right before its files.
TEST_F(GatherTest, FolderEntriesOnRecursion) {
  MakeTree();
  zip_.AddDirEntriesOnRecurse = true;
  const std::vector<std::string> result = Gather({">Q:\\d\\sub\\*.txt"});
  // The folder where the walk starts gets no entry of its own; only sub\deep\, found below it,
  // does.
  EXPECT_EQ(AsSet(result), (std::set<std::string>{"Q:\\d\\sub\\s.txt", "Q:\\d\\sub\\deep\\",
                                                  "Q:\\d\\sub\\deep\\t.txt"}));
  const auto folder = std::find(result.begin(), result.end(), "Q:\\d\\sub\\deep\\");
  const auto file = std::find(result.begin(), result.end(), "Q:\\d\\sub\\deep\\t.txt");
  EXPECT_LT(folder, file);
  // Without recursion no folder is added.
  EXPECT_EQ(Gather({"|Q:\\d\\sub\\*.txt"}), std::vector<std::string>{"Q:\\d\\sub\\s.txt"});
}

TEST_F(GatherTest, FolderPatternsInAWildcardLine) {
  File("d/2020a/x.txt", "x");
  File("d/2020b/y.txt", "y");
  File("d/2019/z.txt", "z");
  // The star stands in a folder part and is matched against folder names, so 2019 is left out.
  // This works without recursion.
  EXPECT_EQ(AsSet(Gather({"Q:\\d\\2020*\\*.txt"})),
            (std::set<std::string>{"Q:\\d\\2020a\\x.txt", "Q:\\d\\2020b\\y.txt"}));
}

TEST_F(GatherTest, MissingWildcardFolderIsDroppedSilently) {
  MakeTree();
  int reported = 0;
  zip_.OnNoSuchFile = [&](TUnBrevka&, const std::string&) { ++reported; };
  // Unlike a plain name that is not found, a wildcard line without results is no missing file, so
  // OnNoSuchFile stays silent.
  EXPECT_TRUE(Gather({"Q:\\nowhere\\*.txt", ">Q:\\nowhere\\*"}).empty());
  EXPECT_EQ(reported, 0);
}

// A bare wildcard line is walked in RootDir; one with a folder part from the
// process's current folder, whatever RootDir says.
TEST_F(GatherTest, RelativeWildcardLines) {
  MakeTree();
  File("cwd/sub/x.txt", "x");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::string cwd = dir_ / "cwd";
#ifndef _WIN32
  // Outside Windows std::filesystem takes a backslash as an ordinary character of a name, so the
  // path needs "/" before it can become the current folder.
  std::replace(cwd.begin(), cwd.end(), '\\', '/');
#endif
  // The current folder belongs to the whole process. Both gatherings run before it is put back,
  // and the results are checked afterwards.
  std::filesystem::current_path(cwd);
  zip_.SetRootDir("Q:\\d\\");
  const std::vector<std::string> relative = Gather({"sub\\*.txt"});
  const std::vector<std::string> bare = Gather({"*.txt"});
  std::filesystem::current_path(previous);
  EXPECT_EQ(relative, std::vector<std::string>{"sub\\x.txt"});
  EXPECT_EQ(AsSet(bare), (std::set<std::string>{"Q:\\d\\a.txt", "Q:\\d\\b.txt"}));
}

TEST_F(GatherTest, ExcludeListOnPlainAndWalkedFiles) {
  MakeTree();
  File("d/keep/k.txt", "k");
  File("d/keep/inner/k2.txt", "k");
  File("d/w.tmp", "w");
  File("d/sub/v.TMP", "v");
  // One line of each kind: a name pattern that also hits v.TMP, a whole-path pattern whose star
  // reaches into keep\inner, and a plain file name.
  zip_.ExcludeList = {"*.tmp", "q:\\d\\keep\\*", "a.txt"};
  // a.txt and w.tmp are named outright and also found by the walk; the exclusion removes them both
  // ways.
  const std::vector<std::string> result = Gather({"Q:\\d\\a.txt", "Q:\\d\\w.tmp", ">Q:\\d\\*"});
  EXPECT_EQ(AsSet(result), (std::set<std::string>{"Q:\\d\\b.txt", "Q:\\d\\c.dat", "Q:\\d\\README",
                                                  "Q:\\d\\sub\\s.txt", "Q:\\d\\sub\\deep\\t.txt",
                                                  "Q:\\d\\sub\\u.dat"}));
  EXPECT_EQ(zip_.TotalBytes, 2 + 3 + 4 + 5 + 6 + 7);
}

TEST_F(GatherTest, IsListedTable) {
  struct Case {
    std::vector<std::string> list;
    const char* path;
    bool listed;
  };
  // Case is ignored throughout, and one matching line in the list is enough. "keep\*" fails
  // because the pattern has to match from the drive letter on, and "keeper" fails because the
  // backslash must follow "keep".
  const Case cases[] = {
      {{}, "Q:\\d\\x.tmp", false},
      {{"*.tmp"}, "Q:\\d\\x.tmp", true},
      {{"*.tmp"}, "Q:\\d\\sub\\Y.TMP", true},
      {{"*.tmp"}, "Q:\\d\\x.txt", false},
      {{"*.x", "*.txt"}, "Q:\\d\\x.txt", true},
      {{"a.txt"}, "Q:\\D\\A.TXT", true},
      {{"q:\\d\\keep\\*"}, "Q:\\d\\keep\\a.txt", true},
      {{"q:\\d\\keep\\*"}, "Q:\\d\\keep\\sub\\b.txt", true},
      {{"q:\\d\\keep\\*"}, "Q:\\d\\keeper\\a.txt", false},
      {{"keep\\*"}, "Q:\\d\\keep\\a.txt", false},  // a line with "\" covers the whole path
      {{"keep*"}, "Q:\\d\\keep\\a.txt", false},    // one without it only the file name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(zip_.IsListed(c.list, c.path), c.listed);
  }
}

TEST_F(GatherTest, ArchiveBitRule) {
  MakeTree();
  // The scripted platform reports these two files as having no archive bit. One is reached by a
  // plain line and the other by a walk, so the rule is checked on both routes.
  platform_.archive_bit_cleared = {"Q:\\d\\a.txt", "Q:\\d\\sub\\s.txt"};
  zip_.SkipIfArchiveBitNotSet = true;
  EXPECT_EQ(AsSet(Gather({"Q:\\d\\a.txt", "Q:\\d\\b.txt", ">Q:\\d\\sub\\*.txt"})),
            (std::set<std::string>{"Q:\\d\\b.txt", "Q:\\d\\sub\\deep\\t.txt"}));
  zip_.SkipIfArchiveBitNotSet = false;
  EXPECT_EQ(Gather({"Q:\\d\\a.txt"}), std::vector<std::string>{"Q:\\d\\a.txt"});
}

// The archive is never gathered from a walk, whatever the case of its name,
// nor (where the system tells the identity of files) under another name
// for the same file; a line that names it stays.
TEST_F(GatherTest, ArchiveItselfIsNotWalkedIn) {
  MakeTree();
  const std::string archive = File("d/out.zip", "PK\x05\x06 not really");
  const std::set<std::string> without = {"Q:\\d\\a.txt", "Q:\\d\\b.txt", "Q:\\d\\c.dat", "Q:\\d\\README"};
  std::vector<std::string> names = {archive, "q:\\D\\OUT.ZIP"};
#ifndef _WIN32
  // This is the real disk path of the same file, without drive Q:. Comparing the two names as text
  // cannot show that they are one file, so the identity of the file has to decide.
  names.push_back(dir_ / "d\\out.zip");
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    zip_.SetZipName(name);
    EXPECT_EQ(AsSet(Gather({"Q:\\d\\*"})), without);
  }
  zip_.SetZipName(archive);
  // Only a walk leaves the archive out; naming it keeps it in the list.
  EXPECT_EQ(Gather({archive}), std::vector<std::string>{archive});
}

TEST_F(GatherTest, EventsAndMessagePump) {
  MakeTree();
  zip_.ExcludeList = {"*.dat"};
  std::vector<std::string> recursing;
  zip_.OnRecursingFile = [&](TUnBrevka&, const std::string& name) { recursing.push_back(name); };
  // The walk finds two .txt files, one .dat file and one folder. All four raise OnRecursingFile,
  // which shows that the event comes before the exclusion.
  Gather({">Q:\\d\\sub\\*"});
  // Every result, folders and excluded files included.
  EXPECT_EQ(AsSet(recursing), (std::set<std::string>{"Q:\\d\\sub\\s.txt", "Q:\\d\\sub\\u.dat",
                                                     "Q:\\d\\sub\\deep\\", "Q:\\d\\sub\\deep\\t.txt"}));
  EXPECT_EQ(platform_.process_messages_calls, 2);  // once per file that passed the exclusion

  zip_.DoProcessMessages = false;
  Gather({">Q:\\d\\sub\\*"});
  // The counter is never reset, so an unchanged 2 means that the second run made no calls.
  EXPECT_EQ(platform_.process_messages_calls, 2);
}

struct StoredCase {
  const char* path;
  bool store_paths, relative_paths, store_volumes;
  const char* stored;  // folder + file name, "\" separators
};

TEST_F(GatherTest, StoredNameTable) {
  // With relative paths a path below RootDir loses that prefix and its drive, even when volumes
  // are stored. A path elsewhere, such as D:\x\b.txt, is treated as if relative paths were off.
  // Dots are resolved before RootDir is compared, so C:\other\..\data\sub\a.txt still gives
  // sub\a.txt.
  const StoredCase cases[] = {
      {"C:\\data\\sub\\a.txt", false, false, false, "a.txt"},
      {"C:\\data\\sub\\a.txt", true, false, false, "data\\sub\\a.txt"},
      {"C:\\data\\sub\\a.txt", true, false, true, "C:\\data\\sub\\a.txt"},
      {"C:\\data\\sub\\a.txt", true, true, false, "sub\\a.txt"},
      {"C:\\data\\sub\\a.txt", true, true, true, "sub\\a.txt"},
      {"c:\\DATA\\sub\\a.txt", true, true, false, "sub\\a.txt"},  // RootDir compared ignoring case
      {"D:\\x\\b.txt", true, true, false, "x\\b.txt"},
      {"D:\\x\\b.txt", true, true, true, "D:\\x\\b.txt"},
      {"C:\\data\\a.txt", true, true, false, "a.txt"},
      {"C:\\a.txt", true, false, false, "a.txt"},
      {"C:\\a.txt", true, false, true, "C:\\a.txt"},
      {"\\\\srv\\share\\a\\b.txt", true, false, false, "a\\b.txt"},
      {"\\\\srv\\share\\a\\b.txt", true, false, true, "\\\\srv\\share\\a\\b.txt"},
      // "." and ".." are resolved; none climbs above the start.
      {"C:\\data\\sub\\..\\a.txt", true, false, false, "data\\a.txt"},
      {"C:\\data\\.\\sub\\a.txt", true, true, false, "sub\\a.txt"},
      {"C:\\other\\..\\data\\sub\\a.txt", true, true, false, "sub\\a.txt"},
      {"C:\\..\\a.txt", true, false, true, "C:\\a.txt"},
      {"..\\..\\a.txt", true, false, false, "a.txt"},
      {"..\\x\\..\\..\\b\\a.txt", true, false, false, "b\\a.txt"},
      {"\\\\srv\\share\\..\\a\\b.txt", true, false, true, "\\\\srv\\share\\a\\b.txt"},
      // Folder entries.
      {"C:\\data\\sub\\..\\", true, true, false, ""},
      {"C:\\data\\sub\\", false, false, false, ""},
      {"C:\\data\\sub\\", true, true, false, "sub\\"},
      {"C:\\data\\", true, true, false, ""},
      {"C:\\data\\sub\\", true, false, false, "data\\sub\\"},
  };
  zip_.SetRootDir("C:\\data\\");
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.store_paths ? " paths" : "") + (c.relative_paths ? " relative" : "") +
                 (c.store_volumes ? " volumes" : ""));
    // The same object serves all rows, so each row sets all three options.
    zip_.SetStorePaths(c.store_paths);
    zip_.SetRelativePaths(c.relative_paths);
    zip_.SetStoreVolumes(c.store_volumes);
    ASSERT_EQ(zip_.StorePaths(), c.store_paths);
    std::string folder, file_name;
    zip_.StoredNameOf(c.path, &folder, &file_name);
    EXPECT_EQ(folder + file_name, c.stored);
    // The folder is empty or ends in a backslash, and the file name holds none. Joining the two
    // therefore gives the full name without adding a separator.
    EXPECT_TRUE(folder.empty() || folder.back() == '\\') << folder;
    EXPECT_EQ(file_name.find('\\'), std::string::npos);
  }
}

// Names compare as the system's file names do: without regard to the case
// of A to Z where names are not case-sensitive, exactly where they are.
TEST_F(GatherTest, MatchesEntryComparesNamesAsTheSystemDoes) {
  // The expected answers for names that differ only in case come from the platform, so the test
  // holds on both kinds of system.
  const bool fold = !platform::Current().CaseSensitiveNames();
  TZipHeaderInfo entry;
  entry.SetFolder("Data\\Sub\\");
  entry.SetFileName("A.TXT");
  zip_.SetStorePaths(true);
  EXPECT_TRUE(zip_.MatchesEntry("C:\\Data\\Sub\\A.TXT", entry));
  EXPECT_EQ(zip_.MatchesEntry("C:\\data\\sub\\a.txt", entry), fold);
  EXPECT_FALSE(zip_.MatchesEntry("C:\\data\\a.txt", entry));
  EXPECT_FALSE(zip_.MatchesEntry("C:\\data\\sub\\a.txt.bak", entry));
  // Without stored paths the disk file yields an empty folder, which no longer equals the entry's
  // "Data\Sub\". Once the entry's folder is empty too, a file from an unrelated folder matches.
  zip_.SetStorePaths(false);
  EXPECT_FALSE(zip_.MatchesEntry("C:\\data\\sub\\a.txt", entry));
  entry.SetFolder("");
  EXPECT_TRUE(zip_.MatchesEntry("C:\\elsewhere\\A.TXT", entry));
  EXPECT_EQ(zip_.MatchesEntry("C:\\elsewhere\\A.txt", entry), fold);
}

// The names the entry writer stores are the ones StoredNameOf forms, so the
// update driver finds a file's entry again.
TEST_F(GatherTest, WrittenNamesAreTheStoredNames) {
  const std::string a = File("data/sub/a.txt", "alpha");
  const std::string b = File("data/b.txt", "beta");
  zip_.SetZipName(Drive("out.zip"));
  zip_.SetRootDir("Q:\\data\\");
  zip_.SetRelativePaths(true);
  zip_.FilesList = {a, b};
  ASSERT_EQ(zip_.Zip(), 2);

  // A second object reads the archive from disk, so the names checked are the written ones. It
  // needs the same RootDir and RelativePaths as zip_, because the name formed for a disk path
  // depends on them.
  TBrevka reader;
  reader.SetZipName(Drive("out.zip"));
  reader.SetRootDir("Q:\\data\\");
  reader.SetRelativePaths(true);
  reader.ReadZip();
  ASSERT_EQ(reader.Count(), 2);
  for (const std::string& path : {a, b}) {
    std::string folder, file_name;
    reader.StoredNameOf(path, &folder, &file_name);
    int found = 0;
    for (int i = 0; i < reader.Count(); ++i)
      if (reader.MatchesEntry(path, reader.EntryAt(i))) {
        ++found;
        EXPECT_EQ(reader.EntryAt(i).FullName(), folder + file_name);
      }
    // Exactly one entry must match: with none, an update would not find the file's entry, and with
    // two it could not tell which to replace.
    EXPECT_EQ(found, 1) << path;
  }
}

// Freshen keeps only files that already have an entry; the archive is read
// for it even on an object that never loaded it.
TEST_F(GatherTest, FreshenOnAFreshObject) {
  MakeTree();
  {
    // The inner block destroys this object before zip_ uses the archive, so zip_ has to read the
    // entries itself.
    TBrevka first;
    first.SetZipName(Drive("out.zip"));
    first.FilesList = {"Q:\\d\\a.txt", "Q:\\d\\README"};
    ASSERT_EQ(first.Zip(), 2);
  }
  zip_.SetZipName(Drive("out.zip"));
  zip_.ZipAction = zaFreshen;
  // b.txt is dropped both as a plain line and as a wildcard result, since the archive holds only
  // a.txt and README. README stays although it is outside the wildcard.
  EXPECT_EQ(AsSet(Gather({"Q:\\d\\b.txt", "Q:\\d\\README", "Q:\\d\\*.txt"})),
            (std::set<std::string>{"Q:\\d\\README", "Q:\\d\\a.txt"}));
  EXPECT_EQ(zip_.TotalBytes, 4 + 1);
  EXPECT_EQ(zip_.SortMode, ByNone);
  // Looking up entries must not leave the directory in another order, so the view still equals it.
  EXPECT_EQ(zip_.SortedView, zip_.Directory);
  // Nothing exists at this path on disk. Only the stored name counts, and here it has no folder
  // part, so a.txt from another folder is found.
  EXPECT_TRUE(zip_.ExistsInArchive("Q:\\elsewhere\\a.txt"));
  EXPECT_EQ(zip_.ExistsInArchive("Q:\\elsewhere\\A.TXT"), !platform::Current().CaseSensitiveNames());
  EXPECT_FALSE(zip_.ExistsInArchive("Q:\\d\\b.txt"));

  // Without an archive nothing is freshened.
  TBrevka none;
  none.SetZipName(Drive("missing.zip"));
  none.ZipAction = zaFreshen;
  // The file exists on disk, but with no archive there is no entry for it to match.
  none.FilesList = {"Q:\\d\\a.txt"};
  none.GatherFiles();
  EXPECT_TRUE(none.FilesList.empty());
}

TEST_F(GatherTest, FreshenZipReplacesOnlyTheNewerFile) {
  MakeTree();
  // Both files start with the same known time, which goes into their entries, so that only a.txt
  // can later count as newer.
  SetDosTime("Q:\\d\\a.txt", kDos2020);
  SetDosTime("Q:\\d\\b.txt", kDos2020);
  {
    TBrevka first;
    first.SetZipName(Drive("out.zip"));
    first.FilesList = {"Q:\\d\\a.txt", "Q:\\d\\b.txt"};
    ASSERT_EQ(first.Zip(), 2);
  }
  File("d/a.txt", "a, newer");
  // The time is set after the rewrite, which would otherwise leave the current time on the file.
  SetDosTime("Q:\\d\\a.txt", kDos2021);
  zip_.SetZipName(Drive("out.zip"));
  zip_.ZipAction = zaFreshen;
  // Each file tests one rule: a.txt is newer and replaced, b.txt has an unchanged time and is left
  // alone, and c.dat has no entry and must not be added.
  zip_.FilesList = {"Q:\\d\\*.txt", "Q:\\d\\c.dat"};
  EXPECT_EQ(zip_.Zip(), 1);

  TBrevka check;
  check.SetZipName(Drive("out.zip"));
  check.ReadZip();
  ASSERT_EQ(check.Count(), 2);
  for (int i = 0; i < check.Count(); ++i) {
    const TZipHeaderInfo& e = check.EntryAt(i);
    EXPECT_TRUE(e.FileName() == "a.txt" || e.FileName() == "b.txt") << e.FileName();
    // 8 is the length of the new text of a.txt, which was 1 byte before; b.txt keeps its 2 bytes.
    EXPECT_EQ(e.UncompressedSize, e.FileName() == "a.txt" ? 8u : 2u);
  }
}

}  // namespace
}  // namespace tovik
