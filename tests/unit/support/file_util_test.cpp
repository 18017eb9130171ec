/*
 * Tests the file helpers against real files in a temporary folder. Where a failure or a second
 * drive is needed, a TestPlatform is installed through ScopedPlatform, told which file names
 * should fail, and afterwards asked which messages were shown. The move tests force the rename to
 * fail so that the copy path runs, then check the target, the source and the error raised.
 */
#include "support/file_util.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/buffered_stream.h"
#include "support/path_names.h"
#include "temp_dir.h"
#include "test_platform.h"

namespace tovik {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TestPlatform;
using testing::WriteFile;

// A missing file is no error. An all-ones DOS stamp unpacks to year 1980 + 127 = 2107, month 15,
// hour 31, minute 63, second 62; the expected date holds those fields at their upper limits.
TEST(FileDateTime, MissingFileGivesTheClampedAllOnesDate) {
  TempDir dir;
  DateTime expected = 0;
  ASSERT_TRUE(EncodeDateTime(2099, 12, 31, 23, 59, 58, 0, &expected));
  EXPECT_DOUBLE_EQ(FileDateTime(dir / "nothing.txt"), expected);
}

TEST(FileDateTime, ExistingFileGivesItsDosTime) {
  TempDir dir;
  WriteFile(dir / "a.txt", "x");
  const DateTime value = FileDateTime(dir / "a.txt");
  // The tolerance is one hour, as a fraction of a day.
  EXPECT_NEAR(value, NowDateTime(), 1.0 / 24);  // written moments ago (DOS precision)
}

TEST(FileExists, FindsFilesNotFolders) {
  TempDir dir;
  WriteFile(dir / "a.txt", "x");
  ASSERT_TRUE(ForceFolders(dir / "sub\\deeper"));
  EXPECT_TRUE(FileExists(dir / "a.txt"));
  EXPECT_TRUE(FileExists(dir / "*.txt"));
  EXPECT_TRUE(FileExists(dir / "*.*"));  // folders listed first do not hide the file
  EXPECT_FALSE(FileExists(dir / "sub"));
  EXPECT_FALSE(FileExists(dir / "b.txt"));
  EXPECT_TRUE(FolderExists(dir / "sub\\deeper"));
}

TEST(RenameReplacing, ReplacesAnExistingFileAndLeavesNoBackup) {
  TempDir dir;
  WriteFile(dir / "new.zip", "new");
  WriteFile(dir / "old.zip", "old");
  ASSERT_TRUE(RenameReplacing(dir / "new.zip", dir / "old.zip"));
  EXPECT_EQ(ReadFile(dir / "old.zip"), "new");
  EXPECT_FALSE(testing::PathExists(dir / "new.zip"));
  // The name checked is the target's with "$$$" appended, where a leftover backup would lie.
  EXPECT_FALSE(testing::PathExists(dir / "old.zip$$$"));
}

TEST(RenameReplacing, OtherDriveTouchesNothing) {
  TempDir dir;
  TestPlatform os;
  platform::ScopedPlatform scoped(&os);
  // Q: leads to the same folder, so the rename could work on disk; the differing drive alone must
  // cause the refusal.
  os.MapDrive('Q', dir.path());
  WriteFile(dir / "a.zip", "a");
  EXPECT_FALSE(RenameReplacing(dir / "a.zip", "Q:\\b.zip"));
  EXPECT_EQ(ReadFile(dir / "a.zip"), "a");
  EXPECT_FALSE(testing::PathExists(dir / "b.zip"));
}

TEST(MoveOrCopyFile, CopiesWhenRenameFailsAndLeavesTheSource) {
  TempDir dir;
  TestPlatform os;
  // Declared after os, so the override ends before os is destroyed.
  platform::ScopedPlatform scoped(&os);
  os.fail_rename_match = "src";
  const std::string data = testing::RandomBytes(200000, 3);
  WriteFile(dir / "src.tmp", data);
  WriteFile(dir / "dst.zip", "old");
  MoveOrCopyFile(dir / "src.tmp", dir / "dst.zip");
  EXPECT_EQ(ReadFile(dir / "dst.zip"), data);
  // After a copy the source remains, so removing it is left to the caller.
  EXPECT_TRUE(testing::PathExists(dir / "src.tmp"));
  EXPECT_TRUE(os.messages.empty());
}

TEST(MoveOrCopyFile, CopyThatMovesNothingShowsTheMessageAndRaises) {
  TempDir dir;
  TestPlatform os;
  platform::ScopedPlatform scoped(&os);
  os.fail_rename_match = "src";
  // An empty source copies zero bytes, which counts as a failed copy.
  WriteFile(dir / "src.tmp", "");
  EXPECT_THROW(MoveOrCopyFile(dir / "src.tmp", dir / "dst.zip"), EWriteError);
  ASSERT_EQ(os.messages.size(), 1u);
  EXPECT_EQ(os.messages[0].text, "Could not copy from " + (dir / "src.tmp") + " -> " + (dir / "dst.zip"));
  EXPECT_EQ(os.messages[0].caption, "Error");
}

TEST(MoveOrCopyFile, ShortCopyRaises) {
  TempDir dir;
  TestPlatform os;
  platform::ScopedPlatform scoped(&os);
  os.fail_rename_match = "src";
  os.fail_write_match = "dst";
  // The copy stops at 1000 of 5000 bytes; the source must survive, being the one complete copy.
  os.fail_write_after = 1000;
  WriteFile(dir / "src.tmp", testing::RandomBytes(5000, 1));
  EXPECT_THROW(MoveOrCopyFile(dir / "src.tmp", dir / "dst.zip"), EWriteError);
  EXPECT_TRUE(testing::PathExists(dir / "src.tmp"));
}

TEST(LFNFileStream, FailedCloseOfTheFileRaises) {
  TempDir dir;
  TestPlatform os;
  platform::ScopedPlatform scoped(&os);
  os.fail_write_match = "out";
  // This limit is far above the 3 bytes written, so writing succeeds and the close is what fails.
  os.fail_write_after = 1 << 20;
  os.fail_close = true;
  TLFNFileStream out(dir / "out.bin", 8192, false, platform::OpenMode::kCreate);
  out.WriteBuffer("abc", 3);
  EXPECT_THROW(out.Close(), EWriteError);
}

TEST(MakeTempFileName, CreatesDistinctTvkFiles) {
  TempDir dir;
  // Each call creates its file, so the first name is already taken when the second is chosen.
  const std::string a = MakeTempFileName(dir.path()), b = MakeTempFileName(dir.path());
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(ExtractFileName(a).substr(0, 3), "TVK");
  EXPECT_TRUE(testing::PathExists(a));
  // Failure is reported as an empty name, not an exception.
  EXPECT_EQ(MakeTempFileName(dir / "missing\\"), "");
}

TEST(ShortPathForm, KeepsComponentsWithoutShortNames) {
  TempDir dir;
  ASSERT_TRUE(ForceFolders(dir / "Long Folder Name"));
  // A component that does not exist stays, and so do the ones after it.
  const std::string with_missing = ShortPathForm(dir / "Long Folder Name\\missing\\x.txt");
  // "\missing\x.txt" has 14 characters; the check keeps the subtractions below from wrapping
  // around.
  ASSERT_GT(with_missing.size(), 14u);
  EXPECT_EQ(with_missing.substr(with_missing.size() - 14), "\\missing\\x.txt");
  // Dropping 13 instead of 14 keeps the backslash behind the folder name.
  EXPECT_TRUE(FolderExists(with_missing.substr(0, with_missing.size() - 13)));
  const std::string shortened = ShortPathForm(dir / "Long Folder Name\\");
  EXPECT_EQ(shortened.back(), '\\');
  EXPECT_TRUE(FolderExists(shortened));
  EXPECT_EQ(ShortPathForm("C:x"), "C:\\x");
}

TEST(ZeroTerminatedText, NoneIsTheEmptyString) {
  EXPECT_EQ(PCharToString(nullptr), "");
  // Empty text becomes a null pointer, which PCharToString turns back into "". Other text is a
  // new[] copy that the caller must delete[].
  EXPECT_EQ(StringToNewPChar(""), nullptr);
  char* copy = StringToNewPChar("abc");
  EXPECT_STREQ(copy, "abc");
  delete[] copy;
  EXPECT_TRUE(HasWildcardChars("a<b"));
  EXPECT_TRUE(HasWildcardChars("|x"));
  // Square brackets are ordinary name characters here, unlike "<" and "|".
  EXPECT_FALSE(HasWildcardChars("[a].txt"));
}

}  // namespace
}  // namespace tovik
