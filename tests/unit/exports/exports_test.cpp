// The exported functions as a host calls them.
#include <gtest/gtest.h>

#include <cstring>

#include "temp_dir.h"
#include "tovik.h"

namespace tovik {
namespace {

TEST(Exports, IdentificationStrings) {
  EXPECT_STREQ(Get_Software(), "Tovik DLL Enterprise Edition");
  EXPECT_STREQ(Get_Author(), "Orvandel");
  EXPECT_STREQ(Get_Version(), "2.0 ( build 20080614 )");
  EXPECT_EQ(std::strncmp(Get_Website(), "https://", 8), 0);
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

}  // namespace
}  // namespace tovik
