/*
 * Keeps one process-wide platform pointer, which Install swaps and Current reads, with the
 * system's platform as fallback.
 */
#include "platform/platform.h"

namespace tovik::platform {
namespace {
Platform* installed = nullptr;
}  // namespace

Platform& Current() { return installed ? *installed : SystemPlatform(); }

Platform* Install(Platform* platform) {
  Platform* previous = installed;
  installed = platform;
  return previous;
}

}  // namespace tovik::platform
