// PLACEHOLDER: replaced by the directory reader work.
#include "engine/brevka.h"
#include "support/zip_errors.h"
namespace tovik {
static void NotYet() { throw Exception("directory reader not built yet"); }
void TUnBrevka::ReadZip() { NotYet(); }
void TUnBrevka::OpenArchive() { NotYet(); }
void TUnBrevka::CloseArchive() { if (!KeepZipOpen) ArchiveStream.reset(); }
void TUnBrevka::ClearZip() { ArchiveStream.reset(); FreeDirectory(); EndRecord.Clear(); Rebuilt = false; ArchiveDate = 0; SetMultiMode(mmNone); zip_name_.clear(); }
void TUnBrevka::ReadDirectory(ByteStream&) { NotYet(); }
bool TUnBrevka::RebuildFromLocalHeaders() { NotYet(); return false; }
void TUnBrevka::ApplySortMode(TZipSortMode) { NotYet(); }
int TUnBrevka::Count() const { return Directory ? Directory->Count() : 0; }
TZipHeaderInfo* TUnBrevka::NewHeaderRecord() const { auto* r = new TZipHeaderInfo; r->OEMConvert = OEMConvert; return r; }
std::string TUnBrevka::FileNameAt(int) { NotYet(); return {}; }
DateTime TUnBrevka::DateTimeAt(int) { NotYet(); return 0; }
std::string TUnBrevka::FileCommentAt(int) { NotYet(); return {}; }
void TUnBrevka::SetFileCommentAt(int, const std::string&) { NotYet(); }
std::string TUnBrevka::GetZipComment() { NotYet(); return {}; }
void TUnBrevka::SetZipCommentText(const std::string&) { NotYet(); }
TZipHeaderInfo& TUnBrevka::EntryAt(int) { NotYet(); return ScratchHeader; }
void TUnBrevka::ReadCentralDirectory(ByteStream*&, bool) { NotYet(); }
std::string TUnBrevka::LoadCommentBytes(uint32_t, uint16_t, uint32_t) { NotYet(); return {}; }
}  // namespace tovik
