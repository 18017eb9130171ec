// Extracting entries: selection, where files land (and that nothing lands
// outside the destination), existing files, read-only targets, passwords,
// CRC failures, unknown methods, attributes and dates, failures that leave
// the run, progress, multi-volume sets, and the test-only mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/brevka.h"
#include "platform/file_stream.h"
#include "reader/extraction_rules.h"
#include "reader_fixture.h"
#include "support/zip_errors.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tovik {
namespace {

using testing::FixtureEntry;
using testing::PathExists;
using testing::ReadFile;
using testing::ReaderTest;
using testing::TempDir;
using testing::WriteFile;
using testing::ZipFixture;

// Records the events of a run.
struct Events {
  std::vector<std::string> ended;  // OnEndUnZip names
  std::vector<std::pair<TSkipReason, std::string>> skipped;
  std::vector<int> bad_crc;  // entry indexes
  // -1 marks an event that never came; 0 is a valid report, as for an empty FilesList.
  int started_files = -1;
  int64_t started_bytes = -1;
  int completed = -1;
  std::vector<int> file_percent, total_percent;

  // The handlers capture this, so the Events object must stay in place for as long as the engine
  // can raise events. They leave the reference parameters alone, so recording does not steer the
  // run. A handler set earlier for one of these five events is replaced; others stay.
  void Attach(TUnBrevka& z) {
    z.OnEndUnZip = [this](TUnBrevka&, int, const std::string& name) { ended.push_back(name); };
    z.OnSkippingFile = [this](TUnBrevka&, TSkipReason reason, const std::string& name, int, bool&) {
      skipped.emplace_back(reason, name);
    };
    z.OnBadCRC = [this](TUnBrevka&, uint32_t, uint32_t, int index) { bad_crc.push_back(index); };
    z.OnStartUnZipInfo = [this](TUnBrevka&, int files, int64_t bytes, bool&) {
      started_files = files;
      started_bytes = bytes;
    };
    z.OnUnZipComplete = [this](TUnBrevka&, int count) { completed = count; };
  }
};

// Windows refuses to delete a read-only file, Linux does not: the engine
// must not depend on the difference. Also records every attribute value the
// engine sets, before the system maps it.
class WindowsDeleteRules : public testing::TestPlatform {
 public:
  bool RemoveFile(const std::string& path) override {
    // The invalid value is ruled out before the bit test, so a path without attributes goes on to
    // the base class, while a read-only file is refused before the real delete, which Linux would
    // let through.
    const uint32_t attributes = GetAttributes(path);
    if (attributes != platform::kAttrInvalid && (attributes & platform::kAttrReadOnly)) return false;
    return TestPlatform::RemoveFile(path);
  }
  bool SetAttributes(const std::string& path, uint32_t attributes) override {
    // Noted before the call, so the list holds what the engine asked for even where the system
    // cannot express it.
    attributes_set.emplace_back(path, attributes);
    return TestPlatform::SetAttributes(path, attributes);
  }
  std::vector<std::pair<std::string, uint32_t>> attributes_set;
};

class Extraction : public ReaderTest {
 protected:
  // Relies on Engine setting the destination to the out folder below dir_; tests that call
  // SetDestDir build their own paths.
  std::string Out(const std::string& relative) const { return dir_ / ("out\\" + relative); }
};

TEST(TargetFolder, StaysBelowTheDestination) {
  struct Case {
    const char* dest;
    const char* root;
    const char* folder;
    const char* expected;
  } cases[] = {
      {"D:\\out", "", "docs\\", "D:\\out\\docs\\"},
      {"D:\\out", "", "C:\\data\\", "D:\\out\\data\\"},
      {"D:\\out", "", "..\\..\\x\\", "D:\\out\\x\\"},
      {"D:\\out", "", "C:x\\", "D:\\out\\x\\"},
      {"D:\\out", "", "C:..\\", "D:\\out\\"},
      {"D:\\out", "", ".. \\", "D:\\out\\"},
      {"D:\\out", "", ".\\..\\", "D:\\out\\"},
      {"D:\\out", "", "\\etc\\", "D:\\out\\etc\\"},
      {"D:\\out", "", "\\\\server\\share\\", "D:\\out\\server\\share\\"},
      {"D:\\out", "", "a\\. .\\...\\b\\", "D:\\out\\a\\b\\"},
      {"D:\\out", "", "a\\..\\..\\..\\b\\", "D:\\out\\a\\b\\"},
      {"D:\\out", "project\\", "project\\src\\", "D:\\out\\src\\"},
      {"D:\\out", "project\\", "PROJECT\\src\\", "D:\\out\\src\\"},
      {"D:\\out", "project\\", "other\\", "D:\\out\\other\\"},
      {"D:\\out", "project\\", "project\\", "D:\\out\\"},
      // Only the engine's own callers leave the destination empty.
      {"", "", "C:\\data\\", "C:\\data\\"},
      {"", "", "C:\\..\\data\\", "C:\\data\\"},
      {"", "", "docs\\", "\\docs\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(TargetFolderFor(c.dest, c.root, c.folder), c.expected);
  }
}

TEST(TargetFolder, DeviceNames) {
  // The name is judged without regard to case, up to its first dot and without trailing blanks:
  // aux.tar.gz counts as aux, "PRN " as PRN. COM and LPT need a single digit from 1 to 9, so COM0,
  // COM10 and a bare LPT are ordinary names.
  for (const char* name : {"CON", "con.txt", "Nul", "aux.tar.gz", "PRN ", "COM1", "lpt9.log", "CONIN$"})
    EXPECT_TRUE(IsDeviceName(name)) << name;
  for (const char* name : {"CONSOLE", "COM0", "COM10", "LPT", "xaux.txt", "readme.txt", ""})
    EXPECT_FALSE(IsDeviceName(name)) << name;
}

TEST_F(Extraction, UnsafeNamesLandBelowTheDestination) {
  ZipFixture f;
  for (const char* name : {"C:x/a", "C:../b", ".. /c", "./../d", "/etc/x", "../evil.txt", "C:/y", "a/../../e"})
    f.Stored(name, name);
  auto z = Engine(WriteArchive("names.zip", f));
  // With RecreateDirs off the folder parts would not reach the disk, and the names would not be
  // put to the test.
  z->RecreateDirs = true;
  EXPECT_EQ(z->UnZip(), 8);
  // Lists the files below dir_, not just below out, so ../evil.txt landing one level up would show
  // as evil.txt. Sorting makes the comparison independent of the order in which folders are read.
  std::vector<std::string> files = FilesBelow();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"names.zip", "out/a/e", "out/b", "out/c", "out/d", "out/etc/x",
                                             "out/evil.txt", "out/x/a", "out/y"}));
  EXPECT_EQ(ReadFile(Out("etc\\x")), "/etc/x");
}

