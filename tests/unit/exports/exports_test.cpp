// The exported functions as a host calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"
#include "test_platform.h"
#include "tovik.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tovik {
namespace {

using testing::PathExists;
using testing::SetUnixTime;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Reads a little-endian value. Each char passes through uint8_t first, because a signed char of
// 0x80 or more would otherwise fill the upper bits with ones. The caller must make sure that both
// bytes exist.
uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
// The low half comes first: the bytes 50 4B 05 06 give 0x4B50 | 0x0605 << 16, which is 0x06054B50.
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// What a host sees of an archive: its entries' names and DOS dates, read
// from the bytes (end record without comment, then the central headers).
struct Listed {
  std::string name;
  // The time is in the low 16 bits and the date in the high 16.
  uint32_t dos_time;
};
// The result is empty for a missing file, for an archive without entries and for one whose end
// record is not its last 22 bytes, so an empty list alone does not prove that an archive exists.
std::vector<Listed> List(const std::string& archive) {
  const std::string b = ReadFile(archive);
  std::vector<Listed> entries;
  if (b.size() < 22 || U32(b, b.size() - 22) != 0x06054B50) return entries;
  // Counted from the start of the 22-byte end record, this is offset 16, where the central
  // directory begins; the entry count read in the loop is at offset 10.
  size_t at = U32(b, b.size() - 6);
  for (uint32_t i = 0, n = U16(b, b.size() - 12); i < n && at + 46 <= b.size(); ++i) {
    const uint32_t name_length = U16(b, at + 28);
    entries.push_back({b.substr(at + 46, name_length), U32(b, at + 12)});
    // A central header is 46 fixed bytes followed by the name, the extra field and the comment,
    // and all three lengths are needed to reach the next one.
    at += 46 + name_length + U16(b, at + 30) + U16(b, at + 32);
  }
  return entries;
}
// Sorted, so that the tests do not depend on the order of entries in the archive.
std::vector<std::string> Names(const std::string& archive) {
  std::vector<std::string> names;
  for (const Listed& e : List(archive)) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Entry names use forward slashes, and outside Windows std::filesystem takes a backslash as an
// ordinary character, so paths are converted before they meet either.
std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

TEST(Exports, IdentificationStrings) {
  EXPECT_STREQ(Get_Software(), "Tovik DLL Enterprise Edition");
  EXPECT_STREQ(Get_Author(), "Orvandel");
  EXPECT_STREQ(Get_Version(), "2.0 ( build 20080614 )");
  EXPECT_EQ(std::strncmp(Get_Website(), "https://", 8), 0);
  // This compares the two pointers, not the text.
  EXPECT_EQ(Get_Version(), Get_Version());  // constant storage
}

TEST(Exports, UnZipToWithoutADestinationExtractsNothing) {
  testing::TempDir dir;
  EXPECT_EQ(UnZipTo((dir / "missing.zip").c_str(), "", 1, ""), 0);
  EXPECT_EQ(UnZipTo((dir / "missing.zip").c_str(), "   ", 1, ""), 0);
  EXPECT_EQ(UnZipTo(nullptr, nullptr, 0, nullptr), 0);
}

TEST(Exports, WorkingExportsAnswerFalseForNullsAndMissingFiles) {
  testing::TempDir dir;
  EXPECT_EQ(ZipTo(nullptr, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(UnZipTo((dir / "missing.zip").c_str(), (dir / "out").c_str(), 0, nullptr), 0);
  EXPECT_TRUE(testing::PathExists(dir / "out"));  // the destination is created first
}

TEST(Exports, ZipToReplacesTheArchiveWithTheListedFiles) {
  TempDir dir;
  const std::string archive = dir / "made.zip";
  WriteFile(dir / "src\\a.txt", "alpha");
  WriteFile(dir / "src\\sub\\b.txt", "bravo");
  WriteFile(dir / "old.txt", "from 1975");
  ASSERT_TRUE(SetUnixTime(dir / "old.txt", 172065600));  // 1975-06-15
  // The stored form of the source folder with paths but no root: the
  // full folder without its drive or leading separator.
  std::string full = Slashed(dir / "src\\");
  // "C:/tmp/src/" is searched from index 2 and loses three characters, "/tmp/src/" is searched
  // from 0 and loses one; both become "tmp/src/".
  full.erase(0, full.find_first_not_of('/', full.find(':') == 1 ? 2 : 0));

  struct Case {
    const char* what;
    std::string files;
    // 0 stores bare names, 1 stores paths counted from root, and 255 stores full paths. With a
    // root that does not exist, 1 gives the same names as 255.
    TovikBool with_paths;
    std::string root;
    TovikBool result;
    std::vector<std::string> names;  // sorted
  } const cases[] = {
      {"empty pieces between files", dir / "src\\a.txt||" + (dir / "old.txt") + "|", 0, "", 1, {"a.txt", "old.txt"}},
      {"an existing archive is replaced, not updated", dir / "src\\sub\\b.txt", 0, "", 1, {"b.txt"}},
      {"withPaths 0 neither recurses nor keeps folders", dir / "src\\*.txt", 0, dir / "src", 1, {"a.txt"}},
      {"withPaths 1 counts from rootDir", dir / "src\\*.txt", 1, dir / "src", 1, {"a.txt", "sub/b.txt"}},
      {"a path through \"..\"", dir / "src\\..\\old.txt", 1, dir.path(), 1, {"old.txt"}},
      {"withPaths 255 ignores rootDir", dir / "src\\*.txt", 255, dir / "src", 1, {full + "a.txt", full + "sub/b.txt"}},
      {"a rootDir that does not exist", dir / "src\\*.txt", 1, dir / "missing", 1, {full + "a.txt", full + "sub/b.txt"}},
      {"no piece exists", dir / "none.txt|" + (dir / "src\\none.txt"), 0, "", 0, {}},
  };
  // The cases share one archive path, so names left over from the case before would show up. The
  // case that finds no files must stay last, because the checks after the loop use the empty
  // archive it leaves.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ZipTo(c.files.c_str(), archive.c_str(), c.with_paths, c.root.c_str(), ""), c.result);
    EXPECT_EQ(Names(archive), c.names);
  }
  // Nothing to add still leaves an archive: the end record alone.
  EXPECT_EQ(ReadFile(archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));

  // Extracting an archive without entries answers false; the folder is made.
  EXPECT_EQ(UnZipTo(archive.c_str(), (dir / "from-empty").c_str(), 1, ""), 0);
  EXPECT_TRUE(platform::Current().FolderExists(dir / "from-empty"));

  // A file dated before 1980 counts and is stored as 1980-01-01 00:00:00.
  EXPECT_EQ(ZipTo((dir / "old.txt").c_str(), archive.c_str(), 0, "", ""), 1);
  const std::vector<Listed> entries = List(archive);
  ASSERT_EQ(entries.size(), 1u);
  // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day from bit 0.
  // The first of January 1980 is therefore 0 | 32 | 1 = 33, above a time of zero.
  EXPECT_EQ(entries[0].dos_time, (1u << 5 | 1u) << 16);
}

TEST(Exports, UnZipToCreatesTheDestinationOrExtractsNothing) {
  TempDir dir;
  // Names no other test or program uses: nothing may appear under them in
  // the current folder or at the root of the current drive.
#ifdef _WIN32
  const std::string probe = "tovik-exports-probe-" + std::to_string(::GetCurrentProcessId());
#else
  const std::string probe = "tovik-exports-probe-" + std::to_string(::getpid());
#endif
  WriteFile(dir / (probe + ".txt"), "probe");
  // The folder shares the probe name, so the archive has one entry at its top level and one inside
  // a folder, and a stray extraction of either can be found.
  WriteFile(dir / (probe + "\\b.txt"), "bravo");
  const std::string archive = dir / "set.zip";
  const std::string files = (dir / (probe + ".txt")) + "|" + (dir / (probe + "\\b.txt"));
  ASSERT_EQ(ZipTo(files.c_str(), archive.c_str(), 1, dir.path().c_str(), ""), 1);
  // The checks below that nothing was extracted mean something only if the archive really holds
  // these two entries.
  ASSERT_EQ(Names(archive), (std::vector<std::string>{probe + ".txt", probe + "/b.txt"}));

  // Forward slashes, and parents that do not exist yet.
  const std::string deep = Slashed(dir / "x/y/z");
  EXPECT_EQ(UnZipTo(archive.c_str(), deep.c_str(), 1, ""), 1);
  EXPECT_EQ(ReadFile(dir / ("x\\y\\z\\" + probe + ".txt")), "probe");
  EXPECT_EQ(ReadFile(dir / ("x\\y\\z\\" + probe + "\\b.txt")), "bravo");

  for (const std::string dest : {"", "  "}) {
    SCOPED_TRACE("destDir \"" + dest + "\"");
    EXPECT_EQ(UnZipTo(archive.c_str(), dest.c_str(), 1, ""), 0);
    // These are the places a blank destination could end up: the current folder, the root of the
    // current drive, and a folder whose name is the blanks themselves.
    for (const std::string& base : {std::string(), std::string("\\"), dest + "\\"}) {
      for (const std::string& place : {base + probe + ".txt", base + probe + "\\b.txt"}) {
        EXPECT_FALSE(PathExists(place)) << place;
        // Removed even after a failed check, so that a stray file cannot make the next round or a
        // later run fail.
        platform::Current().RemoveFile(place);
      }
      std::error_code ec;
      // This removes a folder only when it is empty, so the files have to go first. With the error
      // code, a folder that is not there does not throw.
      std::filesystem::remove(Slashed(base + probe), ec);
    }
    std::error_code ec;
    if (!dest.empty()) std::filesystem::remove(dest, ec);
  }
}

TEST(Exports, PasswordsAreUsedAsGivenUnlessBlank) {
  TempDir dir;
  const std::string source = dir / "a.txt";
  WriteFile(source, "sealed text");
  const std::string archive = dir / "p.zip";
  // Reads the file again at each call, so it reports on the archive most recently written. Offset
  // 6 is the flag field of the local header that starts the file.
  auto encrypted = [&]() { return (U16(ReadFile(archive), 6) & 1) != 0; };  // flag bit 0 of the first entry
  ASSERT_EQ(ZipTo(source.c_str(), archive.c_str(), 0, "", " \t "), 1);
  EXPECT_FALSE(encrypted()) << "a blank password means none";
  ASSERT_EQ(ZipTo(source.c_str(), archive.c_str(), 0, "", " pw "), 1);
  EXPECT_TRUE(encrypted());
  // The spaces are part of the password.
  EXPECT_EQ(UnZipTo(archive.c_str(), (dir / "trimmed").c_str(), 0, "pw"), 0);
  // A wrong password must not leave an output file behind.
  EXPECT_FALSE(PathExists(dir / "trimmed\\a.txt"));
  EXPECT_EQ(UnZipTo(archive.c_str(), (dir / "as-given").c_str(), 0, " pw "), 1);
  EXPECT_EQ(ReadFile(dir / "as-given\\a.txt"), "sealed text");
}

TEST(Exports, WriteFailuresAnswerFalseAndLeaveNothing) {
  TempDir dir;
  const std::string source = dir / "noise.bin";
  // Random bytes hardly compress, so both the archive and the extracted file run well past the
  // 100-byte limit set below.
  WriteFile(source, testing::RandomBytes(50000, 1));
  const std::string archive = dir / "made.zip";
  // Built before the failing platform is installed, so the extraction below has a complete archive
  // to read.
  ASSERT_EQ(ZipTo(source.c_str(), archive.c_str(), 0, "", ""), 1);
  // Files whose path holds the text take 100 bytes, then refuse more.
  testing::TestPlatform os;
  // os is declared before scoped and so is destroyed after it, which matters because scoped was
  // given its address.
  platform::ScopedPlatform scoped(&os);
  os.fail_write_after = 100;
  os.fail_write_match = "again.zip";
  EXPECT_EQ(ZipTo(source.c_str(), (dir / "again.zip").c_str(), 0, "", ""), 0);
  EXPECT_FALSE(PathExists(dir / "again.zip"));
  // The match moves to the output folder; made.zip does not contain this text, so only the
  // extracted file is refused.
  os.fail_write_match = "unpacked";
  EXPECT_EQ(UnZipTo(archive.c_str(), (dir / "unpacked").c_str(), 0, ""), 0);
  EXPECT_FALSE(PathExists(dir / "unpacked\\noise.bin"));
}

}  // namespace
}  // namespace tovik
