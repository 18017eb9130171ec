#include "support/dir_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"
#include "test_platform.h"

namespace tovik {
namespace {

using testing::TempDir;
using testing::WriteFile;

struct Item {
  std::string name;  // relative to the walk's root folder
  uint64_t size;
};

// Every item of a walk, names made relative to `root` (which the walker's
// names must all start with).
std::vector<Item> Walk(const std::string& root, const std::string& folder, bool recurse,
                       const std::string& mask) {
  TDirSearch walker(folder, recurse, mask);
  std::vector<Item> items;
  platform::SearchRecord record;
  std::string name;
  while (walker.Next(&record, &name)) {
    EXPECT_EQ(name.compare(0, root.size(), root), 0) << name;
    items.push_back({name.substr(root.size()), record.size});
    if (items.size() > 10000) {
      ADD_FAILURE() << "the walk does not end";
      break;
    }
  }
  EXPECT_EQ(name, "");
  // Asked again after the end, it stays over.
  EXPECT_FALSE(walker.Next(&record, &name));
  EXPECT_EQ(name, "");
  return items;
}

std::set<std::string> Names(const std::vector<Item>& items) {
  std::set<std::string> names;
  for (const Item& item : items) EXPECT_TRUE(names.insert(item.name).second) << "twice: " << item.name;
  return names;
}

void MakeFolder(const std::string& path) { ASSERT_TRUE(platform::Current().ForceFolders(path)); }

// A flat folder: a.txt, b.dat, README, .hidden, and sub\c.txt.
class FlatFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "a.txt", "aaaa");
    WriteFile(dir_ / "b.dat", "bb");
    WriteFile(dir_ / "README", "r");
    WriteFile(dir_ / ".hidden", "hidden!");
    WriteFile(dir_ / "sub/c.txt", "c");
  }
  TempDir dir_;
};

TEST_F(FlatFolder, MasksWithoutRecursion) {
  struct Case {
    const char* mask;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"*", {"a.txt", "b.dat", "README", ".hidden"}},
      {"*.*", {"a.txt", "b.dat", "README", ".hidden"}},  // README is matched as "README."
      {"*.", {"README"}},
      {"*.txt", {"a.txt"}},
      {"<ab>*", {"a.txt", "b.dat"}},
      {"readme", {}},  // the dot added for the match is part of the name matched
      {"*.zip", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(Names(Walk(dir_.path(), dir_.path(), false, c.mask)), c.expected);
  }
}

TEST_F(FlatFolder, ReportsFileSizes) {
  std::map<std::string, uint64_t> sizes;
  for (const Item& item : Walk(dir_.path(), dir_.path(), false, "*")) sizes[item.name] = item.size;
  EXPECT_EQ(sizes["a.txt"], 4u);
  EXPECT_EQ(sizes[".hidden"], 7u);
  EXPECT_EQ(sizes["README"], 1u);
}

TEST_F(FlatFolder, FolderWithoutTrailingBackslash) {
  std::string folder = dir_.path();
  folder.pop_back();
  EXPECT_EQ(Names(Walk(dir_.path(), folder, false, "*.txt")), std::set<std::string>{"a.txt"});
}

TEST(DirWalker, MissingFolderGivesEmptyWalk) {
  TempDir dir;
  for (bool recurse : {false, true}) {
    EXPECT_TRUE(Walk(dir.path(), dir / "missing", recurse, "*").empty());
    EXPECT_TRUE(Walk(dir.path(), dir / "missing\\x*\\", recurse, "*").empty());
  }
}

// A folder is reported just before its contents, and its whole contents come
// before anything else of its parent.
TEST(DirWalker, RecursionReportsEachFolderBeforeItsContents) {
  TempDir dir;
  WriteFile(dir / "a/x.txt", "x");
  WriteFile(dir / "a/b/y.txt", "y");
  WriteFile(dir / "a/b/c/z.txt", "z");
  WriteFile(dir / "a/d/w.txt", "w");
  WriteFile(dir / "a/d/skip.dat", "s");
  MakeFolder(dir / "a/empty");
  WriteFile(dir / "top.txt", "t");

  const std::vector<Item> items = Walk(dir.path(), dir.path(), true, "*.txt");
  const std::set<std::string> expected = {"a\\",       "a\\x.txt",   "a\\b\\",      "a\\b\\y.txt",
                                          "a\\b\\c\\", "a\\b\\c\\z.txt", "a\\d\\", "a\\d\\w.txt",
                                          "a\\empty\\", "top.txt"};
  EXPECT_EQ(Names(items), expected);

  std::map<std::string, size_t> position;
  for (size_t i = 0; i < items.size(); ++i) position[items[i].name] = i;
  for (const Item& item : items) {
    const std::string& n = item.name;
    if (n.back() != '\\') continue;
    // Everything below folder n forms one run right behind it.
    size_t below = 0;
    for (const Item& other : items)
      if (other.name.size() > n.size() && other.name.compare(0, n.size(), n) == 0) ++below;
    const size_t at = position[n];
    for (size_t i = at + 1; i <= at + below; ++i) {
      ASSERT_LT(i, items.size());
      EXPECT_EQ(items[i].name.compare(0, n.size(), n), 0) << items[i].name << " is not below " << n;
    }
  }
}

TEST(DirWalker, WithoutRecursionNoFolderIsReported) {
  TempDir dir;
  WriteFile(dir / "f.txt", "f");
  WriteFile(dir / "sub/g.txt", "g");
  EXPECT_EQ(Names(Walk(dir.path(), dir.path(), false, "*")), std::set<std::string>{"f.txt"});
}

