// The Lightroom export's passes: one walks the source held by the coordinator and files the tasks that
// write the new catalog, in the order that lets each task find the rows of the earlier ones; the next
// has the coordinator run them; the last checks the catalog's identifier counter.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomFolderHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRCollectionCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDetectedFaceCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRImportSessionTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRKeywordCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRMasterXmpFileCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRStackCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVersionXMPComputeTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVideoVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyKeywordsTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyPreviewCreationTask.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Localization/Localized.h"
#include "core/Signposts/Signposts.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace quor {

namespace {

namespace fs = std::filesystem;

using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;
using namespace lightroom_export;

constexpr const char* kDoExport = "doExport(withCoordinator:completionHandler:observable:)";

// The phases of the run, as begin and end marks for the performance tools.
class Intervals {
public:
    // The id is made from the owner's address and shared by the marks of this object, which lets
    // the tools pair a begin with its end. _log must stay declared before _id, whose initialiser
    // reads it.
    explicit Intervals(const void* owner)
        : _log(QuorCatalogKitModule::signpostLog()), _id(makeSignpostID(_log, owner)) {}
    void event(std::string_view name) const { signpostEvent(_log, name, _id); }
    void begin(std::string_view name) const { signpostBegin(_log, name, _id); }
    void end(std::string_view name) const { signpostEnd(_log, name, _id); }

private:
    const SignpostLog& _log;
    OpaqueSignpostID _id;
};

// The sets the album walks made or found, by the uuid they are looked up with.
using SetRegistry = std::unordered_map<std::string, std::shared_ptr<LightroomAlbumSetDefinition>>;

// Works byte by byte, so "IMG_01.JPG" becomes "img_01.jpg". It builds the keys that detect file
// names differing in ASCII case.
std::string lowercasedName(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // the bytes of a UTF-8 name can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A master or video as the folder layout sees it, under the name its copy gets: the location, the
// library file row and the copy then agree even when the source stores files under other names.
class CopyNamed final : public MasterCatalogObject {
public:
    // Keeps a reference to the object, so the wrapper must not outlive the master or video it was
    // made from.
    CopyNamed(const MasterCatalogObject& object, std::string name)
        : _object(object), _name(std::move(name)) {}
    std::string uuid() const override { return _object.uuid(); }
    // The one answer that differs from the wrapped object; the others are passed through, so a
    // layout by date, session or project gives the same folder as before.
    std::optional<std::string> fileName() const override { return _name; }
    std::optional<Date> captureDate() const override { return _object.captureDate(); }
    std::optional<std::string> importSessionUuid() const override { return _object.importSessionUuid(); }
    std::optional<std::string> projectName() const override { return _object.projectName(); }

private:
    const MasterCatalogObject& _object;
    std::string _name;
};

// The version that stands for the master: the first one, or among several the first marked as the
// master's own.
template <class List>
std::string masterVersionUuid(const List& versions) {
    // An empty list gives an empty string. For versions A, B, C with B marked as the master's own
    // the result is B; with no mark it is A.
    if (versions.empty())
        return {};
    if (versions.size() > 1) {
        for (const auto& version : versions) {
            if (version && version->isMasterVersion())
                return version->uuid();
        }
    }
    return versions.front() ? versions.front()->uuid() : std::string();
}

// Where a master or video file goes in the new catalog: the folder its copy gets below the output
// folder, or the folder of the referenced file where it lies; no entity when neither is known.
struct FileFolder {
    std::shared_ptr<ExportLocation> location;
    std::optional<AdobeLREntity> entity;
};

// Both results stay empty when the folder cannot be determined, and the callers then record an
// issue and skip the file. For a referenced file just the entity is filled, since nothing is
// copied and no output location is needed.
FileFolder fileFolder(bool copied, std::optional<LightroomFolderHelper>& helper, const CopyNamed& named,
                      const std::shared_ptr<ExportLocation>& root, const std::optional<std::string>& path,
                      const CatalogVolume& catalogVolume, ConversionCoordinator& coordinator,
                      LightroomCatalogCreator& creator, const CatalogCreatorOptions& options, bool isVideo) {
    FileFolder folder;
    if (copied) {
        // The helper is missing when the root folder got no entity; the file then has no location
        // either.
        if (helper)
            folder.location = helper->location(named, root);
        // The location holds its entity under a more general type, so the cast picks out the
        // Lightroom one and leaves the folder without an entity when it is something else.
        if (folder.location)
            if (const auto entity = std::dynamic_pointer_cast<AdobeLREntity>(folder.location->entity))
                folder.entity = *entity;
    } else {
        folder.entity = lightroom_folders::libraryFolderEntity(path, catalogVolume, coordinator, creator,
                                                               options, isVideo, false);
    }
    return folder;
}

} // namespace

// Records the model state in the result before any pass runs. fileExportTasks reads it back from
// there, so the report and the run agree on whether predictions are used.
std::shared_ptr<CatalogCreatorResult>
LightroomCatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    const CatalogType source = coordinator.sourceCatalogType();
    const CatalogCreatorMLUsageState stateOfML = lightroom_export::modelState(_options, source);
    auto result = resultFromSourceInfo(coordinator, stateOfML);
    // Applies when the user asked for the models but they cannot serve this source; the result
    // then gets the issue for unmapped adjustments. A switched-off option adds nothing.
    if (_options.adjustDevelopSettingsUsingML && stateOfML == CatalogCreatorMLUsageState::disabledByCreator) {
        if (const auto pair = ModelPair::of(source, CatalogType::Lightroom))
            addUnmappedAdjustmentsIssue(*result, *pair);
    }
    return result;
}

CreatorRunMessages LightroomCatalogCreator::exportMessages() const {
    return {START_MESSAGE, END_MESSAGE};
}

namespace {

// What the passes of one run hand each other.
struct RunState {
    CatalogVolume catalogVolume;
    std::unique_ptr<LRTaskContext> context;
};

} // namespace

// Checks the preconditions and describes the run as three passes; no task is filed until the first
// of them is executed. The passes hold the creator by plain pointer, so it must stay alive until
// the last one has ended.
CreatorPasses LightroomCatalogCreator::exportPasses(CreatorRun&) {
    if (!_entityGenerator)
        throw CatalogCreatorError::invalidParameter(
            localized("CatalogCreator.Error.InvalidEntityGenerator",
                      "Error: the Lightroom writer has no identifier generator"));
    // The volume is resolved once here and reused in the first pass, where folders and referenced
    // files are compared with the volume of the catalog.
    std::optional<CatalogVolume> catalogVolume;
    if (_pathURL)
        catalogVolume = CatalogVolume::make(*_pathURL, false);
    // The code of the passes dereferences these values without further tests, so a missing one has
    // to end the export here.
    if (!_masterFolderURL || !_pathURL || !_databaseURL || !_previewsBundleURL || !catalogVolume)
        throw CatalogCreatorError::inconsistentState();
    // The context starts null. Running the second pass before the first would dereference that
    // null pointer.
    auto state = std::make_shared<RunState>(RunState{*catalogVolume, nullptr});
    return {
        {"file the tasks",
         [this, state](CreatorRun& run) { fileExportTasks(run, state->catalogVolume, state->context); }},
        {"run the tasks",
         [this, state](CreatorRun& run) {
             // The databases are closed right after the tasks, because the next pass opens the
             // catalog file through a queue of its own.
             run.runTasks(*this, *state->context);
             closeDatabases();
         }},
        {"check the identifier counter", [this](CreatorRun&) { checkEntityIDCounter(); }},
    };
}

