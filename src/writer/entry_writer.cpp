// PLACEHOLDER: replaced by the entry writer work.
#include "engine/brevka.h"
namespace tovik {
static void NotYet() { throw Exception("entry writer not built yet"); }
bool TBrevka::AddFileEntry(const std::string&) { NotYet(); return false; }
void TBrevka::CopyEntry(int) { NotYet(); }
uint32_t TBrevka::ReadSource(uint8_t*, uint32_t) { NotYet(); return 0; }
void TBrevka::WriteOutput(uint8_t*, uint32_t) { NotYet(); }
void TBrevka::WriteEncryptionHeader(const std::string&) { NotYet(); }
}  // namespace tovik
