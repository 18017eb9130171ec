// The deflate compressor's entry point (RFC 1951 raw deflate, one entry per
// call), as the entry writer drives it.
//
// The compressor pulls its input through DeflateIo::ReadSource and pushes
// every compressed byte through DeflateIo::WriteOutput; it allocates
// nothing per call. Its large buffers (DeflateWorkAreas, about 420 KB) are
// allocated zeroed once per archive operation, and its constant tables
// (DeflateTables) once per component.
#ifndef TOVIK_DEFLATE_DEFLATE_H_
#define TOVIK_DEFLATE_DEFLATE_H_

#include <cstdint>
#include <memory>

namespace tovik::deflate {

// What the entry writer supplies.
class DeflateIo {
 public:
  virtual ~DeflateIo() = default;
  // Places up to `max` bytes (max <= 65534) at `destination` and answers how
  // many; 0 at the end of the input. May answer fewer than asked at any time.
  virtual uint32_t ReadSource(uint8_t* destination, uint32_t max) = 0;
  // Takes `count` compressed bytes. May transform them in place (encryption),
  // so the compressor never hands over its window. Raises on failure.
  virtual void WriteOutput(uint8_t* data, uint32_t count) = 0;
};

// The entry fields the compressor sets.
struct DeflateEntryInfo {
  uint16_t Flags = 0;                   // bit 2 for levels 1-2, bit 1 for 8-9
  uint16_t CompressionMethod = 8;       // becomes 0 when the entry is stored whole
  uint16_t InternalFileAttributes = 2;  // 2 on entry; 0 binary or 1 text after the first block
};

struct DeflateWorkAreas;  // defined by the compressor
struct DeflateTables;     // defined by the compressor

void DeleteWorkAreas(DeflateWorkAreas* areas);
void DeleteTables(DeflateTables* tables);
struct WorkAreasDeleter {
  void operator()(DeflateWorkAreas* p) const { DeleteWorkAreas(p); }
};
struct TablesDeleter {
  void operator()(DeflateTables* p) const { DeleteTables(p); }
};
using WorkAreasPtr = std::unique_ptr<DeflateWorkAreas, WorkAreasDeleter>;
using TablesPtr = std::unique_ptr<DeflateTables, TablesDeleter>;

// Allocates the work areas, zeroed.
WorkAreasPtr NewWorkAreas();
// Builds the constant tables.
TablesPtr NewTables();

// Compresses one entry at `pack_level` (1 to 9; values outside are clamped
// into that range) and answers the compressed size in bytes. Exceptions of the Io pass
// through unchanged.
uint64_t DeflateEntry(int pack_level, DeflateWorkAreas& areas, DeflateTables& tables,
                      DeflateIo& io, DeflateEntryInfo& entry);

}  // namespace tovik::deflate

#endif  // TOVIK_DEFLATE_DEFLATE_H_
