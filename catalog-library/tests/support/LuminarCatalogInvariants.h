#pragma once

// What every catalog the Luminar writer produces must hold, checked by the writer's tests on the
// written files. The schema declares no foreign keys, so references are checked here column by
// column. Each violation is one line naming the table and row at fault:
//   - a reference naming a row that does not exist (NULL names nothing, and so does a reference
//     folder's path 0, the template's root): folders → volumes, both ends of paths_images and
//     filters_images, the owners of the user and EXIF attributes, history links to images and
//     states, filter_attribute and filter_system to filters, reffolder_system to reference folders,
//     reference folders → folders, migrated_images.id_image_wide_ch → an image's guid;
//   - an _id_int_64 used by two rows of one table;
//   - with the conversion's generator, a row whose _id_int_64 is above what it handed out;
//   - the album trigger's text other than the one the templates carry;
//   - a journal mode other than delete, or a "-wal" or "-shm" beside either database;
//   - a History/*.state file named by no state row, or by more than one.

#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quor {

class GenericEntityGenerator;
class LuminarCatalogCreator;

namespace testing {

std::vector<std::string> luminarCatalogInvariantViolations(const std::filesystem::path& catalog,
                                                           const std::filesystem::path& migrationDatabase,
                                                           const GenericEntityGenerator* generator = nullptr);
// The same for a prepared creator's destination (its write connections closed first, so that what
// is checked is what stays on disk), with its generator.
std::vector<std::string> checkLuminarCatalogInvariants(LuminarCatalogCreator& creator);

// What the reader conformance kit (ReaderConformance.h) finds in a written catalog read by our
// Luminar reader with `configuration`; `expectedOffline` names the masters whose files are not on
// this machine. Empty when the catalog reads back as every catalog must.
std::vector<std::string>
writtenLuminarCatalogConformance(const std::filesystem::path& catalog,
                                 const CatalogHelperConfiguration& configuration = {},
                                 const std::set<std::string>& expectedOffline = {});

} // namespace testing
} // namespace quor
