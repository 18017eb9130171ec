// The contract of platform.h that callers rely on, checked against the
// system's own platform: POSIX natively, Win32 under Wine or Windows. Where
// a system cannot do what the contract asks of Windows (share modes on
// POSIX, clearing the archive bit under Wine), the case says so and skips.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_clock.h"
#include "temp_dir.h"

#ifdef _WIN32
#include <windows.h>
// windows.h maps these names onto CharToOemA and OemToCharA.
#undef AnsiToOem
#undef OemToAnsi
#else
#include <unistd.h>
#endif

namespace tovik::platform {
namespace {

using testing::PathExists;
using testing::SetUnixTime;
using testing::TempDir;

// Runs the system's real platform object against real files, folders and clocks and compares its
// answers with fixed expectations. Each test gets a fresh fixture, whose helpers make a file, read
// one back and list a search through the same interface that is being tested. The predicates ahead
// of the fixture find out whether Wine, a root account or a missing display changes what can be
// expected, and so choose between checking and skipping. Paths are written with backslashes on
// POSIX too. Open handles matter between steps, because Windows enforces their share modes.
bool UnderWine() {
#ifdef _WIN32
  // ntdll.dll is loaded in every Windows process, so no library has to be loaded here. Wine's copy
  // exports wine_get_version, which the one in Windows does not.
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

// Root on Linux, and Wine run by root (which maps the read-only attribute
// onto the Unix mode), may write files marked read-only.
bool MayWriteReadOnlyFiles() {
#ifdef _WIN32
  char user[256];
  DWORD size = sizeof user;
  // On Windows itself the first test ends the expression, so an account there that happens to be
  // called root does not count.
  return UnderWine() && ::GetUserNameA(user, &size) && std::string(user) == "root";
#else
  // The effective user counts, since the system checks file access against it.
  return ::geteuid() == 0;
#endif
}

// A message box or dialog answers at once only where nobody can be asked:
// POSIX, or Wine without a display. On a Windows desktop it would wait.
bool Headless() {
#ifdef _WIN32
  // Either variable is taken as a sign of a display, so both must be unset.
  return UnderWine() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

// DOS times step by two seconds, so callers pass even seconds to get back what they put in.
uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return PackDosTime(t);
}

// GoogleTest builds a new object for each test, so files made by one test are not in the folder of
// the next. The platform object is only referred to, and a state such as the cursor outlives the
// test.
class PlatformTest : public ::testing::Test {
 protected:
  Platform& os = SystemPlatform();
  TempDir dir;

  // Creates the file or empties an existing one. A failure is recorded but does not stop the test,
  // and the path is returned either way.
  std::string Make(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    auto file = os.OpenFile(path, OpenMode::kCreate);
    EXPECT_NE(file, nullptr) << path;
    if (!file) return path;
    EXPECT_EQ(file->Write(bytes.data(), static_cast<int64_t>(bytes.size())), static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(file->Close());
    return path;
  }

  // Failures come back as marker texts, so a comparison in the calling test shows what went wrong
  // instead of crashing on a null handle.
  std::string Content(const std::string& path) {
    auto file = os.OpenFile(path, OpenMode::kRead);
    if (!file) return "<cannot open>";
    std::string bytes(static_cast<size_t>(file->Size()), '\0');
    // An empty file skips the read, so "" is a proper answer and not a short read.
    if (!bytes.empty() && file->Read(&bytes[0], static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
      return "<short read>";
    return bytes;
  }

  // Names a search finds, "." and ".." left out; "<none>" when it answers null.
  std::set<std::string> Names(const std::string& pattern) {
    SearchRecord record;
    auto find = os.FindFirst(pattern, &record);
    if (!find) return {"<none>"};
    std::set<std::string> names;
    // FindFirst has already filled the record, so the first name is handled before Next is called.
    do {
      if (record.name != "." && record.name != "..") names.insert(record.name);
    } while (find->Next(&record));
    return names;
  }
};

// --- Files ----------------------------------------------------------------

TEST_F(PlatformTest, CreateTruncatesAndReadsBackWhatWasWritten) {
  // 21 bytes, longer than the 5 written next, so leftovers would show in the size and in the final
  // content.
  const std::string path = Make("a.bin", "first content, longer");
  auto file = os.OpenFile(path, OpenMode::kCreate);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 0);
  EXPECT_EQ(file->Write("hello", 5), 5);
  // The second argument is the origin: 0 the start, 1 the current position, 2 the end. From 1 the
  // read gets the remaining 4 bytes; later -2 from the end of 5 gives 3, and 1 further gives 4.
  EXPECT_EQ(file->Seek(1, 0), 1);
  char buffer[16] = {};
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ello");
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0) << "end of file";
  EXPECT_EQ(file->Seek(-2, 2), 3);
  EXPECT_EQ(file->Seek(1, 1), 4);
  EXPECT_TRUE(file->FlushToDisk());
  EXPECT_TRUE(file->Close());
  // Opens the path again, which works on Windows only after the Close above: a file held in
  // kCreate mode cannot be opened by others.
  EXPECT_EQ(Content(path), "hello");
}

TEST_F(PlatformTest, OpeningWhatIsNotAFileFails) {
  const std::string missing = dir / "missing.txt";
  const std::string folder = dir / "folder";
  ASSERT_TRUE(os.ForceFolders(folder));
  // The modes that need an existing file. kCreate is left out because it would make the missing
  // one.
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadDenyWrite, OpenMode::kReadShareAll, OpenMode::kWrite}) {
    // Declared inside the loop, so a text left by an earlier mode cannot satisfy the check.
    std::string error;
    EXPECT_EQ(os.OpenFile(missing, mode, &error), nullptr) << static_cast<int>(mode);
    EXPECT_FALSE(error.empty()) << "the system's reason is handed back";
  }
  EXPECT_FALSE(PathExists(missing)) << "opening an existing file never creates one";
  for (OpenMode mode : {OpenMode::kCreate, OpenMode::kRead, OpenMode::kWrite})
    EXPECT_EQ(os.OpenFile(folder, mode), nullptr) << "a folder opened as a file, mode " << static_cast<int>(mode);
  // kCreate makes the file but not the folder it should be in.
  EXPECT_EQ(os.OpenFile(dir / "no folder\\x.txt", OpenMode::kCreate), nullptr);
}

// A read or write the handle does not allow answers an error, not a count.
TEST_F(PlatformTest, ErrorsAreReportedAsShortCounts) {
  const std::string path = Make("data.txt", "0123456789");
  auto reader = os.OpenFile(path, OpenMode::kRead);
  ASSERT_NE(reader, nullptr);
  // Either 0 or -1 is accepted for a refused write, whereas the refused read below must answer
  // exactly -1.
  EXPECT_LE(reader->Write("abc", 3), 0);
  auto writer = os.OpenFile(path, OpenMode::kWrite);
  ASSERT_NE(writer, nullptr);
  char buffer[4];
  EXPECT_EQ(writer->Read(buffer, sizeof buffer), -1);
  EXPECT_EQ(reader->Seek(-1, 0), -1) << "a position before the start";
  reader.reset();
  writer.reset();
  // Shows that the refused write left no trace and that opening with kWrite, unlike kCreate, does
  // not empty the file.
  EXPECT_EQ(Content(path), "0123456789");
#ifndef _WIN32
  // A device that is always full: nothing is taken, and that is what counts.
  if (auto full = os.OpenFile("/dev/full", OpenMode::kWrite)) {
    // The device opens normally and fails only on writing; the answer is the number of bytes
    // taken, 0, and not -1.
    EXPECT_EQ(full->Write("abc", 3), 0);
  }
#endif
}

// Positions and sizes past 4 GiB, in a sparse file where the system keeps
// one (the bytes in between are never written).
TEST_F(PlatformTest, SizesAndPositionsAre64Bit) {
  // 5368709123, which cut to 32 bits would become 1073741827, so a narrowed value cannot pass by
  // accident.
  const int64_t beyond = (int64_t{5} << 30) + 3;
  // Without sparse files the gap takes real space, hence the margin over 5 GiB. A negative answer
  // gives no figure, and the test then runs.
  if (os.FreeSpace(0) >= 0 && os.FreeSpace(0) < (int64_t{8} << 30)) GTEST_SKIP() << "less than 8 GiB free";
  const std::string path = dir / "big.bin";
  {
    auto file = os.OpenFile(path, OpenMode::kCreate);
    ASSERT_NE(file, nullptr);
    // Seeking past the end does not enlarge the file; the one byte written next does.
    ASSERT_EQ(file->Seek(beyond, 0), beyond);
    ASSERT_EQ(file->Write("z", 1), 1);
    EXPECT_EQ(file->Size(), beyond + 1);
    EXPECT_EQ(file->Seek(-1, 2), beyond);
    char c = 0;
    EXPECT_EQ(file->Read(&c, 1), 1);
    EXPECT_EQ(c, 'z');
    EXPECT_TRUE(file->Close());
  }
  SearchRecord record;
  ASSERT_NE(os.FindFirst(path, &record), nullptr);
  EXPECT_EQ(record.size, static_cast<uint64_t>(beyond + 1));
  // Also checks that a file of this size can be removed, and frees the space at once.
  EXPECT_TRUE(os.RemoveFile(path));
}

// Share modes, as Windows enforces them: a file held open in one mode,
// then opened again (or deleted) while it is held.
TEST_F(PlatformTest, ShareModes) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX does not enforce share modes";
#endif
  // The second access, tried while the first handle is still open.
  enum Second { kOpenRead, kOpenDenyWrite, kOpenWrite, kDelete };
  // Both sides have to agree. A file held with kWrite can be opened with kRead, which tolerates a
  // writer, but not with kReadDenyWrite, which would shut out the writer already there. Deleting
  // succeeds only against kReadShareAll.
  struct Case {
    OpenMode held;
    Second second;
    bool allowed;
  } const kCases[] = {
      {OpenMode::kRead, kOpenRead, true},          {OpenMode::kRead, kOpenWrite, true},
      {OpenMode::kRead, kDelete, false},           {OpenMode::kReadDenyWrite, kOpenRead, true},
      {OpenMode::kReadDenyWrite, kOpenWrite, false}, {OpenMode::kReadShareAll, kOpenWrite, true},
      {OpenMode::kReadShareAll, kDelete, true},    {OpenMode::kCreate, kOpenRead, false},
      {OpenMode::kCreate, kDelete, false},         {OpenMode::kWrite, kOpenRead, true},
      {OpenMode::kWrite, kOpenDenyWrite, false},
  };
  int n = 0;
  for (const Case& c : kCases) {
    // Each case has a file of its own, because a permitted delete removes it and kCreate empties
    // it.
    const std::string path = Make("shared" + std::to_string(n++) + ".txt", "content");
    auto held = os.OpenFile(path, c.held);
    ASSERT_NE(held, nullptr);
    bool done = false;
    switch (c.second) {
      case kOpenRead:
        // The second handle is a temporary and is closed again at the end of this statement; only
        // the success of the open is kept.
        done = os.OpenFile(path, OpenMode::kRead) != nullptr;
        break;
      case kOpenDenyWrite:
        done = os.OpenFile(path, OpenMode::kReadDenyWrite) != nullptr;
        break;
      case kOpenWrite:
        done = os.OpenFile(path, OpenMode::kWrite) != nullptr;
        break;
      case kDelete:
        done = os.RemoveFile(path);
        break;
    }
    EXPECT_EQ(done, c.allowed) << "held in mode " << static_cast<int>(c.held) << ", then " << c.second;
  }
}

TEST_F(PlatformTest, RenameNeverReplaces) {
  const std::string a = Make("a.txt", "A"), b = Make("b.txt", "B"), c = dir / "c.txt";
  // The target exists, so the call fails and both files keep their content. With a free target the
  // same source can be renamed.
  EXPECT_FALSE(os.RenameFile(a, b));
  EXPECT_EQ(Content(a), "A");
  EXPECT_EQ(Content(b), "B");
  EXPECT_TRUE(os.RenameFile(a, c));
  EXPECT_FALSE(PathExists(a));
  EXPECT_EQ(Content(c), "A");
  EXPECT_FALSE(os.RenameFile(dir / "missing.txt", dir / "d.txt"));
}

TEST_F(PlatformTest, RemoveFile) {
  const std::string a = Make("a.txt", "A");
  ASSERT_TRUE(os.ForceFolders(dir / "folder"));
  EXPECT_TRUE(os.RemoveFile(a));
  EXPECT_FALSE(PathExists(a));
  EXPECT_FALSE(os.RemoveFile(a)) << "already gone";
  // The refusal must also leave the folder in place, as the last check shows.
  EXPECT_FALSE(os.RemoveFile(dir / "folder")) << "folders are not files";
  EXPECT_TRUE(os.FolderExists(dir / "folder"));
}

// --- Attributes and times ---------------------------------------------------

TEST_F(PlatformTest, AttributesOfFilesAndFolders) {
  const std::string file = Make("a.txt", "A");
  ASSERT_TRUE(os.ForceFolders(dir / "folder"));
  // A missing path has a value of its own, so callers must compare with it before testing single
  // bits.
  EXPECT_EQ(os.GetAttributes(dir / "missing"), kAttrInvalid);
  EXPECT_NE(os.GetAttributes(dir / "folder") & kAttrDirectory, 0u);
  EXPECT_EQ(os.GetAttributes(file) & (kAttrDirectory | kAttrReadOnly), 0u);

  // The given set replaces the old one instead of adding to it: the later call with the archive
  // bit alone takes read-only away again.
  ASSERT_TRUE(os.SetAttributes(file, kAttrReadOnly | kAttrArchive));
  EXPECT_NE(os.GetAttributes(file) & kAttrReadOnly, 0u);
  if (MayWriteReadOnlyFiles())
    std::printf("[   NOTE   ] running as root: the system lets read-only files be written, not checked\n");
  else
    EXPECT_EQ(os.OpenFile(file, OpenMode::kWrite), nullptr) << "a read-only file refuses writing";
  ASSERT_TRUE(os.SetAttributes(file, kAttrArchive));
  EXPECT_EQ(os.GetAttributes(file) & kAttrReadOnly, 0u);
  // Possible again only because read-only was removed two steps before.
  EXPECT_NE(os.OpenFile(file, OpenMode::kWrite), nullptr);
  EXPECT_FALSE(os.SetAttributes(dir / "missing", kAttrArchive));
}

TEST_F(PlatformTest, ArchiveBitCanBeCleared) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX keeps no archive bit: every file reads with it";
#endif
  if (UnderWine()) GTEST_SKIP() << "Wine reports the archive bit always and cannot clear it";
  const std::string file = Make("a.txt", "A");
  // Windows gives a new file the archive bit, so there is a set bit to clear.
  ASSERT_TRUE(os.SetAttributes(file, 0));
  EXPECT_EQ(os.GetAttributes(file) & kAttrArchive, 0u);
}

