// Writing a new archive: the values every entry gets, the events of a run,
// the entries the writer declines, encryption, files that change while
// they are read, and failures that must never look like success.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/brevka.h"
#include "support/messages.h"
#include "support/zip_errors.h"
#include "writer_fixture.h"

namespace tovik::writer_test {
namespace {

using testing::PathExists;
using testing::ReadFile;
using testing::TextBytes;

// Packs small files from a temporary folder and judges the archive by its bytes on disk, parsed
// back by ParseArchive, as well as by the count Zip returns. The fixture points zip_ at out.zip at
// level 0; a test then sets options and handlers, fills FilesList, calls Zip and reads the result.
// A run is expected to leave FilesList empty, so a test that zips twice fills it again. Handlers
// double as probes: they record events, decline or rename entries, or change a source file in the
// middle of a run. Failures are injected through the platform object, and the failing runs must
// also leave no out.zip.
class NewArchive : public WriterTest {
 protected:
  // Level 0 stores data unchanged, so tests can work out exact offsets and sizes from name and
  // content lengths. Tests about compression set their own level.
  NewArchive() {
    zip_.SetZipName(Path("out.zip"));
    zip_.PackLevel = 0;
  }
  // A parse error is recorded but does not stop the test, so callers check the number of entries
  // before they index into them. Archives under another name go to ParseArchive directly.
  ParsedArchive Written() {
    ParsedArchive a = ParseArchive(ReadFile(Path("out.zip")));
    EXPECT_EQ(a.error, "");
    return a;
  }
  TBrevka zip_;
};

TEST_F(NewArchive, EmptyListWritesOnlyTheEndRecord) {
  // Starts at -1 so that a handler that was never called cannot pass for one called with 0.
  int completed = -1;
  zip_.OnZipComplete = [&](TUnBrevka&, int count) { completed = count; };
  EXPECT_EQ(zip_.Zip(), 0);
  EXPECT_EQ(completed, 0);
  const std::string bytes = ReadFile(Path("out.zip"));
  // 22 bytes is the fixed part of an end record with no comment. The check is fatal because the
  // next line reads the first four bytes.
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(U32(bytes, 0), 0x06054B50u);
  EXPECT_EQ(Written().total_entries, 0);
}

TEST_F(NewArchive, EntriesCarryTheValuesOfTheirFiles) {
  const std::string text = TextBytes(5000, 1);
  const std::string a = File("a.txt", text);
  const std::string empty = File("empty.dat", "");
  File("sub/inner.txt", "x");
  // The high word 0x5A8C is the date: 45 years after 1980, month 4, day 12. The low word 0x6B2A is
  // 13 hours, 25 minutes and 10 units of two seconds. Odd seconds could not be kept in this
  // format.
  const uint32_t kTime = 0x5A8C6B2A;  // 2025-04-12 13:25:20
  SetDosTime(a, kTime);
  zip_.SetRelativePaths(true);
  zip_.SetRootDir(dir_.path());
  // The trailing backslash makes the folder itself an entry, stored as "sub/". Its inner.txt is
  // not pulled in, so the run counts three entries, not four.
  zip_.FilesList = {a, empty, Path("sub\\")};
  EXPECT_EQ(zip_.Zip(), 3);

  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 3u);
  EXPECT_EQ(arc.total_entries, 3);
  EXPECT_EQ(arc.entries_here, 3);
  EXPECT_EQ(arc.this_disk, 0);
  EXPECT_EQ(arc.cd_disk, 0);
  EXPECT_EQ(arc.comment, "");

