/*
 * Converts between packed DOS stamps, calendar fields and day counts held in a double. Both
 * directions rest on DayNumber, offset by kEpochDay: EncodeDateTime validates the fields and adds
 * them up, and DateTimeToDosDateTime searches the calendar for the day. SanitizeDosDateTime clamps
 * fields one by one, so 30 February passes it unchanged and DosDateTimeToDateTime still refuses
 * it.
 */
#include "support/date_time.h"

#include <cmath>

#include "platform/platform.h"

namespace tovik {
namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 0001-01-01 to the given date (proleptic Gregorian).
int64_t DayNumber(int year, int month, int day) {
  int64_t days = 0;
  const int y = year - 1;
  // The quotients count the leap days of the years before: for 1899, y is 1898 and 474 - 18 + 4
  // gives 460.
  days = static_cast<int64_t>(y) * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

const int64_t kEpochDay = DayNumber(1899, 12, 30);

}  // namespace

uint32_t SanitizeDosDateTime(uint32_t dos_time) {
  int second = static_cast<int>((dos_time & 31) * 2);
  int minute = static_cast<int>(dos_time >> 5 & 63);
  int hour = static_cast<int>(dos_time >> 11 & 31);
  int day = static_cast<int>(dos_time >> 16 & 31);
  int month = static_cast<int>(dos_time >> 21 & 15);
  int year = static_cast<int>(1980 + (dos_time >> 25));
  bool clamped = false;
  auto clamp = [&clamped](int& v, int lo, int hi) {
    if (v < lo) v = lo, clamped = true;
    if (v > hi) v = hi, clamped = true;
  };
  clamp(hour, 0, 23);
  clamp(minute, 0, 59);
  clamp(second, 0, 59);
  clamp(year, 1980, 2099);
  clamp(month, 1, 12);
  clamp(day, 1, 31);
  if (!clamped) return dos_time;
  const uint32_t time = static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
  return date << 16 | time;
}

bool EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                    int millisecond, DateTime* out) {
  // The month is tested before DaysInMonth uses it as an array index.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    return false;
  const double days = static_cast<double>(DayNumber(year, month, day) - kEpochDay);
  // The time of day is added even to a negative day count: 1899-12-29 06:00 is -1 + 0.25 = -0.75.
  const double fraction = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
  *out = days + fraction;
  return true;
}

bool DosDateTimeToDateTime(uint32_t dos_time, DateTime* out) {
  return EncodeDateTime(static_cast<int>(1980 + (dos_time >> 25)), static_cast<int>(dos_time >> 21 & 15),
                        static_cast<int>(dos_time >> 16 & 31), static_cast<int>(dos_time >> 11 & 31),
                        static_cast<int>(dos_time >> 5 & 63), static_cast<int>((dos_time & 31) * 2), 0, out);
}

// The year is first estimated as day / 366 + 1, which cannot overshoot because no year is longer
// than 366 days, so the loop only has to count up.
uint32_t DateTimeToDosDateTime(DateTime value) {
  // Rounding down, not toward zero, undoes the encoding before the epoch: -0.75 splits into day -1
  // and 0.25 of a day.
  int64_t day = static_cast<int64_t>(std::floor(value)) + kEpochDay;
  int64_t ms = static_cast<int64_t>(std::llround((value - std::floor(value)) * 86400000.0));
  // Rounding can reach a full day; the last millisecond is used instead so that the date, already
  // fixed above, still fits.
  if (ms >= 86400000) ms = 86399999;
  // Day number back to a calendar date.
  int year = static_cast<int>(day / 366) + 1;
  while (DayNumber(year + 1, 1, 1) <= day) ++year;
  int month = 1;
  while (month < 12 && DayNumber(year, month + 1, 1) <= day) ++month;
  const int dom = static_cast<int>(day - DayNumber(year, month, 1)) + 1;
  const int seconds = static_cast<int>(ms / 1000);
  if (year < 1980) return (1u << 5 | 1u) << 16;
  if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  // 13:45:31 packs as 13, 45 and 15, which reads back as 13:45:30.
  const uint32_t time = static_cast<uint32_t>((seconds / 3600) << 11 | (seconds / 60 % 60) << 5 | (seconds % 60) / 2);
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | dom);
  return date << 16 | time;
}

DateTime NowDateTime() {
  const platform::LocalTime t = platform::Current().Now();
  // EncodeDateTime leaves its output alone when it refuses the fields, so the result needs a
  // starting value.
  DateTime value = 0;
  EncodeDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, &value);
  return value;
}

}  // namespace tovik
