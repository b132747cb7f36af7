/*
 * Turns file paths into Lightroom folder entities and sees that each new one gets a task to write
 * its row. Referenced files go through the lightroom_folders functions, which either file core
 * tasks ahead of the run or, from inside a running task, write the rows at once. Copied files go
 * through LightroomFolderHelper, where a placement picks the folder and declareOpened() files the
 * rows for it and its missing ancestors. Both routes use the entity generator as their memory: a
 * text key and a category decide whether a folder is new, so every place that builds a key for the
 * same folder must build it identically.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomFolderHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/Database.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace quor {
namespace {

// Log text for a list of roots: "nil" means the source gave no list, which stays distinct from
// "[]" for an empty one.
std::string listed(const std::optional<std::vector<std::string>>& paths) {
    return paths ? fmt::format("[{}]", fmt::join(*paths, ", ")) : std::string("nil");
}

// Leaves out "/" and empty parts, so "2021/Summer/" gives "2021" and "Summer" and the last element
// is a real folder name. declareOpened() relies on that when it drops the last one.
std::vector<std::string> components(const std::string& relativePath) {
    std::vector<std::string> parts;
    for (const auto& part : pathComponents(relativePath))
        if (part != "/" && !part.empty())
            parts.push_back(part);
    return parts;
}

// The library folder entity of `relativePath` below the output folder `root`, and whether this call
// made it.
std::pair<AdobeLREntity, bool> libraryFolder(AdobeLREntityGenerator& generator,
                                             const std::filesystem::path& root,
                                             const std::string& relativePath) {
    // The output folder is part of the key, so the same relative path below two output folders
    // gives two entities.
    const std::string reference = relativePath + "&&" + root.string();
    const std::optional<std::string> category{std::string(LightroomFolderHelper::category)};
    if (auto found = generator.lookupEntity(reference, category))
        return {*found, false};
    return {*generator.createEntity(reference, category), true};
}

} // namespace

std::optional<std::string> lightroom_folders::relativePath(const std::optional<std::string>& masterPath,
                                                           ConversionCoordinator& coordinator, bool isVideo) {
    if (!masterPath) {
        QUOR_CATALOG_LOG(LogLevel::error, "_extractRelativePathFrom",
                         "The master path is nil. Known root folders are {}",
                         listed(coordinator.source().masterRootFolders()));
        return std::nullopt;
    }
    // Videos and masters have separate root lists in the source, so a wrong isVideo looks the file
    // up among the wrong roots.
    const SourceCatalog& source = coordinator.source();
    const auto root = isVideo ? source.videoRootFolder(*masterPath) : source.masterRootFolder(*masterPath);
    if (!root) {
        if (isVideo)
            QUOR_CATALOG_LOG(
                LogLevel::error, "_extractRelativePathFrom",
                "Could not derive the root folder from the video path {}. Known root video folders are {}",
                *masterPath, listed(source.videoRootFolders()));
        else
            QUOR_CATALOG_LOG(
                LogLevel::error, "_extractRelativePathFrom",
                "Could not derive the root folder from the master path {}. Known root folders are {}",
                *masterPath, listed(source.masterRootFolders()));
        return std::nullopt;
    }
    // The slash keeps sibling names apart: with root "/P" the prefix is "/P/", which "/P2/a.jpg"
    // does not begin with.
    const std::string prefix = withTrailingSlash(*root);
    if (masterPath->compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string parent = deletingLastPathComponent(*masterPath);
    // For "/P/2021/Summer/a.jpg" the parent "/P/2021/Summer" loses "/P/" and "2021/Summer/" is
    // returned. For "/P/a.jpg" the parent "/P" is shorter than the prefix, and the size test keeps
    // substr() from throwing on a start beyond the end.
    const std::string remainder =
        parent.size() > prefix.size() ? parent.substr(prefix.size()) : std::string();
    // A file directly in its root lies in the root's own folder row, whose path is "".
    return remainder.empty() ? std::string() : withTrailingSlash(remainder);
}

// Works from the outside in: finds the root, gets its entity, then gets the folder entity keyed
// below it. The new-or-found flag of each step decides whether a task is filed, so many files in
// one folder lead to one declaration.
std::optional<AdobeLREntity>
lightroom_folders::libraryFolderEntity(const std::optional<std::string>& masterPath,
                                       const CatalogVolume& catalogVolume, ConversionCoordinator& coordinator,
                                       LightroomCatalogCreator& creator, const CatalogCreatorOptions& options,
                                       bool isVideo, bool fileNeedsToBeCopied) {
    if (!masterPath)
        return std::nullopt;
    const SourceCatalog& source = coordinator.source();
    const auto root = isVideo ? source.videoRootFolder(*masterPath) : source.masterRootFolder(*masterPath);
    if (!root) {
        QUOR_CATALOG_LOG(LogLevel::error, "_getLibraryFolderEntityFrom", "There is no rootFolderPath for {}",
                         *masterPath);
        return std::nullopt;
    }
    // "/P" and "/P/" are one root.
    const auto [rootEntity, rootIsNew] =
        creator.getOrCreateRootFolderEntity(withTrailingSlash(*root), options, isVideo, fileNeedsToBeCopied);
    if (!rootEntity)
        return std::nullopt;
    // Filed before the folder's task below, because the folder row refers to the root by its
    // id_local. The last argument is true only when the root's volume could be made and equals the
    // catalog's; a volume that cannot be made counts as a different one.
    if (rootIsNew) {
        const auto volume = CatalogVolume::make(*root, false);
        coordinator.add(LRDeclareRootFolderTask(rootEntity->id_local, rootEntity->uuid, *root,
                                                volume && *volume == catalogVolume),
                        CoordinatorTaskType::coreTask);
    }
    const auto relative = relativePath(masterPath, coordinator, isVideo);
    if (!relative)
        return std::nullopt;
    // The root's id is part of the key, so "2021/" below two roots gives two folders, for example
    // "2021/&&7" and "2021/&&9". referenceFolderNow() builds the same text and category and has to
    // change together with this.
    const auto [folder, folderIsNew] = creator.getOrCreateEntity(
        *relative + "&&" + std::to_string(rootEntity->id_local), "LibraryFolderForRefFiles");
    if (folder && folderIsNew)
        coordinator.add(
            LRDeclareLibraryFolderTask(folder->id_local, folder->uuid, *relative, rootEntity->id_local),
            CoordinatorTaskType::coreTask);
    return folder;
}

// Does the work of libraryFolderEntity() from within a running task: it calls runTask() on the
// declaring tasks directly instead of adding them to the coordinator, so the returned id has its
// row by the time the caller uses it.
std::optional<std::int64_t> lightroom_folders::referenceFolderNow(Database& db, LRTaskContext& context,
                                                                  TaskFilings& filings,
                                                                  ConversionCoordinator& coordinator,
                                                                  const std::string& path, bool isVideo) {
    const SourceCatalog& source = coordinator.source();
    std::string root = (isVideo ? source.videoRootFolder(path) : source.masterRootFolder(path))
                           .value_or(deletingLastPathComponent(path));
    root = removingTrailingSlashes(root);
    // Leaves before any entity is created, so giving up here writes nothing.
    if (root.empty())
        return std::nullopt;
    AdobeLREntityGenerator& generator = context.entityGenerator();
    // The keys libraryFolderEntity() files a referenced file's folders under: one row each, whoever
    // declares it first.
    const std::string rootKey = withTrailingSlash(root);
    const std::optional<std::string> rootCategory{std::string("MasterFolder")};
    auto rootEntity = generator.lookupEntity(rootKey, rootCategory);
    // A root that was already declared keeps its entity and id. Otherwise its row is written
    // first, since the folder's key and row below both need the root's id_local.
    if (!rootEntity) {
        rootEntity = lr_filings::createEntity(filings, generator, rootKey, rootCategory);
        const auto here = CatalogVolume::make(root, false);
        const auto catalog = CatalogVolume::make(context.catalogRootPath(), false);
        LRDeclareRootFolderTask(rootEntity->id_local, rootEntity->uuid, root,
                                here && catalog && *here == *catalog)
            .runTask(db, context, filings, coordinator);
    }
    const std::string parent = deletingLastPathComponent(path);
    const std::string prefix = withTrailingSlash(root);
    // Unlike relativePath(), a parent that is not below the root gives "" and not a failure. That
    // also covers the fallback root: for "/X/a.jpg" with no known root, root and parent are both
    // "/X", and the file lands in the root's own folder row.
    const std::string remainder =
        parent.size() > prefix.size() && parent.compare(0, prefix.size(), prefix) == 0
            ? parent.substr(prefix.size())
            : std::string();
    const std::string relative = remainder.empty() ? std::string() : withTrailingSlash(remainder);
    const std::string folderKey = relative + "&&" + std::to_string(rootEntity->id_local);
    const std::optional<std::string> folderCategory{std::string("LibraryFolderForRefFiles")};
    // A folder found here was declared earlier, so its id is returned without running a second
    // declaration.
    if (const auto folder = generator.lookupEntity(folderKey, folderCategory))
        return folder->id_local;
    const auto folder = lr_filings::createEntity(filings, generator, folderKey, folderCategory);
    LRDeclareLibraryFolderTask(folder.id_local, folder.uuid, relative, rootEntity->id_local)
        .runTask(db, context, filings, coordinator);
    return folder.id_local;
}

// The base is initialised before the members, so the callback holds its own copies of the
// generator pointer and the root path and does not touch this object. The generator is copied
// there first and only then moved into _entityGenerator.
LightroomFolderHelper::LightroomFolderHelper(AdobeLREntity rootFolderEntity, DestinationFolder root,
                                             std::shared_ptr<AdobeLREntityGenerator> entityGenerator,
                                             FolderLayoutType structureType)
    : ExportFolders(root, {structureType, ProjectLayoutManager::flat, std::nullopt},
                    [generator = entityGenerator, rootURL = root.path()](const std::string& relativePath) {
                        auto [entity, isNew] = libraryFolder(*generator, rootURL, relativePath);
                        return BuiltFolder{std::make_shared<AdobeLREntity>(std::move(entity)), isNew};
                    }),
      _rootFolderEntity(std::move(rootFolderEntity)), _entityGenerator(std::move(entityGenerator)) {}

// Shares libraryFolder() with the callback given to the base, so an ancestor looked up here and a
// folder opened by a placement meet in one entity.
std::pair<AdobeLREntity, bool> LightroomFolderHelper::libraryFolderEntity(const std::string& relativePath) {
    return libraryFolder(*_entityGenerator, rootURL(), relativePath);
}

// The row's path gets a trailing "/", though the keys of the ancestors in declareOpened() are
// built without one. Each row names the output folder's root, not its parent folder.
void LightroomFolderHelper::declare(const AdobeLREntity& entity, const std::string& relativePath) {
    addTask(std::make_shared<LRDeclareLibraryFolderTask>(
        entity.id_local, entity.uuid, withTrailingSlash(relativePath), _rootFolderEntity.id_local));
}

// Placing only picks the folder; declareOpened() then files the tasks if the placement opened it,
// so the two calls belong together.
std::shared_ptr<ExportLocation>
LightroomFolderHelper::location(const MasterCatalogObject& master,
                                const std::shared_ptr<ExportLocation>& rootLocation) {
    const auto answer = place(master, rootLocation, false);
    declareOpened(answer, master.projectName());
    return answer.location;
}

ExportLocationAnswer LightroomFolderHelper::location(const WrittenPhoto& photo, const std::string& name,
                                                     const std::shared_ptr<ExportLocation>& rootLocation) {
    const auto answer = place(photo, name, rootLocation);
    declareOpened(answer, photo.object().projectName());
    return answer;
}

// Does nothing for a location that was opened before, which keeps the rename record and the tasks
// to one per folder.
void LightroomFolderHelper::declareOpened(const ExportLocationAnswer& answer,
                                          const std::optional<std::string>& project) {
    if (!answer.location || !answer.isNew)
        return;
    const auto& location = answer.location;
    // A project name that cannot be a folder name as it is was changed by the layout: say so once.
    if (project && safeComponent(*project) != *project) {
        _renamedFolders.push_back(*project + " → " + location->relativePath);
        QUOR_CATALOG_LOG(LogLevel::warning, "location(for:with:)",
                         "The project {} is written as the folder {}", *project, location->relativePath);
    }
    const auto entity = std::dynamic_pointer_cast<AdobeLREntity>(location->entity);
    if (!entity)
        return;
    // A location can be new while its entity is not, for instance when the folder was already
    // declared as an ancestor of a deeper one. Its row is then filed already, and declaring it
    // again would duplicate it.
    if (!location->entityIsNew.value_or(false)) {
        QUOR_CATALOG_LOG(LogLevel::debug, "location(for:with:)",
                         "HERE: found an existing entity for the relativePath: {}", location->relativePath);
        return;
    }
    QUOR_CATALOG_LOG(LogLevel::debug, "location(for:with:)", "HERE: new entity for the relativePath: {}",
                     location->relativePath);
    declare(*entity, location->relativePath);
    // The last part is the folder just declared, so only its ancestors remain: "2021/Summer/Day1"
    // leaves "2021" and "2021/Summer". pop_back() on an empty vector is undefined, hence the test.
    auto parts = components(location->relativePath);
    if (!parts.empty())
        parts.pop_back();
    std::string prefix;
    for (const auto& part : parts) {
        prefix = prefix.empty() ? part : prefix + "/" + part;
        const auto [ancestor, isNew] = libraryFolderEntity(prefix);
        // Goes on instead of stopping, because a known outer folder says nothing about the next
        // one: "2021" may exist while "2021/Summer" is still new.
        if (!isNew) {
            QUOR_CATALOG_LOG(LogLevel::debug, "location(for:with:)",
                             "SKIP subfolder generation for relativePath: {}", prefix);
            continue;
        }
        QUOR_CATALOG_LOG(LogLevel::debug, "location(for:with:)",
                         "DO subfolder generation for relativePath: {}", prefix);
        declare(ancestor, prefix);
    }
    // Only the location's own folder is passed to makeFolder(); the ancestors got rows alone.
    if (const auto folder = folderPath(location))
        makeFolder(*folder);
}

std::optional<DestinationFolder>
LightroomFolderHelper::folderPath(const std::shared_ptr<ExportLocation>& location) {
    const auto path = location ? folderOf(*location) : std::nullopt;
    if (!path)
        return std::nullopt;
    // A changed path is recorded but still returned, so callers must use the returned folder and
    // not rebuild it from relativePath.
    if (path->renamed) {
        _renamedFolders.push_back(location->relativePath + " → " + path->folder.path().string());
        QUOR_CATALOG_LOG(LogLevel::warning, "folderPath(for:)", "The folder {} is written as {}",
                         location->relativePath, path->folder.path().string());
    }
    return path->folder;
}

} // namespace quor