  const ParsedEntry& file = arc.entries[0];
  EXPECT_EQ(file.name, "a.txt");
  EXPECT_EQ(file.offset, 0u);
  EXPECT_EQ(file.version_made_by, 20);
  EXPECT_EQ(file.version_needed, 20);
  // Flags of 0 leave bit 3 clear as well: no data descriptor follows the data, so the local header
  // itself must hold the final CRC and sizes.
  EXPECT_EQ(file.flags, 0);
  EXPECT_EQ(file.dos_time, kTime);
  EXPECT_EQ(file.internal, 0);  // stored
  EXPECT_EQ(file.external, platform_.GetAttributes(a));
  EXPECT_EQ(file.disk, 0);
  EXPECT_EQ(file.extra, "");
  EXPECT_EQ(StoredContent(file), text);

  EXPECT_EQ(arc.entries[1].name, "empty.dat");
  EXPECT_EQ(arc.entries[1].crc, 0u);
  EXPECT_EQ(arc.entries[1].uncompressed, 0u);
  // The second entry starts right after the first: a 30-byte fixed header, 5 bytes of name and
  // 5000 stored bytes put it at 5035.
  EXPECT_EQ(arc.entries[1].offset, 30u + 5 + 5000);

  const ParsedEntry& folder = arc.entries[2];
  EXPECT_EQ(folder.name, "sub/");
  EXPECT_EQ(folder.method, 0);
  EXPECT_EQ(folder.flags, 0);
  EXPECT_EQ(folder.crc, 0u);
  EXPECT_EQ(folder.compressed, 0u);
  EXPECT_EQ(folder.internal, 2);
  // Only the directory bit is tested, as the system may set other attributes on a folder.
  EXPECT_NE(folder.external & platform::kAttrDirectory, 0u);
  EXPECT_EQ(folder.dos_time, platform_.GetDosTime(Path("sub")));

