/*
 * Packs calendar fields into DOS bit fields by shifting, and unpacks them with the reverse shifts
 * and masks.
 */
#include "platform/dos_clock.h"

namespace tovik::platform {

uint32_t PackDosTime(const LocalTime& t) {
  if (t.year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  // The year has seven bits, so 1980 + 127 = 2107 is the last that fits.
  if (t.year > 2107) return static_cast<uint32_t>((127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u));
  // For example, 2024-03-15 13:45:31 gives date 0x586F and time 0x6DAF, and unpacks with second
  // 30.
  const uint32_t date = static_cast<uint32_t>((t.year - 1980) << 9 | t.month << 5 | t.day);
  const uint32_t time = static_cast<uint32_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
  return date << 16 | time;
}

LocalTime UnpackDosTime(uint32_t dos_time) {
  LocalTime t;
  const uint32_t date = dos_time >> 16, time = dos_time & 0xFFFF;
  t.year = static_cast<int>(1980 + (date >> 9));
  t.month = static_cast<int>(date >> 5 & 15);
  t.day = static_cast<int>(date & 31);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>(time >> 5 & 63);
  t.second = static_cast<int>((time & 31) * 2);
  return t;
}

}  // namespace tovik::platform