// Walks the source and turns it into tasks; the catalog rows are written later, when the
// coordinator runs them. The sections depend on their order: keyword ids are stored before
// versions ask for person keywords, versions are sorted before the synthetic collections are
// filed, and the counters come last.
void LightroomCatalogCreator::fileExportTasks(CreatorRun& run, const CatalogVolume& catalogVolume,
                                              std::unique_ptr<LRTaskContext>& contextOut) {
    ConversionCoordinator& coordinator = run.coordinator();
    CatalogCreatorResult* const result = &run.result();
    AdobeLREntityGenerator& generator = *_entityGenerator;
    auto publish = [&](const CatalogCreationState& state) { run.publish(state); };
    const CatalogType source = coordinator.sourceCatalogType();
    const CatalogCreatorMLUsageState stateOfML = result->stateOfML();

    const auto masters = coordinator.masters();
    const auto versions = coordinator.versions();
    const auto videos = coordinator.videos();
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "[LIGHTROOM CATALOG CREATOR] START >>>");
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "[LIGHTROOM CATALOG CREATOR] Masters in list : {}",
                     masters ? masters->size() : 0);
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "[LIGHTROOM CATALOG CREATOR] Versions in list : {}",
                     versions ? versions->size() : 0);
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "[LIGHTROOM CATALOG CREATOR] Videos in list : {}",
                     videos ? videos->size() : 0);

    const Intervals intervals(this);
    intervals.event("Running LR Export");
    // Files into the core queue. Work that other tasks rely on, such as folder creation, is added
    // as a preTask instead.
    auto file = [&](auto task) { coordinator.add(std::move(task), CoordinatorTaskType::coreTask); };

    // ----- The writer's own collections and sets
    intervals.begin("Create Brontavel collections");
    const SyntheticCollections synthetic = makeSyntheticCollections(generator, *this, source);
    // Seeded with the synthetic sets and then filled by the walks below, so an ancestor is made
    // once however many albums lie under it.
    SetRegistry sets;
    for (const auto& set : synthetic.sets())
        sets.emplace(set->uuid(), set);
    // Holds the same shared collections as synthetic, so versions appended through synthetic later
    // also show up in this list when it is filed at the end.
    const auto keptCollections = synthetic.keptCollections(_options);
    for (const auto& collection : keptCollections)
        coordinator.registerAlbum(collection);
    for (const auto& collection : keptCollections) {
        // The import collection is registered like the others but is not reported as extra
        // structure.
        if (collection == synthetic.imported)
            continue;
        result->addIssue(CatalogCreatorIssueCategory::catalogStructure,
                         Issue::extraStructureInDestination(fillLocalizedFormat(
                             localized("Catalog.AlbumNamed", "Name of an album. Takes 1 text parameter"),
                             {collection->name()})),
                         Proxy::named(Proxy::Kind::album, collection->name()));
    }
    intervals.end("Create Brontavel collections");

    // ----- Import sessions
    intervals.begin("Create Import Sessions");
    if (const auto sessions = coordinator.importSessions()) {
        // Ends as the id of the last session. For a list without usable sessions it stays 0 and 0
        // is written; without a list the variable is not written.
        std::int64_t lastImportID = 0;
        for (const auto& session : *sessions) {
            if (!session)
                continue;
            // A session without a date gets the time of the export.
            const Date date = session->importDate().value_or(Date::now());
            lastImportID = generator.nextId();
            file(LRImportSessionCreationTask(lastImportID, date, session->uuid()));
            // Ties the new row id to the source uuid. Masters and videos refer to their session by
            // that uuid further down.
            coordinator.registerUuid(lastImportID, session->uuid());
        }
        // Filed after the loop, when the final id is known. The callback copies the value, as it
        // is called after this scope has ended.
        file(LRUpdateAdobeVariableTask("lastImportID", std::nullopt,
                                       [lastImportID] { return std::any(lastImportID); }));
    }
    intervals.end("Create Import Sessions");

    // ----- Keywords and the people of the source
    intervals.begin("Create Keywords");
    {
        // Stays null when the reader has no keywords or gives no tree; an empty node then takes
        // its place, so the faces folder still has a root to hang from.
        std::shared_ptr<CatalogKeywordTreeNode> root;
        if (const auto keywordsReader = std::dynamic_pointer_cast<HasKeywords>(coordinator.reader())) {
            if (const auto manager = keywordsReader->keywordManager())
                root = manager->keywordTree(true);
        }
        if (!root)
            root = std::make_shared<CatalogKeywordTreeNode>();
        // Lightroom keeps one keyword per name and parent whatever the case: siblings that differ only
        // in case become one node before numbering, so their children keep a parent row.
        const auto merged = root->mergeChildrenEqualIgnoringCase();
        // Must come after the merge and before addFaces. Numbering first would give ids to
        // siblings that then disappear, and addFaces needs the id of the root as the parent of its
        // folder.
        numberKeywordTree(*root, -1, generator);
        QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword tree before faces :\n{}", root->treeText());
        QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword children before faces :\n{}",
                         root->children().size());
        // Draws ids from the same generator as the numbering, so the person keywords continue
        // after the ids of the tree.
        if (const auto persons = coordinator.faces())
            addFaces(*root, *persons, generator);
        QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword tree after faces :\n{}", root->treeText());
        QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword children after faces :\n{}",
                         root->children().size());
        // Without a root value there is no keyword to hang the others under: an issue is recorded,
        // no keyword task is filed, and the rest of the export goes on.
        if (!root->value()) {
            result->addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::corruptedDataInSource(),
                             Proxy::named(Proxy::Kind::keyword, "root"));
            QUOR_CATALOG_LOG(LogLevel::error, kDoExport,
                             "Corrupted Keyword data: the root node value is nil.");
        } else {
            QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keywords root {}", root->debugDescription());
            // The tasks hold the nodes, which need their parents: the tree lives as long as its root.
            auto keepRoot = root;
            // Nodes without a value have no keyword to write and are passed over.
            for (CatalogKeywordTreeNode* node : root->allNodes()) {
                if (!node->value())
                    continue;
                // Shares ownership with the root but points at the node, so any task that still
                // holds one node keeps the whole tree alive.
                std::shared_ptr<CatalogKeywordTreeNode> shared(keepRoot, node);
                file(LRKeywordCreationTask(shared));
                const CatalogKeyword& keyword = *node->value();
                // personKeywordIds reads these entries while the versions are filed, which is why
                // the keywords have to be processed before the masters.
                if (keyword.name())
                    coordinator.setValue(CoordinatorDataKey<std::int64_t>(personKeywordKey(*keyword.name())),
                                         keyword.id());
                // A synthetic root was not a keyword of the source, so no uuid is registered for
                // it.
                if (!node->isSyntheticRoot())
                    coordinator.registerUuid(keyword.id(), keyword.uuid());
            }
            // The uuids of keywords that were merged away are pointed at the surviving node. If
            // "Sea" and "sea" became one node with id 57, both uuids lead to 57.
            for (const auto& [uuid, node] : merged) {
                if (node->value())
                    coordinator.registerUuid(node->value()->id(), uuid);
            }
            // The id is copied out, so the callback does not depend on the tree.
            const std::int64_t rootId = root->value()->id();
            file(LRUpdateAdobeVariableTask("AgLibraryKeyword_rootTagID", std::nullopt,
                                           [rootId] { return std::any(rootId); }));
        }
    }
    intervals.end("Create Keywords");
    intervals.begin("Create Folders and Structure");
    intervals.end("Create Folders and Structure");

    // ----- Masters and versions
    publish(messageState(PREPARE_MASTERS_AND_VERSIONS_MESSAGE));
    publish(messageState(CONVERT_MASTERS_AND_VERSIONS_MESSAGE));
    intervals.begin("Processing Masters and Versions");
    // A source without a list of masters skips the folders as well as the versions, since versions
    // are reached through their master here.
    if (masters) {
        const bool copyReferenced = _options.copyReferencedMasterFiles;
        // The entity may already exist for this path. The second value tells whether it is new,
        // and a root folder that is not new is not declared again.
        auto [rootEntity, rootIsNew] =
            getOrCreateRootFolderEntity(_masterFolderURL->string(), _options, false, copyReferenced);
        if (rootEntity && rootIsNew)
            file(LRDeclareRootFolderTask(rootEntity->id_local, rootEntity->uuid, _masterFolderURL->string(),
                                         CatalogVolume::make(*_masterFolderURL, false) == catalogVolume));
        // Stays empty when there is no root entity. fileFolder then finds no place for copied
        // masters, and each of them is reported and skipped.
        std::optional<LightroomFolderHelper> masterHelper;
        std::shared_ptr<ExportLocation> masterRoot;
        if (rootEntity) {
            masterHelper.emplace(*rootEntity, *_masterFolderURL, _entityGenerator, _options.folderLayout);
            // Filed as a task, so the folder is not created on disk during this pass.
            file(FileManagerCreateFolderTask(_masterFolderURL->string(), _pathURL->parent_path()));
            // The library folder with an empty path stands for the root folder itself and is the
            // parent location for files that need no subfolder.
            auto [folderEntity, folderIsNew] =
                getOrCreateEntity(std::nullopt, "LibraryFolderForRootMasterFolder");
            if (folderEntity && folderIsNew)
                file(LRDeclareLibraryFolderTask(folderEntity->id_local, folderEntity->uuid, std::string(),
                                                rootEntity->id_local));
            // The starting point that the helper extends. It carries a null entity when the
            // library folder could not be made.
            masterRoot = std::make_shared<ExportLocation>(
                "", folderEntity ? std::make_shared<AdobeLREntity>(*folderEntity) : nullptr);
        }
        std::optional<LightroomFolderHelper> previewHelper;
        std::shared_ptr<ExportLocation> previewRoot;
        // Previews get a root folder and helper of their own, so their files stay apart from the
        // masters. With previews switched off both stay empty and no preview folder is declared.
        if (_options.previewImportType != PreviewImportType::Never && _previewFolderURL) {
            if (auto previewEntity = generator.createEntity(std::string("MasterPreviewFolder"))) {
                previewHelper.emplace(*previewEntity, *_previewFolderURL, _entityGenerator,
                                      _options.folderLayout);
                file(LRDeclareRootFolderTask(
                    previewEntity->id_local, previewEntity->uuid, _previewFolderURL->string(),
                    CatalogVolume::make(*_previewFolderURL, false) == catalogVolume));
                file(FileManagerCreateFolderTask(_previewFolderURL->string(), _pathURL->parent_path()));
                if (auto own = generator.createEntity(std::string("LibraryFolderForRootPreviewFolder"))) {
                    file(LRDeclareLibraryFolderTask(own->id_local, own->uuid, std::string(),
                                                    previewEntity->id_local));
                    previewRoot = std::make_shared<ExportLocation>("", std::make_shared<AdobeLREntity>(*own));
                }
            }
        }

        const std::size_t masterCount = masters->size();
        // At least 1, so the progress has a usable divisor even when the source lists no versions.
        const std::size_t versionTotal = versions ? std::max<std::size_t>(versions->size(), 1) : 1;
        std::size_t versionsDone = 0;
        const PreviewQuality previewQuality = preview_quality::minimumQuality(_options.previewImportQuality);
        for (std::size_t index = 0; index < masterCount; ++index) {
            // Asked once per master, so a cancel is noticed between masters and not in the middle
            // of one.
            run.checkCancelled();
            const auto& master = (*masters)[index];
            if (!master)
                continue;
            const Proxy masterObject = Proxy::named(Proxy::Kind::master, master->defaultDescription());
            // The original file name is preferred and the stored one is the fallback; the choice
            // also becomes the name of the copy and of the file row.
            std::optional<std::string> name = master->originalFileName();
            if (!name)
                name = master->fileName();
            const std::optional<std::string> path = master->masterPath();
            // Without a name or a path neither a file row nor a copy can be described, so the
            // master and its versions are left out with an issue.
            if (!name || !path) {
                result->addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                                 masterObject);
                continue;
            }
            // Drops the leading dot, ".CR2" becoming "CR2". The length is limited by min because
            // substr(1) throws on an empty string, which is what a path without an extension
            // gives.
            const ImageType imageType =
                image_type::fromFileExtension(fs::path(*path).extension().string().substr(
                    std::min<std::size_t>(1, fs::path(*path).extension().string().size())));
            // Excluded formats leave before any id is drawn, so they leave no rows behind.
            if (EXCLUDED_IMAGE_TYPES.count(imageType)) {
                result->addIssue(CatalogCreatorIssueCategory::catalogContent,
                                 Issue::unsupportedMasterFormat(std::string(image_type::rawValue(imageType))),
                                 masterObject);
                continue;
            }
            {
                CatalogCreationState state;
                state.mainProgress = state.masterProgress = sliceProgress(index, masterCount, 0.0, 0.35);
                publish(state);
            }
            // Files managed by the source are copied in any case; referenced files are copied when
            // the option asks for it and otherwise stay where they are.
            bool copied = !(master->fileIsReference() && !_options.copyReferencedMasterFiles);
            if (master->fileIsReference() && _options.copyReferencedMasterFiles) {
                // The overload with an error code keeps an unreadable path from throwing; it then
                // counts as not existing.
                std::error_code ignored;
                if (!fs::exists(*path, ignored)) {
                    const auto volume = CatalogVolume::make(*path, true);
                    // The volume decides between two cases. On a mounted volume the file is really
                    // gone, so the master is reported and skipped. On an unmounted or unknown
                    // volume it may come back.
                    if (volume && volume->isOnline()) {
                        result->addIssue(
                            CatalogCreatorIssueCategory::catalogContent,
                            Issue::missingDataInDestination(localized(
                                "CatalogCreator.Error.MasterIsMissingInSourceLocation",
                                "Error: the master file is missing from its location on a mounted volume")),
                            Proxy::fileOnDisk(masterObject, *path));
                        continue;
                    }
                    // The file cannot be copied now, so the master is kept as a reference to its
                    // old location and gets the folder of that path below.
                    copied = false;
                }
            }
            // Wrapped before the folder is looked up, so the layout sees the name chosen above and
            // not the one the source stores.
            const CopyNamed named(*master, *name);
            auto [location, folderEntity] = fileFolder(copied, masterHelper, named, masterRoot, path,
                                                       catalogVolume, coordinator, *this, _options, false);
            // A missing folder is tested here because the file key and the file row both need its
            // id.
            if (!folderEntity) {
                result->addIssue(CatalogCreatorIssueCategory::catalogContent,
                                 Issue::missingDataInDestination(
                                     localized("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined",
                                               "Error: the folder of the master is unknown in the catalog")),
                                 masterObject);
                continue;
            }
            const std::string lowered = lowercasedName(*name);
            // One key per folder and lower-cased name: folder 42 with "IMG_1.JPG" gives
            // "MasterFile42img_1.jpg". A second master with the same name in any ASCII case finds
            // the first entity.
            const std::string fileKey = "MasterFile" + std::to_string(folderEntity->id_local) + lowered;
            std::optional<AdobeLREntity> fileEntity = generator.lookupEntity(fileKey);
            if (!fileEntity) {
                fileEntity = generator.createEntity(fileKey);
                if (fileEntity) {
                    std::optional<std::string> sidecar;
                    // Raw files other than DNG are declared with an xmp sidecar extension; for the
                    // rest the value stays empty.
                    if (master->isTrulyRaw() && imageType != ImageType::DNG)
                        sidecar = "xmp";
                    file(LRLibraryFileCreationTask(*fileEntity, *name, folderEntity->id_local, sidecar,
                                                   lowered));
                }
            } else {
                // The row is not declared again; the versions of this master refer to the entity
                // that was found.
                QUOR_CATALOG_LOG(
                    LogLevel::error, kDoExport,
                    "The master {} stored in the folder id:{} has already been stored and can't be "
                    "stored twice.",
                    *name, folderEntity->id_local);
            }
            // One image id serves the master and goes into the task of each of its versions. The
            // master's uuid is registered for it before those tasks are filed.
            const std::int64_t imageId = generator.nextId();
            coordinator.registerUuid(imageId, master->uuid());
            // The link row takes an id of its own: Lightroom keeps id_local unique across its tables,
            // and the image row already holds imageId.
            if (const auto session = master->importSessionUuid())
                file(LRImportSessionReferenceTask(generator.nextId(), master->uuid(), *session));
            if (copied) {
                // The location came from this same helper, so it can be turned into a path on
                // disk. A copied master without a folder is reported, but its versions are still
                // filed.
                const auto folder = masterHelper ? masterHelper->folderPath(location) : std::nullopt;
                if (!folder) {
                    result->addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingFileInfo(),
                                     masterObject);
                } else {
                    // Uses the name the file row was declared with; another name here would leave
                    // the row pointing at no file.
                    const fs::path target = fs::path(*folder) / *name;
                    file(FileManagerCopyItemTask(*path, target.string()));
                    // The sidecar lies beside the copy under the same stem, so "IMG_1.CR2" gets
                    // "IMG_1.xmp". The extension is replaced on a temporary path and target keeps
                    // its own.
                    if (_options.exportSidecarXMP)
                        file(LRMasterXmpFileCreationTask(master->uuid(),
                                                         fs::path(target).replace_extension("xmp").string()));
                }
            }

            const auto masterVersions = coordinator.versions(*master);
            // A master without versions leaves its file row and copy but no photo in the catalog.
            // For an Aperture source it is also registered as corrupted.
            if (!masterVersions || masterVersions->empty()) {
                if (source == CatalogType::Aperture)
                    coordinator.registerCorruptedMaster(master);
                continue;
            }
            // Determined once per master and compared with each version below, which marks the one
            // that stands for the master itself.
            const std::string ownVersion = masterVersionUuid(*masterVersions);
            for (const auto& version : *masterVersions) {
                if (!version)
                    continue;
                {
                    CatalogCreationState state;
                    state.mainProgress = state.versionProgress =
                        sliceProgress(versionsDone, versionTotal, 0.0, 0.35);
                    publish(state);
                }
                // Runs on across masters, so the version progress covers the whole export and does
                // not restart for each master.
                ++versionsDone;
                QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Importing version {} for master {}",
                                 version->uuid(), master->uuid());
                // Added as a preTask, apart from the core task that creates the version.
                coordinator.add(LRVersionXMPComputeTask(version->uuid()), CoordinatorTaskType::preTask);
                // A version without an adjustment stack has nothing to convert, so it counts as
                // exact.
                AdjustmentConversionQuality quality = AdjustmentConversionQuality::exact;
                if (const auto stack = version->adjustments())
                    quality = conversionQuality(source, *stack);
                // The preview is looked up before the version's task is filed: a photo on the
                // preview is written from the version's stored metadata, so the version's task must
                // leave it in the store for the preview's task.
                const bool importsPreview =
                    preview_import_type::shouldImportPreview(_options.previewImportType, quality);
                VersionPreviewMaster preview;
                bool previewFailed = false;
                // The lookup may throw on damaged source data. The failure is noted instead of
                // raised, so the version itself is still filed and the issue is recorded after it.
                if (importsPreview) {
                    try {
                        preview = coordinator.previewBasedMaster(*version, *master, previewQuality,
                                                                 _options.previewFileNameSuffix,
                                                                 _options.applyPreviewSuffixToVersionName);
                    } catch (const std::exception&) {
                        previewFailed = true;
                    }
                }
                // Requires both the preview master and its version. The creation task gets the
                // negated value.
                const bool previewFollows = !previewFailed && preview.master && preview.version;
                file(LRVirtualCopyCreationTask(imageId, master->uuid(), version->uuid(),
                                               version->uuid() == ownVersion, fileEntity, !previewFollows));
                // Every version that is filed goes into the import collection and into one of the
                // three quality collections.
                synthetic.imported->appendVersionUuid(version->uuid());
                switch (quality) {
                case AdjustmentConversionQuality::exact:
                // An original counts as exact, since nothing was lost in conversion.
                case AdjustmentConversionQuality::original:
                    synthetic.exact->appendVersionUuid(version->uuid());
                    break;
                case AdjustmentConversionQuality::approximate:
                    synthetic.approximate->appendVersionUuid(version->uuid());
                    break;
                // Any quality not named above counts as lossy, so a value added to the enumeration
                // later would land here.
                default:
                    synthetic.lossy->appendVersionUuid(version->uuid());
                    break;
                }
                // Keywords are filed after the creation task of the version they belong to. A
                // version without a keyword list gets no task.
                if (auto keywords = coordinator.keywords(*version))
                    file(LRVirtualCopyKeywordsCreationTask(std::move(*keywords), version->uuid()));
                if (coordinator.hasDetectedFaces(*version))
                    file(LRVirtualCopyKeywordsFromIDCreationTask(personKeywordIds(coordinator, *version),
                                                                 version->uuid()));
                if (!importsPreview)
                    continue;
                // The version was already filed and sorted above, so all that is lost is its
                // preview photo.
                if (previewFailed) {
                    result->addIssue(CatalogCreatorIssueCategory::catalogContent,
                                     Issue::corruptedDataInSource(), masterObject);
                    continue;
                }
                if (!previewFollows)
                    continue;
                // Stays null without a helper, in which case the preview has neither folder nor
                // file row.
                std::shared_ptr<ExportLocation> previewLocation;
                if (previewHelper)
                    previewLocation = previewHelper->location(*preview.master, previewRoot);
                const auto previewFolder =
                    previewLocation ? std::dynamic_pointer_cast<AdobeLREntity>(previewLocation->entity)
                                    : nullptr;
                // Reported without leaving the iteration: the preview photo is still filed, with
                // an empty file entity.
                if (!previewFolder)
                    result->addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingFileInfo(),
                                     masterObject);
                const std::string previewName = preview.master->fileName().value_or(std::string());
                std::optional<AdobeLREntity> previewFile;
                if (previewFolder) {
                    // The prefix differs from the one for masters, so a preview and a master with
                    // equal names do not share a key even under equal folder ids.
                    const std::string previewKey =
                        "PreviewFile" + std::to_string(previewFolder->id_local) + lowercasedName(previewName);
                    previewFile = generator.lookupEntity(previewKey);
                    if (!previewFile) {
                        previewFile = generator.createEntity(previewKey);
                        if (previewFile)
                            file(LRLibraryFileCreationTask(*previewFile, previewName, previewFolder->id_local,
                                                           std::nullopt, lowercasedName(previewName)));
                    } else {
                        QUOR_CATALOG_LOG(
                            LogLevel::error, kDoExport,
                            "The preview {} stored in the folder id:{} has already been stored and "
                            "can't be stored twice.",
                            previewName, previewFolder->id_local);
                    }
                }
                // The preview becomes a photo of its own, so it needs an image id apart from that
                // of the master it was made for.
                const std::int64_t previewImageId = generator.nextId();
                coordinator.registerUuid(previewImageId, preview.master->uuid());
                if (const auto session = preview.master->importSessionUuid())
                    file(LRImportSessionReferenceTask(generator.nextId(), preview.master->uuid(), *session));
                // Needs the helper for the target folder and a path to copy from; if either is
                // missing, the photo is filed without a file copy.
                if (previewHelper && preview.path)
                    if (const auto folder = previewHelper->folderPath(previewLocation))
                        file(FileManagerCopyItemTask(*preview.path,
                                                     (fs::path(*folder) / previewName).string()));
                // Filed after the creation task of the source version, whose uuid it also
                // receives, because it reads the metadata that task leaves in the store.
                file(LRVirtualCopyPreviewCreationTask(previewImageId, preview.master, preview.version,
                                                      version->uuid(), preview.version->uuid(), previewFile));
                // The collection lists the version of the preview photo, not the source version,
                // which is already in the import and quality collections.
                synthetic.previews->appendVersionUuid(preview.version->uuid());
            }
        }
        // Folder declarations and creations go before everything filed so far.
        for (auto* helper :
             {masterHelper ? &*masterHelper : nullptr, previewHelper ? &*previewHelper : nullptr}) {
            if (!helper)
                continue;
            // A helper gathers its tasks while locations are requested, so they can be collected
            // only after the last master and preview have been placed.
            for (const auto& task : helper->tasks())
                coordinator.add(task, CoordinatorTaskType::preTask);
        }
    }
    intervals.end("Processing Masters and Versions");

    // ----- Stacks
    publish(messageState(PROCESSING_STACKS_MESSAGE));
    intervals.begin("Processing Stacks");
    // Stacks refer to versions, so they come after the loop that files them.
    if (const auto stacks = coordinator.stacks()) {
        for (const auto& stack : *stacks) {
            if (!stack)
                continue;
            // The prefix keeps the key of the stack apart from other entities that may use the
            // same uuid. Without an entity the stack is left out.
            if (auto made = generator.createEntity("Stack" + stack->uuid()))
                file(LRStackCreationTask(std::move(*made), stack, synthetic.complexStacks->uuid()));
        }
    }
    intervals.end("Processing Stacks");
    publish(
        completionState(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));

    // ----- Videos
    intervals.begin("Processing Videos");
    // Needs the option and a folder for the videos. Otherwise the section files nothing, and the
    // completion marks after it are still published.
    if (!_options.ignoreVideos && _videoFolderURL) {
        const bool copyReferenced = _options.copyReferencedMasterFiles;
        const bool separate = _lightroom->separateImageAndVideoMasterHierarchies;
        // The third argument marks the folder as the one for videos; as with the masters, a root
        // that already exists is not declared again.
        auto [rootEntity, rootIsNew] =
            getOrCreateRootFolderEntity(_videoFolderURL->string(), _options, true, copyReferenced);
        file(FileManagerCreateFolderTask(_videoFolderURL->string(), _pathURL->parent_path()));
        if (rootEntity && rootIsNew)
            file(LRDeclareRootFolderTask(rootEntity->id_local, rootEntity->uuid, _videoFolderURL->string(),
                                         CatalogVolume::make(*_videoFolderURL, false) == catalogVolume));
        std::optional<LightroomFolderHelper> videoHelper;
        std::shared_ptr<ExportLocation> videoRoot;
        if (rootEntity) {
            videoHelper.emplace(*rootEntity, *_videoFolderURL, _entityGenerator, _options.folderLayout);
            // Without separate hierarchies the name is the one used for the masters, so the
            // library folder made there is found again, folderIsNew is false and no second row is
            // declared.
            auto [folderEntity, folderIsNew] =
                getOrCreateEntity(std::nullopt, separate ? "LibraryFolderForRootVideodFolder"
                                                         : "LibraryFolderForRootMasterFolder");
            if (folderEntity && folderIsNew)
                file(LRDeclareLibraryFolderTask(folderEntity->id_local, folderEntity->uuid, std::string(),
                                                rootEntity->id_local));
            videoRoot = std::make_shared<ExportLocation>(
                "", folderEntity ? std::make_shared<AdobeLREntity>(*folderEntity) : nullptr);
        }
        publish(messageState(PREPARING_VIDEOS_MESSAGE));
        publish(messageState(CONVERTING_VIDEOS_MESSAGE));
        // A source without a video list is treated like an empty list.
        for (const auto& video : videos.value_or(HasVideos::Videos{})) {
            run.checkCancelled();
            if (!video)
                continue;
            std::optional<std::string> name = video->originalFileName();
            if (!name)
                name = video->fileName();
            const std::optional<std::string> path = video->videoPath();
            if (!name || !path) {
                QUOR_CATALOG_LOG(LogLevel::error, kDoExport,
                                 "The video {} could not be located and cannot be copied", video->uuid());
                result->addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInSource(),
                                 Proxy::named(Proxy::Kind::videoMaster, video->uuid()));
                continue;
            }
            // The rule is the same as for masters, but there is no test for a missing file here: a
            // referenced video that is to be copied keeps its copy task.
            const bool copied = !(video->fileIsReference() && !_options.copyReferencedMasterFiles);
            // Gives the folder layout the name of the copy, as for the masters.
            const CopyNamed named(*video, *name);
            auto [location, folderEntity] = fileFolder(copied, videoHelper, named, videoRoot, path,
                                                       catalogVolume, coordinator, *this, _options, true);
            if (!folderEntity) {
                result->addIssue(CatalogCreatorIssueCategory::catalogContent,
                                 Issue::missingDataInDestination(
                                     localized("CatalogCreator.Error.LR.MasterReferenceFolderIsUndefined",
                                               "Error: the folder of the master is unknown in the catalog")),
                                 Proxy::named(Proxy::Kind::videoMaster, *name));
                continue;
            }
            const std::string lowered = lowercasedName(*name);
            // Its own prefix keeps a video apart from a master in the same folder, which matters
            // when both share one hierarchy.
            const std::string fileKey = "VideoFile" + std::to_string(folderEntity->id_local) + lowered;
            std::optional<AdobeLREntity> fileEntity = generator.lookupEntity(fileKey);
            if (!fileEntity) {
                fileEntity = generator.createEntity(fileKey);
                if (fileEntity)
                    file(LRLibraryFileCreationTask(*fileEntity, *name, folderEntity->id_local, std::nullopt,
                                                   lowered));
            } else {
                // The entity found is reused for the versions below and not declared twice.
                QUOR_CATALOG_LOG(
                    LogLevel::error, kDoExport,
                    "The video {} stored in the folder id:{} has already been stored and can't be stored "
                    "twice.",
                    *name, folderEntity->id_local);
            }
            // Shared by the versions of this video, and registered under the uuid their tasks
            // refer to.
            const std::int64_t imageId = generator.nextId();
            coordinator.registerUuid(imageId, video->uuid());
            if (const auto session = video->importSessionUuid())
                file(LRImportSessionReferenceTask(generator.nextId(), video->uuid(), *session));
            // The folder path is known only to the helper, so without one there is no copy target.
            if (copied && videoHelper)
                if (const auto folder = videoHelper->folderPath(location))
                    file(FileManagerCopyItemTask(*path, (fs::path(*folder) / *name).string()));
            const auto videoVersions = coordinator.videoVersions(*video);
            // The file row and the copy are already filed at this point; a video without versions
            // adds no photo to the catalog.
            if (!videoVersions || videoVersions->empty())
                continue;
            const std::string ownVersion = masterVersionUuid(*videoVersions);
            for (std::size_t k = 0; k < videoVersions->size(); ++k) {
                const auto& version = (*videoVersions)[k];
                if (!version)
                    continue;
                CatalogCreationState state = messageState(CONVERTING_VIDEOS_MESSAGE);
                // The part of the overall progress for videos, from 0.35 to 0.40, lies between the
                // masters and the collections.
                state.mainProgress = sliceProgress(k, videoVersions->size(), 0.35, 0.40);
                publish(state);
                QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Importing version {} for master {}",
                                 version->uuid(), video->uuid());
                file(LRVideoVirtualCopyCreationTask(imageId, video->uuid(), version->uuid(),
                                                    version->uuid() == ownVersion, fileEntity));
                // Videos go into the videos collection alone and are not sorted by conversion
                // quality.
                synthetic.videos->appendVersionUuid(version->uuid());
            }
        }
        // Collected after the loop for the same reason as with the masters: the folders needed are
        // known once the last video has a location.
        if (videoHelper)
            for (const auto& task : videoHelper->tasks())
                coordinator.add(task, CoordinatorTaskType::preTask);
    }
    intervals.end("Processing Videos");
    publish(completionState(CatalogCreationStateCompletion::videos));
    publish(completionState(CatalogCreationStateCompletion::faces));

    // ----- Detected faces
    intervals.begin("Processing Faces");
    // Walks from person to faces, so each task knows whom the face belongs to. The photos the
    // faces lie on were filed in the sections before.
    if (const auto persons = coordinator.faces()) {
        for (const auto& person : *persons) {
            if (!person)
                continue;
            const auto faces = coordinator.detectedFaces(*person);
            if (!faces)
                continue;
            for (const auto& face : *faces) {
                if (face)
                    file(LRDetectedFaceCreationTask(face, person));
            }
        }
    }
    intervals.end("Processing Faces");

    // ----- Collection sets, then the source's albums, projects and folders
    for (const auto& set : synthetic.sets())
        file(LRCollectionCreationTask(*set, nullptr, true));

    intervals.begin("Processing Collections");
    intervals.begin("Processing Projects");
    intervals.begin("Processing OrganizationFolder");
    {
        // The resolver gives the chain of containers of an item. It may be null, and the three
        // loops below differ in what they do then.
        const auto resolver = coordinator.pathResolver();
        const auto albumIds = coordinator.albumIds();
        const auto projectIds = coordinator.projectIds();
        const std::vector<std::string> folderIds = coordinator.organizationFolderIds();
        const std::size_t total =
            (albumIds ? albumIds->size() : 0) + (projectIds ? projectIds->size() : folderIds.size());
        std::size_t count = 0;
        // Captures the count by reference, so each call reports the current position within 0.40
        // to 0.45.
        auto publishCount = [&] {
            CatalogCreationState state;
            state.albumProgress = sliceProgress(count, total, 0.40, 0.45);
            publish(state);
        };
        // Hides a missing resolver behind an empty list, so callers can loop over the result
        // without a test.
        auto path = [&](const std::string& uuid, bool includingSelf) {
            std::vector<std::shared_ptr<Organizable>> list;
            if (resolver)
                list = resolver->ancestors(uuid, includingSelf);
            return list;
        };
        // The set takes the source uuid directly, which is also the key it gets in the registry.
        auto setFor = [&](const std::string& uuid, const std::string& name) {
            auto made = generator.createEntity(uuid, std::string(collectionSetsCategory));
            auto set = std::make_shared<LightroomAlbumSetDefinition>(
                made ? std::make_shared<AdobeLREntity>(std::move(*made)) : nullptr, uuid, name, std::nullopt);
            return set;
        };
        // Projects go below the projects set and any other root type below the albums set. Either
        // can be null, which files the item without a parent.
        auto rootSet = [&](OrganizableRootType type) {
            return type == OrganizableRootType::projects ? synthetic.projectsSet : synthetic.albumsSet;
        };
        // Finds or makes the set of each ancestor from the top down; the last is the parent.
        auto walk = [&](const std::vector<std::shared_ptr<Organizable>>& ancestors,
                        std::shared_ptr<LightroomAlbumSetDefinition> parent, bool albumRootRule) {
            for (const auto& ancestor : ancestors) {
                if (!ancestor)
                    continue;
                // An ancestor made earlier is not filed again; its set just becomes the parent for
                // the next level. For X, Y with X known, Y alone is made, beneath X.
                if (auto found = sets.find(ancestor->uuid()); found != sets.end()) {
                    parent = found->second;
                    continue;
                }
                // Reached with a null parent when no ancestor so far was registered; the type of
                // this ancestor then selects the root set.
                if (albumRootRule && !parent)
                    parent = rootSet(ancestor->typeOfRoot());
                auto set = setFor(ancestor->uuid(), ancestor->name());
                file(LRCollectionCreationTask(*set, parent.get(), false));
                sets.emplace(ancestor->uuid(), set);
                // The set just made is the parent in the next round. It is moved only after its
                // task and its registry entry were made from it.
                parent = std::move(set);
            }
            return parent;
        };
        // Made and registered before the parent is known, so filing is left to the caller.
        auto makeCollection = [&](const AlbumDefinition& album) {
            auto made = generator.createEntity(album.uuid(), std::string(collectionsCategory));
            std::shared_ptr<AdobeLREntity> entity =
                made ? std::make_shared<AdobeLREntity>(std::move(*made)) : nullptr;
            // The key is read while the entity is still owned here and falls back to the same uuid
            // and category.
            const std::string key =
                entity ? entity->key() : AdobeLREntity::key(album.uuid(), std::string(collectionsCategory));
            auto collection = std::make_shared<LightroomAlbumDefinition>(std::move(entity), key, album.name(),
                                                                         std::nullopt);
            for (const auto& uuid : album.versionUuids())
                collection->appendVersionUuid(uuid);
            coordinator.registerAlbum(collection);
            return collection;
        };

        if (albumIds) {
            publish(messageState(CONVERTING_COLLECTIONS_MESSAGE));
            for (const auto& id : *albumIds) {
                const auto album = coordinator.album(id);
                if (!album)
                    continue;
                QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing album :({})", album->name());
                run.checkCancelled();
                publishCount();
                const auto collection = makeCollection(*album);
                // The separate layout is flat: albums go straight into the albums set and their
                // folders are ignored.
                if (synthetic.separateLayout) {
                    file(LRCollectionCreationTask(*collection, synthetic.albumsSet.get(), false));
                } else if (resolver) {
                    const auto ancestors = path(album->uuid(), false);
                    // Including the album itself tells an unknown album from one at the top level:
                    // the first gives an empty list, the second a list with the album alone.
                    const bool known = !resolver->ancestors(album->uuid(), true).empty();
                    if (known) {
                        const auto parent =
                            ancestors.empty() ? rootSet(album->typeOfRoot()) : walk(ancestors, nullptr, true);
                        file(LRCollectionCreationTask(*collection, parent.get(), false));
                    }
                } else {
                    // Without a resolver nothing is known about folders, so the album goes
                    // directly below the root set of its type.
                    file(LRCollectionCreationTask(*collection, rootSet(album->typeOfRoot()).get(), false));
                }
                ++count;
            }
        }

        if (projectIds) {
            publish(messageState(CONVERTING_PROJECTS_MESSAGE));
            for (const auto& id : *projectIds) {
                const auto project = coordinator.projectAlbum(id);
                if (!project)
                    continue;
                QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing project album :({})",
                                 project->name());
                run.checkCancelled();
                publishCount();
                const auto collection = makeCollection(*project);
                // The fallback when the project has no container or no ancestors.
                std::shared_ptr<LightroomAlbumSetDefinition> parent = synthetic.projectsSet;
                bool hasChildren = false;
                if (const auto container = coordinator.project(id)) {
                    hasChildren = resolver && resolver->hasChildren(*container);
                    // With children the project is both a container and an album. Including it in
                    // its own path makes walk create a set for it, and the collection of its
                    // images goes inside.
                    const bool includingSelf = !synthetic.separateLayout && hasChildren;
                    const auto ancestors = path(container->uuid(), includingSelf);
                    if (!ancestors.empty())
                        parent = walk(ancestors, parent, false);
                }
                // Keeps the collection from carrying the same name as the set around it; the name
                // is changed before the task is made.
                if (hasChildren && !synthetic.separateLayout)
                    collection->_name = fillLocalizedFormat(
                        localized(
                            "CatalogCreator.Name.SyntheticCatalogContent",
                            "Name of the collection holding a project's own images. Takes 1 text parameter"),
                        {project->name()});
                file(LRCollectionCreationTask(*collection, parent.get(), true));
                ++count;
            }
        }

        // Runs last of the three, as it files the folders the earlier walks did not need. The
        // separate layout has no place for folders and skips them.
        if (!folderIds.empty() && !synthetic.separateLayout) {
            publish(messageState(CONVERTING_COLLECTIONS_MESSAGE));
            for (const auto& id : folderIds) {
                const auto folder = coordinator.organizationFolder(id);
                if (!folder)
                    continue;
                QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing organization folder :({})",
                                 folder->name());
                run.checkCancelled();
                publishCount();
                ++count;
                // Finds folders that were already made as ancestors of an album or project. The
                // test must precede createEntity, after which the uuid would always look used.
                if (generator.lookupEntity(folder->uuid(), std::string(collectionsCategory)) ||
                    generator.lookupEntity(folder->uuid(), std::string(collectionSetsCategory)))
                    continue;
                auto made = generator.createEntity(folder->uuid(), std::string(collectionSetsCategory));
                std::shared_ptr<AdobeLREntity> entity =
                    made ? std::make_shared<AdobeLREntity>(std::move(*made)) : nullptr;
                const std::string key =
                    entity ? entity->key()
                           : AdobeLREntity::key(folder->uuid(), std::string(collectionSetsCategory));
                auto set = std::make_shared<LightroomAlbumSetDefinition>(std::move(entity), key,
                                                                         folder->name(), std::nullopt);
                const auto start = folder->typeOfRoot() == OrganizableRootType::albums
                                       ? synthetic.albumsSet
                                       : synthetic.projectsSet;
                const auto ancestors = path(folder->uuid(), false);
                // A folder of unknown position is not filed and not registered either, so a later
                // walk does not take it for a parent that has a row.
                if (!resolver || resolver->ancestors(folder->uuid(), true).empty())
                    continue;
                // Registered under the folder's own uuid too, so that a later walk through it reuses it.
                sets.emplace(folder->uuid(), set);
                for (const auto& ancestor : ancestors) {
                    if (ancestor)
                        QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, ">>>>>> {} in {}", ancestor->name(),
                                         folder->name());
                }
                // Starts from the root set of the folder's type and files missing ancestors before
                // the folder itself.
                const auto parent = walk(ancestors, start, false);
                file(LRCollectionCreationTask(*set, parent.get(), false));
            }
        }
    }

    // ----- The writer's collections, after every version was sorted into them
    for (const auto& collection : keptCollections)
        file(LRCollectionCreationTask(*collection, synthetic.brontavelSet.get(), true));
    publish(completionState(CatalogCreationStateCompletion::albums));
    intervals.end("Processing Collections");
    intervals.end("Processing Projects");
    intervals.end("Processing OrganizationFolder");

    // ----- Catalog variables
    contextOut = std::make_unique<LRTaskContext>(source, _lightroom->_targetLibraryVersion, _entityGenerator,
                                                 _databaseURL->parent_path().string(), 100,
                                                 stateOfML == CatalogCreatorMLUsageState::On);
    file(LRUpdateAdobeVariableTask("AgMetadata_autoWriteXmp", std::string("boolean"),
                                   [] { return std::any(true); }));
    // An identifier set in the options is used as it is; otherwise one is drawn here, once, and
    // the callback keeps its own copy.
    file(LRUpdateAdobeVariableTask(
        "Adobe_storeProviderID", std::nullopt,
        [uuid = _options.outputUUID.value_or(randomUUIDString())] { return std::any(uuid); }));
    // Lightroom goes on from these two counters: each must stand above everything written before it.
    LRTaskContext* contextRef = contextOut.get();
    // The value is read when the task runs, not when it is filed, so it includes the changes
    // counted by the tasks before it. The plain pointer is valid because the run state owns the
    // context while the tasks run.
    file(LRUpdateAdobeVariableTask("LrMobileSyncChangeCounter", std::nullopt,
                                   [contextRef] { return std::any(contextRef->changeCount()); }));
    auto shared = _entityGenerator;
    // Also read late, so ids drawn up to that moment are covered: with 500 as the last id, 501 is
    // stored. It must remain the last task filed.
    file(LRUpdateAdobeVariableTask("Adobe_entityIDCounter", std::nullopt,
                                   [shared] { return std::any(shared->currentId() + 1); }));
}