TEST_F(Extraction, SelectionByFilesList) {
  ZipFixture f;
  f.Stored("docs/readme.txt", "r").Stored("docs/notes.txt", "n").Stored("src/main.c", "m");
  const std::string path = WriteArchive("sel.zip", f);
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> extracted;
  } cases[] = {
      {{}, {}},
      {{"DOCS\\README.TXT"}, {"readme.txt"}},
      {{"docs\\*"}, {"readme.txt", "notes.txt"}},
      {{"*.c", "docs\\n*"}, {"notes.txt", "main.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "empty list" : c.lines[0]);
    auto z = Engine(path);
    // With DoAll off the list alone selects, and an empty list takes nothing. Lines are matched
    // against the path with backslashes, ignoring case, and may hold wildcards: the mask for names
    // in docs that begin with n takes notes.txt but not readme.txt.
    z->DoAll = false;
    z->FilesList = c.lines;
    Events ev;
    ev.Attach(*z);
    EXPECT_EQ(z->UnZip(), static_cast<int>(c.extracted.size()));
    EXPECT_EQ(ev.started_files, static_cast<int>(c.extracted.size()));
    EXPECT_EQ(ev.ended.size(), c.extracted.size());
    for (const std::string& name : c.extracted) EXPECT_TRUE(PathExists(Out(name))) << name;
    // The run uses the list up, so a host that extracts twice has to fill it again.
    EXPECT_TRUE(z->FilesList.empty());
    EXPECT_EQ(ev.completed, static_cast<int>(c.extracted.size()));
  }
}

TEST_F(Extraction, FolderEntriesAndRecreateDirs) {
  ZipFixture f;
  f.Stored("empty/", "").Stored("a/b/c.txt", "c");
  const std::string path = WriteArchive("dirs.zip", f);
  {
    auto z = Engine(path);
    z->RecreateDirs = true;
    EXPECT_EQ(z->UnZip(), 2);
    EXPECT_TRUE(platform::Current().FolderExists(Out("empty")));
    EXPECT_EQ(ReadFile(Out("a\\b\\c.txt")), "c");
  }
  TempDir flat_dir;
  auto z = Engine(path);
  z->SetDestDir(flat_dir / "flat");
  z->RecreateDirs = false;
  Events ev;
  ev.Attach(*z);
  EXPECT_EQ(z->UnZip(), 2) << "a folder entry still counts under DoAll";
  // One against the 2 above: the start event counts the file alone, while the result includes the
  // folder entry, which made nothing on disk.
  EXPECT_EQ(ev.started_files, 1);
  EXPECT_EQ(ReadFile(flat_dir / "flat\\c.txt"), "c");
  EXPECT_FALSE(platform::Current().FolderExists(flat_dir / "flat\\empty"));
}

TEST_F(Extraction, ExistingFiles) {
  ZipFixture f;
  f.Stored("f.txt", "from archive");  // dated kFixtureDosTime
  const std::string path = WriteArchive("ow.zip", f);
  // A DOS date sits in the upper 16 bits with the day lowest, so 1 << 16 is one day.
  const uint32_t same = testing::kFixtureDosTime, older = same - (1 << 16), newer = same + (1 << 16);
  enum Prompting { kNoPrompt, kHandlerYes, kHandlerNo, kBoxYes, kBoxNo };
  struct Case {
    const char* name;
    TUZOverwriteMode mode;
    Prompting prompt;
    // The two "if" modes compare the archive's entry with the file on disk: ifNewer replaces an
    // older file, ifOlder a newer one. Equal dates satisfy neither.
    uint32_t existing_date;
    bool replaced;
  } cases[] = {
      {"Always", Always, kNoPrompt, same, true},
      {"Never", Never, kNoPrompt, older, false},
      {"Prompt, handler yes", Prompt, kHandlerYes, same, true},
      {"Prompt, handler no", Prompt, kHandlerNo, same, false},
      {"Prompt, box yes", Prompt, kBoxYes, same, true},
      {"Prompt, box no", Prompt, kBoxNo, same, false},
      {"ifNewer, equal dates", ifNewer, kNoPrompt, same, false},
      {"ifNewer, file older", ifNewer, kNoPrompt, older, true},
      {"ifNewer, file newer", ifNewer, kNoPrompt, newer, false},
      {"ifOlder, equal dates", ifOlder, kNoPrompt, same, false},
      {"ifOlder, file newer", ifOlder, kNoPrompt, newer, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Out("f.txt"), "existing");
    {
      // Opened in a block of its own, so the handle is closed before UnZip has to replace the
      // file.
      auto file = platform::Current().OpenFile(Out("f.txt"), platform::OpenMode::kWrite);
      ASSERT_TRUE(file && file->SetLastWriteDosTime(c.existing_date));
    }
    os_.messages.clear();
    auto z = Engine(path);
    z->OverwriteMode = c.mode;
    // A handler takes the place of the message box: the handler cases expect no message at all,
    // and the box cases leave the handler unset and queue an answer instead.
    if (c.prompt == kHandlerYes || c.prompt == kHandlerNo)
      z->OnPromptForOverwrite = [&](TUnBrevka&, bool& overwrite, int, std::string&) {
        overwrite = c.prompt == kHandlerYes;
      };
    if (c.prompt == kBoxYes) os_.QueueAnswer(platform::MessageAnswer::kYes);
    if (c.prompt == kBoxNo) os_.QueueAnswer(platform::MessageAnswer::kNo);
    Events ev;
    ev.Attach(*z);
    EXPECT_EQ(z->UnZip(), c.replaced ? 1 : 0);
    EXPECT_EQ(ReadFile(Out("f.txt")), c.replaced ? "from archive" : "existing");
    if (!c.replaced) {
      ASSERT_EQ(ev.skipped.size(), 1u);
      EXPECT_EQ(ev.skipped[0].first, srNoOverwrite);
      EXPECT_EQ(ev.skipped[0].second, Out("f.txt"));
    }
    if (c.prompt == kBoxYes || c.prompt == kBoxNo) {
      ASSERT_EQ(os_.messages.size(), 1u);
      EXPECT_EQ(os_.messages[0].text, "Replace existing file f.txt?");
      EXPECT_EQ(os_.messages[0].caption, "File Exists Alert");
      EXPECT_EQ(os_.messages[0].buttons, platform::MessageButtons::kYesNo);
    } else {
      EXPECT_TRUE(os_.messages.empty());
    }
  }
}

TEST_F(Extraction, ReadOnlyTargetIsReplacedOnlyWithReplaceReadOnly) {
  ZipFixture f;
  f.Stored("ro.txt", "new");
  const std::string path = WriteArchive("ro.zip", f);
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "ReplaceReadOnly" : "keep read-only files");
    WriteFile(Out("ro.txt"), "old");
    ASSERT_TRUE(platform::Current().SetAttributes(Out("ro.txt"), platform::kAttrReadOnly));
    auto z = Engine(path);
    z->ReplaceReadOnly = replace;
    Events ev;
    ev.Attach(*z);
    EXPECT_EQ(z->UnZip(), replace ? 1 : 0);
    EXPECT_EQ(ReadFile(Out("ro.txt")), replace ? "new" : "old");
    if (!replace) {
      ASSERT_EQ(ev.skipped.size(), 1u);
      // A refused read-only file is reported as a target that could not be created, not as
      // srNoOverwrite, since the overwrite mode did not forbid it.
      EXPECT_EQ(ev.skipped[0].first, srCreateError);
    }
    // Lifts read-only again, or the WriteFile of the next case and the removal of the temporary
    // folder could fail.
    platform::Current().SetAttributes(Out("ro.txt"), 0);
  }
}

