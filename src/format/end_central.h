// TEndCentral: the end-of-central-directory record.
//
//   0 signature  4 number of this disk  6 disk where the central directory
//   starts  8 entries on this disk  10 total entries  12 central directory
//   size  16 central directory offset  20 comment length  22 comment
#ifndef TOVIK_FORMAT_END_CENTRAL_H_
#define TOVIK_FORMAT_END_CENTRAL_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_stream.h"
#include "support/persistent.h"

namespace tovik {

constexpr int kEndRecordSize = 22;
// The farthest an end record can start from the end: a 65535-byte comment.
constexpr int kEndSearchWindow = 65535 + kEndRecordSize;

class TEndCentral : public TPersistent {
 public:
  TEndCentral() { Clear(); }

  uint32_t Signature;
  uint16_t NumberOfThisDisk;
  uint16_t DiskWithCentralDirectory;
  uint16_t EntriesOnThisDisk;
  uint16_t TotalEntries;
  uint32_t CentralDirectorySize;
  uint32_t CentralDirectoryOffset;
  uint16_t ZipCommentLength;
  uint32_t ZipCommentPos;  // absolute position of the first comment byte
  bool CommentsChanged;    // an entry or archive comment was changed

  const std::optional<std::string>& ZipComment() const { return zip_comment_; }

  void Clear();
  void CopyFrom(const TPersistent& source) override;
  void CopyTo(TPersistent& destination) const override;

  // Holds a copy of the text up to its first 0 (none for an empty text) and
  // sets ZipCommentLength to the held length.
  void SetZipComment(const std::string& text);

  bool HasComment() const { return ZipCommentLength != 0; }
  uint32_t EndCentralSize() const { return kEndRecordSize + ZipCommentLength; }

  // Writes the 22 bytes and the held comment. A record that announces a
  // comment must hold it; the length written is the held length.
  void Write(ByteStream& stream);
  // Finds the last end signature in the stream's tail and loads the fixed
  // fields (not the comment; ZipCommentPos tells where it is). A 0-byte
  // stream counts as an empty archive (true, fields untouched).
  bool Find(ByteStream& stream);

 private:
  std::optional<std::string> zip_comment_;
};

}  // namespace tovik

#endif  // TOVIK_FORMAT_END_CENTRAL_H_
