// TSortedZip: the component's entry lists (the loaded directory in archive
// order, the view in the host's chosen order, the new archive's directory
// and its name index), a sorted object list ordered by a TZipSortMode.
//
// Orders: the three name modes ascending without regard to ASCII case;
// ByDate newest first (an unconvertible date counts as the earliest);
// ByCompressedSize and ByUnCompressedSize largest first; ByRate least
// compressed first; ByNone archive order (volume, then local header offset).
// ByDate and the two size modes never answer "equal", so equal keys keep
// their archive order; the other modes treat equal keys as duplicates, which
// an accepting list places in front of their equals.
#ifndef TOVIK_FORMAT_SORTED_ZIP_H_
#define TOVIK_FORMAT_SORTED_ZIP_H_

#include <cstdint>

#include "format/header_info.h"
#include "support/containers.h"

namespace tovik {

enum TZipSortMode : uint8_t {
  ByName,
  ByFileName,
  ByDirectoryName,
  ByDate,
  ByCompressedSize,
  ByUnCompressedSize,
  ByRate,
  ByNone
};

// Stored size as a whole percentage of the uncompressed size (0 for an
// empty entry, at most 100), rounded half to even.
int RateOf(const TZipHeaderInfo& entry);

class TSortedZip : public TSortedObjectList {
 public:
  explicit TSortedZip(TDuplicates duplicates) : TSortedObjectList(duplicates) {}

  // Set right after construction, before any entry is added.
  TZipSortMode SortOrder = ByNone;

  TZipHeaderInfo* Entry(int32_t index) const { return static_cast<TZipHeaderInfo*>(Get(index)); }
  int Compare(const TObject* listed_key, const TObject* sought_key) const override;

  // For a ByName list: whether an entry's stored name names the same file
  // as `key`'s does on this system. Names that differ only in case are
  // neighbours in the order; they are one name where file names ignore case
  // and two where they do not.
  bool HoldsName(const TZipHeaderInfo& key) const;
};

}  // namespace tovik

#endif  // TOVIK_FORMAT_SORTED_ZIP_H_
