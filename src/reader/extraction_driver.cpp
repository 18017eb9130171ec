// PLACEHOLDER: replaced by the extraction driver work.
#include "engine/brevka.h"
namespace tovik {
static void NotYet() { throw Exception("extraction driver not built yet"); }
int TUnBrevka::UnZip() { NotYet(); return 0; }
int TUnBrevka::ExtractEntries(ByteStream&) { NotYet(); return 0; }
void TUnBrevka::ExtractEntry(int) { NotYet(); }
std::string TUnBrevka::BuildTargetFolder() { NotYet(); return {}; }
void TUnBrevka::CopyStored() { NotYet(); }
void TUnBrevka::DropFromTotals() { NotYet(); }
uint8_t TUnBrevka::ReadEncryptionHeader(const std::string&, ByteStream&, bool*) { NotYet(); return 0; }
void TUnBrevka::ProcessMessages() {}
bool TUnBrevka::CanContinueOnNextVolume() { return false; }
ByteStream* TUnBrevka::OpenNextVolume() { return nullptr; }
void TUnBrevka::DecryptInput(uint8_t*, uint32_t) { NotYet(); }
void TUnBrevka::DecryptStored(uint8_t*, uint32_t) { NotYet(); }
void TUnBrevka::OutputFlushed(uint64_t, uint64_t, uint32_t) {}
}  // namespace tovik