// Reads the counter back from the written catalog and compares it with the generator, so it
// belongs after the tasks have run and the databases are closed.
void LightroomCatalogCreator::checkEntityIDCounter() {
    // A counter at or below an id written would make Lightroom hand that id out again.
    std::optional<std::string> counterFault;
    try {
        DatabaseQueue queue(*_databaseURL);
        queue.inDatabase([&](Database& db) {
            const auto stored = readEntityIDCounter(db);
            // A missing counter counts as a fault too. With 500 as the generator's last id, a
            // stored 500 fails and 501 passes.
            if (!stored || stored->currentId() <= _entityGenerator->currentId())
                counterFault = "The catalog's identifier counter is not above the identifiers written";
        });
        // Closed inside the try, so an error while closing is reported in the same way as a failed
        // read.
        queue.close();
    } catch (const std::exception& error) {
        // A catalog that cannot be opened or read ends in the same log entry and error as a
        // counter that is too low, with the database's message as the text.
        counterFault = error.what();
    }
    if (counterFault) {
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "{}", *counterFault);
        throw CatalogCreatorError::cannotRunCreationSequence(*counterFault);
    }
}

// Adds the notes that hold for every export, whatever happened to single photos, and attaches them
// to the source library as a whole.
void LightroomCatalogCreator::addClosingIssues(CreatorRun& run) {
    CatalogCreatorResult& result = run.result();
    const Proxy library = Proxy::named(Proxy::Kind::library, run.coordinator().sourceCatalogTypeName());
    result.addIssue(
        CatalogCreatorIssueCategory::catalogContent,
        Issue::missingDataInDestination(localized("CatalogCreator.Message.LR.MissingDataThumbnails",
                                                  "Message: thumbnails and previews were not converted")),
        library);
    result.addIssue(CatalogCreatorIssueCategory::catalogUsage,
                    Issue::info(localized("CatalogCreator.Message.LR.UsageNote1",
                                          "Message: Lightroom needs time to build the thumbnails")),
                    library);
    // Every generation shares one template level for now, so Lightroom may ask to update any of them.
    result.addIssue(
        CatalogCreatorIssueCategory::catalogUsage,
        Issue::info(localized("CatalogCreator.Message.LR.UsageNote2",
                              "Message: Lightroom may ask to update the catalog at its first launch")),
        library);
    // Sources that support no previews get no message about them. For the others the count comes
    // from the result, so this has to be called after the export has filled it; a count of 0
    // selects the text without a number.
    if (run.coordinator().supportsPreviews()) {
        const std::int64_t previews = result.previewsCount();
        const std::string text =
            previews < 1
                ? localized("CatalogCreator.Message.NoPreviewsExported", "Message: no previews were exported")
                : fillLocalizedFormat(
                      localized("CatalogCreator.Message.NumberPreviewsExported",
                                "Message: how many previews were exported. Takes 1 integer parameter"),
                      {std::to_string(previews)});
        result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::message(text), library);
    }
}

} // namespace quor
