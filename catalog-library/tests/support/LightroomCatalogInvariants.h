#pragma once

// What every catalog the Lightroom writer produces must hold, checked by the writer's tests on the
// written file. Lightroom declares no foreign keys, so references are checked here column by column.
// Each violation is one line naming the table and row at fault:
//   - an id_local used by two rows (of one or of two tables): Lightroom keeps them unique per catalog;
//   - an id_local above the catalog's entity counter (the variable "Adobe_entityIDCounter"), or no
//     counter that is a whole number;
//   - a reference (a column of the list in the .cpp, or the variables "lastImportID" and
//     "AgLibraryKeyword_rootTagID") naming a row that does not exist; NULL, 0 and -1 (a version
//     without file) name nothing;
//   - an id_global still holding a template placeholder;
//   - two data rows for one folder stack, or for one collection stack in one collection;
//   - a packed XMP blob whose inflated length differs from the length its prefix declares.

#include <string>
#include <vector>

namespace quor {

class Database;

namespace testing {

std::vector<std::string> lightroomCatalogInvariantViolations(Database& db);

} // namespace testing
} // namespace quor
