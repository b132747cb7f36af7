#pragma once

// What every catalog the Capture One writer produces must hold, checked by the writer's tests on the
// written file. The schema declares no foreign keys, so references are checked here column by
// column. Each violation is one line naming the table and row at fault:
//   - a Z_PK used by two rows of one table, or a row without Z_PK;
//   - a Z_ENT that is not an entity of the table (a collection kind in ZCOLLECTION, a layer kind in
//     ZVARIANTLAYER, the table's one entity elsewhere);
//   - a reference (the list in the .cpp: images, variants and their three layers, layers, metadata,
//     collection parents, projects and folder locations, memberships of both generations, stacks,
//     keyword parents) naming a row that does not exist; NULL and 0 name nothing;
//   - keyword nested-set bounds that are missing, not left < right, shared, crossing, or whose
//     innermost enclosing row is not the row's ZPARENT;
//   - an entry of a variant's keyword text (ZCONTENT_KEYWORDS, "A|B||<n>" joined by ",") whose path
//     is no path of ZKEYWORD names from a top-level keyword;
//   - a "-wal" or "-shm" file beside the database (the writer leaves a rollback-journal file).

#include <filesystem>
#include <string>
#include <vector>

namespace quor {

class Database;

namespace testing {

std::vector<std::string> captureOneCatalogInvariantViolations(Database& db);
// The file checks, then the checks above on the database opened read-only.
std::vector<std::string> captureOneCatalogInvariantViolations(const std::filesystem::path& database);

// The reader conformance kit (ReaderConformance.h) on a written catalog package, each pass reading it
// with a fresh Capture One reader of our own (its failed reads with the database's header damaged
// and put back); the problems it finds, a reader that cannot be made or loaded among them.
//
// Two problems of the reader are set aside by name until it is mended, whatever the catalog:
//   - it takes every keyword as one images refer to ("images refer to it, but keywords() gives it to
//     none of them" for the keywords no image carries, such as the writer's own);
//   - a summary read while the database could not be read is kept ("[failed] getInfo: a later
//     summary counts …").
std::vector<std::string> captureOneWrittenCatalogConformance(const std::filesystem::path& package);

} // namespace testing
} // namespace quor
