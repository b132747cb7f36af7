// The Lightroom export: the writer's passes in order, and the short ones (the start, import sessions,
// keywords, variables, the run and the counter check).

#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExportRun.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRImportSessionTasks.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRKeywordCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include <set>

namespace quor {

using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;

// ---------------------------------------------------------------- the writer's side

std::shared_ptr<CatalogCreatorResult>
LightroomCatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    // The model's state follows from the options and the source's type, and it is worked out
    // before the result because the result is built with it. fileVariables reads it back from the
    // result to tell the task context whether the model is on.
    const CatalogType source = coordinator.source().type();
    const CatalogCreatorMLUsageState stateOfML = lightroom_export::modelState(_options, source);
    auto result = resultFromSourceInfo(coordinator, stateOfML);
    // The unmapped adjustments are reported only when the user asked for the model and the creator
    // itself turned it off. Any other state adds nothing here, and neither does a source type that
    // forms no model pair with Lightroom.
    if (_options.adjustDevelopSettingsUsingML && stateOfML == CatalogCreatorMLUsageState::disabledByCreator) {
        if (const auto pair = ModelPair::of(source, CatalogType::Lightroom))
            addUnmappedAdjustmentsIssue(*result, *pair);
    }
    return result;
}

CreatorRunMessages LightroomCatalogCreator::exportMessages() const {
    return {START_MESSAGE, END_MESSAGE};
}

// Checks what the passes depend on before any of them exists: the entity generator, the
// destination paths and the volume of the catalog. A missing generator has its own error, and
// anything else missing ends in inconsistentState.
CreatorPasses LightroomCatalogCreator::exportPasses(CreatorRun& run) {
    if (!_entityGenerator)
        throw noEntityGenerator();
    // Stays empty both when there is no path and when no volume can be made from it, so the check
    // below covers the two cases with one test.
    std::optional<CatalogVolume> catalogVolume;
    if (pathURL())
        catalogVolume = CatalogVolume::make(*pathURL(), false);
    if (!masterFolderURL() || !pathURL() || !databaseURL() || !_previewsBundleURL || !catalogVolume)
        throw CatalogCreatorError::inconsistentState();

    using namespace lightroom_export;
    // The passes share this one object, and what one pass leaves in it (lists, collections, the
    // task context) is what later ones read.
    auto exportRun = std::make_shared<ExportRun>(*this, run, *catalogVolume);
    // Must be read before the move on the next statement, which leaves exportRun empty. followCopy
    // uses the member later to find what was planned for a photo.
    _plannedCopies = exportRun->plannedCopies;
    // The order matters. "start" fills the lists and collections, "variables" creates the context
    // that "run" dereferences, and "counter" reads the database that "run" has written and closed.
    return passesOver(std::move(exportRun), {
                                                {"start", fileStart},
                                                {"import sessions", fileImportSessions},
                                                {"keywords", fileKeywords},
                                                {"masters and versions", fileMastersAndVersions},
                                                {"stacks", fileStacks},
                                                {"videos", fileVideos},
                                                {"faces", fileFaces},
                                                {"collections", fileCollections},
                                                {"variables", fileVariables},
                                                {"run", runTasks},
                                                {"counter", checkEntityIDCounter},
                                            });
}

// These three notes are added whatever the options or the content of the catalog, all against one
// library proxy that carries the source type's name.
void LightroomCatalogCreator::addClosingIssues(CreatorRun& run) {
    CatalogCreatorResult& result = run.result();
    const Proxy library = Proxy::named(Proxy::Kind::library, run.coordinator().source().typeName());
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
}

// Looks the photo up by its address in the copies planned by the export, and passes the plan on to
// followCopiedFileRow. The WrittenPhoto must therefore be the same object that was planned, as an
// equal one at another address is not found.
CopyFollowed LightroomCatalogCreator::followCopy(const WrittenPhoto& photo, const PhotoCopy& copy,
                                                 CopyRows& rows) {
    // The default iterator only gives the conditional a value when there is no map. It is never
    // compared or dereferenced, because the test below checks _plannedCopies first.
    const auto planned = _plannedCopies ? _plannedCopies->find(&photo) : LRPlannedCopies::const_iterator{};
    // Nothing is followed without a plan for this photo or without an open database, nor for a
    // copy that belongs to a version. Past this point both planned->second and *rows.database can
    // be dereferenced.
    if (!_plannedCopies || planned == _plannedCopies->end() || !rows.database || copy.version)
        return CopyFollowed::unchanged;
    return followCopiedFileRow(*rows.database, rows.contextAs<LRTaskContext>(), *rows.filings,
                               rows.coordinator, planned->second, photo, copy, rows);
}

