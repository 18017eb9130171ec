/*
 * Checks how a password is taken from text and from a file, and how it is erased. FirstLine is
 * tried alone on a table of strings, then ObtainPassword reads real files in a TempDir. Input that
 * gives no usable password must end in a ToolError.
 */
#include "password.h"

#include <gtest/gtest.h>

#include <string>

#include "exit_codes.h"
#include "temp_dir.h"

namespace tovik::cli {
namespace {

using tovik::testing::TempDir;
using tovik::testing::WriteFile;

TEST(CliPassword, FirstLineOfAPasswordFile) {
  // The "\nsecond" row shows that an empty first line is the answer: later lines are not searched.
  const struct {
    const char* content;
    const char* password;
  } cases[] = {
      {"secret", "secret"},        {"secret\n", "secret"},      {"secret\r\nnext\n", "secret"},
      {" spaced out \n", " spaced out "}, {"\nsecond", ""},        {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(FirstLine(c.content), c.password);
  }
}

TEST(CliPassword, FromAFile) {
  TempDir dir;
  WriteFile(dir / "pw.txt", "  s3cret \r\nignored\n");
  PasswordSource source;
  source.file = dir / "pw.txt";
  EXPECT_EQ(ObtainPassword(source, true), "  s3cret ");  // used as written, spaces kept

  const struct {
    const char* name;
    const char* content;  // nullptr: no file
  } failures[] = {
      {"missing.txt", nullptr},
      {"blank.txt", "   \n"},
      {"empty.txt", ""},
  };
  // Spaces around a password are kept, but a line of nothing else is refused. The error text must
  // name the file.
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    if (f.content) WriteFile(dir / f.name, f.content);
    source.file = dir / f.name;
    try {
      ObtainPassword(source, false);
      ADD_FAILURE() << "no error";
    } catch (const ToolError& error) {
      EXPECT_EQ(error.code(), kExitUsage);
      EXPECT_NE(std::string(error.what()).find(f.name), std::string::npos) << error.what();
    }
  }
}

TEST(CliPassword, WipeOverwritesTheBytes) {
  std::string text = "secret";
  // Taken before Wipe, since an empty string alone would not prove the six bytes were overwritten.
  const char* bytes = text.data();
  Wipe(&text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(std::string(bytes, 6), std::string(6, '\0'));
}

}  // namespace
}  // namespace tovik::cli
