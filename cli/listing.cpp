/*
 * Builds the lines of the entry table and leaves printing to the caller. Heading, rule, entry rows
 * and totals all go through Row, so one format string keeps their columns aligned. FormatListRow
 * first turns raw header fields into words and figures with the helpers above it.
 */
#include "listing.h"

#include <cinttypes>
#include <cstdio>

#include "format/header_info.h"
#include "paths.h"

namespace tovik::cli {
namespace {

// Columns: Length, Method, Size, Cmpr, Date Time, CRC-32, Name.
constexpr const char kRowFormat[] = "%10s  %-8s %10s %5s  %-16s  %-8s  %s";

std::string Row(const std::string& length, const std::string& method, const std::string& size,
                const std::string& ratio, const std::string& date, const std::string& crc,
                const std::string& name) {
  char line[512];
  std::snprintf(line, sizeof line, kRowFormat, length.c_str(), method.c_str(), size.c_str(), ratio.c_str(),
                date.c_str(), crc.c_str(), "");
  // The name is appended outside the fixed buffer, so a long one is not cut off.
  return std::string(line) + name;
}

std::string Number(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  return text;
}

std::string Percent(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", value);
  return text;
}

}  // namespace

std::string MethodName(uint16_t method, uint16_t flags) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "Shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
      // Method 4, for example, gives "Reduce3".
      return "Reduce" + std::to_string(method - 1);
    case 6:
      return "Implode";
    case 8: {
      static const char kKinds[] = {'N', 'X', 'F', 'S'};
      // The two flag bits index the table and the mask drops the others: flags 4 gives (4 >> 1) &
      // 3 = 2, "Defl:F".
      return std::string("Defl:") + kKinds[(flags >> 1) & 3];
    }
    default:
      break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "Unk:%03u", static_cast<unsigned>(method));
  return text;
}

int SavedPercent(uint64_t size, uint64_t compressed) {
  if (size == 0) return 0;
  // Sizes are below 2^32, so the products stay well inside 64 bits.
  int64_t saved = static_cast<int64_t>(size) - static_cast<int64_t>(compressed);
  int64_t whole = static_cast<int64_t>(size);
  int64_t scaled = saved * 200 / whole;  // twice the percentage, for rounding
  // Division truncates toward zero, so one is added or subtracted first. Size 3 packed to 1 saves
  // 2: 400 / 3 = 133, then 134 / 2 = 67. Size 8 grown to 20 gives -300, then -301 / 2 = -150.
  return static_cast<int>(scaled >= 0 ? (scaled + 1) / 2 : (scaled - 1) / 2);
}

std::string FormatDosDateTime(uint32_t dos_time) {
  unsigned time = dos_time & 0xFFFF;
  unsigned date = dos_time >> 16;
  char text[32];
  // 0x5A216C00 gives "2025-01-01 13:32"; the low five bits of the time, its seconds, are not
  // shown.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", (date >> 9) + 1980, (date >> 5) & 15,
                date & 31, (time >> 11) & 31, (time >> 5) & 63);
  return text;
}

std::vector<std::string> PrintableLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(Printable(line));
      line.clear();
      // Skips the second half of a "\r\n" pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  // A final line end adds no empty line, while blank lines inside are kept: "a\n\nb\n" gives three
  // lines.
  if (!line.empty()) lines.push_back(Printable(line));
  return lines;
}

std::string ListHeader() { return Row("Length", "Method", "Size", "Cmpr", "Date       Time", "CRC-32", "Name"); }

std::string ListRule() {
  return Row("----------", "--------", "----------", "-----", "----------------", "--------", "----");
}

std::string FormatListRow(const ListRow& row) {
  std::string method = MethodName(row.method, row.flags);
  // The mark still fits the eight-column field for names such as "Reduce3" and "Implode".
  if (row.flags & kFlagEncrypted) method += '*';
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08" PRIx32, row.crc);
  return Row(Number(row.size), method, Number(row.compressed), Percent(SavedPercent(row.size, row.compressed)),
             FormatDosDateTime(row.dos_time), crc, row.name);
}

std::string FormatListTotals(uint64_t size, uint64_t compressed, int entries) {
  // The percentage comes from the sums, not from averaging the rows: 100 packed to 50 and 900 kept
  // at 900 give 5%, not 25%.
  return Row(Number(size), "", Number(compressed), Percent(SavedPercent(size, compressed)), "", "",
             std::to_string(entries) + (entries == 1 ? " entry" : " entries"));
}

}  // namespace tovik::cli