namespace lightroom_export {

// Dereferences the creator's generator without a test of its own: exportPasses has thrown by then
// if there was none.
ExportRun::ExportRun(LightroomCatalogCreator& creator, CreatorRun& run, CatalogVolume catalogVolume)
    : WriterExportRun(creator, run), generator(*creator.entityGenerator()),
      catalogVolume(std::move(catalogVolume)) {}

// ---------------------------------------------------------------- start

void fileStart(ExportRun& run) {
    const SourceCatalog& source = run.coordinator.source();
    // Each of the three lists may be absent, which the log lines below show as 0, the same as an
    // empty list.
    run.masters = source.masters();
    run.versions = source.versions();
    run.videos = source.videos();
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "[LIGHTROOM CATALOG CREATOR] START >>>");
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "[LIGHTROOM CATALOG CREATOR] Masters in list : {}",
                     run.masters ? run.masters->size() : 0);
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "[LIGHTROOM CATALOG CREATOR] Versions in list : {}",
                     run.versions ? run.versions->size() : 0);
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "[LIGHTROOM CATALOG CREATOR] Videos in list : {}",
                     run.videos ? run.videos->size() : 0);
    run.intervals.event("Running LR Export");

    // The writer's own collections and sets.
    run.intervals.begin("Create Brontavel collections");
    run.synthetic = makeSyntheticCollections(run.generator, run.creator, run.source);
    for (const auto& set : run.synthetic.sets())
        run.sets.emplace(set->uuid(), set);
    // The options decide which of the synthetic collections are kept, and only those are
    // registered and reported below.
    run.keptCollections = run.synthetic.keptCollections(run.options);
    for (const auto& collection : run.keptCollections)
        run.coordinator.registerAlbum(collection);
    for (const auto& collection : run.keptCollections) {
        // The imported collection is registered as an album like the others, but it is not
        // reported as extra structure in the destination.
        if (collection == run.synthetic.imported)
            continue;
        run.result.addIssue(CatalogCreatorIssueCategory::catalogStructure,
                            Issue::extraStructureInDestination(fillLocalizedFormat(
                                localized("Catalog.AlbumNamed", "Name of an album. Takes 1 text parameter"),
                                {collection->name()})),
                            Proxy::named(Proxy::Kind::album, collection->name()));
    }
    run.intervals.end("Create Brontavel collections");
}

// ---------------------------------------------------------------- import sessions

void fileImportSessions(ExportRun& run) {
    run.intervals.begin("Create Import Sessions");
    // A source without a session list files no task at all, not even the lastImportID variable. A
    // list that is present but empty, or holds only null entries, still files the variable, with
    // 0.
    if (const auto& sessions = run.coordinator.source().importSessions()) {
        std::int64_t lastImportID = 0;
        for (const auto& session : *sessions) {
            if (!session)
                continue;
            // A session without a date is written with the moment of the export.
            const Date date = session->importDate().value_or(Date::now());
            // Overwritten on each turn, so after the loop it holds the id of the last session
            // filed: if the generator hands out 41 and then 42, the variable gets 42. Null entries
            // are skipped above and use up no id.
            lastImportID = run.generator.nextId();
            run.file(LRImportSessionCreationTask(lastImportID, date, session->uuid()));
            // Files the row id under the session's uuid, so that code which knows only the
            // source's uuid can find the row.
            run.coordinator.registerRowId(session->uuid(), lastImportID);
        }
        // Captured by value, since the local is gone by the time the "run" pass executes the
        // tasks.
        run.file(LRUpdateAdobeVariableTask("lastImportID", std::nullopt, [lastImportID] {
            return LRUpdateAdobeVariableTask::Value(lastImportID);
        }));
    }
    run.intervals.end("Create Import Sessions");
}

// ---------------------------------------------------------------- keywords

