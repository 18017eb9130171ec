// Loading an archive's directory: the end record and its plausibility, the
// three ways of treating a missing one, the rebuild from local headers and
// the merge of central headers into it, the extra-field recovery, the
// configuration-file fallback, the cache, and the entry and comment
// accessors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/brevka.h"
#include "platform/errors.h"
#include "reader_fixture.h"
#include "support/zip_errors.h"

namespace tovik {
namespace {

using testing::FixtureEntry;
using testing::ReaderTest;
using testing::TempDir;
using testing::WriteFile;
using testing::ZipFixture;

// Goes through Count and EntryAt, so the names come in the order of the sort mode in force:
// entries stored as b.txt, A.txt, c.txt read A.txt, b.txt, c.txt after ApplySortMode(ByName).
std::vector<std::string> NamesOf(TUnBrevka& z) {
  std::vector<std::string> names;
  for (int i = 0; i < z.Count(); ++i) names.push_back(z.EntryAt(i).FullName());
  return names;
}

// The tests address these entries by index: 0 is a file at the top, 1 a file in a folder, 2 the
// folder itself, without data. Names go in with forward slashes and come out of the engine with
// backslashes.
ZipFixture ThreeEntries() {
  ZipFixture f;
  f.Stored("a.txt", "alpha").Stored("docs/read me.txt", "bravo bravo").Stored("docs/", "");
  return f;
}

// Sets a file's last-write time, so the next OpenArchive sees a change.
void Touch(const std::string& path, uint32_t dos_time) {
  // kWrite has to keep the contents: the cache test stamps a file right after writing it and then
  // loads its entries. A failing ASSERT leaves this helper alone, so the calling test goes on with
  // the old date.
  auto file = platform::Current().OpenFile(path, platform::OpenMode::kWrite);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->SetLastWriteDosTime(dos_time));
  file->Close();
}

class DirectoryReader : public ReaderTest {};

TEST_F(DirectoryReader, LoadsEntriesInArchiveOrder) {
  auto z = Engine(WriteArchive("a.zip", ThreeEntries()));
  z->ReadZip();
  ASSERT_EQ(z->Count(), 3);
  EXPECT_EQ(NamesOf(*z), (std::vector<std::string>{"a.txt", "docs\\read me.txt", "docs\\"}));
  EXPECT_EQ(z->FileNameAt(1), "read me.txt");
  EXPECT_EQ(z->EntryAt(1).Folder(), "docs\\");
  EXPECT_EQ(z->MultiMode(), mmNone);
  EXPECT_FALSE(z->Rebuilt);
  EXPECT_EQ(z->ArchiveStream, nullptr) << "ReadZip closes the archive unless KeepZipOpen";
}

TEST_F(DirectoryReader, ZeroByteFileIsAnEmptyArchive) {
  auto z = Engine(WriteArchive("empty.zip", std::string()));
  z->ReadZip();
  EXPECT_EQ(z->Count(), 0);
  // An empty archive still gets a Directory object, which tells it from the null pointer that
  // ClearZip leaves.
  EXPECT_NE(z->Directory, nullptr);
}

TEST_F(DirectoryReader, MissingFileClearsAndRaises) {
  auto z = Engine(dir_ / "absent.zip");
  EXPECT_THROW(z->ReadZip(), EStreamError);
  EXPECT_EQ(z->ZipName(), "");
}

TEST_F(DirectoryReader, MissingEndRecordFollowsIncompleteZipMode) {
  ZipFixture f = ThreeEntries();
  // Local and central headers are still written. Without the end record nothing tells where the
  // central directory starts, so the mode decides: refuse the file, report an incomplete set, or
  // rebuild from the headers.
  f.write_end = false;
  const std::string path = WriteArchive("noend.zip", f);
  struct Case {
    TIncompleteZipMode mode;
    const char* expected;  // error class, or "loaded"
  } cases[] = {{izAssumeNotAZip, "ENotAZipFile"}, {izAssumeMulti, "EIncompleteZip"}, {izAssumeBad, "loaded"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new engine per case, because a second damaged load on the same engine raises EBadZipFile
    // (see SecondDamagedLoadFailsAtOnce).
    auto z = Engine(path);
    z->IncompleteZipMode = c.mode;
    std::string outcome = "loaded";
    try {
      z->OpenArchive();
    } catch (const ENotAZipFile& e) {
      outcome = "ENotAZipFile";
      EXPECT_STREQ(e.what(), "Not a valid zip file!");
    } catch (const EIncompleteZip& e) {
      outcome = "EIncompleteZip";
      EXPECT_STREQ(e.what(), "Incomplete Zip File");
    }
    EXPECT_EQ(outcome, c.expected);
    if (outcome == "loaded") {
      EXPECT_TRUE(z->Rebuilt);
      EXPECT_EQ(z->Count(), 3);
    } else {
      EXPECT_EQ(z->ZipName(), path) << "OpenArchive alone keeps the name";
      EXPECT_EQ(z->Count(), 0);
    }
  }
}

TEST_F(DirectoryReader, ReadZipDropsIncompleteWithoutHandlerAndRetriesWithOne) {
  ZipFixture f = ThreeEntries();
  f.write_end = false;
  const std::string path = WriteArchive("noend.zip", f);

  auto quiet = Engine(path);
  // Without a handler ReadZip swallows EIncompleteZip and returns normally with no entries; a
  // caller who needs the reason must use OpenArchive, which lets it out.
  quiet->ReadZip();
  EXPECT_EQ(quiet->Count(), 0);
  EXPECT_THROW(quiet->OpenArchive(), EIncompleteZip);

  auto asked = Engine(path);
  int calls = 0;
  // ReadZip loads, fails as incomplete, asks, and loads again with whatever mode the handler left.
  // Call 1 changes nothing, so the second load fails the same way; call 2 sets izAssumeBad and the
  // third load rebuilds, hence 2 calls.
  asked->OnInCompleteZip = [&](TUnBrevka&, TIncompleteZipMode& mode) {
    // First ask: "insert the last disk" (stay incomplete); then rebuild.
    if (++calls == 2) mode = izAssumeBad;
  };
  asked->ReadZip();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(asked->Count(), 3);
  EXPECT_EQ(asked->IncompleteZipMode, izAssumeBad) << "the handler's choice stays in force";
}

TEST_F(DirectoryReader, ImplausibleEndRecordCountsAsMissing) {
  struct Case {
    const char* name;
    uint16_t this_disk, central_disk;
    // Zero leaves the fixture's own offset in place, so the first three cases differ from a good
    // archive in the disk numbers alone. 0x80000000 has its top bit set and reads as -2147483648
    // in a signed 32-bit field.
    uint32_t central_offset;
  } cases[] = {
      {"this disk 1000", 1000, 0, 0},
      {"central disk 1000", 1000, 1000, 0},
      {"this disk before central disk", 1, 2, 0},
      {"negative offset", 0, 0, 0x80000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipFixture f = ThreeEntries();
    f.this_disk = c.this_disk;
    f.central_disk = c.central_disk;
    if (c.central_offset) f.central_offset = c.central_offset;
    auto z = Engine(WriteArchive("odd.zip", f));
    // This mode turns a missing end record into ENotAZipFile, so the exception shows that the
    // record was passed over rather than used.
    z->IncompleteZipMode = izAssumeNotAZip;
    EXPECT_THROW(z->OpenArchive(), ENotAZipFile);
  }
}

TEST_F(DirectoryReader, EndRecordBehindFullLengthCommentIsFound) {
  ZipFixture f = ThreeEntries();
  // 65535 is the largest length the record's 16-bit field can state. The record has 22 bytes, so
  // it starts 65557 bytes before the end, the furthest the search must reach; the extra byte below
  // moves it to 65558.
  f.comment = std::string(65535, 'c');
  auto z = Engine(WriteArchive("long.zip", f));
  z->ReadZip();
  EXPECT_EQ(z->Count(), 3);
  EXPECT_EQ(z->GetZipComment().size(), 65535u);

  // One byte appended puts the record out of reach.
  auto far = Engine(WriteArchive("far.zip", f.Build().bytes + "x"));
  far->IncompleteZipMode = izAssumeNotAZip;
  EXPECT_THROW(far->OpenArchive(), ENotAZipFile);
}

TEST_F(DirectoryReader, ExtraFieldAnnouncedButMissingIsDropped) {
  ZipFixture f;
  for (const char* name : {"one", "two", "three"}) {
    FixtureEntry e;
    e.name = name;
    e.content = name;
    // Taking the 9 bytes at their word would skip into the next central header and miss its
    // signature, so the reader has to notice that the next header follows at once.
    e.central_extra_length = 9;  // announced, not written
    f.Add(e);
  }
  f.entries[2].central_extra_length.reset();  // the last one is honest
  auto z = Engine(WriteArchive("extra.zip", f));
  z->ReadZip();
  ASSERT_EQ(z->Count(), 3);
  EXPECT_FALSE(z->Rebuilt);
  EXPECT_EQ(NamesOf(*z), (std::vector<std::string>{"one", "two", "three"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(z->EntryAt(i).ExtraFieldLength, 0) << i;
}

TEST_F(DirectoryReader, RebuildScanStartsAtByte14000ForExe) {
  // An archive without end record whose first entries lie in the first
  // 14000 bytes and whose last one lies behind them.
  ZipFixture f;
  // early.txt takes 30 + 9 + 5 = 44 bytes, the data of filler.bin runs from 84 to 15084, and the
  // header of late.txt starts there. A scan from 14000 begins amid the letters 'a', where no
  // signature can turn up, and finds late.txt alone.
  f.Stored("early.txt", "early").Stored("filler.bin", std::string(15000, 'a')).Stored("late.txt", "late");
  f.write_end = false;
  f.write_central = false;
  const std::string bytes = f.Build().bytes;
  struct Case {
    const char* name;
    std::vector<std::string> expected;
  } cases[] = {
      {"X.EXE", {"late.txt"}},
      {"x.exe", {"late.txt"}},
      {"X.zip", {"early.txt", "filler.bin", "late.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bytes are the same in each case, so the extension alone, in either letter case, moves
    // the start of the scan.
    auto z = Engine(WriteArchive(c.name, bytes));
    z->IncompleteZipMode = izAssumeBad;
    z->ReadZip();
    EXPECT_EQ(NamesOf(*z), c.expected);
  }
}

TEST_F(DirectoryReader, RebuildSkipsSignatureWithImplausibleVersion) {
  ZipFixture f;
  // A local signature followed by version bytes 0x14 0x0A: not a header.
  f.stub = std::string("junk PK\x03\x04\x14\x0A junk", 16);
  f.Stored("real.txt", "real");
  f.write_end = false;
  auto z = Engine(WriteArchive("v.zip", f));
  z->IncompleteZipMode = izAssumeBad;
  z->ReadZip();
  EXPECT_EQ(NamesOf(*z), (std::vector<std::string>{"real.txt"}));
  EXPECT_EQ(z->EntryAt(0).RelativeOffset, 16u);
}

TEST_F(DirectoryReader, RebuildWithoutAnyLocalHeaderFails) {
  auto z = Engine(WriteArchive("junk.zip", std::string(5000, 'j')));
  z->IncompleteZipMode = izAssumeBad;
  // A rebuild that finds no header is an error, not an empty archive. Unlike EIncompleteZip,
  // ReadZip lets this one out, after clearing the name and the entries.
  EXPECT_THROW(z->ReadZip(), EBadZipFile);
  EXPECT_EQ(z->ZipName(), "");
  EXPECT_EQ(z->Count(), 0);
}

TEST_F(DirectoryReader, CentralHeadersEnrichRebuiltEntries) {
  ZipFixture f = ThreeEntries();
  // Comment, external attributes and "version made by" have no place in a local header, so finding
  // them after the rebuild proves that the central headers were merged in.
  f.entries[0].comment = "first comment";
  f.entries[0].external_attributes = 0x21;
  f.entries[1].version_made_by = 0x031E;
  f.write_end = false;
  auto z = Engine(WriteArchive("merge.zip", f));
  z->IncompleteZipMode = izAssumeBad;
  z->ReadZip();
  ASSERT_EQ(z->Count(), 3);
  EXPECT_TRUE(z->Rebuilt);
  EXPECT_EQ(z->EntryAt(0).ExternalFileAttributes, 0x21u);
  EXPECT_EQ(z->EntryAt(1).VersionMadeBy, 0x031E);
  EXPECT_EQ(z->FileCommentAt(0), "first comment");
  EXPECT_EQ(z->EntryAt(1).RelativeOffset, f.Build().local_offsets[1]);
}

TEST_F(DirectoryReader, StubInFront) {
  ZipFixture f = ThreeEntries();
  f.entries[0].external_attributes = 0x21;
  f.entries[0].comment = "kept only when offsets agree";
  f.stub = "MZ" + std::string(19998, '\x90');
  {
    SCOPED_TRACE("offsets not adjusted: rebuilt from local headers, central data dropped");
    ZipFixture g = f;
    // The recorded offsets are now those of an archive without the stub: 0 for the first entry,
    // whose header lies at 20000. The scan finds it there, no central header names that offset,
    // and so its attributes and comment stay empty. The rebuild starts although izAssumeBad is not
    // set.
    g.offset_bias = -20000;
    auto z = Engine(WriteArchive("unadjusted.zip", g));
    z->ReadZip();
    ASSERT_EQ(z->Count(), 3);
    EXPECT_TRUE(z->Rebuilt);
    EXPECT_EQ(z->EntryAt(0).RelativeOffset, 20000u);
    EXPECT_EQ(z->EntryAt(0).ExternalFileAttributes, 0u);
    EXPECT_EQ(z->FileCommentAt(0), "");
  }
  {
    SCOPED_TRACE("offsets adjusted: read as it stands");
    auto z = Engine(WriteArchive("adjusted.zip", f));
    z->ReadZip();
    ASSERT_EQ(z->Count(), 3);
    EXPECT_FALSE(z->Rebuilt);
    EXPECT_EQ(z->EntryAt(0).ExternalFileAttributes, 0x21u);
    EXPECT_EQ(z->FileCommentAt(0), "kept only when offsets agree");
  }
}

TEST_F(DirectoryReader, DuplicateOffsetsRebuildFromLocalHeaders) {
  ZipFixture f = ThreeEntries();
  // Changes the offset written in the central header; the local header stays in its place, so the
  // scan still finds three entries.
  f.entries[1].offset = 0;  // claims the first entry's place
  auto z = Engine(WriteArchive("dup.zip", f));
  z->ReadZip();
  EXPECT_TRUE(z->Rebuilt);
  ASSERT_EQ(z->Count(), 3);
  // Each central header merges into the entry at its offset: the second
  // one lands on the first entry; the second entry keeps its local data.
  EXPECT_EQ(z->EntryAt(0).FullName(), "docs\\read me.txt");
  EXPECT_EQ(z->EntryAt(1).FullName(), "docs\\read me.txt");
  EXPECT_EQ(z->EntryAt(1).ExternalFileAttributes, 0u);
  EXPECT_EQ(z->EntryAt(2).FullName(), "docs\\");
}

TEST_F(DirectoryReader, FakeEndRecordInCommentFallsBackToScan) {
  ZipFixture inner = ThreeEntries();
  // The comment ends with a whole end record that points nowhere.
  std::string fake;
  // Signature, two disk numbers, two entry counts of 9, size 1000, offset 7, comment length 0: 22
  // bytes at the very end of the file. They pass the plausibility checks, so the search takes them
  // first; at offset 7 there is no central header, and that sends the reader to the local headers.
  testing::Put32(fake, 0x06054B50);
  testing::Put16(fake, 0);
  testing::Put16(fake, 0);
  testing::Put16(fake, 9);
  testing::Put16(fake, 9);
  testing::Put32(fake, 1000);
  testing::Put32(fake, 7);
  testing::Put16(fake, 0);
  ZipFixture f = inner;
  f.comment = "see: " + fake;
  auto z = Engine(WriteArchive("fake.zip", f));
  z->ReadZip();
  EXPECT_TRUE(z->Rebuilt);
  EXPECT_EQ(z->Count(), 3);
}

TEST_F(DirectoryReader, SecondDamagedLoadFailsAtOnce) {
  ZipFixture f = ThreeEntries();
  f.write_end = false;
  const std::string path = WriteArchive("noend.zip", f);
  auto z = Engine(path);
  z->IncompleteZipMode = izAssumeBad;
  z->ReadZip();
  ASSERT_EQ(z->Count(), 3);
  // The new date makes the cache stale. Without it OpenArchive would keep the first directory and
  // never come to the second rebuild, which this engine refuses.
  Touch(path, testing::kFixtureDosTime);
  EXPECT_THROW(z->OpenArchive(), EBadZipFile);
  EXPECT_EQ(z->Count(), 0);
}

TEST_F(DirectoryReader, CacheReloadsOnlyWhenTheFileDateChanges) {
  const std::string path = WriteArchive("c.zip", ThreeEntries());
  Touch(path, testing::kFixtureDosTime);
  auto z = Engine(path);
  z->ReadZip();
  // The same pointer after OpenArchive shows that the directory was kept, not read anew into an
  // equal one.
  TSortedZip* first = z->Directory;
  z->OpenArchive();
  EXPECT_EQ(z->Directory, first);
  z->CloseArchive();

  ZipFixture more = ThreeEntries();
  more.Stored("new.txt", "new");
  WriteFile(path, more.Build().bytes);
  Touch(path, testing::kFixtureDosTime);
  z->OpenArchive();
  EXPECT_EQ(z->Count(), 3) << "same date: the cache stands";
  z->CloseArchive();  // Windows refuses to change a file the reader holds
  Touch(path, testing::kFixtureDosTime + 4);  // eight seconds later
  z->OpenArchive();
  EXPECT_EQ(z->Count(), 4);
}

TEST_F(DirectoryReader, SortModeBuildsASeparateView) {
  ZipFixture f;
  f.Stored("b.txt", "22").Stored("A.txt", "1").Stored("c.txt", "333");
  auto z = Engine(WriteArchive("s.zip", f));
  z->ReadZip();
  z->ApplySortMode(ByName);
  EXPECT_NE(z->SortedView, z->Directory);
  EXPECT_EQ(NamesOf(*z), (std::vector<std::string>{"A.txt", "b.txt", "c.txt"}));
  z->ApplySortMode(ByUnCompressedSize);
  EXPECT_EQ(NamesOf(*z), (std::vector<std::string>{"c.txt", "b.txt", "A.txt"}));
  // With ByNone, SortedView is the Directory itself; under the other two modes it is an object of
  // its own. Code that releases both must tell these cases apart.
  z->ApplySortMode(ByNone);
  EXPECT_EQ(z->SortedView, z->Directory);
  EXPECT_EQ(z->SortMode, ByNone);
}

TEST_F(DirectoryReader, IndexOutOfRangeRaisesListError) {
  auto z = Engine(WriteArchive("a.zip", ThreeEntries()));
  z->ReadZip();
  for (int index : {-1, 3}) {
    try {
      z->FileNameAt(index);
      ADD_FAILURE() << index;
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "Index " + std::to_string(index) + " is out of range");
    }
  }
  EXPECT_THROW(z->DateTimeAt(3), EListError);
  EXPECT_THROW(z->FileCommentAt(3), EListError);
  EXPECT_THROW(z->SetFileCommentAt(-1, "x"), EListError);
}

TEST_F(DirectoryReader, DateTimeAtFallsBackToNowForInvalidDay) {
  ZipFixture f;
  FixtureEntry e;
  e.name = "feb30";
  // The upper 16 bits hold the date: years since 1980 from bit 9, month from bit 5, day below,
  // here 41, 2 and 30. February 30 fits the bit fields but is no date, so the conversion fails.
  e.dos_time = static_cast<uint32_t>(((2021 - 1980) << 9 | 2 << 5 | 30) << 16);
  f.Add(e).Stored("ok", "");
  auto z = Engine(WriteArchive("d.zip", f));
  z->ReadZip();
  const DateTime before = NowDateTime();
  EXPECT_GE(z->DateTimeAt(0), before - 1.0 / 86400);
  DateTime expected = 0;
  ASSERT_TRUE(DosDateTimeToDateTime(testing::kFixtureDosTime, &expected));
  EXPECT_EQ(z->DateTimeAt(1), expected);
}

TEST_F(DirectoryReader, CommentsHoldExactlyTheBytesThatAreThere) {
  ZipFixture f = ThreeEntries();
  // The lengths are given because a literal alone would end at its first 0 byte. The reader cuts
  // there: 4 stored bytes give an empty comment, 12 give the 7 of "archive".
  f.entries[0].comment = std::string("\0abc", 4);
  f.entries[1].comment = "entry comment";
  f.comment = std::string("archive\0tail", 12);
  auto z = Engine(WriteArchive("cm.zip", f));
  z->ReadZip();
  EXPECT_EQ(z->FileCommentAt(0), "");
  EXPECT_EQ(z->EntryAt(0).FileCommentLength, 0) << "the length follows the held text";
  EXPECT_EQ(z->FileCommentAt(1), "entry comment");
  EXPECT_EQ(z->EntryAt(1).FileCommentLength, 13);
  EXPECT_EQ(z->GetZipComment(), "archive");
  EXPECT_EQ(z->EndRecord.ZipCommentLength, 7);
  EXPECT_FALSE(z->EndRecord.CommentsChanged) << "loading is not changing";
  EXPECT_EQ(z->ArchiveStream, nullptr) << "closed again after loading a comment";

  // An end record that announces more comment than the file holds.
  std::string cut = ThreeEntries().Build().bytes;
  // Without a comment the last two bytes of the archive are the comment length, low byte first, so
  // this announces 50 bytes. 10 follow, and the text and the held length must both come down to
  // 10.
  cut[cut.size() - 2] = 50;
  cut += "ten bytes!";
  auto short_comment = Engine(WriteArchive("short.zip", cut));
  short_comment->ReadZip();
  EXPECT_EQ(short_comment->GetZipComment(), "ten bytes!");
  EXPECT_EQ(short_comment->EndRecord.ZipCommentLength, 10);
}

TEST_F(DirectoryReader, SettingCommentsMarksChangesOnlyWhenDifferent) {
  ZipFixture f = ThreeEntries();
  f.entries[0].comment = "old";
  f.comment = "zip comment";
  auto z = Engine(WriteArchive("cm.zip", f));
  z->ReadZip();
  z->SetFileCommentAt(0, "old");
  z->SetZipCommentText("zip comment");
  EXPECT_FALSE(z->EndRecord.CommentsChanged);
  z->SetFileCommentAt(1, "");
  EXPECT_FALSE(z->EndRecord.CommentsChanged);

  // Clearing a comment that was never loaded is a change.
  auto clear = Engine(WriteArchive("cm2.zip", f));
  clear->ReadZip();
  // The old text has not been asked for yet, so comparing with held text alone would find empty
  // against empty and miss the change; the stored comment has to count as well.
  clear->SetFileCommentAt(0, "");
  EXPECT_TRUE(clear->EndRecord.CommentsChanged);
  EXPECT_EQ(clear->EntryAt(0).FileCommentLength, 0);
  EXPECT_EQ(clear->FileCommentAt(0), "");

  z->SetFileCommentAt(0, "new");
  EXPECT_TRUE(z->EndRecord.CommentsChanged);
  EXPECT_EQ(z->FileCommentAt(0), "new");
  EXPECT_EQ(z->EntryAt(0).FileCommentLength, 3);
  z->SetZipCommentText("other");
  EXPECT_EQ(z->GetZipComment(), "other");
  EXPECT_EQ(z->EndRecord.ZipCommentLength, 5);
}

TEST_F(DirectoryReader, ArchiveCommentSetBeforeTheLoadSurvivesIt) {
  ZipFixture f = ThreeEntries();
  f.comment = "theirs";
  auto z = Engine(WriteArchive("c.zip", f));
  // No end record has been read at this point. The later load must replace neither the text nor
  // its length (4, not the 6 of "theirs"), and the change mark has to stay set.
  z->SetZipCommentText("mine");
  z->ReadZip();
  EXPECT_EQ(z->Count(), 3);
  EXPECT_EQ(z->GetZipComment(), "mine");
  EXPECT_EQ(z->EndRecord.ZipCommentLength, 4);
  EXPECT_TRUE(z->EndRecord.CommentsChanged);
}

TEST_F(DirectoryReader, ClearZipForgetsEverything) {
  auto z = Engine(WriteArchive("a.zip", ThreeEntries()));
  // Keeps the stream open after ReadZip, and the sort below makes SortedView an object of its own,
  // so ClearZip has a stream, a directory and a view to let go.
  z->KeepZipOpen = true;
  z->ReadZip();
  z->ApplySortMode(ByName);
  ASSERT_NE(z->ArchiveStream, nullptr);
  z->ClearZip();
  EXPECT_EQ(z->ArchiveStream, nullptr);
  EXPECT_EQ(z->Directory, nullptr);
  EXPECT_EQ(z->SortedView, nullptr);
  EXPECT_EQ(z->ZipName(), "");
  EXPECT_EQ(z->ArchiveDate, 0);
  EXPECT_EQ(z->Count(), 0);
}

TEST_F(DirectoryReader, ConfigurationFileStandsInForMissingEndRecord) {
  // The first volume of a blocks set has no end record; its configuration
  // file holds the central directory (from byte 0) and the end record.
  ZipFixture f = ThreeEntries();
  f.comment = "set comment";
  f.this_disk = 1;
  f.central_disk = 1;
  const testing::BuiltArchive built = f.Build();
  const std::string volume = built.bytes.substr(0, built.central_offset);
  // The end record in here still carries the offset for the undivided archive, while the directory
  // starts at byte 0 of this file, so the reader must not seek to the recorded value.
  std::string config = built.bytes.substr(built.central_offset);
  const std::string path = WriteArchive("set.zip", volume);
  WriteFile(dir_ / "set.zfc", config);
  auto z = Engine(path);
  z->IncompleteZipMode = izAssumeNotAZip;
  z->ReadZip();
  ASSERT_EQ(z->Count(), 3);
  // The end record says disk 1, but the open volume is the first, which counts as 0.
  EXPECT_EQ(z->CurrentDisk, 0);
  EXPECT_EQ(z->MultiMode(), mmBlocks);
  EXPECT_EQ(z->GetZipComment(), "set comment");
  EXPECT_FALSE(z->EndRecord.CommentsChanged);
  EXPECT_EQ(z->ZipName(), path);
}

TEST_F(DirectoryReader, MultiModeFollowsTheDrive) {
  ZipFixture f = ThreeEntries();
  f.this_disk = 2;
  f.central_disk = 2;
  for (auto& e : f.entries) e.disk = 2;
  const std::string bytes = f.Build().bytes;
  TempDir a, b;
  WriteFile(a / "DATA.ZIP", bytes);
  WriteFile(b / "DATA.ZIP", bytes);
  os_.MapDrive('A', a.path());
  os_.SetRemovable('A', true);
  os_.MapDrive('B', b.path());
  struct Case {
    std::string path;
    TMultiMode expected;
  } cases[] = {{"A:\\DATA.ZIP", mmSpan}, {"a:\\DATA.ZIP", mmSpan}, {"B:\\DATA.ZIP", mmBlocks},
               {WriteArchive("DATA.ZIP", bytes), mmBlocks}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto z = Engine(c.path);
    z->ReadZip();
    EXPECT_EQ(z->Count(), 3);
    EXPECT_EQ(z->MultiMode(), c.expected);
    EXPECT_EQ(z->CurrentDisk, 2);
  }
}

TEST_F(DirectoryReader, CentralDirectoryOnEarlierVolumeLeavesCurrentDiskOnIt) {
  const std::string last = WriteThreeBlockSet();
  auto z = Engine(last);
  z->ReadZip();
  ASSERT_EQ(z->Count(), 2);
  EXPECT_EQ(z->MultiMode(), mmBlocks);
  // The engine was given the last volume, but the central directory starts on the one before, so
  // the load moves ZipName there. Disks count from 0: set.002 is disk 1.
  EXPECT_EQ(z->ZipName(), dir_ / "set.002");
  EXPECT_EQ(z->CurrentDisk, 1) << "CurrentDisk names the volume that is open";
}

}  // namespace
}  // namespace tovik
