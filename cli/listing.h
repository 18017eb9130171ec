// The table of "tovik list": one row per entry with its sizes, the space
// saved, the method, the date, the CRC and the name, then a totals row.
#ifndef TOVIK_CLI_LISTING_H_
#define TOVIK_CLI_LISTING_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tovik::cli {

// The method as a short word: Stored, Shrunk, Reduce1..Reduce4, Implode,
// Defl:N (normal), Defl:X (maximum, flag bit 1), Defl:F (fast, bit 2),
// Defl:S (super fast, both), or Unk:NNN.
std::string MethodName(uint16_t method, uint16_t flags);

// Space saved as a whole percentage of the uncompressed size, rounded to the
// nearest (halves away from zero); negative when the entry grew (stored and
// encrypted data is 12 bytes longer), 0 for an empty entry.
int SavedPercent(uint64_t size, uint64_t compressed);

// "YYYY-MM-DD HH:MM" from a packed DOS value (time low word, date high
// word), field by field as stored, even when a field is out of range.
std::string FormatDosDateTime(uint32_t dos_time);

// Splits text at line ends ("\r\n", "\n" or "\r") into printable lines.
std::vector<std::string> PrintableLines(const std::string& text);

struct ListRow {
  uint64_t size = 0;
  uint64_t compressed = 0;
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t dos_time = 0;
  uint32_t crc = 0;
  std::string name;  // as shown: "/" separators, printable
};

std::string ListHeader();
std::string ListRule();
std::string FormatListRow(const ListRow& row);
// The totals row: sums and the entry count.
std::string FormatListTotals(uint64_t size, uint64_t compressed, int entries);

}  // namespace tovik::cli

#endif  // TOVIK_CLI_LISTING_H_
