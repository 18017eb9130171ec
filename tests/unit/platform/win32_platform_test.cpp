// What only the Win32 platform does: refusing devices, leaving the
// process's error mode as it found it, the message pump, the OEM pages, and
// a removable drive (the floppy A: that scripts/wine-env sets up).
#ifdef _WIN32

#include <windows.h>
// windows.h maps these names onto CharToOemA and OemToCharA.
#undef AnsiToOem
#undef OemToAnsi

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "temp_dir.h"

namespace tovik::platform {
namespace {

using testing::PathExists;
using testing::TempDir;

class Win32PlatformTest : public ::testing::Test {
 protected:
  Platform& os = SystemPlatform();
  TempDir dir;
};

// "aux.txt" in any folder opens the AUX device; a read there never ends.
TEST_F(Win32PlatformTest, DeviceNamesDoNotOpenAsFiles) {
  for (const char* name : {"aux.txt", "NUL", "com1.log", "con", "prn.zip"}) {
    for (OpenMode mode : {OpenMode::kCreate, OpenMode::kRead, OpenMode::kWrite}) {
      std::string error;
      EXPECT_EQ(os.OpenFile(dir / name, mode, &error), nullptr) << name << ", mode " << static_cast<int>(mode);
      EXPECT_FALSE(error.empty()) << name;
    }
  }
}

TEST_F(Win32PlatformTest, ErrorModeIsLeftAsItWas) {
  const UINT before = ::SetErrorMode(SEM_NOOPENFILEERRORBOX);
  SearchRecord record;
  os.RemoveFile(dir / "missing");
  os.RenameFile(dir / "missing", dir / "other");
  os.FindFirst(dir / "*", &record);
  os.GetAttributes("A:\\x");
  os.OpenFile(dir / "missing", OpenMode::kRead);
  EXPECT_EQ(::GetErrorMode(), static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
  ::SetErrorMode(before);
}

TEST_F(Win32PlatformTest, MessagePumpDispatchesAndKeepsQuit) {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  ASSERT_TRUE(::PostThreadMessageA(::GetCurrentThreadId(), WM_APP + 1, 7, 0));
  ::Sleep(20);  // the pump runs at most once per 10 ms
  os.ProcessMessages();
  EXPECT_FALSE(::PeekMessageA(&message, nullptr, WM_APP + 1, WM_APP + 1, PM_REMOVE)) << "taken by the pump";

  // A quit request belongs to the host's own loop: the pump hands it back.
  ::PostQuitMessage(3);
  ::Sleep(20);
  os.ProcessMessages();
  ASSERT_TRUE(::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(Win32PlatformTest, OemPagesOfTheWesternLocale) {
  if (::GetACP() != 1252 || ::GetOEMCP() != 437)
    GTEST_SKIP() << "code pages are " << ::GetACP() << "/" << ::GetOEMCP() << ", not 1252/437";
  std::string text = "Ab\xE9\xC4\xD6\xDC\xDF.txt";  // Ab é Ä Ö Ü ß
  os.AnsiToOem(&text);
  EXPECT_EQ(text, "Ab\x82\x8E\x99\x9A\xE1.txt");
  os.OemToAnsi(&text);
  EXPECT_EQ(text, "Ab\xE9\xC4\xD6\xDC\xDF.txt");
  std::string box = "\xB0\xC9";  // shade and a box corner: best fit, not reversible
  os.OemToAnsi(&box);
  EXPECT_EQ(box.size(), 2u);
}

TEST_F(Win32PlatformTest, RemovableDriveAndItsLabel) {
  const char* drive = std::getenv("TOVIK_WINE_FLOPPY");
  const char* label = std::getenv("TOVIK_WINE_FLOPPY_LABEL");
  if (!drive || !label) GTEST_SKIP() << "no test floppy (scripts/wine-env sets up A:)";
  const std::string root = std::string(drive) + "\\";
  const int number = (drive[0] | 0x20) - 'a' + 1;
  EXPECT_TRUE(os.IsRemovableDrive(root));
  EXPECT_TRUE(os.IsRemovableDrive(drive)) << "without the backslash";
  EXPECT_TRUE(os.IsRemovableDrive(root + "folder\\archive.zip")) << "the drive of a path";
  EXPECT_FALSE(os.IsRemovableDrive("C:\\"));
  EXPECT_GT(os.FreeSpace(number), 0);
  EXPECT_EQ(os.ReadVolumeLabel(root), label);
  EXPECT_EQ(os.ReadVolumeLabel(drive), label);
  EXPECT_EQ(os.DriveCurrentFolder(number), root);

  EXPECT_TRUE(os.WriteVolumeLabel(root, "PKBACK# 001"));
  // Wine keeps the label in a file at the root (and reads it only when its
  // services start, so a read-back would still give the old label).
  const std::string label_file = root + ".windows-label";
  if (PathExists(label_file)) {
    std::string stored = testing::ReadFile(label_file);
    if (!stored.empty() && stored.back() == '\n') stored.pop_back();
    EXPECT_EQ(stored, "PKBACK# 001");
  }
  EXPECT_TRUE(os.WriteVolumeLabel(root, label));
}

}  // namespace
}  // namespace tovik::platform

#endif  // _WIN32