  // The placeholder was rewritten in place with the final values.
  for (const ParsedEntry& e : arc.entries) {
    EXPECT_EQ(e.local_name, e.name);
    EXPECT_EQ(e.local_crc, e.crc) << e.name;
    EXPECT_EQ(e.local_compressed, e.compressed) << e.name;
    EXPECT_EQ(e.local_uncompressed, e.uncompressed) << e.name;
    EXPECT_EQ(e.local_flags, e.flags) << e.name;
    EXPECT_EQ(e.local_method, e.method) << e.name;
    EXPECT_EQ(e.local_time, e.dos_time) << e.name;
    EXPECT_EQ(e.local_version, 20) << e.name;
  }
}

TEST_F(NewArchive, EventsFollowTheRun) {
  const std::string a = File("a.txt", TextBytes(70000, 2));
  const std::string b = File("b.txt", "bee");
  std::vector<std::string> seen;
  int last_total = -1;
  std::vector<int> file_percents;
  zip_.OnStartZipInfo = [&](TUnBrevka&, int n, int64_t total, TEndCentral&, bool&) {
    seen.push_back("info " + std::to_string(n) + " " + std::to_string(total));
  };
  zip_.OnStartZip = [&](TUnBrevka&, const std::string& name, TZipHeaderInfo&, bool&) {
    seen.push_back("start " + name);
  };
  zip_.OnEndZip = [&](TUnBrevka&, const std::string& name, int64_t usize, int64_t csize, int64_t zip_size) {
    seen.push_back("end " + name + " " + std::to_string(usize) + " " + std::to_string(csize) + " " +
                   std::to_string(zip_size));
  };
  zip_.OnZipComplete = [&](TUnBrevka&, int n) { seen.push_back("complete " + std::to_string(n)); };
  zip_.OnTotalPercentDone = [&](TUnBrevka&, int p) { last_total = p; };
  zip_.OnFilePercentDone = [&](TUnBrevka&, int p) { file_percents.push_back(p); };
  zip_.FilesList = {a, b};
  EXPECT_EQ(zip_.Zip(), 2);

  // The last number of an "end" event is the archive's length so far, before any central
  // directory: 30 + 5 + 70000 = 70035 after the first file, then 60 + 10 + 70003 = 70073 after the
  // second.
  const std::vector<std::string> expected = {
      "info 2 70003",
      "start " + a,
      "end " + a + " 70000 70000 " + std::to_string(30 + 5 + 70000),
      "start " + b,
      "end " + b + " 3 3 " + std::to_string(2 * 30 + 10 + 70003),
      "complete 2"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(last_total, 100);
  // Fatal, because front() and back() on an empty vector are undefined.
  ASSERT_FALSE(file_percents.empty());
  EXPECT_EQ(file_percents.back(), 100);
  // 32768 / 70000 is 46.8 percent, so the expected 47 also pins down rounding to the nearest
  // number; cutting off would give 46.
  EXPECT_EQ(file_percents.front(), 47);  // 32768 of 70000
  EXPECT_TRUE(zip_.FilesList.empty());
}

TEST_F(NewArchive, StopNowCancelsBeforeAnythingIsKept) {
  const std::string a = File("a.txt", "data");
  zip_.OnStartZipInfo = [](TUnBrevka&, int, int64_t, TEndCentral&, bool& stop) { stop = true; };
  bool completed = false;
  zip_.OnZipComplete = [&](TUnBrevka&, int) { completed = true; };
  zip_.FilesList = {a};
  // A try block rather than EXPECT_THROW, because the message is checked too. FAIL ends the test
  // when nothing is thrown, and an exception of another type passes the catch and is reported by
  // the test framework.
  try {
    zip_.Zip();
    FAIL() << "no error";
  } catch (const EUserCanceled& e) {
    EXPECT_STREQ(e.what(), "User canceled Zip operation");
  }
  EXPECT_FALSE(completed);
  EXPECT_FALSE(PathExists(Path("out.zip")));
  EXPECT_TRUE(zip_.FilesList.empty());
}

TEST_F(NewArchive, DeclinedFilesLeaveNothingBehind) {
  // Two files with one stored name; a file the handler skips; a file the
  // handler renames onto a name that a later file then also claims.
  const std::string first = File("one/same.txt", "first");
  // Relative paths are not switched on here, so only the last part of a path is stored and both
  // files come down to "same.txt".
  const std::string second = File("two/same.txt", "second, longer");
  const std::string skipped = File("skip.txt", "skipped");
  const std::string renamed = File("rename.txt", "renamed");
  const std::string claims = File("three/new.txt", "late");
  std::vector<std::string> refused;
  zip_.OnSkippingFile = [&](TUnBrevka&, TSkipReason reason, const std::string& name, int index, bool&) {
    EXPECT_EQ(reason, srNoOverwrite);
    EXPECT_EQ(index, -1);
    refused.push_back(name);
  };
  zip_.OnStartZip = [&](TUnBrevka&, const std::string& name, TZipHeaderInfo& header, bool& skip) {
    if (name == skipped) skip = true;
    // Only the stored name changes; the data still comes from rename.txt. The duplicate check must
    // therefore compare the names as handlers leave them, or the later three/new.txt would get in
    // as a second "new.txt".
    if (name == renamed) header.SetFileName("new.txt");
  };
  zip_.FilesList = {first, second, skipped, renamed, claims};
  EXPECT_EQ(zip_.Zip(), 2);

  EXPECT_EQ(refused, (std::vector<std::string>{second, claims}));
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 2u);
  EXPECT_EQ(StoredContent(arc.entries[0]), "first");
  EXPECT_EQ(arc.entries[1].name, "new.txt");
  EXPECT_EQ(arc.entries[1].local_name, "new.txt");
  EXPECT_EQ(StoredContent(arc.entries[1]), "renamed");
  // The declined files' sizes left the total.
  EXPECT_EQ(zip_.TotalBytes, 5 + 7);
  // Offset 43 is the first entry's header, its 8-byte name and 5 bytes of data, so the declined
  // file between the two left no gap.
  EXPECT_EQ(arc.entries[1].offset, 30u + 8 + 5);
}

// Names that differ only in letter case are two files where the system's
// names are case-sensitive (both are stored) and one file where they are
// not (the second is declined as a duplicate).
TEST_F(NewArchive, NamesDifferingOnlyInCaseFollowTheSystem) {
  const std::string lower = File("a/read.me", "lower");
  const std::string upper = File("b/READ.ME", "upper");
  int refused = 0;
  zip_.OnSkippingFile = [&](TUnBrevka&, TSkipReason, const std::string&, int, bool&) { ++refused; };
  zip_.FilesList = {lower, upper};
  const bool distinct = platform::Current().CaseSensitiveNames();
  EXPECT_EQ(zip_.Zip(), distinct ? 2 : 1);
  EXPECT_EQ(refused, distinct ? 0 : 1);
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), distinct ? 2u : 1u);
  EXPECT_EQ(arc.entries[0].name, "read.me");
  if (distinct) {
    EXPECT_EQ(arc.entries[1].name, "READ.ME");
  }
}

