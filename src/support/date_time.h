// Date-time values and the packed DOS date and time.
//
// A date-time value is a count of days since 1899-12-30 with the time of day
// as its fraction (the platform's convention), so later instants compare
// greater. The DOS value holds the time in its low word (bits 0-4 seconds/2,
// 5-10 minutes, 11-15 hours) and the date in its high word (bits 0-4 day,
// 5-8 month, 9-15 years since 1980), which is how the two words lie in an
// archive.
#ifndef TOVIK_SUPPORT_DATE_TIME_H_
#define TOVIK_SUPPORT_DATE_TIME_H_

#include <cstdint>

namespace tovik {

using DateTime = double;

// Clamps each field of a packed value into range: hour to 23, minute and
// second to 59, year to 1980..2099, month and day to at least 1 and at most
// 12 and 31. A value that needs no clamp is returned bit for bit; otherwise
// the fields are packed again (a clamped second is stored as 29, meaning 58
// seconds). The day is not compared with the length of its month.
uint32_t SanitizeDosDateTime(uint32_t dos_time);

// Converts a packed value; false (and *out untouched) when a field is out of
// range or the day does not exist in its month.
bool DosDateTimeToDateTime(uint32_t dos_time, DateTime* out);

// Encodes a calendar date and time; false for an invalid date.
bool EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                    int millisecond, DateTime* out);

// Packs a date-time value into the DOS form (seconds rounded down to even;
// years outside 1980..2107 clamped).
uint32_t DateTimeToDosDateTime(DateTime value);

// The current local date and time, from the platform's clock.
DateTime NowDateTime();

}  // namespace tovik

#endif  // TOVIK_SUPPORT_DATE_TIME_H_
