#include "tables.h"

namespace vyx {

// Placeholder until the tables land.
void BuildLookupTables(LookupTables&) {}

}  // namespace vyx