// Where names are UTF-8 bytes, a non-ASCII name carries flag bit 11 in both
// headers; ASCII names never do, and a system with code pages never sets it.
TEST_F(NewArchive, Utf8NamesAreMarked) {
  // The escapes are the two UTF-8 bytes of an accented e, which keeps the test independent of the
  // source file's encoding. The dot ends the last escape, since it is not a hex digit.
  const std::string accented = File("caf\xC3\xA9.txt", "x");
  const std::string plain = File("plain.txt", "y");
  zip_.FilesList = {accented, plain};
  ASSERT_EQ(zip_.Zip(), 2);
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 2u);
  const uint16_t expected = platform::Current().NamesAreUtf8() ? 0x0800 : 0;
  EXPECT_EQ(arc.entries[0].flags & 0x0800, expected);
  EXPECT_EQ(arc.entries[0].local_flags & 0x0800, expected);
  EXPECT_EQ(arc.entries[1].flags & 0x0800, 0);
}

// Fails opening one file for reading a number of times.
class OpenFailingPlatform : public testing::TestPlatform {
 public:
  std::string path;
  // Refusals still to come. Each refused open takes one off, so 3 refuses three times and lets the
  // fourth attempt through.
  int failures = 0;
  std::unique_ptr<platform::File> OpenFile(const std::string& p, platform::OpenMode mode,
                                           std::string* error) override {
    // Only reads of this exact path are refused, so opening the archive for writing is untouched.
    if (p == path && mode == platform::OpenMode::kRead && failures > 0) {
      --failures;
      if (error) *error = "locked";
      return nullptr;
    }
    return TestPlatform::OpenFile(p, mode, error);
  }
};

TEST(NewArchiveOpenErrors, RetryOrLeaveOut) {
  struct Case {
    int failures;
    bool retry;
    int written;
    // The handler is asked again after every failed attempt: three failures with retry give three
    // events and one entry, while a single failure without retry gives one event and an empty
    // archive.
    int events;
  } cases[] = {{1, true, 1, 1}, {1, false, 0, 1}, {3, true, 1, 3}};
  for (const Case& c : cases) {
    // The order of these locals matters: they are destroyed in reverse, so the engine and the
    // folder go first, then the scope, and last the platform object it points to.
    OpenFailingPlatform os;
    platform::ScopedPlatform scoped(&os);
    testing::TempDir dir;
    const std::string file = dir / "locked.txt";
    testing::WriteFile(file, "content");
    os.path = file;
    os.failures = c.failures;
    TBrevka zip;
    zip.PackLevel = 0;
    zip.SetZipName(dir / "out.zip");
    int events = 0;
    zip.OnSkippingFile = [&](TUnBrevka&, TSkipReason reason, const std::string& name, int index, bool& retry) {
      EXPECT_EQ(reason, srFileOpenError);
      EXPECT_EQ(name, file);
      EXPECT_EQ(index, -1);
      ++events;
      retry = c.retry;
    };
    zip.FilesList = {file};
    EXPECT_EQ(zip.Zip(), c.written) << c.failures << c.retry;
    EXPECT_EQ(events, c.events);
    const ParsedArchive arc = ParseArchive(ReadFile(dir / "out.zip"));
    EXPECT_EQ(arc.error, "");
    EXPECT_EQ(arc.entries.size(), static_cast<size_t>(c.written));
    if (c.written == 0) {
      EXPECT_EQ(ReadFile(dir / "out.zip").size(), 22u);  // no header left
    }
  }
}

