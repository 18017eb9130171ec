// Conversion between local calendar time and the packed DOS date and time
// (time in the low word: seconds/2, minutes, hours; date in the high word:
// day, month, years since 1980). Used by the platform implementations.
#ifndef TOVIK_PLATFORM_DOS_CLOCK_H_
#define TOVIK_PLATFORM_DOS_CLOCK_H_

#include <cstdint>

#include "platform/platform.h"

namespace tovik::platform {

// Packs a local time, clamped to the DOS range: before 1980 gives
// 1980-01-01 00:00:00, after 2107 gives 2107-12-31 23:59:58. Seconds are
// rounded down to even.
uint32_t PackDosTime(const LocalTime& t);

// Splits a packed value into its fields without any check.
LocalTime UnpackDosTime(uint32_t dos_time);

}  // namespace tovik::platform

#endif  // TOVIK_PLATFORM_DOS_CLOCK_H_
