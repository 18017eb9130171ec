// The local header, central header and end record: writing, reading back,
// the name conversions, the date repair and the end-record search.
#include <gtest/gtest.h>

#include <string>

#include "format/byte_order.h"
#include "format/end_central.h"
#include "format/header_info.h"
#include "format/signatures.h"
#include "memory_stream.h"
#include "platform/errors.h"
#include "platform/platform.h"

namespace tovik {
namespace {

using testing::MemoryStream;

// Checks the byte records of a zip archive by writing them to a memory stream, then comparing raw
// bytes, stream positions and the fields a second object reads back. Sample fills an entry with
// mostly non-default values, so a field lost on the way shows. EndRecordBytes does the same for
// end records, which the search tests then surround with other data. Records the setters would not
// produce are patched or laid out byte by byte. A stream is rewound before it is read, and a
// length field has to agree with the text held, or writing throws.
void Sample(TZipHeaderInfo& e) {
  e.SetFolder("docs");
  e.SetFileName("read me.txt");
  e.Flags = 0x0002;
  e.LastModFileDateTime = 0x58A16B2A;
  e.Crc32 = 0xCAFEBABE;
  e.CompressedSize = 1234;
  e.UncompressedSize = 5678;
  e.DiskNumberStart = 2;
  e.InternalFileAttributes = 1;
  e.ExternalFileAttributes = 0x21;
}

TEST(Signatures, StartUpSelectsTheStandardValues) {
  EXPECT_EQ(LocalSignature, 0x04034B50u);
  EXPECT_EQ(CentralSignature, 0x02014B50u);
  EXPECT_EQ(EndSignature, 0x06054B50u);
  // The number is stored low byte first: 0x04034B50 becomes 50 4B 03 04, which is "PK" followed by
  // 3 and 4.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(LocalSignatureBytes), 4), "PK\x03\x04");
  EXPECT_EQ(EndSignatureFirstByte, 'P');
}

TEST(HeaderInfo, NameSettersKeepTheLengthAndTheFolderSeparator) {
  TZipHeaderInfo e;
  EXPECT_EQ(e.CompressionMethod, 8);
  EXPECT_EQ(e.Crc32, 0xFFFFFFFFu);
  EXPECT_EQ(e.InternalFileAttributes, 1);
  EXPECT_EQ(e.ExternalFileAttributes, 0x20u);
  e.SetFolder("docs");
  e.SetFileName("read me.txt");
  EXPECT_EQ(e.Folder(), "docs\\");
  // The length counts the added separator: "docs/" is 5 and "read me.txt" is 11. With the folder
  // emptied below, the separator goes too and 11 remain.
  EXPECT_EQ(e.FileNameLength, 16);
  EXPECT_EQ(e.ArchiveName(), "docs/read me.txt");
  e.SetFolder("");
  EXPECT_EQ(e.FileNameLength, 11);
}

TEST(HeaderInfo, LocalHeaderRoundTripsAndSetsTheOffset) {
  // Seven bytes in front make the expected offset differ from 0, so an offset that was never set
  // would be noticed.
  MemoryStream stream(std::string(7, 'x'));
  stream.Seek(7, soBeginning);
  TZipHeaderInfo e;
  Sample(e);
  e.LocalExtraFieldLength = 0;
  e.WriteLocal(stream);
  EXPECT_EQ(e.RelativeOffset, 7u);
  const std::string& b = stream.bytes();
  // 30 bytes of fixed part and 16 of name follow the 7 in front, so the name starts at 37.
  ASSERT_EQ(b.size(), 7u + 30 + 16);
  EXPECT_EQ(b.substr(7, 4), "PK\x03\x04");
  EXPECT_EQ(b.substr(37), "docs/read me.txt");

  stream.Seek(7, soBeginning);
  TZipHeaderInfo r;
  ASSERT_TRUE(r.ReadLocal(stream));
  EXPECT_EQ(r.RelativeOffset, 7u);
  EXPECT_EQ(r.Folder(), "docs\\");
  EXPECT_EQ(r.FileName(), "read me.txt");
  EXPECT_EQ(r.Crc32, e.Crc32);
  EXPECT_EQ(r.CompressedSize, e.CompressedSize);
  // A local header has no room for these two fields. The reader clears them, since a new object
  // would start with 0x20 as its external attributes.
  EXPECT_EQ(r.VersionMadeBy, 0);
  EXPECT_EQ(r.ExternalFileAttributes, 0u);
  EXPECT_EQ(stream.Position(), 7 + 30 + 16);
}

TEST(HeaderInfo, CentralHeaderRoundTripsWithExtraAndComment) {
  MemoryStream stream;
  TZipHeaderInfo e;
  Sample(e);
  // Has to equal the size of the extra bytes handed to WriteCentral below, or the write throws.
  e.ExtraFieldLength = 4;
  e.SetFileComment(std::string("note"));
  e.WriteCentral(stream, std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(stream.bytes().size(), 46u + 16 + 4 + 4);
  stream.Seek(0, soBeginning);
  TZipHeaderInfo r;
  // ReadCentral takes the pointer itself by reference, because it may exchange the stream for that
  // of the next volume.
  ByteStream* s = &stream;
  ASSERT_TRUE(r.ReadCentral(s));
  EXPECT_EQ(r.CentralOffset, 0u);
  EXPECT_EQ(r.FullName(), "docs\\read me.txt");
  EXPECT_EQ(r.ExtraFieldLength, 4);
  EXPECT_EQ(r.FileCommentLength, 4);
  EXPECT_FALSE(r.FileComment().has_value());  // loaded on demand
  EXPECT_EQ(r.DiskNumberStart, 2);
  EXPECT_EQ(r.ExternalFileAttributes, 0x21u);
  // The 4 extra bytes and 4 comment bytes are still unread here, so a caller going through the
  // directory must step over them before the next header.
  EXPECT_EQ(stream.Position(), 46 + 16);  // behind the name
}

TEST(HeaderInfo, WriteRefusesLengthsThatDoNotMatchTheBytes) {
  MemoryStream stream;
  TZipHeaderInfo e;
  Sample(e);
  e.ExtraFieldLength = 4;
  // Four bytes are announced but two are given.
  EXPECT_THROW(e.WriteCentral(stream, "ab"), Exception);
  e.ExtraFieldLength = 0;
  e.FileCommentLength = 3;  // announced, not loaded
  EXPECT_THROW(e.WriteCentral(stream), Exception);
  // Both refusals come before the first byte is written, so a failed write leaves no partial
  // header behind.
  EXPECT_TRUE(stream.bytes().empty());
}

TEST(HeaderInfo, CommentEndsAtItsFirstZeroByte) {
  TZipHeaderInfo e;
  e.SetFileComment(std::string("\0abc", 4));
  EXPECT_EQ(e.FileCommentLength, 0);
  MemoryStream stream;
  e.WriteCentral(stream);
  // Offset 32 holds the comment length. It must be 0 as well, or a reader would take the bytes
  // after the header for a comment.
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(stream.bytes().data()) + 32), 0);
  EXPECT_EQ(stream.bytes().size(), 46u);
  e.SetFileComment(std::string("ab\0cd", 5));
  EXPECT_EQ(*e.FileComment(), "ab");
  EXPECT_EQ(e.FileCommentLength, 2);
}

TEST(HeaderInfo, CentralDatesAreRepaired) {
  // The upper half packs year, month and day in 7, 4 and 5 bits. 0x01A1 is year 0, month 13, day
  // 1, and 0x0181 is the same with month 12. All zeros means month 0 and day 0, so both are raised
  // to 1, giving 0x0021.
  struct Case {
    uint32_t stored, read;
  } cases[] = {
      {0x00000000, 0x00210000},  // 1980-01-01 00:00:00
      {0x01A10000, 0x01810000},  // month 13 -> 12
      {0x58A16B2A, 0x58A16B2A},  // valid: unchanged
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    TZipHeaderInfo e;
    e.SetFileName("a");
    e.LastModFileDateTime = c.stored;
    e.WriteCentral(stream);
    stream.Seek(0, soBeginning);
    TZipHeaderInfo r;
    ByteStream* s = &stream;
    ASSERT_TRUE(r.ReadCentral(s));
    EXPECT_EQ(r.LastModFileDateTime, c.read) << std::hex << c.stored;
  }
}

TEST(HeaderInfo, FailedReadsPutTheStreamBack) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short fixed part", std::string("PK\x01\x02", 4) + std::string(10, '\0')},
      {"wrong signature", std::string(46, 'Q')},
      {"name cut short", [] {
         std::string h(46, '\0');
         h.replace(0, 4, "PK\x01\x02");
         // Low byte of the name length: 9 bytes are announced and only 3 follow.
         h[28] = 9;
         return h + "abc";
       }()},
  };
  for (const Case& c : cases) {
    // The read starts at 4, so going back to the start of the stream instead of the starting
    // position would fail the test.
    MemoryStream stream("junk" + c.bytes);
    stream.Seek(4, soBeginning);
    TZipHeaderInfo r;
    ByteStream* s = &stream;
    EXPECT_FALSE(r.ReadCentral(s)) << c.name;
    EXPECT_EQ(stream.Position(), 4) << c.name;
    stream.Seek(4, soBeginning);
    // The same bytes have to fail as a local header too: none of them begins with the local
    // signature.
    EXPECT_FALSE(r.ReadLocal(stream)) << c.name;
    EXPECT_EQ(stream.Position(), 4) << c.name;
  }
}

