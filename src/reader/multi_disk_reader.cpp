// PLACEHOLDER: replaced by the multi-volume reading work.
#include "engine/brevka.h"
namespace tovik {
static void NotYet() { throw Exception("multi-volume reading not built yet"); }
ByteStream* TUnBrevka::NextDisk(int) { NotYet(); return nullptr; }
bool TUnBrevka::DiskLabelMatches(int) { NotYet(); return false; }
void TUnBrevka::PromptForNextDisk(TUnBrevka&, int, std::string&) { NotYet(); }
void TUnBrevka::NextDiskForHeader(TZipHeaderInfo&, ByteStream*&) { NotYet(); }
}  // namespace tovik