TEST_F(Extraction, Passwords) {
  ZipFixture f;
  FixtureEntry secret;
  secret.name = "secret.txt";
  secret.content = "classified";
  secret.password = "right";
  f.Add(secret).Stored("plain.txt", "open");
  FixtureEntry bit3 = secret;
  bit3.name = "bit3.txt";
  bit3.flags = 8;  // check byte from the time
  f.Add(bit3);
  const std::string path = WriteArchive("pw.zip", f);
  struct Case {
    const char* name;
    std::string password;
    // Once the offers run out the handler leaves the password as it was. An unchanged password
    // gives the entry up, so two wrong answers end in two skips; one right answer stays in force
    // and opens bit3.txt as well.
    std::vector<std::string> offers;  // answers of OnBadPassword, in turn
    int extracted;
    size_t bad_password_skips;
  } cases[] = {
      {"right password", "right", {}, 3, 0},
      {"no password", "", {}, 1, 2},
      {"handler repeats the password", "wrong", {"wrong", "wrong"}, 1, 2},
      {"handler supplies the right one", "wrong", {"right"}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto z = Engine(path);
    z->Password = c.password;
    size_t asked = 0;
    if (!c.offers.empty())
      z->OnBadPassword = [&](TUnBrevka&, int, std::string& offered) {
        if (asked < c.offers.size()) offered = c.offers[asked];
        ++asked;
      };
    Events ev;
    ev.Attach(*z);
    EXPECT_EQ(z->UnZip(), c.extracted);
    EXPECT_EQ(ReadFile(Out("plain.txt")), "open");
    size_t skips = 0;
    for (auto& s : ev.skipped) {
      EXPECT_EQ(s.first, srBadPassword);
      ++skips;
    }
    EXPECT_EQ(skips, c.bad_password_skips);
    EXPECT_EQ(PathExists(Out("secret.txt")), c.extracted == 3);
    if (c.extracted == 3) {
      EXPECT_EQ(ReadFile(Out("bit3.txt")), "classified");
    }
    // Removed after each case, or the files of a successful case would still be there in a later
    // one that must not extract them.
    platform::Current().RemoveFile(Out("secret.txt"));
    platform::Current().RemoveFile(Out("bit3.txt"));
  }
}

TEST_F(Extraction, EncryptedEntryTooShortForItsHeaderIsSkipped) {
  ZipFixture f;
  FixtureEntry tiny;
  tiny.name = "tiny.bin";
  tiny.content = "abcde";
  tiny.flags = 1;  // claims encryption, holds 5 bytes
  f.Add(tiny).Stored("next.txt", "still here");
  const testing::BuiltArchive built = f.Build();
  // A password under which the 12 bytes from the data's start (5 of them,
  // then the next local header) pass the check: taking 12 off a size of 5
  // would then read on far past the entry.
  const uint8_t* header = reinterpret_cast<const uint8_t*>(built.bytes.data()) + 30 + tiny.name.size();
  // With flag bit 3 clear, the check byte is the top byte of the CRC.
  const uint8_t expected = static_cast<uint8_t>(testing::Crc32Of(tiny.content) >> 24);
  std::string lucky;
  // About one guess in 256 meets a one-byte check, so the loop ends soon. The keys change with the
  // bytes fed in, hence a new ZipKeys for each guess.
  for (int i = 0; lucky.empty(); ++i) {
    ZipKeys keys;
    const std::string candidate = "guess" + std::to_string(i);
    if (keys.CheckEncryptionHeader(candidate, header) == expected) lucky = candidate;
  }
  auto z = Engine(WriteArchive("tiny.zip", built.bytes));
  z->Password = lucky;
  Events ev;
  ev.Attach(*z);
  EXPECT_EQ(z->UnZip(), 1);
  ASSERT_EQ(ev.skipped.size(), 1u);
  EXPECT_EQ(ev.skipped[0].first, srBadPassword);
  EXPECT_EQ(ev.skipped[0].second, "tiny.bin");
  EXPECT_EQ(ReadFile(Out("next.txt")), "still here");
  EXPECT_FALSE(PathExists(Out("tiny.bin")));
}

TEST_F(Extraction, CrcMismatchDeletesTheFile) {
  ZipFixture f;
  FixtureEntry bad;
  bad.name = "bad.txt";
  bad.content = "payload";
  bad.crc = 0x12345678;
  bad.external_attributes = 0x21;  // read-only: must not block the delete
  f.Add(bad).Stored("good.txt", "fine");
  auto z = Engine(WriteArchive("crc.zip", f));
  Events ev;
  ev.Attach(*z);
  WindowsDeleteRules strict;
  {
    // The strict rules hold for the run alone; at the end of the block the former platform is back
    // for the checks. Under them a read-only file cannot be deleted, so the attribute must be set
    // after the CRC check or lifted before the delete.
    platform::ScopedPlatform windows_rules(&strict);
    EXPECT_EQ(z->UnZip(), 1);
  }
  EXPECT_EQ(ev.bad_crc, (std::vector<int>{0}));
  EXPECT_FALSE(PathExists(Out("bad.txt")));
  EXPECT_EQ(ReadFile(Out("good.txt")), "fine");
}

TEST_F(Extraction, CrcFailureOfEncryptedEntryOffersAnotherPassword) {
  // A wrong password that passes the one-byte check decrypts to garbage;
  // the CRC failure asks again and the right password extracts the file.
  FixtureEntry e;
  e.name = "locked.txt";
  e.content = "read-only secret";
  e.password = "right";
  // Read-only has to wait for a good CRC: set after the failed first attempt, it would stand in
  // the way of the second one, which writes the same file.
  e.external_attributes = 0x21;
  ZipFixture f;
  f.Add(e);
  const testing::BuiltArchive built = f.Build();
  const uint8_t* header = reinterpret_cast<const uint8_t*>(built.bytes.data()) + 30 + e.name.size();
  const uint8_t expected = static_cast<uint8_t>(testing::Crc32Of(e.content) >> 24);
  std::string lucky;
  for (int i = 0; lucky.empty(); ++i) {
    ZipKeys keys;
    const std::string candidate = "guess" + std::to_string(i);
    if (keys.CheckEncryptionHeader(candidate, header) == expected) lucky = candidate;
  }
  auto z = Engine(WriteArchive("lucky.zip", built.bytes));
  z->Password = lucky;
  int offers = 0;
  z->OnBadPassword = [&](TUnBrevka&, int, std::string& offered) {
    ++offers;
    offered = "right";
  };
  Events ev;
  ev.Attach(*z);
  EXPECT_EQ(z->UnZip(), 1);
  // One question is enough: the first attempt passes the check byte, fails the CRC and asks; the
  // second runs with the answer, which then stays as Password.
  EXPECT_EQ(offers, 1);
  EXPECT_TRUE(ev.skipped.empty());
  EXPECT_EQ(ReadFile(Out("locked.txt")), "read-only secret");
  EXPECT_NE(platform::Current().GetAttributes(Out("locked.txt")) & platform::kAttrReadOnly, 0u);
  EXPECT_EQ(z->Password, "right");
}

TEST_F(Extraction, OnDecryptTakesOverForCompressedEntriesOnly) {
  const std::string text = "deflated and encrypted";
  // A deflate stream of one final stored block: 1, LEN, NLEN, bytes.
  std::string deflated = "\x01";
  testing::Put16(deflated, static_cast<uint32_t>(text.size()));
  // LEN is 22 (0x0016) and NLEN its complement 0xFFE9, both low byte first; an inflater rejects a
  // stored block whose two lengths do not match.
  testing::Put16(deflated, static_cast<uint32_t>(~text.size() & 0xFFFF));
  deflated += text;
  ZipFixture f;
  FixtureEntry packed;
  packed.name = "packed.txt";
  packed.content = text;
  packed.method = 8;
  packed.data = deflated;
  packed.password = "pw";
  FixtureEntry stored = packed;
  stored.name = "stored.txt";
  stored.method = 0;
  // This entry is a copy of the packed one; dropping the ready-made data lets the fixture store
  // the content as it is.
  stored.data.reset();
  f.Add(packed).Add(stored);
  auto z = Engine(WriteArchive("dec.zip", f));
  z->Password = "pw";
  int calls = 0;
  z->OnDecrypt = [&](TUnBrevka& sender, uint8_t* buffer, int length, const std::string& password) {
    ++calls;
    EXPECT_EQ(password, "pw");
    // Decrypts in place with the engine's own keys, which the password check has already set up,
    // so the output must equal that of the built-in path.
    sender.Keys.DecryptBuffer(buffer, static_cast<size_t>(length));
  };
  // A build may lack the inflater. Then packed.txt fails before its data reaches the handler, and
  // both the result and the number of calls drop by one.
  const bool inflates = IsSupportedMethod(8);
  EXPECT_EQ(z->UnZip(), inflates ? 2 : 1);
  EXPECT_EQ(calls, inflates ? 1 : 0) << "stored entries always use the built-in cipher";
  EXPECT_EQ(ReadFile(Out("stored.txt")), text);
  if (inflates) {
    EXPECT_EQ(ReadFile(Out("packed.txt")), text);
  }
}

TEST_F(Extraction, MessagesArePumpedOnlyWhenAsked) {
  ZipFixture f;
  f.Stored("a.bin", std::string(100000, 'a'));
  const std::string path = WriteArchive("pump.zip", f);
  for (bool pump : {false, true}) {
    SCOPED_TRACE(pump ? "DoProcessMessages" : "no message pump");
    os_.process_messages_calls = 0;
    auto z = Engine(path);
    z->DoProcessMessages = pump;
    EXPECT_EQ(z->UnZip(), 1);
    if (pump) {
      // 100000 bytes in blocks of 32768 make 4 blocks, the last one short; further calls are
      // allowed.
      EXPECT_GE(os_.process_messages_calls, 4) << "once per block of stored data";
    } else {
      EXPECT_EQ(os_.process_messages_calls, 0);
    }
  }
}

TEST_F(Extraction, UnknownMethodNeverCounts) {
  ZipFixture f;
  FixtureEntry odd;
  odd.name = "odd.bin";
  odd.method = 99;
  odd.data = std::string(10, 'x');
  odd.content = "";  // CRC 0 of the empty output
  odd.uncompressed_size = 10;
  f.Add(odd);
  auto z = Engine(WriteArchive("m99.zip", f));
  Events ev;
  ev.Attach(*z);
  // The empty output matches the CRC of 0, so a CRC check alone would pass the entry. The unknown
  // method itself has to make it fail, and it is reported through OnBadCRC all the same.
  EXPECT_EQ(z->UnZip(), 0);
  EXPECT_FALSE(PathExists(Out("odd.bin")));
  ASSERT_EQ(os_.messages.size(), 1u);
  EXPECT_EQ(os_.messages[0].text, "Unknown Compression Method");
  EXPECT_EQ(os_.messages[0].caption, "Zip Error");
  EXPECT_EQ(ev.bad_crc, (std::vector<int>{0}));
}

TEST_F(Extraction, AttributesAndDate) {
  ZipFixture f;
  FixtureEntry unix_made;
  unix_made.name = "mode.txt";
  unix_made.content = "x";
  // 0x81A4 in the upper half is octal 100644, a regular file with rw-r--r--. The low byte 0x21 is
  // read-only plus archive, and this is the part that is passed on.
  unix_made.external_attributes = 0x81A40021;  // a Unix mode (setuid etc. not honoured) plus read-only
  FixtureEntry hidden = unix_made;
  hidden.name = "plain.txt";
  hidden.external_attributes = 0x10 | 0x20;  // a folder bit is never applied
  f.Add(unix_made).Add(hidden);
  const std::string path = WriteArchive("attr.zip", f);
  for (bool retain : {true, false}) {
    SCOPED_TRACE(retain ? "RetainAttributes" : "system attributes");
    TempDir out;
    auto z = Engine(path);
    z->SetDestDir(out / "x");
    z->RetainAttributes = retain;
    WindowsDeleteRules recording;
    {
      platform::ScopedPlatform record(&recording);
      EXPECT_EQ(z->UnZip(), 2);
    }
    // Only read-only, hidden, system and archive are ever asked for.
    using Asked = std::vector<std::pair<std::string, uint32_t>>;
    const Asked asked = {{out / "x\\mode.txt", 0x21}, {out / "x\\plain.txt", 0x20}};
    // Without RetainAttributes the engine does not call SetAttributes at all, not even with 0.
    EXPECT_EQ(recording.attributes_set, retain ? asked : Asked());
    const uint32_t attributes = platform::Current().GetAttributes(out / "x\\mode.txt");
    EXPECT_EQ((attributes & platform::kAttrReadOnly) != 0, retain);
    EXPECT_EQ(platform::Current().GetAttributes(out / "x\\plain.txt") & (platform::kAttrReadOnly | platform::kAttrDirectory), 0u);
    EXPECT_EQ(platform::Current().GetDosTime(out / "x\\mode.txt"), testing::kFixtureDosTime);
#ifndef _WIN32
    struct stat st {};
    // stat goes past the platform layer, which takes backslashes, so the path needs the system's
    // own separators.
    std::string native = out / "x\\mode.txt";
    std::replace(native.begin(), native.end(), '\\', '/');
    ASSERT_EQ(::stat(native.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID | S_IXUSR | S_IXGRP | S_IXOTH), 0u);
#endif
  }
}

TEST_F(Extraction, ErrorsThatLeaveTheRunDeleteThePartialFile) {
  ZipFixture f;
  f.Stored("first.txt", "complete").Stored("cut.bin", std::string(100000, 'z'));
  const testing::BuiltArchive built = f.Build();
  // The data of cut.bin ends after 50000 bytes; the central directory
  // follows at once, so the archive still loads.
  const uint32_t cut = built.local_offsets[1] + 30 + 7 + 50000;
  ZipFixture g = f;
  g.central_offset = cut;
  // Both builds have the same layout; the end record of g just states the cut as the directory's
  // offset. Its tail, joined to the shortened data, makes that offset come true, while the headers
  // of cut.bin still claim 100000 bytes.
  const std::string truncated = built.bytes.substr(0, cut) + g.Build().bytes.substr(built.central_offset);
  struct Case {
    const char* name;
    std::string bytes;
    std::string fail_write;  // writes to files whose path has this fail
    bool fail_close;
  } cases[] = {
      {"data ends early", truncated, "", false},
      {"the output takes fewer bytes", built.bytes, "cut.bin", false},
      {"closing the output fails", built.bytes, "cut.bin", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    auto z = Engine(WriteArchive("err.zip", c.bytes));
    z->SetDestDir(out / "x");
    os_.fail_write_match = c.fail_write;
    // In the close case the limit of 1 GiB is never reached, so the writes go through and the
    // error first shows when the file is closed; otherwise writing fails after 1000 bytes.
    os_.fail_write_after = c.fail_close ? int64_t{1} << 30 : 1000;
    os_.fail_close = c.fail_close;
    int completed = -1;
    z->OnUnZipComplete = [&](TUnBrevka&, int n) { completed = n; };
    bool raised = false;
    try {
      z->UnZip();
    } catch (const EFatalUnzipError& e) {
      raised = true;
      EXPECT_STREQ(e.what(), "Premature end of file reached");
    } catch (const ECantWriteUCF& e) {
      raised = true;
      EXPECT_STREQ(e.what(), "Cant write uncompressed file");
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(completed, 1) << "the cleanup still reports the entries done";
    EXPECT_EQ(ReadFile(out / "x\\first.txt"), "complete");
    EXPECT_FALSE(PathExists(out / "x\\cut.bin"));
    EXPECT_TRUE(z->FilesList.empty());
    os_.fail_write_match.clear();
    os_.fail_close = false;
  }
}

TEST_F(Extraction, LocalHeaderBeyondTheEndIsPrematureEnd) {
  // An empty entry reads no data, so only the header read itself can tell
  // that nothing real was read.
  for (const std::string content : {"a", ""}) {
    SCOPED_TRACE(content.empty() ? "empty entry" : "one byte");
    ZipFixture f;
    f.Stored("a.txt", content);
    const testing::BuiltArchive built = f.Build();
    // Leaves 10 bytes to the end, fewer than the 30 of a local header. The file keeps its length,
    // since just the offset in the central header changes.
    f.entries[0].offset = static_cast<uint32_t>(built.bytes.size() - 10);
    auto z = Engine(WriteArchive("short.zip", f));
    EXPECT_THROW(z->UnZip(), EFatalUnzipError);
    EXPECT_FALSE(PathExists(Out("a.txt")));
  }
}

TEST_F(Extraction, EntryBeyondTwoGibibytesExtracts) {
  // A sparse file: the central directory at the start, the entry's local
  // header at 2 GiB + 16, the end record behind it. Offsets are unsigned.
  ZipFixture f;
  f.Stored("far.txt", "far away");
  const uint32_t far_at = 0x80000010u;
  // Changes just the offset in the central header; the local bytes are cut out below and written
  // at that place by hand. 0x80000010 is 2147483664, which would be negative as a signed 32-bit
  // number.
  f.entries[0].offset = far_at;
  const testing::BuiltArchive built = f.Build();
  const std::string local = built.bytes.substr(0, built.central_offset);
  const std::string central = built.bytes.substr(built.central_offset, built.central_size);
  std::string end;
  testing::Put32(end, 0x06054B50);
  testing::Put32(end, 0);
  testing::Put16(end, 1);
  testing::Put16(end, 1);
  testing::Put32(end, built.central_size);
  // The directory does not lie directly in front of this record, so the reader has to find it by
  // the recorded offset.
  testing::Put32(end, 0);  // the central directory starts the file
  testing::Put16(end, 0);
  const std::string path = dir_ / "sparse.zip";
  {
    platform::FileStream out(path, platform::OpenMode::kCreate);
    out.WriteBuffer(central.data(), static_cast<int64_t>(central.size()));
    // Seeking past the end and then writing leaves a gap, which takes no disk space where the file
    // system supports sparse files.
    out.Seek(far_at, soBeginning);
    out.WriteBuffer(local.data(), static_cast<int64_t>(local.size()));
    out.WriteBuffer(end.data(), static_cast<int64_t>(end.size()));
    out.Close();
  }
  auto z = Engine(path);
  EXPECT_EQ(z->UnZip(), 1);
  EXPECT_EQ(ReadFile(Out("far.txt")), "far away");
}

TEST_F(Extraction, StartEventMaySkipAndRename) {
  ZipFixture f;
  f.Stored("keep.txt", "k").Stored("skip.txt", "sssss").Stored("rename.txt", "r");
  auto z = Engine(WriteArchive("ev.zip", f));
  z->OnStartUnZip = [&](TUnBrevka&, int, std::string& name, bool& skip) {
    if (name.find("skip") != std::string::npos) skip = true;
    // The handler works on the full target path, and OnEndUnZip then reports the new one.
    if (name.find("rename") != std::string::npos) name = Out("renamed.txt");
  };
  std::vector<int> totals;
  z->OnTotalPercentDone = [&](TUnBrevka&, int p) { totals.push_back(p); };
  Events ev;
  ev.Attach(*z);
  EXPECT_EQ(z->UnZip(), 2);
  EXPECT_EQ(ev.started_bytes, 7);
  EXPECT_EQ(z->TotalBytes, 7) << "a skip in OnStartUnZip leaves the totals";
  EXPECT_FALSE(PathExists(Out("skip.txt")));
  EXPECT_EQ(ReadFile(Out("renamed.txt")), "r");
  EXPECT_EQ(ev.ended, (std::vector<std::string>{Out("keep.txt"), Out("renamed.txt")}));
  // Of 7 bytes, 1 done is 14 percent and 2 done are 29, rounded. The 5 skipped bytes stay in the
  // total and are never added, so 100 is not reached.
  EXPECT_EQ(totals, (std::vector<int>{14, 29}));
}

TEST_F(Extraction, ProgressReachesHundredWhenEntriesAreSkipped) {
  ZipFixture f;
  f.Stored("kept.bin", std::string(10000, 'k')).Stored("big.bin", std::string(70000, 'b'));
  const std::string path = WriteArchive("p.zip", f);
  WriteFile(Out("kept.bin"), "mine");
  auto z = Engine(path);
  z->OverwriteMode = Never;
  std::vector<int> files, totals;
  z->OnFilePercentDone = [&](TUnBrevka&, int p) { files.push_back(p); };
  z->OnTotalPercentDone = [&](TUnBrevka&, int p) { totals.push_back(p); };
  EXPECT_EQ(z->UnZip(), 1);
  // The skip takes 10000 bytes off the total and leaves 70000: 32768 of them are 47 percent, 65536
  // are 94. Had they stayed, the last value would be 70000 / 80000, about 88 percent.
  EXPECT_EQ(files, (std::vector<int>{47, 94, 100}));
  EXPECT_EQ(totals, (std::vector<int>{47, 94, 100})) << "the skipped entry left the totals";
  EXPECT_EQ(ReadFile(Out("kept.bin")), "mine");
}

TEST_F(Extraction, QuestionMarkDestinationDoesNothing) {
  TUnBrevka z;
  z.SetZipName(dir_ / "not-there.zip");
  // Set before SetDestDir, so that a folder dialog opened there gives back the same question mark.
  os_.folder_dialog_answer = "?";
  z.SetDestDir("?");
  ASSERT_EQ(z.DestDir(), "?");
  // The archive does not exist, so a plain 0 without an exception shows that the run ends before
  // opening it.
  EXPECT_EQ(z.UnZip(), 0);
  EXPECT_EQ(z.ArchiveStream, nullptr);
}

TEST_F(Extraction, TestOnlyCreatesNothing) {
  ZipFixture f;
  FixtureEntry bad;
  bad.name = "sub/bad.txt";
  bad.content = "bad";
  bad.crc = 1;
  f.Stored("dir/", "").Stored("dir/good.txt", "good").Add(bad);
  auto z = Engine(WriteArchive("t.zip", f));
  z->RecreateDirs = true;
  z->TestOnly = true;
  Events ev;
  ev.Attach(*z);
  // The folder entry and good.txt count as they would in a real run, though nothing is written for
  // them.
  EXPECT_EQ(z->UnZip(), 2);
  EXPECT_EQ(ev.bad_crc, (std::vector<int>{2}));
  EXPECT_EQ(FilesBelow(), (std::vector<std::string>{"t.zip"}));
  EXPECT_FALSE(platform::Current().FolderExists(dir_ / "out"));
}

// A stored entry whose data runs from block 1 into block 2 and 3.
TEST_F(Extraction, BlocksSetWithDataAcrossVolumes) {
  // Random bytes, so that a block repeated, lost or misplaced at a change of volume shows in the
  // comparison.
  const std::string big = testing::RandomBytes(90000, 7);
  ZipFixture f;
  f.Stored("a.txt", "first").Stored("big.bin", big);
  f.this_disk = 2;
  f.central_disk = 2;
  const testing::BuiltArchive flat = f.Build();
  // Block 1 ends inside big.bin's data, block 2 holds 40000 more bytes,
  // block 3 the rest, the central directory and the end record.
  const uint32_t cut1 = flat.local_offsets[1] + 30 + 7 + 20000, cut2 = cut1 + 40000;
  // The offset counts within the volume that holds the directory: 90077 - 60077 = 30000. The
  // second Build differs from the first in this field alone, so the cuts still fit.
  f.central_offset = flat.central_offset - cut2;
  const std::string bytes = f.Build().bytes;
  WriteFile(dir_ / "set.001", bytes.substr(0, cut1));
  WriteFile(dir_ / "set.002", bytes.substr(cut1, cut2 - cut1));
  const std::string last = WriteArchive("set.003", bytes.substr(cut2));
  auto z = Engine(last);
  z->SortMode = ByUnCompressedSize;  // big.bin first: the run still goes in archive order
  std::vector<std::string> order;
  z->OnEndUnZip = [&](TUnBrevka&, int, const std::string& name) { order.push_back(name); };
  EXPECT_EQ(z->UnZip(), 2);
  EXPECT_EQ(order, (std::vector<std::string>{Out("a.txt"), Out("big.bin")}));
  EXPECT_EQ(ReadFile(Out("a.txt")), "first");
  EXPECT_EQ(ReadFile(Out("big.bin")), big);
  EXPECT_EQ(z->SortMode, ByUnCompressedSize);
  EXPECT_NE(z->SortedView, z->Directory) << "the host's order is back after the run";

  // Without block 2 the built-in handler cannot go on.
  platform::Current().RemoveFile(dir_ / "set.002");
  auto missing = Engine(last);
  missing->SetDestDir(dir_ / "again");
  EXPECT_THROW(missing->UnZip(), EUserCanceled);
  // Block 1 holds 20000 bytes of big.bin, so the run gets that far before block 2 is missed; the
  // partial file has to go when the exception leaves.
  EXPECT_FALSE(PathExists(dir_ / "again\\big.bin"));
}

TEST_F(Extraction, CentralDirectoryOnEarlierBlockExtractsEveryEntry) {
  // Loading leaves the second block open, as the directory starts there, so a.txt needs a step
  // back to the first.
  auto z = Engine(WriteThreeBlockSet());
  EXPECT_EQ(z->UnZip(), 2);
  EXPECT_EQ(ReadFile(Out("a.txt")), "on the first block");
  EXPECT_EQ(ReadFile(Out("b.txt")), "on the second block");
}

// A name holding a 0 byte would be cut there by the system and land on the
// file named by its first part.
TEST_F(Extraction, NamesWithAZeroByteAreSkipped) {
  ZipFixture f;
  f.Stored("keep.txt", "original").Stored(std::string("keep.txt\0.evil", 13), "overwritten");
  auto z = Engine(WriteArchive("zero.zip", f));
  Events ev;
  ev.Attach(*z);
  EXPECT_EQ(z->UnZip(), 1);
  ASSERT_EQ(ev.skipped.size(), 1u);
  // The name is refused like a target that cannot be created, and the result of 1 stands for the
  // first entry alone.
  EXPECT_EQ(ev.skipped[0].first, srCreateError);
  EXPECT_EQ(ReadFile(Out("keep.txt")), "original");
}

#ifdef _WIN32
// Elsewhere aux.txt is an ordinary file name, so the test is built for Windows alone. The skip
// does not end the run: next.txt is still extracted.
TEST_F(Extraction, DeviceNamesAreSkipped) {
  ZipFixture f;
  f.Stored("aux.txt", "device").Stored("next.txt", "file");
  auto z = Engine(WriteArchive("dev.zip", f));
  Events ev;
  ev.Attach(*z);
  EXPECT_EQ(z->UnZip(), 1);
  ASSERT_EQ(ev.skipped.size(), 1u);
  EXPECT_EQ(ev.skipped[0].first, srCreateError);
  EXPECT_EQ(ReadFile(Out("next.txt")), "file");
}
#endif

}  // namespace
}  // namespace tovik
