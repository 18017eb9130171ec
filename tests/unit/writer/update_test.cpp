// Updating an existing archive through a temporary file: which entries are
// kept and which replaced, what a kept entry carries over, the directory
// the component holds afterwards, and failures that must leave the old
// archive exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <utility>
#include <vector>

#include "engine/brevka.h"
#include "support/zip_errors.h"
#include "writer_fixture.h"

namespace tovik::writer_test {
namespace {

using testing::PathExists;
using testing::ReadFile;
using testing::TextBytes;

constexpr uint32_t kEntryTime = 0x50210000;  // 2020-01-01 00:00:00, as BuildArchive dates entries
constexpr uint32_t kEarlier = 0x4F9F0000;    // 2019-12-31 00:00:00

class Update : public WriterTest {
 protected:
  Update() {
    platform_.ForceFolders(Path("tmp"));
    zip_.TempPath = Path("tmp");
    zip_.PackLevel = 0;
    zip_.SetZipName(Path("arch.zip"));
    zip_.SetRelativePaths(true);
    zip_.Recurse = false;
    zip_.SetRootDir(dir_.path());
  }
  void OldArchive(const std::vector<BuiltEntry>& entries, const std::string& leading = std::string(),
                  const std::string& comment = std::string()) {
    old_ = BuildArchive(entries, leading, comment);
    testing::WriteFile(Path("arch.zip"), old_);
  }
  ParsedArchive Written() {
    ParsedArchive a = ParseArchive(ReadFile(Path("arch.zip")));
    EXPECT_EQ(a.error, "");
    return a;
  }
  TBrevka zip_;
  std::string old_;
};

TEST_F(Update, DatesDecideBetweenKeepingAndReplacing) {
  BuiltEntry undated{"e.txt", "old e"};
  undated.dos_time = 0x505E0000;  // 2020-02-30: no such day, so the entry counts as dated now
  OldArchive({{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "old c"}, undated});
  const std::string a = File("a.txt", "new a");  // same date: kept
  const std::string b = File("b.txt", "new b");  // one DOS time unit newer: replaced
  const std::string c = File("c.txt", "new c");  // older: kept
  const std::string d = File("d.txt", "new d");  // not in the archive: added
  const std::string e = File("e.txt", "new e");  // newer than the entry's stored date, not than now: kept
  SetDosTime(a, kEntryTime);
  SetDosTime(b, kEntryTime + 1);
  SetDosTime(c, kEarlier);
  SetDosTime(e, kEntryTime + 1);
  std::vector<std::pair<TUpdateAction, int>> updates;
  zip_.OnUpdate = [&](TUnBrevka&, TUpdateAction action, int index) { updates.emplace_back(action, index); };
  zip_.FilesList = {d, c, b, a, e};
  EXPECT_EQ(zip_.Zip(), 2);

  EXPECT_EQ(updates, (std::vector<std::pair<TUpdateAction, int>>{
                         {uaKeeping, 0}, {uaReplacing, 1}, {uaKeeping, 2}, {uaKeeping, 3}}));
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 5u);
  // A replaced entry keeps its place; new files follow the old entries.
  const char* const names[] = {"a.txt", "b.txt", "c.txt", "e.txt", "d.txt"};
  const char* const contents[] = {"old a", "new b", "old c", "old e", "new d"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(arc.entries[i].name, names[i]);
    EXPECT_EQ(StoredContent(arc.entries[i]), contents[i]);
  }
  EXPECT_EQ(arc.entries[1].dos_time, kEntryTime + 1);
  EXPECT_EQ(arc.entries[0].dos_time, kEntryTime);
  // The component now holds the directory it wrote.
  EXPECT_EQ(zip_.Count(), 5);
  EXPECT_EQ(zip_.FileNameAt(4), "d.txt");
}

#ifndef _WIN32
// The rebuilt archive keeps the old one's permission bits, not the private
// ones of the temporary file it was written to.
TEST_F(Update, TheArchiveKeepsItsPermissions) {
  namespace fs = std::filesystem;
  OldArchive({{"a.txt", "old a"}});
  std::string native = Path("arch.zip");
  for (char& c : native)
    if (c == '\\') c = '/';
  for (const fs::perms mode : {fs::perms(0644), fs::perms(0640)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(native, mode);
    zip_.FilesList = {File("b" + std::to_string(static_cast<int>(mode)) + ".txt", "new")};
    ASSERT_EQ(zip_.Zip(), 1);
    EXPECT_EQ(fs::status(native).permissions() & fs::perms::all, mode);
  }
}
#endif

TEST_F(Update, ReplaceIgnoresDatesAndKeepsWhatItCannotReplace) {
  OldArchive({{"a.txt", "old a"}, {"b.txt", "old b"}});
  const std::string a = File("a.txt", "new a");
  const std::string b = File("b.txt", "new b");
  SetDosTime(a, kEarlier);
  SetDosTime(b, kEarlier);
  zip_.ZipAction = zaReplace;
  // The replacement of b is skipped: its old entry must survive.
  zip_.OnStartZip = [&](TUnBrevka&, const std::string& name, TZipHeaderInfo&, bool& skip) { skip = name == b; };
  zip_.FilesList = {a, b};
  EXPECT_EQ(zip_.Zip(), 1);
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 2u);
  EXPECT_EQ(StoredContent(arc.entries[0]), "new a");
  EXPECT_EQ(arc.entries[1].name, "b.txt");
  EXPECT_EQ(StoredContent(arc.entries[1]), "old b");
}

TEST_F(Update, KeptEntriesCarryEverythingTheyHad) {
  BuiltEntry plain{"plain.txt", "plain data"};
  plain.comment = "entry note";
  plain.local_extra = std::string("\x99\x99\x04\x00", 4) + "LOCL";
  plain.central_extra = std::string("\x99\x99\x04\x00", 4) + "CENT";
  BuiltEntry zero_comment{"zero.txt", "zero"};
  zero_comment.comment = std::string("\0abc", 4);  // a text that ends at once
  BuiltEntry streamed{"streamed.txt", "written with a descriptor"};
  streamed.descriptor = true;
  BuiltEntry unsigned_descriptor{"bare.txt", "a descriptor without its signature"};
  unsigned_descriptor.descriptor = true;
  unsigned_descriptor.descriptor_signature = false;
  const std::string stub(100, 'S');

  struct Case {
    bool keep_leading;
    size_t first_offset;
  } cases[] = {{true, 100}, {false, 0}};
  for (const Case& c : cases) {
    OldArchive({plain, zero_comment, streamed, unsigned_descriptor}, stub, "archive note");
    TBrevka zip;
    zip.TempPath = Path("tmp");
    zip.SetZipName(Path("arch.zip"));
    zip.KeepLeadingData = c.keep_leading;
    EXPECT_EQ(zip.Zip(), 0);
    const std::string bytes = ReadFile(Path("arch.zip"));
    const ParsedArchive arc = Written();
    ASSERT_EQ(arc.entries.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 100) == stub, c.keep_leading);
    EXPECT_EQ(arc.entries[0].offset, c.first_offset);
    EXPECT_EQ(arc.comment, "archive note");
    EXPECT_EQ(arc.entries[0].comment, "entry note");
    EXPECT_EQ(arc.entries[0].extra, plain.central_extra);
    EXPECT_EQ(arc.entries[0].local_extra, plain.local_extra);
    EXPECT_EQ(arc.entries[1].comment, "");
    EXPECT_EQ(StoredContent(arc.entries[0]), plain.data);
    EXPECT_EQ(StoredContent(arc.entries[1]), zero_comment.data);
    EXPECT_EQ(StoredContent(arc.entries[2]), streamed.data);
    // The descriptor stays behind the data of the bit-3 entry.
    EXPECT_EQ(arc.entries[2].flags & 8, 8);
    EXPECT_EQ(U32(arc.entries[2].after_data, 0), 0x08074B50u);
    EXPECT_EQ(U32(arc.entries[2].after_data, 4), CrcOf(streamed.data));
    EXPECT_EQ(arc.entries[2].offset + 30 + 12 + streamed.data.size() + 16, arc.entries[3].offset);
    EXPECT_EQ(StoredContent(arc.entries[3]), unsigned_descriptor.data);
    EXPECT_EQ(U32(arc.entries[3].after_data, 0), CrcOf(unsigned_descriptor.data));
    EXPECT_EQ(arc.entries[3].offset + 30 + 8 + unsigned_descriptor.data.size() + 12, arc.cd_offset);
  }
}