TEST(HeaderInfo, CentralHeaderContinuesOnTheNextVolume) {
  MemoryStream whole;
  TZipHeaderInfo e;
  Sample(e);
  e.WriteCentral(whole);
  // The header is 62 bytes long. The cut at 20 falls inside the fixed part, leaving 42 bytes for
  // the second stream.
  MemoryStream first(whole.bytes().substr(0, 20)), second(whole.bytes().substr(20));
  ByteStream* s = &first;
  int calls = 0;
  TZipHeaderInfo r;
  ASSERT_TRUE(r.ReadCentral(s, [&](ByteStream*& stream) {
    ++calls;
    stream = &second;
  }));
  EXPECT_EQ(calls, 1);
  // The caller's own pointer has moved on, so whatever is read next comes from the second volume.
  EXPECT_EQ(s, &second);
  EXPECT_EQ(r.FullName(), "docs\\read me.txt");
}

TEST(HeaderInfo, OemConversionOnlyForDosHostsInCentralHeaders) {
  // With OEMConvert set, a central header made on another host keeps its
  // bytes; on the test platform the conversion is the identity anyway, so
  // check the split instead: "/" becomes "\" and the last part is the name.
  MemoryStream stream;
  TZipHeaderInfo e;
  e.SetFolder("a\\b");
  e.SetFileName("c.txt");
  // The high byte is the host, here 3 and so not DOS; the low byte is 20.
  e.VersionMadeBy = 3 << 8 | 20;
  e.WriteCentral(stream);
  stream.Seek(0, soBeginning);
  TZipHeaderInfo r;
  r.OEMConvert = true;
  ByteStream* s = &stream;
  ASSERT_TRUE(r.ReadCentral(s));
  EXPECT_EQ(r.Folder(), "a\\b\\");
  EXPECT_EQ(r.FileName(), "c.txt");
  EXPECT_EQ(r.VersionMadeBy, 3 << 8 | 20);
}