// Folder patterns are walked through but never reported; files come only
// from the folders below the last pattern.
TEST(DirWalker, FolderPatternsOnAMappedDrive) {
  TempDir dir;
  testing::TestPlatform test_platform;
  platform::ScopedPlatform installed(&test_platform);
  test_platform.MapDrive('Q', dir.path());
  WriteFile(dir / "d/2020a/x.txt", "x");
  WriteFile(dir / "d/2020b/y.txt", "y");
  WriteFile(dir / "d/2020b/y.dat", "y");
  WriteFile(dir / "d/2020b/deep/z.txt", "z");
  WriteFile(dir / "d/2019/q.txt", "q");
  WriteFile(dir / "d/2020c.txt", "a file named like the pattern");
  WriteFile(dir / "d/top.txt", "t");

  struct Case {
    const char* folder;
    bool recurse;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"Q:\\d\\2020*\\", false, {"2020a\\x.txt", "2020b\\y.txt"}},
      {"Q:\\d\\2020*", false, {"2020a\\x.txt", "2020b\\y.txt"}},
      {"Q:\\d\\2020*\\", true, {"2020a\\x.txt", "2020b\\y.txt", "2020b\\deep\\", "2020b\\deep\\z.txt"}},
      {"Q:\\d\\20<!1>?\\", false, {}},
      {"Q:\\d\\20<!1>*\\", false, {"2020a\\x.txt", "2020b\\y.txt"}},
      {"Q:\\d\\2020*\\DE?P\\", false, {"2020b\\deep\\z.txt"}},
      {"Q:\\d\\2020*\\deep\\", true, {"2020b\\deep\\z.txt"}},
      {"Q:\\d\\19*\\", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(Names(Walk("Q:\\d\\", c.folder, c.recurse, "*.txt")), c.expected);
  }
}

// A tree deeper than any fixed number of levels is walked to the bottom.
TEST(DirWalker, DeepTreeIsWalkedToTheBottom) {
  TempDir dir;
  std::string relative;
  for (int level = 0; level < 30; ++level) relative += "l" + std::to_string(level) + "\\";
  WriteFile(dir / (relative + "deepest.txt"), "bottom");
  WriteFile(dir / "l0\\l1\\shallow.txt", "s");
  const std::set<std::string> names = Names(Walk(dir.path(), dir.path(), true, "*.txt"));
  EXPECT_EQ(names.count(relative + "deepest.txt"), 1u);
  EXPECT_EQ(names.count("l0\\l1\\shallow.txt"), 1u);
  EXPECT_EQ(names.size(), 32u);  // 30 folders and 2 files
}

#ifndef _WIN32
namespace fs = std::filesystem;

fs::path Native(const std::string& engine_path) {
  std::string p = engine_path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return fs::path(p);
}

// A name may really end in "." on this system: it keeps it.
TEST(DirWalker, NameEndingInDotKeepsIt) {
  TempDir dir;
  WriteFile(dir / "a.", "dot");
  WriteFile(dir / "b", "none");
  EXPECT_EQ(Names(Walk(dir.path(), dir.path(), false, "*")), (std::set<std::string>{"a.", "b"}));
  EXPECT_EQ(Names(Walk(dir.path(), dir.path(), false, "*.")), (std::set<std::string>{"a.", "b"}));
  EXPECT_EQ(Names(Walk(dir.path(), dir.path(), false, "a.")), std::set<std::string>{"a."});
}

// Links to a folder the walk is already inside are passed over; a link to
// any other folder is walked like the folder itself.
TEST(DirWalker, LinksToEnclosingFoldersDoNotLoop) {
  TempDir dir;
  WriteFile(dir / "top.txt", "t");
  WriteFile(dir / "a/f.txt", "f");
  WriteFile(dir / "a/b/g.txt", "g");
  WriteFile(dir / "other/o.txt", "o");
  fs::create_directory_symlink(Native(dir.path()), Native(dir / "self"));
  fs::create_directory_symlink("..", Native(dir / "a/up"));
  fs::create_directory_symlink("../..", Native(dir / "a/b/upup"));
  fs::create_directory_symlink("../other", Native(dir / "a/side"));

  const std::set<std::string> expected = {
      "top.txt",   "a\\",   "a\\f.txt",        "a\\b\\", "a\\b\\g.txt", "other\\", "other\\o.txt",
      "a\\side\\", "a\\side\\o.txt"};
  EXPECT_EQ(Names(Walk(dir.path(), dir.path(), true, "*")), expected);

  // The same through folder patterns: "up" leads back to the start folder.
  EXPECT_EQ(Names(Walk(dir.path(), dir / "<au>*\\<bu>*\\", false, "*")),
            std::set<std::string>{"a\\b\\g.txt"});
}

// A drive root as the start folder: a link back to it is passed over too.
TEST(DirWalker, LinkToTheDriveRootDoesNotLoop) {
  TempDir dir;
  testing::TestPlatform test_platform;
  platform::ScopedPlatform installed(&test_platform);
  test_platform.MapDrive('Q', dir / "root");
  WriteFile(dir / "root/f.txt", "f");
  fs::create_directory_symlink(".", Native(dir / "root/again"));
  EXPECT_EQ(Names(Walk("Q:\\", "Q:\\", true, "*")), std::set<std::string>{"f.txt"});
}
#endif

}  // namespace
}  // namespace tovik
