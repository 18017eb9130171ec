/*
 * Supplies the ordering by which the sorted list places and finds entries, and a name lookup built
 * on it. A positive answer from Compare ranks the sought entry before the listed one, a negative
 * answer behind it. Compare reads SortOrder on each call, so the mode must not change while
 * entries are held.
 */
#include "format/sorted_zip.h"

#include "support/date_time.h"
#include "support/file_util.h"
#include "support/percent.h"
#include "support/text.h"

namespace tovik {
namespace {

DateTime DateOf(const TZipHeaderInfo& entry) {
  DateTime value = 0;
  if (!DosDateTimeToDateTime(entry.LastModFileDateTime, &value)) return 0;
  return value;
}

}  // namespace

int RateOf(const TZipHeaderInfo& entry) {
  if (entry.UncompressedSize == 0) return 0;
  return PercentOf64(entry.CompressedSize, entry.UncompressedSize);
}

int TSortedZip::Compare(const TObject* listed_key, const TObject* sought_key) const {
  const auto& a = *static_cast<const TZipHeaderInfo*>(listed_key);
  const auto& b = *static_cast<const TZipHeaderInfo*>(sought_key);
  switch (SortOrder) {
    case ByName: return CompareText(a.FullName(), b.FullName());
    case ByFileName: return CompareText(a.FileName(), b.FileName());
    case ByDirectoryName: return CompareText(a.Folder(), b.Folder());
    case ByDate: return DateOf(b) > DateOf(a) ? 1 : -1;
    case ByCompressedSize: return b.CompressedSize > a.CompressedSize ? 1 : -1;
    case ByUnCompressedSize: return b.UncompressedSize > a.UncompressedSize ? 1 : -1;
    // Rates are small whole percentages, so the subtraction cannot overflow: 40 listed against 75
    // sought gives 35, and the 75 goes first.
    case ByRate: return RateOf(b) - RateOf(a);
    case ByNone:
      // Both volume numbers are 16 bits wide and widen to int, so the difference keeps its sign.
      // Offsets use all 32 unsigned bits and are compared instead.
      if (a.DiskNumberStart != b.DiskNumberStart) return a.DiskNumberStart - b.DiskNumberStart;
      if (b.RelativeOffset < a.RelativeOffset) return 1;
      return b.RelativeOffset == a.RelativeOffset ? 0 : -1;
  }
  return 0;
}

bool TSortedZip::HoldsName(const TZipHeaderInfo& key) const {
  int32_t position = 0;
  // Only the position is used; the loops test for equality themselves and stop at the first key
  // that differs.
  Find(&key, &position);
  const std::string name = key.FullName();
  for (int32_t i = position; i < Count() && Compare(Get(i), &key) == 0; ++i)
    if (SameFileName(Entry(i)->FullName(), name)) return true;
  // Find stops at some equal key unless the list accepts duplicates.
  for (int32_t i = position - 1; i >= 0 && Compare(Get(i), &key) == 0; --i)
    if (SameFileName(Entry(i)->FullName(), name)) return true;
  return false;
}

}  // namespace tovik
