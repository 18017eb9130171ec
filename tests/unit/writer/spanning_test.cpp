// Multi-volume writing: numbered blocks of a fixed size, spanned removable
// disks (drives mapped onto folders by the test platform), disk labels, the
// configuration file, and volumes that cannot hold what must go on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/brevka.h"
#include "support/text.h"
#include "support/zip_errors.h"
#include "writer_fixture.h"

namespace tovik::writer_test {
namespace {

using testing::PathExists;
using testing::ReadFile;
using testing::RandomBytes;
using testing::TextBytes;

// The temporary files that hold each entry's data before it is copied
// onto the volumes, left in the test's folder.
std::vector<std::string> TemporaryFiles(const std::vector<std::string>& names) {
  std::vector<std::string> left;
  for (const std::string& name : names)
    if (name.compare(0, 3, "TVK") == 0) left.push_back(name);
  return left;
}

class Blocks : public WriterTest {
 protected:
  Blocks() {
    zip_.PackLevel = 0;
    zip_.TempPath = Path("");
    zip_.SetZipName(Path("set.zip"));
    zip_.SetMultiMode(mmBlocks);
  }
  // The blocks set.001, set.002, ... that exist, in order.
  std::vector<std::string> BlockFiles() {
    std::vector<std::string> blocks;
    for (int n = 1; PathExists(Path("set." + ThreeDigits(n))); ++n) blocks.push_back(ReadFile(Path("set." + ThreeDigits(n))));
    return blocks;
  }
  TBrevka zip_;
};

TEST_F(Blocks, OneBlockBecomesTheArchiveOverAnOldFile) {
  File("set.zip", "an older file of that name");
  const std::string a = File("a.txt", "alpha");
  zip_.FilesList = {a};
  EXPECT_EQ(zip_.Zip(), 1);
  EXPECT_FALSE(PathExists(Path("set.001")));
  EXPECT_EQ(zip_.ZipName(), Path("set.zip"));
  const ParsedArchive arc = ParseArchive(ReadFile(Path("set.zip")));
  ASSERT_EQ(arc.error, "");
  ASSERT_EQ(arc.entries.size(), 1u);
  EXPECT_EQ(StoredContent(arc.entries[0]), "alpha");
}

TEST_F(Blocks, BlocksStayWithinTheirLimits) {
  const std::string a = File("a.txt", TextBytes(700, 1));
  const std::string b = File("b.bin", RandomBytes(450, 2));
  const std::string c = File("c.txt", "");
  zip_.MultiZipInfo.FirstBlockSize = 300;
  zip_.MultiZipInfo.BlockSize = 200;
  zip_.FilesList = {a, b, c};
  EXPECT_EQ(zip_.Zip(), 3);

  const std::vector<std::string> blocks = BlockFiles();
  ASSERT_GE(blocks.size(), 6u);
  EXPECT_LE(blocks[0].size(), 300u);
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_LE(blocks[i].size(), 200u) << i;
  EXPECT_EQ(zip_.ZipName(), Path("set." + ThreeDigits(static_cast<int>(blocks.size()))));
  EXPECT_FALSE(PathExists(Path("set.zip")));
  const ParsedArchive arc = ParseVolumes(blocks);
  ASSERT_EQ(arc.error, "");
  ASSERT_EQ(arc.entries.size(), 3u);
  EXPECT_EQ(arc.this_disk, blocks.size() - 1);
  EXPECT_EQ(StoredContent(arc.entries[0]), TextBytes(700, 1));
  EXPECT_EQ(StoredContent(arc.entries[1]), RandomBytes(450, 2));
  EXPECT_EQ(StoredContent(arc.entries[2]), "");
  // Every local header lies whole on the piece its entry names.
  for (const ParsedEntry& e : arc.entries) EXPECT_LE(e.offset + 30 + e.name.size(), blocks[e.disk].size());
  // The written directory is the loaded one.
  EXPECT_EQ(zip_.Count(), 3);
  EXPECT_EQ(TemporaryFiles(FilesIn("")), std::vector<std::string>{});
}

TEST_F(Blocks, AVolumeTooSmallForAHeaderIsAnError) {
  struct Case {
    int64_t size;
    bool fits;
  } cases[] = {{10, false}, {100, true}};
  for (const Case& c : cases) {
    TBrevka zip;
    zip.PackLevel = 0;
    zip.TempPath = Path("");
    const std::string name = "s" + std::to_string(c.size) + ".zip";
    zip.SetZipName(Path(name));
    zip.SetMultiMode(mmBlocks);
    zip.MultiZipInfo.FirstBlockSize = c.size;
    zip.MultiZipInfo.BlockSize = c.size;
    zip.FilesList = {File("a.txt", TextBytes(1000, 3))};
    if (!c.fits) {
      EXPECT_THROW(zip.Zip(), ENotEnoughRoom);
      continue;
    }
    EXPECT_EQ(zip.Zip(), 1);
    std::vector<std::string> blocks;
    for (int n = 1; n < 100; ++n) {
      const std::string block = Path("s100." + ThreeDigits(n));
      if (!PathExists(block)) break;
      blocks.push_back(ReadFile(block));
      EXPECT_LE(blocks.back().size(), 100u);
    }
    const ParsedArchive arc = ParseVolumes(blocks);
    ASSERT_EQ(arc.error, "");
    ASSERT_EQ(arc.entries.size(), 1u);
    EXPECT_EQ(StoredContent(arc.entries[0]), TextBytes(1000, 3));
  }
}

TEST_F(Blocks, ExactlyFullPieces) {
  // "a.txt" holding one byte: a local header of 35 bytes, 1 byte of data,
  // a central header of 51 bytes. A local header that would exactly fill
  // the room goes to the next piece; a central header that exactly fills
  // it stays.
  struct Case {
    int64_t first_block;
    uint16_t entry_disk, cd_disk;
  } cases[] = {{35, 1, 1}, {36, 0, 1}, {86, 0, 1}, {87, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_block);
    const std::string base = "x" + std::to_string(c.first_block);
    TBrevka zip;
    zip.PackLevel = 0;
    zip.TempPath = Path("");
    zip.SetZipName(Path(base + ".zip"));
    zip.SetMultiMode(mmBlocks);
    zip.MultiZipInfo.FirstBlockSize = c.first_block;
    zip.MultiZipInfo.BlockSize = 1000;
    zip.FilesList = {File("a.txt", "x")};
    ASSERT_EQ(zip.Zip(), 1);
    std::vector<std::string> blocks;
    for (int n = 1; PathExists(Path(base + "." + ThreeDigits(n))); ++n)
      blocks.push_back(ReadFile(Path(base + "." + ThreeDigits(n))));
    EXPECT_LE(blocks.at(0).size(), static_cast<size_t>(c.first_block));
    const ParsedArchive arc = ParseVolumes(blocks);
    ASSERT_EQ(arc.error, "");
    ASSERT_EQ(arc.entries.size(), 1u);
    EXPECT_EQ(arc.entries[0].disk, c.entry_disk);
    EXPECT_EQ(arc.cd_disk, c.cd_disk);
    EXPECT_EQ(StoredContent(arc.entries[0]), "x");
  }
}

TEST_F(Blocks, AFinishedBlockThatFailsToCloseFailsTheZip) {
  // Block 1 takes every byte but its close reports an error: the set is
  // not complete, whatever the later blocks hold.
  zip_.MultiZipInfo.FirstBlockSize = 300;
  zip_.MultiZipInfo.BlockSize = 300;
  platform_.fail_write_match = "set.001";
  platform_.fail_write_after = 1 << 20;
  platform_.fail_close = true;
  zip_.FilesList = {File("a.txt", TextBytes(900, 12))};
  EXPECT_THROW(zip_.Zip(), EWriteError);
  EXPECT_FALSE(PathExists(Path("set.zip")));
}

TEST_F(Blocks, ConfigurationFileCopiesTheDirectory) {
  const std::string a = File("a.txt", TextBytes(900, 4));
  const std::string b = File("b.txt", TextBytes(900, 5));
  zip_.MultiZipInfo.FirstBlockSize = 500;
  zip_.MultiZipInfo.BlockSize = 500;
  zip_.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
  zip_.FilesList = {a, b};
  EXPECT_EQ(zip_.Zip(), 2);
  // The first volume keeps room for the file: 2 files x 58 + 22 + 2048.
  EXPECT_EQ(zip_.MultiZipInfo.SaveOnFirstDisk, 2 * 58 + 22 + 2048);

  const std::vector<std::string> blocks = BlockFiles();
  ASSERT_GE(blocks.size(), 3u);
  const ParsedArchive arc = ParseVolumes(blocks);
  ASSERT_EQ(arc.error, "");
  const std::string config = ReadFile(Path("set.zfc"));
  ASSERT_EQ(config.size(), arc.cd_size + 22u);
  // Central headers from the first byte, then the end record of the last block.
  EXPECT_EQ(U32(config, 0), 0x02014B50u);
  EXPECT_EQ(config.substr(arc.cd_size), blocks.back().substr(blocks.back().size() - 22));
  EXPECT_EQ(U16(config, 28), 5);  // name length of a.txt
  EXPECT_EQ(config.substr(46, 5), "a.txt");
}

TEST_F(Blocks, AConfigurationFileThatCannotBeMadeIsOnlyReported) {
  platform_.ForceFolders(Path("set.zfc"));  // a folder where the file would go
  zip_.MultiZipInfo.FirstBlockSize = 300;
  zip_.MultiZipInfo.BlockSize = 300;
  zip_.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
  zip_.FilesList = {File("a.txt", TextBytes(900, 9))};
  EXPECT_EQ(zip_.Zip(), 1);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_EQ(platform_.messages[0].text, "Unable to create Zip Configuration File to disk");
  const ParsedArchive arc = ParseVolumes(BlockFiles());
  ASSERT_EQ(arc.error, "");
  EXPECT_EQ(StoredContent(arc.entries.at(0)), TextBytes(900, 9));
}

TEST_F(Blocks, AConfigurationFileThatCannotBeSavedIsOnlyReported) {
  platform_.fail_write_match = "set.zfc";
  platform_.fail_write_after = 1 << 20;
  platform_.fail_close = true;
  zip_.MultiZipInfo.FirstBlockSize = 300;
  zip_.MultiZipInfo.BlockSize = 300;
  zip_.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
  zip_.FilesList = {File("a.txt", TextBytes(900, 13))};
  EXPECT_EQ(zip_.Zip(), 1);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_EQ(platform_.messages[0].text, "Unable to save Zip Configuration File to disk");
  const ParsedArchive arc = ParseVolumes(BlockFiles());
  ASSERT_EQ(arc.error, "");
  EXPECT_EQ(StoredContent(arc.entries.at(0)), TextBytes(900, 13));
}

TEST_F(Blocks, NoConfigurationFileWhenOneBlockHoldsEverything) {
  zip_.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
  zip_.FilesList = {File("a.txt", "small")};
  EXPECT_EQ(zip_.Zip(), 1);
  EXPECT_TRUE(PathExists(Path("set.zip")));
  EXPECT_FALSE(PathExists(Path("set.zfc")));
}

TEST_F(Blocks, ProgressCountsBothPasses) {
  // Each byte is handled twice: into the temporary file (the first half of
  // the file's progress), then onto the volumes in 16384-byte steps.
  const std::string a = File("a.txt", TextBytes(40000, 10));
  std::vector<int> file, total;
  zip_.OnFilePercentDone = [&](TUnBrevka&, int p) { file.push_back(p); };
  zip_.OnTotalPercentDone = [&](TUnBrevka&, int p) { total.push_back(p); };
  zip_.FilesList = {a};
  EXPECT_EQ(zip_.Zip(), 1);
  EXPECT_EQ(file, (std::vector<int>{41, 50, 70, 91, 100}));
  EXPECT_EQ(total, (std::vector<int>{41, 50, 70, 91, 100, 100}));
  EXPECT_EQ(zip_.TotalBytes, 80000);
}

class Span : public WriterTest {
 protected:
  Span() {
    platform_.ForceFolders(Path("disk1"));
    platform_.MapDrive('A', Path("disk1"));
    platform_.SetRemovable('A', true);
    platform_.SetFreeSpace('A', 400);
    zip_.PackLevel = 0;
    zip_.TempPath = Path("");
    zip_.SetZipName("A:\\set.zip");
    zip_.SetMultiMode(mmSpan);
  }
  // A handler that "inserts" the next disk: drive A: moves to a new folder.
  void InsertDisksOnRequest() {
    zip_.OnGetNextDisk = [this](TUnBrevka&, int disk, std::string& name) {
      labels_.push_back(platform_.Label('A'));
      requested_.push_back(disk);
      const std::string folder = Path("disk" + std::to_string(disk));
      platform_.ForceFolders(folder);
      platform_.MapDrive('A', folder);
      EXPECT_EQ(name, "A:\\set.zip");
    };
  }
  std::vector<std::string> Disks() {
    std::vector<std::string> disks;
    for (int n = 1; PathExists(Path("disk" + std::to_string(n) + "\\set.zip")); ++n)
      disks.push_back(ReadFile(Path("disk" + std::to_string(n) + "\\set.zip")));
    return disks;
  }
  TBrevka zip_;
  std::vector<std::string> labels_;
  std::vector<int> requested_;
};

TEST_F(Span, PiecesGoOntoSuccessiveLabelledDisks) {
  const std::string a = File("a.txt", TextBytes(900, 6));
  const std::string b = File("b.txt", TextBytes(300, 7));
  zip_.MultiZipInfo.SaveOnFirstDisk = 100;
  std::vector<int> prepared;
  zip_.OnPrepareNextDisk = [&](TUnBrevka&, int disk) { prepared.push_back(disk); };
  InsertDisksOnRequest();
  zip_.FilesList = {a, b};
  EXPECT_EQ(zip_.Zip(), 2);

  const std::vector<std::string> disks = Disks();
  ASSERT_GE(disks.size(), 3u);
  // Only the first disk is reduced by the reservation.
  EXPECT_LE(disks[0].size(), 300u);
  for (size_t i = 1; i < disks.size(); ++i) EXPECT_LE(disks[i].size(), 400u) << i;
  EXPECT_GT(disks[1].size(), 300u);
  ASSERT_EQ(requested_.size(), disks.size() - 1);
  for (size_t i = 0; i < requested_.size(); ++i) {
    EXPECT_EQ(requested_[i], static_cast<int>(i) + 2);
    EXPECT_EQ(prepared.at(i), static_cast<int>(i) + 2);
    EXPECT_EQ(labels_[i], "PKBACK# " + ThreeDigits(static_cast<int>(i) + 1));
  }
  EXPECT_EQ(platform_.Label('A'), "PKBACK# " + ThreeDigits(static_cast<int>(disks.size())));
  EXPECT_EQ(zip_.ZipName(), "A:\\set.zip");
  const ParsedArchive arc = ParseVolumes(disks);
  ASSERT_EQ(arc.error, "");
  ASSERT_EQ(arc.entries.size(), 2u);
  EXPECT_EQ(StoredContent(arc.entries[0]), TextBytes(900, 6));
  EXPECT_EQ(StoredContent(arc.entries[1]), TextBytes(300, 7));
}

TEST_F(Span, OnlyDrivesAAndBGetLabels) {
  // A letter no system here uses, so the mapping hides no real drive.
  platform_.ForceFolders(Path("q"));
  platform_.MapDrive('Q', Path("q"));
  platform_.SetRemovable('Q', true);
  platform_.SetFreeSpace('Q', 1 << 20);
  zip_.SetZipName("Q:\\set.zip");
  zip_.FilesList = {File("a.txt", "alpha")};
  EXPECT_EQ(zip_.Zip(), 1);
  EXPECT_TRUE(PathExists(Path("q\\set.zip")));
  EXPECT_EQ(platform_.Label('Q'), "");
}

TEST_F(Span, CancelAtTheSecondDiskKeepsTheFirst) {
  // The built-in prompt, and no handler at all (which falls back to it):
  // the answer Cancel stops the run, and disk 1 keeps what it received.
  for (bool remove_handler : {false, true}) {
    TBrevka zip;
    zip.PackLevel = 0;
    zip.TempPath = Path("");
    zip.SetZipName("A:\\set.zip");
    zip.SetMultiMode(mmSpan);
    if (remove_handler) zip.OnGetNextDisk = nullptr;
    platform_.messages.clear();
    platform_.QueueAnswer(platform::MessageAnswer::kCancel);
    zip.FilesList = {File("a.txt", TextBytes(900, 8))};
    try {
      zip.Zip();
      FAIL() << "no error";
    } catch (const EUserCanceled& e) {
      EXPECT_STREQ(e.what(), "User canceled Zip operation");
    }
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].text, "Please insert disk 2 of the multi-disk set.");
    const std::string first = ReadFile(Path("disk1\\set.zip"));
    EXPECT_EQ(first.size(), 400u);
    EXPECT_EQ(U32(first, 0), 0x04034B50u);
    EXPECT_EQ(first.substr(35), TextBytes(900, 8).substr(0, 400 - 35));
    EXPECT_EQ(TemporaryFiles(FilesIn("")), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tovik::writer_test
