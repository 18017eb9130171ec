/*
 * Turns an environment setting or a source tree default into a checked engine path, and reads the
 * switch that forbids skipping.
 */
#include "vectors.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace tovik::testing {

std::string VectorsFolder() {
  const char* env = std::getenv("TOVIK_VECTORS");
  std::string folder = env && *env ? env : std::string(TOVIK_SOURCE_DIR) + "/../shared/vectors";
  for (char& c : folder)
    if (c == '/') c = '\\';
  // An empty variable takes the default, so back() has a character to read.
  if (folder.back() != '\\') folder += '\\';
  return platform::Current().FolderExists(folder) ? folder : std::string();
}

bool RequireAll() {
  const char* env = std::getenv("TOVIK_REQUIRE_ALL");
  return env && std::string(env) == "1";
}

}  // namespace tovik::testing
