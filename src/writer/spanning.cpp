// PLACEHOLDER: replaced by the spanning and blocks work.
#include "engine/brevka.h"
namespace tovik {
static void NotYet() { throw Exception("spanning not built yet"); }
int64_t TBrevka::RoomLeft() { NotYet(); return 0; }
void TBrevka::NextVolume() { NotYet(); }
void TBrevka::WriteDiskLabel() { NotYet(); }
}  // namespace tovik
