// Object containers: TObjectList, a growable array of object references
// that may own (free) its items, and TSortedObjectList, which keeps its items
// ordered by a key with binary search and a duplicates policy.
//
// Growth follows the classic steps (4 while the capacity is at most 4, then
// 8 up to 8, then 16), so capacities run 4, 8, 16, 32, 48, ...; Clear
// releases the storage without freeing the items.
#ifndef TOVIK_SUPPORT_CONTAINERS_H_
#define TOVIK_SUPPORT_CONTAINERS_H_

#include <cstdint>

#include "support/persistent.h"

namespace tovik {

class TObjectList : public TPersistent {
 public:
  TObjectList() = default;
  ~TObjectList() override;

  bool OwnsItems = true;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

  // Raises EListError "List index out of bounds (%d)" unless 0 <= index < Count.
  TObject* Get(int32_t index) const;
  TObject* operator[](int32_t index) const { return Get(index); }
  // Stores `item` at `index` without freeing the one it replaces.
  virtual void Put(int32_t index, TObject* item);
  // Appends and answers the new item's index.
  virtual int32_t Add(TObject* item);
  // Inserts at `index` (0 to Count), moving the items from there up by one.
  virtual void Insert(int32_t index, TObject* item);
  // First position holding that very reference, or -1.
  virtual int32_t IndexOf(const TObject* item) const;
  // Frees `item` when OwnsItems is set.
  virtual void FreeItem(TObject* item);
  // Frees every item (when owning), then Clear.
  void FreeAll();
  // Count and Capacity to 0, storage released; items are not freed.
  virtual void Clear();
  // Removes the item at `index` without freeing it.
  void Delete(int32_t index);
  void SetCapacity(int32_t n);
  void SetCount(int32_t n);

 protected:
  // Raises the list error with `value` in its text.
  [[noreturn]] virtual void RangeError(int64_t value) const;
  virtual void Grow();

 private:
  TObject** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

enum class TDuplicates : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TSortedObjectList : public TObjectList {
 public:
  explicit TSortedObjectList(TDuplicates duplicates) : Duplicates(duplicates) {}

  TDuplicates Duplicates;

  // Always raises: a sorted list decides positions itself.
  void Put(int32_t index, TObject* item) override;
  // Inserts by key and answers 0 (not the item's position).
  int32_t Add(TObject* item) override;
  // `index` is ignored: the key decides. An equal key is ignored (the item
  // stays the caller's), accepted in front of its equals, or refused with
  // EListError "Duplicate Object index", by Duplicates.
  void Insert(int32_t index, TObject* item) override;
  // Position of an item with an equal key (not necessarily this one), or -1.
  int32_t IndexOf(const TObject* item) const override;

  virtual const TObject* KeyOf(const TObject* item) const { return item; }
  // Negative when the listed key belongs before the key sought, 0 when equal.
  virtual int Compare(const TObject* listed_key, const TObject* sought_key) const = 0;
  // Binary search: whether an equal key exists, and the position where the
  // search ended (the first equal key when Duplicates accepts).
  bool Find(const TObject* key, int32_t* position) const;
};

}  // namespace tovik

#endif  // TOVIK_SUPPORT_CONTAINERS_H_
