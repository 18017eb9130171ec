// The component's defaults, the setters that do more than store a value,
// the dialogs behind "?" names, and copying settings.
#include <gtest/gtest.h>

#include "engine/brevka.h"
#include "support/zip_errors.h"
#include "test_platform.h"

namespace tovik {
namespace {

using testing::TestPlatform;

TEST(Component, DefaultsOfANewObject) {
  TBrevka z;
  EXPECT_EQ(z.PackLevel, 6);
  EXPECT_EQ(z.SortMode, ByNone);
  EXPECT_EQ(z.OverwriteMode, Prompt);
  EXPECT_EQ(z.IncompleteZipMode, izAssumeMulti);
  EXPECT_EQ(z.ZipAction, zaUpdate);
  EXPECT_TRUE(z.DoProcessMessages);
  EXPECT_TRUE(z.RetainAttributes);
  EXPECT_TRUE(z.OEMConvert);
  EXPECT_TRUE(z.CheckDiskLabels());
  EXPECT_TRUE(z.MultiZipInfo.WriteDiskLabels);
  EXPECT_EQ(z.ThisVersion(), 223);
  EXPECT_EQ(z.MultiZipInfo.BlockSize, 1457600);
  EXPECT_EQ(z.MultiZipInfo.FirstBlockSize, 1457600);
  EXPECT_EQ(z.MultiMode(), mmNone);
  // The braces build a list of bool copies, so each entry must be exactly a bool or the list type
  // cannot be deduced. A failure names only flag, not the member that was set.
  for (bool flag : {z.RecreateDirs, z.DoAll, z.KeepZipOpen, z.ReplaceReadOnly, z.FlushFilesOnClose, z.Recurse,
                    z.Dispose, z.StorePaths(), z.RelativePaths(), z.StoreVolumes(), z.Store83Names,
                    z.SkipIfArchiveBitNotSet, z.ResetArchiveBitOnZip, z.AddDirEntriesOnRecurse, z.KeepLeadingData,
                    z.MultiZipInfo.SaveZipInfoOnFirstDisk})
    EXPECT_FALSE(flag);
  EXPECT_TRUE(static_cast<bool>(z.OnGetNextDisk));  // the built-in disk prompt
  EXPECT_FALSE(static_cast<bool>(z.OnStartZip));
  // The setter accepts a value but leaves the version alone, so the number read back is still 223.
  z.SetThisVersion(100);
  EXPECT_EQ(z.ThisVersion(), 223);
}

// The two folders are kept in opposite forms: DestDir without a trailing backslash, RootDir with
// one. Code that joins a name to DestDir must add the separator itself, even for a drive root,
// which is kept as "C:".
TEST(Component, FolderSetters) {
  TBrevka z;
  z.SetDestDir("C:\\out\\");
  EXPECT_EQ(z.DestDir(), "C:\\out");
  z.SetDestDir("C:\\");
  EXPECT_EQ(z.DestDir(), "C:");
  z.SetRootDir("C:\\data");
  EXPECT_EQ(z.RootDir(), "C:\\data\\");
  // An empty root stays empty. Adding the backslash here too would turn it into the root of the
  // current drive.
  z.SetRootDir("");
  EXPECT_EQ(z.RootDir(), "");
}

// Relative paths and volumes both need stored paths, so turning either on turns StorePaths on, and
// turning StorePaths off clears them. RelativePaths also brings Recurse with it.
TEST(Component, PathSwitchesKeepEachOtherConsistent) {
  TBrevka z;
  z.SetRelativePaths(true);
  EXPECT_TRUE(z.StorePaths());
  EXPECT_TRUE(z.Recurse);
  z.SetStorePaths(false);
  EXPECT_FALSE(z.RelativePaths());
  z.SetStoreVolumes(true);
  EXPECT_TRUE(z.StorePaths());
  z.SetStorePaths(false);
  EXPECT_FALSE(z.StoreVolumes());
  z.SetMultiMode(mmBlocks);
  EXPECT_EQ(z.MultiZipInfo.MultiMode, mmBlocks);
  z.SetCheckDiskLabels(false);
  EXPECT_FALSE(z.MultiZipInfo.CheckDiskLabels);
}

// Names are compared without regard to case. A match leaves everything as it was, including the
// old spelling; a different name drops the directory and resets ArchiveDate.
TEST(Component, ZipNameInOtherCaseKeepsTheLoadedDirectory) {
  TBrevka z;
  z.SetZipName("C:\\A.ZIP");
  z.Directory = new TSortedZip(TDuplicates::dupError);
  // SortedView points at the same object as Directory, so both must become null together, or the
  // view would still refer to the previous archive.
  z.SortedView = z.Directory;
  z.SetZipName("c:\\a.zip");
  EXPECT_NE(z.Directory, nullptr);
  EXPECT_EQ(z.ZipName(), "C:\\A.ZIP");
  z.SetZipName("C:\\other.zip");
  EXPECT_EQ(z.Directory, nullptr);
  EXPECT_EQ(z.SortedView, nullptr);
  EXPECT_EQ(z.ArchiveDate, 0);
}

TEST(Component, QuestionMarkNamesOpenDialogs) {
  TestPlatform os;
  platform::ScopedPlatform scoped(&os);
  TBrevka z;
  // The message is checked as well as the type, hence try and catch instead of EXPECT_THROW. No
  // answer has been set yet, which counts as a cancelled dialog.
  try {
    z.SetZipName("C:\\x\\?");
    FAIL() << "no error";
  } catch (const EUserCanceled& e) {
    EXPECT_STREQ(e.what(), "User canceled setting zip file name.");
  }
  EXPECT_EQ(z.ZipName(), "");
  os.open_dialog_answer = "C:\\picked.zip";
  z.SetZipName("?");
  EXPECT_EQ(z.ZipName(), "C:\\picked.zip");
  try {
    z.SetDestDir("?");
    FAIL() << "no error";
  } catch (const EUserCanceled& e) {
    EXPECT_STREQ(e.what(), "User canceled Set Desination Directory");
  }
  // A picked folder goes through the same trimming as one passed in directly.
  os.folder_dialog_answer = "C:\\target\\";
  z.SetDestDir("?");
  EXPECT_EQ(z.DestDir(), "C:\\target");
}

TEST(Component, CopyFromCopiesSettingsButNeverThePassword) {
  TBrevka source, target;
  source.Password = "secret";
  source.PackLevel = 9;
  source.SetRelativePaths(true);
  source.FilesList = {"a.txt", "b.txt"};
  source.ExcludeList = {"*.tmp"};
  source.MultiZipInfo.BlockSize = 1000;
  // These two get the opposite of a new object's values, so a copy would show in target.
  source.OEMConvert = false;
  source.FlushFilesOnClose = true;
  int started = 0;
  // The handler holds a reference to started, so calling the copy in target raises the same
  // counter.
  source.OnStartZip = [&](TUnBrevka&, const std::string&, TZipHeaderInfo&, bool&) { ++started; };
  source.OnEncrypt = [](TUnBrevka&, uint8_t*, int, const std::string&) {};
  target.Password = "mine";
  target.CopyFrom(source);
  EXPECT_EQ(target.Password, "mine");
  EXPECT_EQ(target.PackLevel, 9);
  EXPECT_TRUE(target.RelativePaths());
  EXPECT_EQ(target.FilesList, source.FilesList);
  EXPECT_EQ(target.ExcludeList, source.ExcludeList);
  EXPECT_EQ(target.MultiZipInfo.BlockSize, 1000);
  EXPECT_TRUE(target.OEMConvert);          // not copied
  EXPECT_FALSE(target.FlushFilesOnClose);  // not copied
  EXPECT_FALSE(static_cast<bool>(target.OnEncrypt));
  ASSERT_TRUE(static_cast<bool>(target.OnStartZip));
  TZipHeaderInfo header;
  bool skip = false;
  target.OnStartZip(target, "x", header, skip);
  EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace tovik