TEST_F(Update, ASecondRunOnTheLoadedDirectoryFindsTheExtraFieldsAgain) {
  // After a run the component holds the directory it wrote; the next run
  // reads kept extra fields where that directory says they now are.
  BuiltEntry entry{"a.txt", "alpha"};
  entry.central_extra = std::string("\x99\x99\x04\x00", 4) + "CENT";
  OldArchive({entry});
  zip_.FilesList = {File("b.txt", "bee")};
  ASSERT_EQ(zip_.Zip(), 1);
  zip_.FilesList = {File("c.txt", "sea")};
  ASSERT_EQ(zip_.Zip(), 1);
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 3u);
  EXPECT_EQ(arc.entries[0].extra, entry.central_extra);
  EXPECT_EQ(arc.entries[1].extra, "");
  EXPECT_EQ(StoredContent(arc.entries[2]), "sea");
}

TEST_F(Update, EncryptedStreamedEntryStillDecrypts) {
  // An encrypted bit-3 entry checks its password against the time, so the
  // flag and the descriptor must both survive the copy.
  const std::string content = "secret content";
  std::string sealed = content;
  uint8_t header[12];
  const uint8_t random[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ZipKeys keys;
  const uint32_t time = 0x50216B2A;  // 2020-01-01 13:25:20: the check byte is 0x6B
  keys.MakeEncryptionHeader("pw", random, (time & 0xFFFF) << 16, header);
  keys.EncryptBuffer(reinterpret_cast<uint8_t*>(&sealed[0]), sealed.size());
  BuiltEntry entry{"sealed.txt", std::string(reinterpret_cast<char*>(header), 12) + sealed};
  entry.flags = 1;
  entry.descriptor = true;
  entry.dos_time = time;
  OldArchive({entry});
  const std::string added = File("added.txt", "more");
  zip_.FilesList = {added};
  EXPECT_EQ(zip_.Zip(), 1);
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 2u);
  EXPECT_EQ(arc.entries[0].flags, 9);
  EXPECT_EQ(U32(arc.entries[0].after_data, 0), 0x08074B50u);
  // The stored CRC is that of the encrypted bytes as the builder saw them.
  ParsedEntry copy = arc.entries[0];
  copy.crc = CrcOf(content);
  copy.uncompressed = static_cast<uint32_t>(content.size());
  EXPECT_EQ(StoredContent(copy, "pw"), content);
}

