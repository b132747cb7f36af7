#pragma once

// The passes of the Luminar export and what they hand each other. LuminarCatalogCreator gives the run
// these passes in this order, which lets each task find the rows of the earlier ones:
//
//   collections       the writer's lossy and approximate collections (and the previews one), empty
//   masters           the masters and versions of each import session (dated sessions oldest first,
//                     undated ones after them, then the masters of no session), with their copies,
//                     histories and the resources those name; then the folders of the copies
//   reference folders the one task that ties the reference folders into their tree
//   videos            the copies of the videos, by the folder layout, each with its XMP sidecar when
//                     the options ask for sidecars
//   albums, special collections, projects   one filter task each
//   run               the coordinator runs every task filed; then both write connections close, and a
//                     database that does not close whole (its last changes left in its -wal) fails
//                     the run, which then discards the destination
//
// A cancellation is seen inside the loops and ends the run as cancelled: no filed task runs after it.
// Every file the export copies goes through the confined destination of its root folder, under a
// name planned when its task is filed and taken on the disk when its image is written
// (Tasks/LuminarImageCopy.h), so the image row, the history's image path and the copy always name
// one file the run made.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarFolderHelper.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Base/Date.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class DestinationNames;

struct CatalogCreatorOptions;
class ConversionCoordinator;
class CreatorRun;
class ImportSessionDefinition;
class LuminarCatalogCreator;
class LuminarTaskContext;
class MasterDefinition;
class VersionDefinition;
class VolumeProvider;

namespace luminar_export {

inline constexpr const char* kDoExport = "doExport(withCoordinator:completionHandler:observable:)";
// The coordinator's data key of a version made from a preview: this prefix and the version's uuid;
// the value is the uuid of the master made with it.
inline constexpr std::string_view syntheticVersionKeyPrefix = "SyntheticVersion|";

// Off when the options leave the models out; disabledByCreator for a Luminar source and for a source
// whose pair towards Luminar has no model on disk; On otherwise.
CatalogCreatorMLUsageState modelState(const CatalogCreatorOptions& options, CatalogType source,
                                      CatalogType destination);

// Dated sessions oldest first, then the undated ones, each in the order given.
std::vector<std::shared_ptr<ImportSessionDefinition>>
sessionsInImportOrder(std::vector<std::shared_ptr<ImportSessionDefinition>> sessions);

// The source root that holds a master's folder, matched on whole path components; the last of
// several matching roots wins. All three empty without a match.
struct RootMatch {
    std::string root;
    std::string relativeFolder;
    std::string rootName;
};
RootMatch matchRoot(const std::string& folder, const std::vector<std::string>& roots);

// The folders a copied video goes to below the videos folder, as the layout names them (the run's
// destination takes them as its disk does): by the layout, the day of its wall clock (the written time
// read in UTC, whatever this computer's zone), and the project (`untitledProject` for the project
// layout without one); the undated folder for a date layout without a date. Project names become single
// components.
std::vector<LaidOutFolder> videoFolders(FolderLayoutType layout, const std::optional<Date>& wallClock,
                                        const std::optional<std::string>& projectName,
                                        const std::string& untitledProject);

// The file names the export has given out per destination folder (compared as two names that are one,
// foldedName): a name taken becomes "<stem><n>.<ext>" with the first n from 1 that is free.
class PlannedNames {
public:
    // `name` is made one safe path component first.
    std::string reserve(const std::filesystem::path& folder, const std::string& name);

private:
    std::map<std::string, std::set<std::string>> _taken;
};

} // namespace luminar_export
} // namespace quor
