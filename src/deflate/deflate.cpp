// Allocation of the compressor's work areas and constant tables.
#include "deflate/deflate.h"

#include "deflate/deflate_tables.h"
#include "deflate/work_areas.h"

namespace tovik::deflate {

void DeleteWorkAreas(DeflateWorkAreas* areas) { delete areas; }
void DeleteTables(DeflateTables* tables) { delete tables; }

// Value-initialised, so the window starts zeroed: comparisons that run past
// the input's end read zeros, never uninitialised bytes.
WorkAreasPtr NewWorkAreas() { return WorkAreasPtr(new DeflateWorkAreas()); }

TablesPtr NewTables() {
  TablesPtr tables(new DeflateTables());
  InitTables(*tables);
  return tables;
}

}  // namespace tovik::deflate