namespace {

// A task per numbered node; the ids filed under the keywords' and the merged siblings' uuids, the
// person keywords' ids under their names.
void fileKeywordTree(ExportRun& run, const std::shared_ptr<CatalogKeywordTreeNode>& root,
                     const std::vector<std::pair<std::string, CatalogKeywordTreeNode*>>& merged) {
    // The root must have a value, as it is dereferenced at the end for the root variable.
    // fileKeywords calls this only after checking that.
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keywords root {}", root->debugDescription());
    // Each node's task takes back the registrations of the siblings merged into it when it fails.
    std::unordered_map<const CatalogKeywordTreeNode*, std::vector<std::string>> mergedInto;
    // Several siblings can be merged into the same node, hence a list of uuids per surviving node.
    for (const auto& [uuid, node] : merged)
        mergedInto[node].push_back(uuid);
    // The tasks hold the nodes, which need their parents: the tree lives as long as its root.
    for (CatalogKeywordTreeNode* node : root->allNodes()) {
        // A node without a value has no id or name to write, so it gets no task and no
        // registration.
        if (!node->value())
            continue;
        // The aliasing constructor: the pointer leads to the node but shares ownership of the
        // root. A task that holds it keeps the whole tree alive, and the node is never deleted on
        // its own.
        std::shared_ptr<CatalogKeywordTreeNode> shared(root, node);
        const auto mergedUuids = mergedInto.find(node);
        run.file(LRKeywordCreationTask(shared, mergedUuids == mergedInto.end() ? std::vector<std::string>()
                                                                               : mergedUuids->second));
        const CatalogKeyword& keyword = *node->value();
        if (keyword.name())
            run.coordinator.setValue(CoordinatorDataKey<std::int64_t>(personKeywordKey(*keyword.name())),
                                     keyword.id());
        // A synthetic root still gets its task above, but no row id is registered under its uuid.
        if (!node->isSyntheticRoot())
            run.coordinator.registerRowId(keyword.uuid(), keyword.id());
    }
    // The uuid of a merged sibling leads to the surviving node's row. If "beach" was merged into
    // "Beach" and that node has id 12, both uuids give 12, and photos tagged with either find the
    // same keyword.
    for (const auto& [uuid, node] : merged) {
        if (node->value())
            run.coordinator.registerRowId(uuid, node->value()->id());
    }
    const std::int64_t rootId = root->value()->id();
    run.file(LRUpdateAdobeVariableTask("AgLibraryKeyword_rootTagID", std::nullopt,
                                       [rootId] { return LRUpdateAdobeVariableTask::Value(rootId); }));
}

// Lightroom keeps one person keyword per name, whatever the case: a person named as an earlier one is
// written as that person (its faces on it), so it is not carried over as a person of its own, and
// its row in the report says why.
void notePersonsOfOneName(ExportRun& run, const std::vector<std::shared_ptr<FaceDefinition>>& persons) {
    // Holds the lowercased names met so far. With "Sam", "SAM" and "sam" in the list, the first is
    // inserted and passes without a note, while the other two fail to insert and are each reported
    // as a loss under their own spelling.
    std::set<std::string> names;
    for (const auto& person : persons) {
        // Null and nameless persons are left out before the insert, so they neither count as
        // duplicates nor take up a name.
        if (!person || !person->name() || names.insert(unicodeLowercased(*person->name())).second)
            continue;
        run.result.addLoss(
            CatalogObjectType::face, CatalogCreatorIssueCategory::catalogContent,
            Issue::missingDataInDestination(
                localized("CatalogCreator.Message.LR.PersonOfTheSameName",
                          "Why a person of the source is not a person of its own in the Lightroom catalog: "
                          "another person has its name, and Lightroom keeps one person per name.",
                          "a person of its own, as another person has this name and Lightroom Classic "
                          "keeps one person per name (it holds the faces of both)")),
            Proxy::named(Proxy::Kind::face, *person->name()));
    }
}

} // namespace

void fileKeywords(ExportRun& run) {
    run.intervals.begin("Create Keywords");
    // The source's keyword tree (a lone root without keywords), not numbered yet.
    const auto root = run.coordinator.source().keywordTree();
    // Lightroom keeps one keyword per name and parent whatever the case: siblings that differ only in
    // case become one node before numbering, so their children keep a parent row.
    const auto merged = root->mergeChildrenEqualIgnoringCase();
    // Numbering has to follow the merge, so that no id goes to a node that disappears, and to
    // precede fileKeywordTree, which reads the ids. Faces are added afterwards with the same
    // generator, which keeps their ids apart from these.
    numberKeywordTree(*root, -1, run.generator);
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword tree before faces :\n{}", root->treeText());
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword children before faces :\n{}",
                     root->children().size());
    if (const auto& persons = run.coordinator.source().faces()) {
        addFaces(*root, *persons, run.generator);
        notePersonsOfOneName(run, *persons);
    }
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword tree after faces :\n{}", root->treeText());
    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Keyword children after faces :\n{}",
                     root->children().size());
    // Without a root value the run goes on: the problem is recorded in the result, and neither the
    // keyword tasks nor the root variable are filed.
    if (!root->value()) {
        run.result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::corruptedDataInSource(),
                            Proxy::named(Proxy::Kind::keyword, "root"));
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "Corrupted Keyword data: the root node value is nil.");
    } else {
        fileKeywordTree(run, root, merged);
    }
    run.intervals.end("Create Keywords");
    run.intervals.begin("Create Folders and Structure");
    run.intervals.end("Create Folders and Structure");
}

