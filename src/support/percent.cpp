/*
 * Works out percentages in double, so that multiplying a large byte count by 100 cannot overflow a
 * 64-bit integer.
 */
#include "support/percent.h"

#include <cmath>

namespace tovik {

int PercentOf64(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  const double value = std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  if (value > 100.0) return 100;
  return static_cast<int>(value);
}

int PercentOf(int64_t total, int64_t done) { return PercentOf64(done, total); }

}  // namespace tovik
