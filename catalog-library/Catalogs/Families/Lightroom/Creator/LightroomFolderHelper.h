#pragma once

// Which root folders and library folders a new Lightroom catalog gets, and the tasks that declare
// them.
//
// Referenced files stay where they are: their root is the source's root folder holding the file, and
// their library folder the parent folder relative to it (a file directly in the root goes into the
// root's own folder row, path ""). Roots are keyed by their path with one trailing "/".
//
// Copied files go to an output folder: a LightroomFolderHelper places each in the subfolder its
// layout gives, declares every folder that is new (its missing ancestors too) and schedules its
// creation on disk. Folder names from the catalog become path components through safeComponent and
// every folder stays inside the output folder.

#include "catalog-library/Catalogs/Conversion/Export/ExportFolders.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {

class ConversionCoordinator;
class Database;
class LightroomCatalogCreator;
class LRTaskContext;
class TaskFilings;
struct CatalogCreatorOptions;

namespace lightroom_folders {

// The folder of a referenced file below its root folder, with one trailing "/" ("2021/Summer/"),
// "" for a file directly in the root; nothing (and an error line) when the source knows no root
// holding the path; nothing when the path does not begin with the root followed by "/".
std::optional<std::string> relativePath(const std::optional<std::string>& masterPath,
                                        ConversionCoordinator& coordinator, bool isVideo);

// The library folder entity of a referenced file's folder. Files a root folder task the first time a
// root is met and a library folder task the first time a folder is met, as core tasks, root first.
std::optional<AdobeLREntity>
libraryFolderEntity(const std::optional<std::string>& masterPath, const CatalogVolume& catalogVolume,
                    ConversionCoordinator& coordinator, LightroomCatalogCreator& creator,
                    const CatalogCreatorOptions& options, bool isVideo, bool fileNeedsToBeCopied);

// The library folder row of the folder of a file kept as a reference, inside a task that runs while
// the catalog is written (a copy that could not be made): the root folder row and library folder row
// of the export's own keys (libraryFolderEntity()'s), written now when no task declared them. A file
// whose source knows no root holding it takes its own folder as its root. Nothing when no row can be
// made.
std::optional<std::int64_t> referenceFolderNow(Database& db, LRTaskContext& context, TaskFilings& filings,
                                               ConversionCoordinator& coordinator, const std::string& path,
                                               bool isVideo);

} // namespace lightroom_folders

// The shared export folders, each folder a library folder of the output folder's root.
class LightroomFolderHelper : public ExportFolders {
public:
    LightroomFolderHelper(AdobeLREntity rootFolderEntity, DestinationFolder root,
                          std::shared_ptr<AdobeLREntityGenerator> entityGenerator,
                          FolderLayoutType structureType);

    static constexpr std::string_view category = "LIBRARY_FOLDER_CATEGORY";

    // The location of a copied file (nothing without a file name); a new folder appends its tasks.
    std::shared_ptr<ExportLocation> location(const MasterCatalogObject& master,
                                             const std::shared_ptr<ExportLocation>& rootLocation);
    // The location of the copy of a photo of the run, named `name` (ExportFolders::place: the second
    // file of a pair beside its first), declared as location() declares it.
    ExportLocationAnswer location(const WrittenPhoto& photo, const std::string& name,
                                  const std::shared_ptr<ExportLocation>& rootLocation);
    // The entity of a folder below the output folder, and whether this call made it.
    std::pair<AdobeLREntity, bool> libraryFolderEntity(const std::string& relativePath);
    // The folder on disk of a location (ExportFolders::folderOf); nothing for no location, or for a
    // path that would leave the output folder. A component that had to change is recorded in
    // renamedFolders().
    std::optional<DestinationFolder> folderPath(const std::shared_ptr<ExportLocation>& location);

    // The declaring and folder-creating tasks are the export folders' tasks(), in the order made.
    // "<name> → <folder used>" for each project name and location path that had to change, once each.
    const std::vector<std::string>& renamedFolders() const { return _renamedFolders; }

private:
    void declare(const AdobeLREntity& entity, const std::string& relativePath);
    // Declares a location a placement opened, with its missing ancestors.
    void declareOpened(const ExportLocationAnswer& answer, const std::optional<std::string>& projectName);

    AdobeLREntity _rootFolderEntity;
    std::shared_ptr<AdobeLREntityGenerator> _entityGenerator;
    std::vector<std::string> _renamedFolders;
};

} // namespace quor