// ---------------------------------------------------------------- variables, run, counter

void fileVariables(ExportRun& run) {
    LightroomCatalogCreator& creator = run.creator;
    // Created here, ahead of the "run" pass, because runTasks dereferences it and the change
    // counter task below keeps a pointer to it.
    run.context = std::make_unique<LRTaskContext>(
        run.source, creator.lightroomOptions()._targetLibraryVersion, creator.entityGenerator(),
        creator.databaseURL()->parent_path().string(), 100,
        run.result.stateOfML() == CatalogCreatorMLUsageState::On);
    run.context->setConversionDate(run.result.creationDate());
    run.file(LRUpdateAdobeVariableTask("AgMetadata_autoWriteXmp", std::string("boolean"),
                                       [] { return LRUpdateAdobeVariableTask::Value(true); }));
    // The uuid is settled once, when the task is filed: the one given in the options, or else a
    // random one. Calling the lambda again returns the same value.
    run.file(LRUpdateAdobeVariableTask("Adobe_storeProviderID", std::nullopt,
                                       [uuid = run.options.outputUUID.value_or(randomUUIDString())] {
                                           return LRUpdateAdobeVariableTask::Value(uuid);
                                       }));
    // Lightroom goes on from these two counters: each must stand above everything written before it.
    LRTaskContext* contextRef = run.context.get();
    // The count is read when the lambda is called, not now, so it includes the changes counted up
    // to then. The raw pointer is valid only while run.context is neither replaced nor destroyed.
    run.file(LRUpdateAdobeVariableTask("LrMobileSyncChangeCounter", std::nullopt, [contextRef] {
        return LRUpdateAdobeVariableTask::Value(contextRef->changeCount());
    }));
    // The identifier counter is written last, after the copies: until then it stands below the
    // identifiers the run wrote, so a catalog whose run never ended (a process killed halfway) can
    // never be taken for a finished one.
    auto shared = creator.entityGenerator();
    // Added to the coordinator directly because it needs the postFileTask type. The value is one
    // above the last id handed out when the lambda is called: with a current id of 500 it writes
    // 501, which the "counter" pass accepts, whereas 500 would be refused.
    run.coordinator.add(LRUpdateAdobeVariableTask(
                            "Adobe_entityIDCounter", std::nullopt,
                            [shared] { return LRUpdateAdobeVariableTask::Value(shared->currentId() + 1); }),
                        CoordinatorTaskType::postFileTask);
}

void runTasks(ExportRun& run) {
    // Needs the context from fileVariables. The tasks filed by the earlier passes are executed
    // here, and the database is closed afterwards, so checkEntityIDCounter opens a connection of
    // its own.
    run.creator.runTasksAndClose(run.run, *run.context);
}

// Reads the counter back from the finished database. A fault is kept rather than thrown at once,
// so that the check of the files beside the database is still made, and a failure there takes
// precedence over the counter's.
void checkEntityIDCounter(ExportRun& run) {
    // A counter at or below an id written would make Lightroom hand that id out again.
    std::optional<std::string> counterFault;
    try {
        DatabaseQueue queue(*run.creator.databaseURL(), outputConnection());
        queue.inDatabase([&](Database& db) {
            const auto stored = LightroomCatalogCreator::readEntityIDCounter(db);
            // A counter that is missing or equal to the last id is a fault as well as one below
            // it. With 500 as the last id, 500 fails and 501 passes.
            if (!stored || stored->currentId() <= run.generator.currentId())
                counterFault = "The catalog's identifier counter is not above the identifiers written";
        });
        // Closed inside the try, so that an error on closing also becomes a fault, and before
        // checkDatabaseSides looks at the files around the database.
        queue.close();
    } catch (const std::exception& error) {
        // The text is copied into the string, as the exception is gone after this block. A
        // database that cannot be opened or read is therefore treated like a wrong counter.
        counterFault = error.what();
    }
    // Someone else's file at a journal's name, which the check's connection left as it is: named.
    try {
        // Only a DestinationClaimError is turned into a RunEndingFailure; any other exception
        // passes through unchanged, and a counter fault found above is then not reported.
        run.creator.checkDatabaseSides();
    } catch (const DestinationClaimError& taken) {
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "{}", taken.what());
        throw RunEndingFailure(taken.what());
    }
    if (counterFault) {
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "{}", *counterFault);
        throw CatalogCreatorError::cannotRunCreationSequence(*counterFault);
    }
}

} // namespace lightroom_export
} // namespace quor
