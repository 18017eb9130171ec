/*
 * Checks the ownership, growth and ordering rules of the object lists. Probe items write their key
 * to a shared log when destroyed, which makes it visible whether and in what order a list frees
 * them. ProbeList orders probes by key and takes its duplicate policy at construction. Lists that
 * hold stack objects switch OwnsItems off, because freeing such an item would delete memory that
 * did not come from new.
 */
#include "support/containers.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovik {
namespace {

// An item that records its own destruction.
struct Probe : TObject {
  Probe(int k, std::vector<int>* log) : key(k), freed(log) {}
  // Writes through the pointer, so the log must be declared before the probes and outlive them.
  ~Probe() override { freed->push_back(key); }
  int key;
  std::vector<int>* freed;
};

class ProbeList : public TSortedObjectList {
 public:
  explicit ProbeList(TDuplicates d) : TSortedObjectList(d) {}
  // Just the sign matters to the order. The cast is unchecked: a ProbeList must hold nothing but
  // Probes.
  int Compare(const TObject* a, const TObject* b) const override {
    return static_cast<const Probe*>(a)->key - static_cast<const Probe*>(b)->key;
  }
};

// The same item is added 64 times, and each new capacity is recorded once: steps of 4, 4, 8, then
// 16.
TEST(ObjectList, CapacityGrowsByFourEightThenSixteen) {
  TObjectList list;
  list.OwnsItems = false;
  std::vector<int32_t> seen;
  TObject item;
  for (int i = 0; i < 64; ++i) {
    list.Add(&item);
    if (seen.empty() || seen.back() != list.Capacity()) seen.push_back(list.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 8, 16, 32, 48, 64}));
}

TEST(ObjectList, ClearKeepsItemsAliveFreeAllAndDestructionFreeThem) {
  std::vector<int> freed;
  {
    TObjectList list;
    Probe a(1, &freed), b(2, &freed);
    list.OwnsItems = true;
    list.Add(&a);
    // The list owns a stack object here, so Clear has to drop the pointer without deleting it.
    list.Clear();  // storage only
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_TRUE(freed.empty());
  }
  // The stack probes logged their own destruction at the end of the block; forget those entries.
  freed.clear();
  {
    TObjectList list;
    list.Add(new Probe(3, &freed));
    list.Add(new Probe(4, &freed));
    list.FreeAll();
    EXPECT_EQ(freed, (std::vector<int>{3, 4}));
    // The list stays usable after FreeAll, and its destructor frees this last item.
    list.Add(new Probe(5, &freed));
  }
  EXPECT_EQ(freed, (std::vector<int>{3, 4, 5}));
}

TEST(ObjectList, RangeErrorsNameTheOffendingValue) {
  TObjectList list;
  TObject item;
  list.OwnsItems = false;
  list.Add(&item);
  try {
    list.Get(1);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
  EXPECT_THROW(list.Put(-1, &item), EListError);
  EXPECT_THROW(list.Insert(3, &item), EListError);
  EXPECT_THROW(list.SetCapacity(0), EListError);  // below Count
  EXPECT_THROW(list.SetCount(536870911), EListError);
  list.SetCount(3);
  EXPECT_EQ(list.Get(2), nullptr);  // new slots are empty
  EXPECT_EQ(list.IndexOf(&item), 0);
}

TEST(SortedObjectList, DuplicatePolicies) {
  std::vector<int> freed;
  Probe one(1, &freed), two(2, &freed), other_two(2, &freed), three(3, &freed);

  ProbeList ignore(TDuplicates::dupIgnore);
  ignore.OwnsItems = false;
  for (Probe* p : {&three, &two, &one, &other_two}) EXPECT_EQ(ignore.Add(p), 0);  // Add answers 0
  ASSERT_EQ(ignore.Count(), 3);
  EXPECT_EQ(ignore.Get(1), &two);  // the later equal item was not stored
  EXPECT_TRUE(freed.empty());      // ... and not freed

  ProbeList accept(TDuplicates::dupAccept);
  accept.OwnsItems = false;
  for (Probe* p : {&two, &one, &other_two, &three}) accept.Add(p);
  ASSERT_EQ(accept.Count(), 4);
  // A new equal item goes in front of its equals, giving keys 1, 2 (other_two), 2 (two), 3.
  EXPECT_EQ(accept.Get(1), &other_two);  // equal keys in reverse order of arrival
  EXPECT_EQ(accept.Get(2), &two);

  ProbeList refuse(TDuplicates::dupError);
  refuse.OwnsItems = false;
  refuse.Add(&two);
  try {
    refuse.Add(&other_two);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "Duplicate Object index");
  }
  EXPECT_EQ(refuse.Count(), 1);
  // Index 0 exists and key 1 is no duplicate, so it is replacing by index itself that a sorted
  // list refuses.
  EXPECT_THROW(refuse.Put(0, &one), EListError);
}

TEST(SortedObjectList, IndexOfFindsAnEqualKeyNotTheSameReference) {
  std::vector<int> freed;
  Probe a(5, &freed), b(7, &freed), probe(7, &freed), absent(6, &freed);
  ProbeList list(TDuplicates::dupError);
  list.OwnsItems = false;
  list.Add(&b);
  list.Add(&a);
  // The probe was never added; its key 7 matches b, which sorts behind a.
  EXPECT_EQ(list.IndexOf(&probe), 1);
  EXPECT_EQ(list.IndexOf(&absent), -1);
  int32_t position = 0;
  EXPECT_FALSE(list.Find(&absent, &position));
  // Key 6 falls between 5 and 7, hence slot 1.
  EXPECT_EQ(position, 1);  // where it would go
}

}  // namespace
}  // namespace tovik