TEST_F(NewArchive, NoCompressListStoresMatchingNamesWhateverTheirCase) {
  // Both files hold the same bytes, so only the name can explain why one is stored and the other
  // deflated.
  const std::string packed = File("inner.ZIP", TextBytes(20000, 3));
  const std::string text = File("notes.txt", TextBytes(20000, 3));
  zip_.PackLevel = 6;
  zip_.NoCompressList = {"*.zip"};
  zip_.FilesList = {packed, text};
  EXPECT_EQ(zip_.Zip(), 2);
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), 2u);
  EXPECT_EQ(arc.entries[0].method, 0);
  EXPECT_EQ(arc.entries[0].internal, 0);
  EXPECT_EQ(arc.entries[1].method, 8);
  EXPECT_LT(arc.entries[1].compressed, 20000u);
}

TEST_F(NewArchive, DeflatedEntriesCarryTheLevelHintAndTheTextGuess) {
  const std::string text = File("notes.txt", TextBytes(30000, 11));
  // The long run of zeros makes the file compress well, so it is deflated like the text, yet it
  // must not be guessed to be text.
  const std::string binary = File("data.bin", std::string(20000, '\0') + testing::RandomBytes(100, 12));
  struct Case {
    int level;
    // Bit 2 alone is 4 and goes with levels 1 and 2; bit 1 alone is 2 and goes with 8 and up;
    // level 6 sets neither.
    uint16_t hint;  // flag bits 1 and 2
  } cases[] = {{1, 4}, {2, 4}, {6, 0}, {8, 2}, {9, 2}, {12, 2}};  // above 9 counts as 9
  for (const Case& c : cases) {
    const std::string name = "level" + std::to_string(c.level) + ".zip";
    zip_.SetZipName(Path(name));
    zip_.PackLevel = c.level;
    zip_.FilesList = {text, binary};
    ASSERT_EQ(zip_.Zip(), 2) << c.level;
    const ParsedArchive arc = ParseArchive(ReadFile(Path(name)));
    ASSERT_EQ(arc.error, "");
    ASSERT_EQ(arc.entries.size(), 2u);
    for (const ParsedEntry& e : arc.entries) {
      EXPECT_EQ(e.method, 8) << c.level << e.name;
      // The whole flag word is compared, not just the hint bits, so any other flag, such as
      // encryption or UTF-8, fails the test.
      EXPECT_EQ(e.flags, c.hint) << c.level << e.name;
      EXPECT_EQ(e.local_flags, c.hint) << c.level << e.name;
      EXPECT_EQ(e.version_needed, 20) << c.level << e.name;
    }
    EXPECT_EQ(arc.entries[0].internal, 1) << c.level;  // text
    EXPECT_EQ(arc.entries[1].internal, 0) << c.level;  // binary
    EXPECT_EQ(arc.entries[0].uncompressed, 30000u);
    EXPECT_EQ(arc.entries[0].crc, CrcOf(TextBytes(30000, 11)));
    EXPECT_LT(arc.entries[0].compressed, 30000u);
  }
  // An entry the compressor stores whole keeps the level's hint.
  const std::string noise = File("noise.bin", testing::RandomBytes(5000, 13));
  for (const Case& c : cases) {
    zip_.SetZipName(Path("noise" + std::to_string(c.level) + ".zip"));
    zip_.PackLevel = c.level;
    zip_.FilesList = {noise};
    ASSERT_EQ(zip_.Zip(), 1) << c.level;
    const ParsedArchive arc = ParseArchive(ReadFile(zip_.ZipName()));
    ASSERT_EQ(arc.entries.size(), 1u);
    EXPECT_EQ(arc.entries[0].method, 0) << c.level;
    EXPECT_EQ(arc.entries[0].flags, c.hint) << c.level;
    EXPECT_EQ(StoredContent(arc.entries[0]), testing::RandomBytes(5000, 13)) << c.level;
  }
  // Levels of 0 and below store.
  for (int level : {0, -1}) {
    zip_.SetZipName(Path("level" + std::to_string(level) + ".zip"));
    zip_.PackLevel = level;
    zip_.FilesList = {text};
    ASSERT_EQ(zip_.Zip(), 1) << level;
    const ParsedArchive arc = ParseArchive(ReadFile(zip_.ZipName()));
    ASSERT_EQ(arc.entries.size(), 1u);
    EXPECT_EQ(arc.entries[0].method, 0) << level;
    // Unlike the noise entries above, which are also stored but at level 1 carry hint 4, an entry
    // that was never meant for the compressor has no hint.
    EXPECT_EQ(arc.entries[0].flags, 0) << level;
    EXPECT_EQ(StoredContent(arc.entries[0]), TextBytes(30000, 11)) << level;
  }
}