TEST_F(PlatformTest, DosTimeRoundTripsOnAnOpenFile) {
  const std::string path = Make("dated.txt", "x");
  // 30 is an even second and survives the two-second steps of the format without rounding.
  const uint32_t when = Dos(2001, 6, 15, 13, 45, 30);
  {
    auto file = os.OpenFile(path, OpenMode::kWrite);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->SetLastWriteDosTime(when));
    // The time is asked for in three ways, which must agree: from the open handle, by path after
    // closing, and from a search record.
    EXPECT_EQ(file->LastWriteDosTime(), when);
    EXPECT_TRUE(file->Close());
  }
  EXPECT_EQ(os.GetDosTime(path), when);
  SearchRecord record;
  ASSERT_NE(os.FindFirst(path, &record), nullptr);
  EXPECT_EQ(record.dos_time, when);
  // A missing file answers a special value and not some valid date.
  EXPECT_EQ(os.GetDosTime(dir / "missing"), kNoDosTime);
  EXPECT_NE(os.GetDosTime(dir.path()), kNoDosTime) << "folders have a time too";
}

// Files dated outside 1980..2107 (epoch-0 files are common on Linux) read
// as the nearest DOS time instead of failing or wrapping.
TEST_F(PlatformTest, DosTimesAreClampedToTheDosRange) {
  const struct {
    const char* name;
    // Mid-year, so the local time zone cannot move the date into another year.
    int64_t unix_time;  // noon, 15 June
    uint32_t expected;
  } kCases[] = {
      {"1975.txt", 171979200, Dos(1980, 1, 1, 0, 0, 0)},
      {"2115.txt", 4590129600, Dos(2107, 12, 31, 23, 59, 58)},
  };
  for (const auto& c : kCases) {
    const std::string path = Make(c.name, "x");
    // Set by a test helper, because SetLastWriteDosTime takes a DOS time and cannot express these
    // years.
    ASSERT_TRUE(SetUnixTime(path, c.unix_time)) << c.name;
    EXPECT_EQ(os.GetDosTime(path), c.expected) << c.name;
    auto file = os.OpenFile(path, OpenMode::kRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->LastWriteDosTime(), c.expected) << c.name;
    SearchRecord record;
    ASSERT_NE(os.FindFirst(path, &record), nullptr);
    EXPECT_EQ(record.dos_time, c.expected) << c.name;
  }
}

