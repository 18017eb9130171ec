// PLACEHOLDER: replaced by the configuration file work.
#include "engine/brevka.h"
namespace tovik {
void TBrevka::WriteConfigFile(const std::string&) { throw Exception("configuration file not built yet"); }
}  // namespace tovik