TEST_F(NewArchive, PasswordEncryptsWithAFreshHeaderEachTime) {
  const std::string content = TextBytes(3000, 4);
  const std::string a = File("a.txt", content);
  zip_.Password = "secret";
  zip_.FilesList = {a};
  ASSERT_EQ(zip_.Zip(), 1);
  const ParsedArchive first = Written();
  ASSERT_EQ(first.entries.size(), 1u);
  const ParsedEntry& e = first.entries[0];
  EXPECT_EQ(e.flags & 1, 1);
  EXPECT_EQ(e.local_flags & 1, 1);
  // The 12-byte encryption header counts as compressed data, so 3000 bytes of content give 3012.
  // The CRC below is still that of the plain content.
  EXPECT_EQ(e.compressed, content.size() + 12);
  EXPECT_EQ(e.crc, CrcOf(content));
  EXPECT_EQ(StoredContent(e, "secret"), content);

  zip_.SetZipName(Path("again.zip"));
  zip_.FilesList = {a};
  ASSERT_EQ(zip_.Zip(), 1);
  const ParsedArchive second = ParseArchive(ReadFile(Path("again.zip")));
  ASSERT_EQ(second.entries.size(), 1u);
  // Password and content are the same in both runs, so a repeated header would give the same
  // encrypted bytes throughout.
  EXPECT_NE(second.entries[0].data.substr(0, 12), e.data.substr(0, 12));
  EXPECT_NE(second.entries[0].data, e.data);
}

TEST_F(NewArchive, EncryptionHeadersNeverRepeatWithinARun) {
  // A thousand headers written in one run, most within one tick of any
  // clock: their ten random bytes must all differ, or entries under the
  // same password would share a key stream.
  constexpr size_t kFiles = 1000;
  // Equal contents give equal CRCs, so the check byte is the same in every header and only the
  // random bytes can tell the headers apart.
  for (size_t i = 0; i < kFiles; ++i) zip_.FilesList.push_back(File("f\\" + std::to_string(i), "same"));
  zip_.Password = "pw";
  ASSERT_EQ(zip_.Zip(), static_cast<int>(kFiles));
  const ParsedArchive arc = Written();
  ASSERT_EQ(arc.entries.size(), kFiles);
  std::set<std::string> randoms;
  for (const ParsedEntry& e : arc.entries) {
    ASSERT_GE(e.data.size(), 12u);
    uint8_t header[12];
    for (int i = 0; i < 12; ++i) header[i] = static_cast<uint8_t>(e.data[static_cast<size_t>(i)]);
    ZipKeys keys;
    // Decrypting moves the keys on, so they are set up afresh from the password for each entry.
    keys.InitKeys("pw");
    keys.DecryptBuffer(header, sizeof header);
    EXPECT_EQ(header[11], static_cast<uint8_t>(e.crc >> 24)) << e.name;
    // Only the first ten bytes go into the set. A repeated value collapses into one element, so a
    // size of 1000 proves that all differ.
    randoms.insert(std::string(reinterpret_cast<const char*>(header), 10));
  }
  EXPECT_EQ(randoms.size(), kFiles);
}

