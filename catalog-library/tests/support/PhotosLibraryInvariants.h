#pragma once

// What every library the Photos writer produces must hold, checked by the writer's tests on the
// written database. The Core Data schema declares no foreign keys, so references are checked here
// column by column. Each violation is one line naming the table, column and row at fault:
//   - a relationship (asset to its attributes and import session, attributes and adjustment back to
//     the asset, resources to asset, bookmark and volume, bookmark to resource, album parents and key
//     assets, album and album-list joins, keyword links) naming a row that does not exist;
//   - a relationship holding 0 (Core Data numbers rows from 1; 0 is never a row);
//   - a Z_PRIMARYKEY counter below the largest Z_PK of its entity's table;
//   - a trigger set other than the one given (the template's);
//   - a PRAGMA integrity_check answer other than "ok".
// Join tables are named by the library's own entity numbers.

#include <set>
#include <string>
#include <vector>

namespace quor {

class Database;

namespace testing {

std::set<std::string> photosTriggerNames(Database& db);
std::vector<std::string> photosLibraryInvariantViolations(Database& db,
                                                          const std::set<std::string>& triggers);

} // namespace testing
} // namespace quor