// --- Searches ----------------------------------------------------------------

TEST_F(PlatformTest, SearchPatterns) {
  for (const char* name : {"abc", "axc", "abcd", "b.txt"}) Make(name, name);
  ASSERT_TRUE(os.ForceFolders(dir / "sub"));
  using Set = std::set<std::string>;
  // "*.*" also finds names without a dot, such as abc and sub. "?" stands for one character, so
  // a?c leaves out abcd. A folder without matches and a missing folder both answer null.
  const struct {
    std::string pattern;
    Set expected;
  } kCases[] = {
      {dir / "*.*", Set{"abc", "axc", "abcd", "b.txt", "sub"}},
      {dir / "*", Set{"abc", "axc", "abcd", "b.txt", "sub"}},
      {dir / "a?c", Set{"abc", "axc"}},
      {dir / "*.txt", Set{"b.txt"}},
      {dir / "b.txt", Set{"b.txt"}},
      {dir / "sub", Set{"sub"}},
      {dir / "z*", Set{"<none>"}},
      {dir / "missing.txt", Set{"<none>"}},
      {dir / "no folder\\*.*", Set{"<none>"}},
      {dir / "sub\\*.txt", Set{"<none>"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(Names(c.pattern), c.expected) << c.pattern;
}

TEST_F(PlatformTest, SearchRecordsDescribeTheEntry) {
  Make("b.txt", "12345");
  ASSERT_TRUE(os.ForceFolders(dir / "sub"));
  SearchRecord record;
  ASSERT_NE(os.FindFirst(dir / "b.txt", &record), nullptr);
  EXPECT_EQ(record.name, "b.txt");
  EXPECT_EQ(record.size, 5u);
  EXPECT_EQ(record.attributes & kAttrDirectory, 0u);
  EXPECT_EQ(record.dos_time, os.GetDosTime(dir / "b.txt"));
  EXPECT_TRUE(record.short_name.empty()) << "an 8.3 name has no alternate";

  ASSERT_NE(os.FindFirst(dir / "sub", &record), nullptr);
  EXPECT_NE(record.attributes & kAttrDirectory, 0u);
  // Kept aside because the next search reuses the record and overwrites both values.
  const uint64_t volume = record.volume_id, object = record.object_id;
  EXPECT_NE(object, 0u) << "folders carry an identity";
  bool listed = false;
  auto find = os.FindFirst(dir / "*", &record);
  ASSERT_NE(find, nullptr);
  do {
    // In a do-while loop, continue goes to the condition, so Next still runs and the search moves
    // on.
    if (record.name != "sub") continue;
    listed = true;
    EXPECT_EQ(record.volume_id, volume);
    EXPECT_EQ(record.object_id, object) << "the same folder found by a listing";
  } while (find->Next(&record));
  // Without this check a listing that left out the folder would pass, as the comparisons in the
  // loop would never run.
  EXPECT_TRUE(listed);
}

TEST_F(PlatformTest, LongNamesMayHaveAnAlternateName) {
  Make("A Long File Name.text", "x");
  SearchRecord record;
  ASSERT_NE(os.FindFirst(dir / "A Long*", &record), nullptr);
  EXPECT_EQ(record.name, "A Long File Name.text");
  // Volumes may have 8.3 names off (and POSIX has none); when there is one
  // it is an 8.3 name that opens the same file.
  if (record.short_name.empty()) return;
  // Only the part before the first dot is measured, or the whole name if there is no dot. A dot at
  // index 8 means 8 characters and still passes.
  const size_t dot = record.short_name.find('.');
  EXPECT_LE(dot == std::string::npos ? record.short_name.size() : dot, 8u) << record.short_name;
  EXPECT_EQ(Content(dir / record.short_name), "x");
}

// --- Folders -------------------------------------------------------------------

TEST_F(PlatformTest, ForceFoldersCreatesEveryParent) {
  // Neither a nor a\b exists yet, so one call has to create three levels.
  EXPECT_TRUE(os.ForceFolders(dir / "a\\b\\c"));
  EXPECT_TRUE(os.FolderExists(dir / "a\\b\\c"));
  EXPECT_TRUE(os.ForceFolders(dir / "a\\b\\c\\")) << "existing, with a trailing separator";
  EXPECT_TRUE(os.ForceFolders(dir / "a\\x\\\\y")) << "a doubled separator";
  EXPECT_TRUE(os.FolderExists(dir / "a\\x\\y"));
  Make("file", "not a folder");
  // A file stands where a parent folder is needed, and it must not be replaced.
  EXPECT_FALSE(os.ForceFolders(dir / "file\\sub"));
  EXPECT_FALSE(os.ForceFolders(""));
  EXPECT_FALSE(os.FolderExists(""));
  EXPECT_FALSE(os.FolderExists(dir / "file"));
}

TEST_F(PlatformTest, CurrentFolders) {
  const std::string current = os.CurrentFolder();
  ASSERT_FALSE(current.empty());
  EXPECT_TRUE(os.FolderExists(current));
  // Drive 0 means the current drive.
  EXPECT_EQ(os.DriveCurrentFolder(0), current);
#ifdef _WIN32
  // Drives count from 1, so 'C' or 'c' gives 3. Both cases are handled because the letter comes
  // from the system.
  const int drive = current[0] >= 'a' ? current[0] - 'a' + 1 : current[0] - 'A' + 1;
  EXPECT_EQ(os.DriveCurrentFolder(drive), current) << "the current drive by letter";
#endif
}

TEST_F(PlatformTest, TemporaryFiles) {
  const std::string temp = os.TempFolder();
  ASSERT_FALSE(temp.empty());
  // The trailing separator is part of the answer, so a file name can be appended directly.
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(os.FolderExists(temp));

  const std::string first = os.MakeTempFile(dir.path(), "TVK");
  const std::string second = os.MakeTempFile(dir.path(), "TVK");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(name.rfind(dir.path() + "TVK", 0), 0u) << name;
    EXPECT_TRUE(PathExists(name)) << "created at once, so nobody else gets the name";
    EXPECT_EQ(Content(name), "");
  }
  // Failure is an empty string, which a caller has to check before using the name.
  EXPECT_EQ(os.MakeTempFile(dir / "no folder", "TVK"), "");
}

// --- Drives, code pages, clock -------------------------------------------------

TEST_F(PlatformTest, DrivesAndVolumes) {
  EXPECT_GT(os.FreeSpace(0), 0);
#ifdef _WIN32
  // Q: is not mapped in a test prefix; a Windows machine may have it.
  if (::GetDriveTypeA("Q:\\") == DRIVE_NO_ROOT_DIR) {
    EXPECT_FALSE(os.IsRemovableDrive("Q:\\"));
    // Q is the 17th letter, and so drive 17. A missing drive answers -1, which sets it apart from
    // a full one with 0.
    EXPECT_EQ(os.FreeSpace(17), -1);
    EXPECT_EQ(os.ReadVolumeLabel("Q:\\"), "");
    EXPECT_FALSE(os.WriteVolumeLabel("Q:\\", "PKBACK# 001"));
  }
#else
  EXPECT_FALSE(os.IsRemovableDrive("A:\\"));
  EXPECT_EQ(os.ReadVolumeLabel("A:\\"), "");
  EXPECT_FALSE(os.WriteVolumeLabel("A:\\", "PKBACK# 001"));
#endif
  EXPECT_FALSE(os.IsRemovableDrive(dir.path()));
}

TEST_F(PlatformTest, CodePagesConvertInPlace) {
  std::string text = "Plain ASCII name.TXT";
  const std::string original = text;
  os.AnsiToOem(&text);
  EXPECT_EQ(text, original) << "ASCII is the same in every code page";
  os.OemToAnsi(&text);
  EXPECT_EQ(text, original);
  std::string empty;
  os.AnsiToOem(&empty);
  EXPECT_EQ(empty, "");
  std::string high = "\xE9\xC4\xD6\xDC";  // éÄÖÜ in the Western ANSI page
  os.AnsiToOem(&high);
  // Each of the four bytes gives one byte, so the length stays the same even where the values
  // change.
  EXPECT_EQ(high.size(), 4u);
#ifdef _WIN32
  // The exact bytes depend on the code pages set on the machine, so they are compared only for
  // this pair.
  if (::GetACP() == 1252 && ::GetOEMCP() == 437) {
    EXPECT_EQ(high, "\x82\x8E\x99\x9A");
  }
#else
  EXPECT_EQ(high, "\xE9\xC4\xD6\xDC") << "names are UTF-8 bytes on both sides";
#endif
}

TEST_F(PlatformTest, ClockAndRandomness) {
  const LocalTime now = os.Now();
  EXPECT_GE(now.year, 2020);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
  // Second 60 is allowed, since a system clock may report a leap second.
  EXPECT_TRUE(now.hour < 24 && now.minute < 60 && now.second < 61 && now.millisecond < 1000);
  std::string a(32, '\0'), b(32, '\0');
  ASSERT_TRUE(os.CryptoRandom(&a[0], a.size()));
  ASSERT_TRUE(os.CryptoRandom(&b[0], b.size()));
  // Two random draws of 32 bytes practically never agree. The check against zeros catches a call
  // that reports success but leaves the buffer as it was.
  EXPECT_NE(a, b);
  EXPECT_NE(a, std::string(32, '\0'));
  // Asking for no bytes succeeds, even with a null pointer.
  EXPECT_TRUE(os.CryptoRandom(nullptr, 0));
}

// --- User interface ---------------------------------------------------------------

TEST_F(PlatformTest, HeadlessUserInterfaceAnswersAtOnce) {
  if (!Headless()) GTEST_SKIP() << "a desktop is present: the boxes would wait for a person";
  // With nobody to ask, the answer is the cautious one: No for a yes/no question, Cancel where it
  // is offered, and OK only when it is the sole button.
  EXPECT_EQ(os.ShowMessageBox("Replace existing file x?", "File Exists Alert", MessageButtons::kYesNo),
            MessageAnswer::kNo);
  EXPECT_EQ(os.ShowMessageBox("Please insert disk 2 of the multi-disk set.", "", MessageButtons::kOkCancel),
            MessageAnswer::kCancel);
  EXPECT_EQ(os.ShowMessageBox("Unknown Compression Method", "Zip Error", MessageButtons::kOk), MessageAnswer::kOk);
  EXPECT_EQ(os.OpenFileDialog("Open a Zip File", "Zip Files (*.ZIP)|*.zip|All Files (*.*)|*.*", dir.path()),
            std::nullopt);
  EXPECT_EQ(os.FolderDialog(dir.path()), std::nullopt);
  // Nothing is compared here; the call only has to return.
  os.ProcessMessages();
}

TEST_F(PlatformTest, CursorIsRemembered) {
  // The platform object is shared by the tests, so the cursor found at the start is put back at
  // the end.
  const Cursor before = os.GetCursor();
  os.SetCursor(Cursor::kHourglass);
  EXPECT_EQ(os.GetCursor(), Cursor::kHourglass);
  // A second, different value makes sure that GetCursor follows each change and does not answer a
  // constant.
  os.SetCursor(Cursor::kArrow);
  EXPECT_EQ(os.GetCursor(), Cursor::kArrow);
  os.SetCursor(before);
  EXPECT_EQ(os.GetCursor(), before);
}

}  // namespace
}  // namespace tovik::platform
