// PLACEHOLDER: replaced by the gathering work.
#include "engine/brevka.h"
namespace tovik {
static void NotYet() { throw Exception("gathering not built yet"); }
void TBrevka::GatherFiles() { NotYet(); }
bool TBrevka::IsListed(const TStringList&, const std::string&) const { NotYet(); return false; }
void TBrevka::StoredNameOf(const std::string&, std::string*, std::string*) const { NotYet(); }
bool TBrevka::MatchesEntry(const std::string&, const TZipHeaderInfo&) const { NotYet(); return false; }
bool TBrevka::ExistsInArchive(const std::string&) const { NotYet(); return false; }
}  // namespace tovik
