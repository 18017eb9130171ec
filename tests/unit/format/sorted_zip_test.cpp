// The orders of the entry directory and their tie rules.
#include "format/sorted_zip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace tovik {
namespace {

struct EntryShape {
  std::string folder, name;
  uint32_t date = 0x58A16B2A;
  uint32_t csize = 0, usize = 0;
  uint16_t disk = 0;
  uint32_t offset = 0;
};

// Entries in archive order; labels are "folder+name#position".
class Fixture {
 public:
  explicit Fixture(const std::vector<EntryShape>& shapes) {
    uint32_t offset = 0;
    for (const EntryShape& s : shapes) {
      auto e = std::make_unique<TZipHeaderInfo>();
      e->SetFolder(s.folder);
      e->SetFileName(s.name);
      e->LastModFileDateTime = s.date;
      e->CompressedSize = s.csize;
      e->UncompressedSize = s.usize;
      e->DiskNumberStart = s.disk;
      e->RelativeOffset = s.offset ? s.offset : (offset += 100);
      entries_.push_back(std::move(e));
    }
  }
  // The view in `mode` with entries added in archive order; answers the
  // positions (archive order index) of the entries as the view lists them.
  std::vector<int> Order(TZipSortMode mode) {
    TSortedZip view(TDuplicates::dupAccept);
    view.SortOrder = mode;
    view.OwnsItems = false;
    for (auto& e : entries_) view.Add(e.get());
    std::vector<int> order;
    for (int32_t i = 0; i < view.Count(); ++i)
      for (size_t k = 0; k < entries_.size(); ++k)
        if (view.Entry(i) == entries_[k].get()) order.push_back(static_cast<int>(k));
    return order;
  }
  TZipHeaderInfo* entry(size_t k) { return entries_[k].get(); }

 private:
  std::vector<std::unique_ptr<TZipHeaderInfo>> entries_;
};

uint32_t Date(int y, int mo, int d) { return static_cast<uint32_t>((y - 1980) << 25 | mo << 21 | d << 16); }

TEST(SortedZip, NameModes) {
  Fixture f({{"", "readme.TXT"}, {"", "B.txt"}, {"", "a.txt"}, {"", "README.txt"}});
  // equal names (ignoring case) appear in reverse archive order
  EXPECT_EQ(f.Order(ByName), (std::vector<int>{2, 1, 3, 0}));
  Fixture g({{"docs", "x"}, {"doc", "y"}, {"doc", "docs"}, {"a", "doc"}});
  // "docs\" sorts before "doc\" (S before the backslash); the two "doc\" reversed
  EXPECT_EQ(g.Order(ByDirectoryName), (std::vector<int>{3, 0, 2, 1}));
  EXPECT_EQ(g.Order(ByFileName), (std::vector<int>{3, 2, 0, 1}));
}

TEST(SortedZip, DateAndSizeModesKeepArchiveOrderForEqualKeys) {
  Fixture f({{"", "old", Date(2001, 1, 1)},
             {"", "new", Date(2020, 5, 5)},
             {"", "bad", Date(2021, 2, 30)},  // 30 February: counts as the earliest
             {"", "same-new", Date(2020, 5, 5)}});
  EXPECT_EQ(f.Order(ByDate), (std::vector<int>{1, 3, 0, 2}));
  Fixture sizes({{"", "small", 0, 1, 10}, {"", "huge", 0, 5, 3000000000u}, {"", "small2", 0, 2, 10}});
  EXPECT_EQ(sizes.Order(ByUnCompressedSize), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(sizes.Order(ByCompressedSize), (std::vector<int>{1, 2, 0}));
}

TEST(SortedZip, RateModeAndRounding) {
  struct Case {
    uint32_t csize, usize;
    int rate;
  } cases[] = {{0, 0, 0}, {50, 10, 100}, {3, 8, 38}, {1, 8, 12}, {5, 8, 62}, {1, 3, 33}};
  for (const Case& c : cases) {
    TZipHeaderInfo e;
    e.CompressedSize = c.csize;
    e.UncompressedSize = c.usize;
    EXPECT_EQ(RateOf(e), c.rate) << c.csize << "/" << c.usize;
  }
  Fixture f({{"", "a", 0, 1, 8}, {"", "b", 0, 8, 8}, {"", "c", 0, 3, 8}});
  EXPECT_EQ(f.Order(ByRate), (std::vector<int>{1, 2, 0}));  // least compressed first
}

TEST(SortedZip, ArchiveOrderAndDuplicatePlaces) {
  Fixture f({{"", "a", 0, 0, 0, 1, 50}, {"", "b", 0, 0, 0, 0, 900}, {"", "c", 0, 0, 0, 0, 30}});
  EXPECT_EQ(f.Order(ByNone), (std::vector<int>{2, 1, 0}));  // volume, then offset
  TSortedZip directory(TDuplicates::dupError);
  directory.OwnsItems = false;
  directory.Add(f.entry(0));
  TZipHeaderInfo same_place;
  same_place.DiskNumberStart = 1;
  same_place.RelativeOffset = 50;
  EXPECT_THROW(directory.Add(&same_place), EListError);
  EXPECT_EQ(directory.IndexOf(&same_place), 0);  // found by volume and offset
}

}  // namespace
}  // namespace tovik
