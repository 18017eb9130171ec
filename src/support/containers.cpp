/*
 * Keeps object pointers in a hand-managed array, with a variant that orders them by key. Adding to
 * a full list goes through Grow to SetCapacity, where the array is allocated. Delete, Put, Clear
 * and a shrinking SetCount drop pointers without freeing the objects; FreeAll frees them through
 * FreeItem. The sorted variant gets each slot from Find and passes it to the base Insert, so a key
 * must not change its order while its item is listed.
 */
#include "support/containers.h"

#include <cstring>
#include <string>

namespace tovik {
namespace {
constexpr int32_t kMaxListSize = 536870911;  // 2^29 - 1
}  // namespace

// Virtual calls made here reach this class's own FreeItem and Clear, since derived parts are
// already destroyed. A subclass that overrides either must call FreeAll in its own destructor.
TObjectList::~TObjectList() {
  FreeAll();
  Clear();
}

void TObjectList::RangeError(int64_t value) const {
  throw EListError("List index out of bounds (" + std::to_string(value) + ")");
}

TObject* TObjectList::Get(int32_t index) const {
  if (index < 0 || index >= count_) RangeError(index);
  return items_[index];
}

void TObjectList::Put(int32_t index, TObject* item) {
  if (index < 0 || index >= count_) RangeError(index);
  items_[index] = item;
}

void TObjectList::Grow() {
  const int32_t delta = capacity_ > 8 ? 16 : capacity_ > 4 ? 8 : 4;
  SetCapacity(capacity_ + delta);
}

int32_t TObjectList::Add(TObject* item) {
  if (count_ == capacity_) Grow();
  items_[count_] = item;
  return count_++;
}

void TObjectList::Insert(int32_t index, TObject* item) {
  if (index < 0 || index > count_) RangeError(index);
  if (count_ == capacity_) Grow();
  if (index < count_)
    std::memmove(items_ + index + 1, items_ + index, static_cast<size_t>(count_ - index) * sizeof(TObject*));
  items_[index] = item;
  ++count_;
}

int32_t TObjectList::IndexOf(const TObject* item) const {
  for (int32_t i = 0; i < count_; ++i)
    if (items_[i] == item) return i;
  return -1;
}

void TObjectList::FreeItem(TObject* item) {
  if (OwnsItems) delete item;
}

void TObjectList::FreeAll() {
  // Items are taken out one by one so that a destructor which looks at the
  // list never meets a freed item.
  for (int32_t i = 0; i < count_; ++i) {
    TObject* item = items_[i];
    items_[i] = nullptr;
    FreeItem(item);
  }
  Clear();
}

void TObjectList::Clear() {
  delete[] items_;
  items_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

void TObjectList::Delete(int32_t index) {
  if (index < 0 || index >= count_) RangeError(index);
  // Lowered first, so count_ - index is the number of items behind the gap: removing index 1 of 5
  // moves 3.
  --count_;
  if (index < count_)
    std::memmove(items_ + index, items_ + index + 1, static_cast<size_t>(count_ - index) * sizeof(TObject*));
}

void TObjectList::SetCapacity(int32_t n) {
  if (n == capacity_) return;
  if (n < count_ || n >= kMaxListSize) RangeError(n);
  // The new array is allocated before the old one is deleted, so a failed allocation leaves the
  // list as it was.
  TObject** items = n > 0 ? new TObject*[static_cast<size_t>(n)] : nullptr;
  if (count_ > 0) std::memcpy(items, items_, static_cast<size_t>(count_) * sizeof(TObject*));
  delete[] items_;
  items_ = items;
  capacity_ = n;
}

void TObjectList::SetCount(int32_t n) {
  if (n < 0 || n >= kMaxListSize) RangeError(n);
  if (n > capacity_) SetCapacity(n);
  for (int32_t i = count_; i < n; ++i) items_[i] = nullptr;
  count_ = n;
}

void TSortedObjectList::Put(int32_t, TObject*) {
  throw EListError("Cannot <Put> an Object in a sorted list!");
}

int32_t TSortedObjectList::Add(TObject* item) {
  Insert(0, item);
  return 0;
}

bool TSortedObjectList::Find(const TObject* key, int32_t* position) const {
  int32_t lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = Compare(KeyOf(Get(mid)), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With dupAccept the search goes on to the left and ends at the first equal key. Otherwise
        // lo = mid, with hi already at mid - 1, ends the loop with this match as the position.
        if (Duplicates != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  *position = lo;
  return found;
}

void TSortedObjectList::Insert(int32_t, TObject* item) {
  int32_t position = 0;
  if (Find(KeyOf(item), &position)) {
    if (Duplicates == TDuplicates::dupIgnore) return;
    if (Duplicates == TDuplicates::dupError) throw EListError("Duplicate Object index");
  }
  TObjectList::Insert(position, item);
}

int32_t TSortedObjectList::IndexOf(const TObject* item) const {
  int32_t position = 0;
  return Find(KeyOf(item), &position) ? position : -1;
}

}  // namespace tovik