TEST_F(Update, DisposeDeletesAfterTheArchiveIsInPlace) {
  OldArchive({{"kept.txt", "old"}});
  const std::string kept = File("kept.txt", "not newer");
  SetDosTime(kept, kEntryTime);
  const std::string added = File("added.txt", "new");
  const std::string spared = File("spared.txt", "stays");
  zip_.Dispose = true;
  std::vector<std::string> asked;
  zip_.OnDisposeFile = [&](TUnBrevka&, const std::string& name, bool& skip) {
    // By now the new archive is the archive.
    EXPECT_EQ(ParseArchive(ReadFile(Path("arch.zip"))).entries.size(), 3u);
    asked.push_back(name);
    skip = name == spared;
  };
  zip_.FilesList = {kept, added, spared};
  EXPECT_EQ(zip_.Zip(), 2);
  EXPECT_EQ(asked, (std::vector<std::string>{kept, added, spared}));
  EXPECT_FALSE(PathExists(kept));
  EXPECT_FALSE(PathExists(added));
  EXPECT_TRUE(PathExists(spared));
}

TEST_F(Update, DisposeHandlerThatRaisesLeavesTheNewArchiveAndNothingHeld) {
  OldArchive({{"kept.txt", "old"}});
  const std::string added = File("added.txt", "new");
  zip_.Dispose = true;
  zip_.OnDisposeFile = [](TUnBrevka&, const std::string&, bool&) { throw EUserCanceled("host gives up"); };
  zip_.FilesList = {added};
  EXPECT_THROW(zip_.Zip(), EUserCanceled);
  EXPECT_EQ(Written().entries.size(), 2u) << "the archive was already in place";
  EXPECT_EQ(zip_.NewDirectory, nullptr) << "the written entries are freed, not held";
  EXPECT_TRUE(PathExists(added));
  zip_.OnDisposeFile = nullptr;
  zip_.FilesList = {File("more.txt", "more")};
  EXPECT_EQ(zip_.Zip(), 1);
  EXPECT_EQ(Written().entries.size(), 3u);
}

TEST_F(Update, SortedViewIsRebuiltOnEveryPath) {
  OldArchive({{"b.txt", "b"}, {"a.txt", "a"}});
  zip_.SortMode = ByName;
  zip_.ReadZip();
  ASSERT_EQ(zip_.FileNameAt(0), "a.txt");
  // The archive changes on disk, so the run reloads the directory under the
  // view; the run is then cancelled.
  SetDosTime(Path("arch.zip"), kEntryTime + 1000);
  zip_.OnStartZipInfo = [](TUnBrevka&, int, int64_t, TEndCentral&, bool& stop) { stop = true; };
  zip_.FilesList = {File("c.txt", "c")};
  EXPECT_THROW(zip_.Zip(), EUserCanceled);
  EXPECT_EQ(zip_.SortMode, ByName);
  EXPECT_EQ(zip_.FileNameAt(0), "a.txt");
  EXPECT_EQ(zip_.FileNameAt(1), "b.txt");

  zip_.OnStartZipInfo = nullptr;
  zip_.FilesList = {Path("c.txt")};
  EXPECT_EQ(zip_.Zip(), 1);
  EXPECT_EQ(zip_.SortMode, ByName);
  ASSERT_EQ(zip_.Count(), 3);
  EXPECT_EQ(zip_.FileNameAt(0), "a.txt");
  EXPECT_EQ(zip_.FileNameAt(2), "c.txt");
}

