// Switching volumes: block names, the built-in prompt for removable disks,
// the label check, and how a request that cannot be met ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/brevka.h"
#include "reader_fixture.h"
#include "support/zip_errors.h"

namespace tovik {
namespace {

using platform::MessageAnswer;
using testing::ReaderTest;
using testing::TempDir;
using testing::WriteFile;

// Drives NextDisk on engines that have only been given a name and a mode, with no archive loaded
// first. Requests count disks from 1 while CurrentDisk counts from 0, so asking for disk 2 leaves
// 1. Block mode works on real files in the temporary folder; spanning mode keeps one path on a
// drive whose label and prompt answers the scripted platform supplies. A request that is given up
// arrives as EUserCanceled.
class MultiDisk : public ReaderTest {};

TEST_F(MultiDisk, BlocksOpenNumberedFilesInTurn) {
  WriteFile(dir_ / "BACKUP.002", "two");
  WriteFile(dir_ / "BACKUP.003", "three");
  TUnBrevka z;
  z.SetZipName(dir_ / "BACKUP.ZIP");
  z.SetMultiMode(mmBlocks);
  ByteStream* second = z.NextDisk(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(z.ZipName(), dir_ / "BACKUP.002");
  EXPECT_EQ(z.CurrentDisk, 1);
  // The contents differ in length, 3 bytes against 5, so the size shows which block the stream has
  // open.
  EXPECT_EQ(second->Size(), 3);
  // ZipName is BACKUP.002 by now, so this request must replace a numbered extension, not only
  // .ZIP.
  z.NextDisk(3);
  EXPECT_EQ(z.ZipName(), dir_ / "BACKUP.003");
  EXPECT_EQ(z.CurrentDisk, 2);
  EXPECT_EQ(z.ArchiveStream->Size(), 5);
}

TEST_F(MultiDisk, MissingBlockEndsTheRequest) {
  // The built-in answer is the same name every time; asking again would
  // never end. The same holds with no handler at all.
  for (bool with_handler : {true, false}) {
    SCOPED_TRACE(with_handler ? "built-in handler" : "no handler");
    TUnBrevka z;
    z.SetZipName(dir_ / "SET.ZIP");
    z.SetMultiMode(mmBlocks);
    if (!with_handler) z.OnGetNextDisk = nullptr;
    try {
      z.NextDisk(2);
      // ADD_FAILURE does not throw or return, so the stream check after the catch still runs.
      ADD_FAILURE() << "no error";
    } catch (const EUserCanceled& e) {
      EXPECT_STREQ(e.what(), "User canceled loading new disk.");
    }
    EXPECT_EQ(z.ArchiveStream, nullptr);
  }
}

TEST_F(MultiDisk, HostHandlerIsAskedUntilTheFileExists) {
  WriteFile(dir_ / "found.bin", "x");
  TUnBrevka z;
  z.SetZipName(dir_ / "SET.ZIP");
  z.SetMultiMode(mmBlocks);
  std::vector<int> asked;
  z.OnGetNextDisk = [&](TUnBrevka&, int disk, std::string& name) {
    asked.push_back(disk);
    // The push comes first, so the size is 1 and 2 on the calls that name the missing file and 3
    // on the one that ends the loop.
    name = asked.size() < 3 ? dir_ / "missing.bin" : dir_ / "found.bin";
  };
  z.NextDisk(4);
  EXPECT_EQ(asked, (std::vector<int>{4, 4, 4}));
  EXPECT_EQ(z.ZipName(), dir_ / "found.bin");
  EXPECT_EQ(z.CurrentDisk, 3);

  // Clearing the name is how a handler gives up.
  z.OnGetNextDisk = [](TUnBrevka&, int, std::string& name) { name.clear(); };
  EXPECT_THROW(z.NextDisk(5), EUserCanceled);
}

TEST_F(MultiDisk, SpannedDiskLabels) {
  TempDir drive;
  WriteFile(drive / "SET.ZIP", "volume");
  os_.MapDrive('A', drive.path());
  os_.SetRemovable('A', true);
  // With checking on, label 003 does not satisfy a request for disk 2, so OK, OK, Cancel makes
  // three prompts and a refusal. With checking off the first OK is enough.
  struct Case {
    const char* label;
    bool check_labels;
    std::vector<MessageAnswer> answers;  // to the disk prompts
    bool opens;
    size_t prompts;
  } cases[] = {
      {"PKBACK# 002", true, {MessageAnswer::kOk}, true, 1},
      {"PKBACK# 003", true, {MessageAnswer::kOk, MessageAnswer::kOk, MessageAnswer::kCancel}, false, 3},
      {"PKBACK# 003", false, {MessageAnswer::kOk}, true, 1},
      {"PKBACK# 002XYZ", true, {MessageAnswer::kOk}, true, 1},  // cut to 11 characters first
      {"PKBACK# 002", true, {MessageAnswer::kCancel}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.check_labels ? " checked" : " unchecked"));
    // The platform outlives each case, so old messages would spoil the prompt count.
    os_.messages.clear();
    os_.SetLabel('A', c.label);
    for (MessageAnswer a : c.answers) os_.QueueAnswer(a);
    TUnBrevka z;
    z.SetZipName("A:\\SET.ZIP");
    z.SetMultiMode(mmSpan);
    z.SetCheckDiskLabels(c.check_labels);
    bool opened = false;
    try {
      z.NextDisk(2);
      opened = true;
    } catch (const EUserCanceled&) {
    }
    EXPECT_EQ(opened, c.opens);
    // This has to be an ASSERT because messages[0] is read next.
    ASSERT_EQ(os_.messages.size(), c.prompts) << "every queued answer is used";
    EXPECT_EQ(os_.messages[0].text, "Please insert disk 2 of the multi-disk set.");
    EXPECT_EQ(os_.messages[0].caption, "");
    EXPECT_EQ(os_.messages[0].buttons, platform::MessageButtons::kOkCancel);
    if (opened) {
      EXPECT_EQ(z.ZipName(), "A:\\SET.ZIP");
      EXPECT_EQ(z.CurrentDisk, 1);
    }
  }
}

TEST_F(MultiDisk, PromptReplacesTheExtensionOutsideSpanning) {
  TUnBrevka z;
  for (TMultiMode mode : {mmNone, mmBlocks}) {
    z.SetMultiMode(mode);
    std::string name = "C:\\data\\BACKUP.ZIP";
    // The prompt is called directly and edits the name in place; 12 is padded to three digits,
    // giving .012.
    z.PromptForNextDisk(z, 12, name);
    EXPECT_EQ(name, "C:\\data\\BACKUP.012");
  }
}

}  // namespace
}  // namespace tovik
