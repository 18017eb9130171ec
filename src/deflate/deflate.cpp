// PLACEHOLDER: replaced by the deflate work.
#include "deflate/deflate.h"
#include "platform/errors.h"
namespace tovik::deflate {
struct DeflateWorkAreas {};
struct DeflateTables {};
void DeleteWorkAreas(DeflateWorkAreas* p) { delete p; }
void DeleteTables(DeflateTables* p) { delete p; }
WorkAreasPtr NewWorkAreas() { return WorkAreasPtr(new DeflateWorkAreas); }
TablesPtr NewTables() { return TablesPtr(new DeflateTables); }
uint64_t DeflateEntry(int, DeflateWorkAreas&, DeflateTables&, DeflateIo&, DeflateEntryInfo&) { throw Exception("deflate not built yet"); }
}  // namespace tovik::deflate