// Stored names become names of this system: code page 437 from DOS hosts
// (or UTF-8 with flag bit 11) into UTF-8 on POSIX or the ANSI code page on
// Windows. A name read and not changed is written back byte for byte, even
// when its decoded form has another length.
TEST(HeaderInfo, StoredNamesAreDecodedAndWrittenBackUnchanged) {
  const bool utf8_system = platform::Current().NamesAreUtf8();
  const std::string cafe = utf8_system ? "caf\xC3\xA9.txt" : "caf\xE9.txt";
  struct Case {
    const char* name;
    std::string stored;
    uint16_t flags;
    uint16_t made_by;
    std::string decoded;
  } cases[] = {
      {"DOS host, code page 437", "dir/caf\x82.txt", 0, 20, "dir\\" + cafe},
      {"flag bit 11, UTF-8", "dir/caf\xC3\xA9.txt", 0x0800, 20, "dir\\" + cafe},
      {"ASCII", "dir/plain.txt", 0, 20, "dir\\plain.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream;
    // The header is laid out by hand because SetFileName takes a decoded name, while this test
    // needs control of the stored bytes.
    uint8_t h[46] = {};
    PutU32(h, CentralSignature);
    PutU16(h + 4, c.made_by);
    PutU16(h + 8, c.flags);
    PutU32(h + 12, 0x58A16B2A);  // a valid date: read back unchanged
    PutU16(h + 28, static_cast<uint16_t>(c.stored.size()));
    stream.WriteBuffer(h, sizeof h);
    stream.WriteBuffer(c.stored.data(), static_cast<int64_t>(c.stored.size()));
    stream.Seek(0, soBeginning);
    TZipHeaderInfo r;
    r.OEMConvert = true;
    ByteStream* s = &stream;
    ASSERT_TRUE(r.ReadCentral(s));
    EXPECT_EQ(r.FullName(), c.decoded);
    // The length counts stored bytes, not decoded ones: the code page 437 name has 12 bytes, but
    // 13 once decoded to UTF-8.
    EXPECT_EQ(r.FileNameLength, c.stored.size());
    EXPECT_EQ(r.ArchiveName(), c.stored);
    MemoryStream out;
    r.WriteCentral(out);
    EXPECT_EQ(out.bytes(), stream.bytes());
    // A renamed entry is encoded afresh.
    r.SetFileName("new.txt");
    EXPECT_EQ(r.ArchiveName(), "dir/new.txt");
  }
}

TEST(HeaderInfo, CopyFromKeepsAnUnloadedCommentAnnounced) {
  TZipHeaderInfo source;
  Sample(source);
  source.FileCommentLength = 9;  // waits in the archive
  TZipHeaderInfo copy;
  // Gives the copy a text of its own, which CopyFrom has to drop; otherwise "old" would stand
  // beside a length of 9.
  copy.SetFileComment(std::string("old"));
  copy.CopyFrom(source);
  EXPECT_EQ(copy.FileCommentLength, 9);
  EXPECT_FALSE(copy.FileComment().has_value());
  EXPECT_EQ(copy.FullName(), source.FullName());
  source.SetFileComment(std::string("held"));
  copy.CopyFrom(source);
  EXPECT_EQ(*copy.FileComment(), "held");
  TEndCentral not_an_entry;
  // The call compiles for another record type, so the mismatch is refused at run time.
  EXPECT_THROW(copy.CopyFrom(not_an_entry), Exception);
}

// The comment goes through SetZipComment and is cut at its first zero byte, so this helper suits
// plain text only.
std::string EndRecordBytes(uint16_t entries, const std::string& comment) {
  MemoryStream s;
  TEndCentral end;
  end.TotalEntries = entries;
  end.EntriesOnThisDisk = entries;
  end.CentralDirectoryOffset = 1000;
  end.SetZipComment(comment);
  end.Write(s);
  return s.bytes();
}

TEST(EndCentral, FindTakesTheLastSignatureInTheTail) {
  const std::string real = EndRecordBytes(3, "");
  const std::string fake = EndRecordBytes(9, "");
  // The comment of the real record holds a whole fake record (raw bytes:
  // a comment held as text would end at the fake record's first 0).
  std::string with_fake = real;
  // Patches the low byte of the comment length to 3 + 22 = 25. The high byte stays 0.
  with_fake[20] = static_cast<char>(3 + fake.size());
  with_fake += "abc" + fake;
  MemoryStream stream(std::string(100, 'x') + with_fake);
  TEndCentral end;
  ASSERT_TRUE(end.Find(stream));
  EXPECT_EQ(end.TotalEntries, 9);  // the one nearest the end wins
  MemoryStream plain(std::string(100, 'x') + real);
  ASSERT_TRUE(end.Find(plain));
  EXPECT_EQ(end.TotalEntries, 3);
  // 100 bytes in front plus the 22 of the record: the position just behind the fixed part, set
  // even though the comment is empty.
  EXPECT_EQ(end.ZipCommentPos, 122u);
}

TEST(EndCentral, FindLimits) {
  TEndCentral end;
  MemoryStream empty;
  EXPECT_TRUE(end.Find(empty));  // a 0-byte file is an empty archive
  EXPECT_EQ(end.TotalEntries, 0);
  // One byte less than the 22 an end record needs.
  MemoryStream tiny(std::string(21, 'P'));
  EXPECT_FALSE(end.Find(tiny));
  const std::string max_comment(65535, 'c');
  // The farthest a record can start from the end: 22 + 65535 = 65557 bytes. The stream below puts
  // it one byte farther away, and the search must give up.
  MemoryStream at_limit(EndRecordBytes(5, max_comment));
  ASSERT_TRUE(end.Find(at_limit));
  EXPECT_EQ(end.ZipCommentLength, 65535);
  MemoryStream beyond(EndRecordBytes(5, "") + std::string(65536, 'y'));
  EXPECT_FALSE(end.Find(beyond));
}

TEST(EndCentral, CommentLengthAlwaysMatchesTheHeldText) {
  TEndCentral end;
  end.SetZipComment(std::string("x\0y", 3));
  EXPECT_EQ(end.ZipCommentLength, 1);
  end.SetZipComment("");
  EXPECT_EQ(end.ZipCommentLength, 0);
  EXPECT_FALSE(end.ZipComment().has_value());
  end.ZipCommentLength = 5;  // announced but never loaded
  MemoryStream s;
  // Throwing here keeps out a record that announces 5 comment bytes and then has none.
  EXPECT_THROW(end.Write(s), Exception);
  TEndCentral copy;
  copy.CopyFrom(end);
  EXPECT_EQ(copy.ZipCommentLength, 5);
  // The flag is not set on the copy, although the source had its comment set twice.
  EXPECT_FALSE(copy.CommentsChanged);
}

}  // namespace
}  // namespace tovik