TEST_F(Update, FailuresLeaveTheOldArchiveAsItWas) {
  struct Case {
    const char* label;
    std::string write_match;
    int64_t write_after;
    bool fail_close;
    bool stop;
  } cases[] = {
      {"temporary file fills", "TVK", 100, false, false},
      {"temporary file fails to close", "TVK", 1 << 20, true, false},
      {"stopped", "", 0, false, true},
  };
  for (const Case& c : cases) {
    TBrevka zip;
    zip.TempPath = Path("tmp");
    zip.PackLevel = 0;
    zip.SetZipName(Path("arch.zip"));
    OldArchive({{"a.txt", TextBytes(20000, 1)}});
    platform_.fail_write_match = c.write_match;
    platform_.fail_write_after = c.write_after;
    platform_.fail_close = c.fail_close;
    if (c.stop) zip.OnStartZipInfo = [](TUnBrevka&, int, int64_t, TEndCentral&, bool& stop) { stop = true; };
    zip.FilesList = {File("b.txt", TextBytes(20000, 2))};
    EXPECT_ANY_THROW(zip.Zip()) << c.label;
    EXPECT_EQ(ReadFile(Path("arch.zip")), old_) << c.label;
    EXPECT_EQ(FilesIn("tmp"), std::vector<std::string>{}) << c.label;  // the temporary file went
    EXPECT_EQ(zip.ZipName(), Path("arch.zip")) << c.label;
  }
}

TEST_F(Update, ACopyIntoPlaceLeavesNothingBehind) {
  OldArchive({{"a.txt", "old a"}});
  platform_.fail_rename_match = "TVK";  // the temporary file must be copied
  zip_.FilesList = {File("b.txt", TextBytes(5000, 3))};
  EXPECT_EQ(zip_.Zip(), 1);
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 2u);
  EXPECT_EQ(StoredContent(arc.entries[1]), TextBytes(5000, 3));
  EXPECT_TRUE(FilesIn("tmp").empty());
  EXPECT_EQ(FilesIn("").size(), 3u);  // arch.zip, b.txt, tmp
}

TEST_F(Update, AFailedCopyIntoPlaceRestoresTheOldArchiveAndKeepsTheNewOne) {
  OldArchive({{"a.txt", "old a"}});
  // The temporary file cannot be renamed, so it is copied, and the copy
  // stops after 100 bytes.
  platform_.fail_rename_match = "TVK";
  platform_.fail_write_match = "arch.zip";
  platform_.fail_write_after = 100;
  zip_.FilesList = {File("b.txt", TextBytes(5000, 3))};
  EXPECT_THROW(zip_.Zip(), EWriteError);
  EXPECT_EQ(ReadFile(Path("arch.zip")), old_);
  const std::vector<std::string> left = FilesIn("tmp");
  ASSERT_EQ(left.size(), 1u);
  const ParsedArchive kept = ParseArchive(ReadFile(Path("tmp\\" + left[0])));
  EXPECT_EQ(kept.error, "");
  EXPECT_EQ(kept.entries.size(), 2u);
  EXPECT_EQ(FilesIn("").size(), 3u);  // arch.zip, b.txt, tmp: no backup left over
}

TEST_F(Update, MoreThan65535EntriesAreRefused) {
  OldArchive({{"a.txt", "a"}});
  // Folder entries need no files on disk; together with the old entry they
  // pass the 16-bit count by one.
  zip_.FilesList.clear();
  for (int i = 0; i < 65535; ++i) zip_.FilesList.push_back(Path("d" + std::to_string(i) + "\\"));
  EXPECT_THROW(zip_.Zip(), EArchiveLimit);
  EXPECT_EQ(ReadFile(Path("arch.zip")), old_);
  EXPECT_TRUE(FilesIn("tmp").empty());
}

TEST_F(Update, AShortExtraFieldFailsTheRun) {
  BuiltEntry entry{"a.txt", "a"};
  entry.central_extra = "XXXXXXXX";
  OldArchive({entry});
  // The central header announces more extra bytes than the file holds.
  std::string damaged = old_;
  const size_t central = damaged.size() - 22 - (46 + 5 + 8);
  damaged[central + 30] = static_cast<char>(0xFF);
  damaged[central + 31] = static_cast<char>(0x00);
  testing::WriteFile(Path("arch.zip"), damaged);
  zip_.FilesList = {File("b.txt", "b")};
  EXPECT_ANY_THROW(zip_.Zip());
  EXPECT_EQ(ReadFile(Path("arch.zip")), damaged);
  EXPECT_TRUE(FilesIn("tmp").empty());
}

}  // namespace
}  // namespace tovik::writer_test
