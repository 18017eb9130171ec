// Whole percentages for the progress events: done * 100 / total rounded to
// the nearest integer with halves going to the even neighbour, capped at
// 100, and 0 when total is 0 or less. (2 of 3 gives 67, 1 of 8 gives 12.)
#ifndef TOVIK_SUPPORT_PERCENT_H_
#define TOVIK_SUPPORT_PERCENT_H_

#include <cstdint>

namespace tovik {

// Note the argument order: total first.
int PercentOf(int64_t total, int64_t done);
// Done first.
int PercentOf64(int64_t done, int64_t total);

}  // namespace tovik

#endif  // TOVIK_SUPPORT_PERCENT_H_