TEST_F(NewArchive, OnEncryptTakesOnlyTheData) {
  const std::string content = TextBytes(40000, 5);
  const std::string a = File("a.txt", content);
  int64_t handed = 0;
  zip_.Password = "pw";
  // A handler that leaves the bytes as they are: the data then stands in
  // clear behind a header the built-in cipher made.
  zip_.OnEncrypt = [&](TUnBrevka&, uint8_t*, int length, const std::string& password) {
    EXPECT_EQ(password, "pw");
    handed += length;
  };
  zip_.FilesList = {a};
  ASSERT_EQ(zip_.Zip(), 1);
  // The lengths are summed because the data may arrive in several pieces. 40000 rather than 40012
  // shows that the header never reached the handler.
  EXPECT_EQ(handed, 40000);
  // Copied by value, since the archive returned by Written() is gone at the end of this statement.
  const ParsedEntry e = Written().entries.at(0);
  uint8_t header[12];
  for (int i = 0; i < 12; ++i) header[i] = static_cast<uint8_t>(e.data[static_cast<size_t>(i)]);
  ZipKeys keys;
  // The last header byte, once decrypted, must equal the top byte of the CRC; this is how a reader
  // recognises a wrong password.
  EXPECT_EQ(keys.CheckEncryptionHeader("pw", header), static_cast<uint8_t>(e.crc >> 24));
  EXPECT_EQ(e.data.substr(12), content);
}

TEST_F(NewArchive, SizesAreTheBytesReallyRead) {
  // The file grows or shrinks after it was opened and its size taken.
  struct Case {
    const char* label;
    size_t final_size;
  } cases[] = {{"grows", 6000}, {"shrinks", 1000}};
  for (const Case& c : cases) {
    const std::string path = File(std::string(c.label) + ".txt", TextBytes(4000, 6));
    const std::string final_content = TextBytes(c.final_size, 7);
    // The handler refers to locals of this turn of the loop, so it is set again in each turn
    // before Zip can call it.
    zip_.OnStartZip = [&](TUnBrevka&, const std::string&, TZipHeaderInfo&, bool&) {
      Overwrite(path, final_content);
    };
    zip_.SetZipName(Path(std::string(c.label) + ".zip"));
    zip_.FilesList = {path};
    ASSERT_EQ(zip_.Zip(), 1) << c.label;
    const ParsedArchive arc = ParseArchive(ReadFile(Path(std::string(c.label) + ".zip")));
    ASSERT_EQ(arc.error, "") << c.label;
    // The 4000 bytes seen at the start must not survive in the headers: 6000 or 1000 is expected,
    // and the new content has to match as well.
    EXPECT_EQ(arc.entries.at(0).uncompressed, c.final_size) << c.label;
    EXPECT_EQ(arc.entries.at(0).compressed, c.final_size) << c.label;
    EXPECT_EQ(StoredContent(arc.entries.at(0)), final_content) << c.label;
  }
}

