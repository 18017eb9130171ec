// PLACEHOLDER: replaced by the update driver work.
#include "engine/brevka.h"
namespace tovik {
int TBrevka::Zip() { throw Exception("update driver not built yet"); }
}  // namespace tovik
