// TZipHeaderInfo: one archive entry in its local and central forms, with
// the code that writes and reads both headers.
//
// Local file header, 30 bytes + name + extra:
//   0 signature  4 version needed  6 flags  8 method  10 time  12 date
//   14 crc-32  18 compressed size  22 uncompressed size
//   26 name length  28 extra length
// Central directory header, 46 bytes + name + extra + comment:
//   0 signature  4 version made by (high byte: host, 0 = MS-DOS)
//   6 version needed  8 flags  10 method  12 time  14 date  16 crc-32
//   20 compressed size  24 uncompressed size  28 name length
//   30 extra length  32 comment length  34 disk number start
//   36 internal attributes  38 external attributes  42 local header offset
//
// In memory a name is split into Folder (ending in "\", or empty) and
// FileName, with backslashes; in the archive it is Folder + FileName with
// "/" separators, in the OEM code page when OEMConvert is set. Extra fields
// are never interpreted. Comments are raw bytes that end at the first 0.
#ifndef TOVIK_FORMAT_HEADER_INFO_H_
#define TOVIK_FORMAT_HEADER_INFO_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/byte_stream.h"
#include "support/persistent.h"

namespace tovik {

constexpr int kLocalHeaderSize = 30;

// The largest size or offset written into a 32-bit field. All ones there
// tells readers to look for a ZIP64 extra field, which is never written, so
// it counts as too large as well.
constexpr int64_t kMaxSizeOrOffset = 0xFFFFFFFE;
constexpr int kCentralHeaderSize = 46;

// General purpose flag bits.
constexpr uint16_t kFlagEncrypted = 0x0001;       // traditional encryption
constexpr uint16_t kFlagDeflateMax = 0x0002;      // level hint: 8 and 9
constexpr uint16_t kFlagDeflateFast = 0x0004;     // level hint: 1 and 2
constexpr uint16_t kFlagDataDescriptor = 0x0008;  // sizes follow the data
constexpr uint16_t kFlagUtf8 = 0x0800;            // name and comment are UTF-8

class TZipHeaderInfo : public TPersistent {
 public:
  TZipHeaderInfo() { Clear(); }

  // Called when a central header continues on the next volume: replaces the
  // stream in the variable by the next volume's, positioned at its start.
  using NextDiskCallback = std::function<void(ByteStream*& stream)>;

  uint16_t VersionMadeBy;
  uint16_t VersionNeeded;
  uint16_t Flags;
  uint16_t CompressionMethod;
  uint32_t LastModFileDateTime;  // DOS time in the low word, date in the high word
  uint32_t Crc32;
  uint32_t CompressedSize;
  uint32_t UncompressedSize;
  uint16_t FileNameLength;
  uint16_t ExtraFieldLength;       // central
  uint16_t LocalExtraFieldLength;  // local
  uint16_t FileCommentLength;
  uint16_t DiskNumberStart;
  uint16_t InternalFileAttributes;
  uint32_t ExternalFileAttributes;
  uint32_t RelativeOffset;
  uint32_t CentralOffset;  // where the central header was read; 0 otherwise
  bool Selected;
  uint8_t EntryState;
  bool IndexSelected;
  bool OEMConvert = false;

  const std::string& FileName() const { return file_name_; }
  const std::string& Folder() const { return folder_; }
  // Folder + FileName, with backslashes.
  std::string FullName() const { return folder_ + file_name_; }
  // The comment text when held; the length may announce one still in the archive.
  const std::optional<std::string>& FileComment() const { return file_comment_; }

  // Defaults of a new record; both names emptied, no comment.
  void Clear();
  void CopyFrom(const TPersistent& source) override;
  void CopyTo(TPersistent& destination) const override;

  // Store the name part and recompute FileNameLength (16 bits, wrapping).
  void SetFileName(const std::string& name);
  // A non-empty path gets a trailing "\"; an empty one clears the folder.
  void SetFolder(const std::string& path);
  // Holds a copy of the text up to its first 0 byte and sets
  // FileCommentLength to the held length; none (nullopt) holds nothing.
  void SetFileComment(const std::optional<std::string>& text);

  bool HasComment() const { return FileCommentLength != 0; }
  bool Encrypted() const { return (Flags & kFlagEncrypted) != 0; }
  bool HasDataDescriptor() const { return (Flags & kFlagDataDescriptor) != 0; }
  uint32_t LocalSize() const { return kLocalHeaderSize + FileNameLength + LocalExtraFieldLength; }
  uint32_t CentralSize() const {
    return kCentralHeaderSize + FileNameLength + ExtraFieldLength + FileCommentLength;
  }

  // The name as stored: "/" separators, OEM when OEMConvert is set; for a
  // name read from an archive and not changed since, the bytes read.
  std::string ArchiveName() const;

  // Sets RelativeOffset to the stream's position (which must fit 32 bits)
  // and writes the local header and name. The caller writes the
  // LocalExtraFieldLength bytes of extra field behind it.
  void WriteLocal(ByteStream& stream);
  // Writes the central header, name, `extra` (exactly ExtraFieldLength
  // bytes) and the comment. A record that announces a comment must hold it.
  void WriteCentral(ByteStream& stream, const std::string& extra = std::string());
  // Reads a central header at the stream's position. On success the stream
  // stands behind the name and CentralOffset holds the header's position; on
  // failure the stream (the one in the variable, which a volume change may
  // have replaced) is put back and the fields are not reliable.
  bool ReadCentral(ByteStream*& stream, const NextDiskCallback& next_disk = nullptr);
  // Reads a local header; on success RelativeOffset is its position and the
  // stream stands behind the name.
  bool ReadLocal(ByteStream& stream);

 private:
  // Splits a stored name into Folder and FileName, as a name of this
  // system, and keeps its stored bytes for writing it back unchanged.
  void SetNameFromArchive(const std::string& stored, bool dos_host);

  std::string file_name_;
  std::string folder_;
  std::optional<std::string> file_comment_;
  // The name's bytes as read from an archive; written back as they are
  // while neither name part has been set since (a decoded name need not
  // encode back to the same bytes, nor to the same length).
  std::string stored_name_;
  bool stored_name_current_ = false;
};

}  // namespace tovik

#endif  // TOVIK_FORMAT_HEADER_INFO_H_