TEST_F(NewArchive, EncryptedFileChangedBetweenPassesRaises) {
  const std::string path = File("moving.dat", TextBytes(100000, 8));
  zip_.Password = "pw";
  bool changed = false;
  // After the first stored piece of the second pass, a later byte changes.
  zip_.OnFilePercentDone = [&](TUnBrevka&, int) {
    // The change is made once only: flipping the same bits a second time would restore the byte
    // and hide the change.
    if (changed) return;
    changed = true;
    std::string bytes = ReadFile(path);
    // The file keeps its length, so comparing sizes could not reveal the change; only the content
    // differs.
    bytes[90000] = static_cast<char>(bytes[90000] ^ 0x55);
    Overwrite(path, bytes);
  };
  zip_.FilesList = {path};
  // The encryption header carries a CRC byte and stands before the data, so the CRC comes from a
  // first pass. If the second pass reads other bytes, that header no longer fits them and the run
  // must fail.
  EXPECT_THROW(zip_.Zip(), EReadError);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(PathExists(Path("out.zip")));
}

TEST_F(NewArchive, ArchiveBitsAreClearedOnlyAfterSuccess) {
  const std::string a = File("a.txt", "alpha");
  zip_.ResetArchiveBitOnZip = true;

  // The final close of the archive fails: nothing is marked as archived.
  platform_.fail_write_match = "out.zip";
  // The limit of 1048576 bytes is far above this tiny archive, so every write succeeds and only
  // the close reports an error.
  platform_.fail_write_after = 1 << 20;
  platform_.fail_close = true;
  zip_.FilesList = {a};
  EXPECT_THROW(zip_.Zip(), EWriteError);
  EXPECT_FALSE(PathExists(Path("out.zip")));
  EXPECT_EQ(platform_.archive_bit_cleared.count(a), 0u);

  // With the failure switched off, the same engine object must work again, and only now may the
  // archive bit of the source be cleared.
  platform_.fail_write_match.clear();
  platform_.fail_close = false;
  zip_.FilesList = {a};
  EXPECT_EQ(zip_.Zip(), 1);
  EXPECT_EQ(platform_.archive_bit_cleared.count(a), 1u);
  EXPECT_EQ(platform_.GetAttributes(a) & platform::kAttrArchive, 0u);
}

TEST_F(NewArchive, AFullDiskIsNotEnoughRoom) {
  const std::string big = File("big.dat", TextBytes(50000, 9));
  platform_.fail_write_match = "out.zip";
  // The local header takes 30 + 7 = 37 bytes, so the limit of 100 falls within the 50000 bytes of
  // file data.
  platform_.fail_write_after = 100;
  zip_.FilesList = {big};
  try {
    zip_.Zip();
    FAIL() << "no error";
  } catch (const ENotEnoughRoom& e) {
    EXPECT_STREQ(e.what(), "Not enough room to write archive");
  }
  EXPECT_FALSE(PathExists(Path("out.zip")));
}

TEST_F(NewArchive, FilesOf4GiBAreRefusedBeforeAnythingWraps) {
  const std::string huge = File("huge.bin", "");
  std::error_code ec;
  std::string native = huge;
  // The test's paths use backslashes, while std::filesystem needs forward slashes outside Windows;
  // on Windows the path is used as it stands.
  for (char& ch : native)
    if (ch == '\\') ch = '/';
#ifdef _WIN32
  native = huge;
#endif
  // All ones (4 GiB - 1) would read as the sign of a ZIP64 field: refused too.
  for (const uint64_t size : {(uint64_t{1} << 32) + 1, uint64_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(size);
    // Extends the file without writing 4 GiB of data. The error code overload does not throw on a
    // file system that refuses, so the test can be skipped instead of failing.
    std::filesystem::resize_file(native, size, ec);
    if (ec) GTEST_SKIP() << "no sparse file of 4 GiB here: " << ec.message();
    zip_.FilesList = {huge};
    // Cut to 32 bits, the first size, 4294967297, would be recorded as 1, so the refusal has to
    // come before any size is narrowed.
    EXPECT_THROW(zip_.Zip(), EArchiveLimit);
    EXPECT_FALSE(PathExists(Path("out.zip")));
  }
}

}  // namespace
}  // namespace tovik::writer_test
