// The grouping and numbering of the source's collections, and the export's collections pass: one
// collection task per project, album and organization folder of the source, the synthetic folders
// that gather the top-level projects and albums of the sources that keep them apart, the writer's
// collection set and its own collections.
//
// A reader may list one object under several kinds (the takeout's album folders are albums and
// organisation folders at once, answered as two copies): an object is filed once, by the first list
// that holds it (projects, then albums, then folders). A second task for it would find the identity
// the first filed and insert its row again under the same key. Two objects of one uuid that are not
// the same kinds of object stay two tasks (an Aperture project and the album of its content).

#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCollectionStructure.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneExport.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionCreationTask.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quor {

namespace capture_one_collections {

// The switch has no default: `unset` and a value outside the enumerators both end at the last
// return. The texts serve as keys beside uuids in a Grouping, so the code that fills a group and
// the code that looks one up must both take them from here.
std::string markerText(OrganizableRootType type) {
    switch (type) {
    case OrganizableRootType::unset:
        break;
    case OrganizableRootType::albums:
        return "__ALBUMS__";
    case OrganizableRootType::projects:
        return "__PROJECTS__";
    }
    return "__UNSET__";
}

namespace {

// The top-level answer wins over a parent: an item of root type albums flagged top level goes
// under "__ALBUMS__" even when it has a parent uuid. A group comes into being with its first item,
// so a key found in the map has at least one item under it.
void place(Grouping& grouping, const std::shared_ptr<Organizable>& item, bool isTopLevel) {
    const std::string marker = markerText(item->typeOfRoot());
    const auto parent = item->parentUuid();
    grouping[isTopLevel || !parent ? marker : *parent].push_back(item);
}

} // namespace

// Where the source cannot say whether an item is top level, the answer counts as no and the item's
// parent decides.
Grouping groupCollectionsByParent(const SourceCatalog& source) {
    Grouping grouping;
    if (const auto& albums = source.albumIds())
        for (const auto& id : *albums)
            if (auto album = source.album(id))
                place(grouping, album, source.isTopLevelAlbum(id).value_or(false));
    for (const auto& id : source.organizationFolderIds())
        if (auto folder = source.organizationFolder(id))
            place(grouping, folder, source.isTopLevelFolder(id).value_or(false));
    if (const auto projects = source.projectIds())
        for (const auto& id : *projects)
            if (auto project = source.project(id))
                place(grouping, project, source.isTopLevelProject(id).value_or(false));
    // Sorting waits until all three lists are in, since one group can mix kinds. Orders 2, none, 1
    // come out as none, 1, 2; at equal numbers an album stands before a folder and a folder before
    // a project, the order they were pushed in.
    for (auto& [key, items] : grouping)
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a->orderNumber().value_or(0) < b->orderNumber().value_or(0);
        });
    return grouping;
}

// A uuid met here for the first time is also marked visited, so a later walk passes over it
// instead of giving it a second index.
std::int64_t Numbering::indexOf(const std::string& uuid) {
    if (const auto it = indexes.find(uuid); it != indexes.end())
        return it->second;
    visited.insert(uuid);
    return indexes[uuid] = next++;
}

// With `next` at 3, roots A and B, and C under A, the result is A 3, C 4, B 5. Further calls with
// the same Numbering go on from there. Items whose parent is not in the source, or whose parents
// form a ring apart from any root, are not reached; indexOf numbers them when asked.
void numberCollections(const Grouping& grouping, const std::string& marker, Numbering& numbering) {
    const auto roots = grouping.find(marker);
    if (roots == grouping.end())
        return;
    // Depth first without recursion: a deep tree of folders costs no stack.
    struct Level {
        // Borrowed from the grouping, which must therefore stay unchanged during the walk.
        const std::vector<std::shared_ptr<Organizable>>* items;
        std::size_t next;
    };
    std::vector<Level> stack{{&roots->second, 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.items->size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before a child level is pushed, so popping that level resumes at
        // the next sibling. `level` must not be used after the push below, which may move the
        // stack's storage; `item` lives in the grouping and stays valid.
        const auto& item = (*level.items)[level.next++];
        const std::string uuid = item->uuid();
        if (!numbering.visited.insert(uuid).second)
            continue;
        numbering.indexes[uuid] = numbering.next++;
        if (const auto below = grouping.find(uuid); below != grouping.end())
            stack.push_back({&below->second, 0});
    }
}

} // namespace capture_one_collections

namespace capture_one_export {

namespace {

using capture_one_collections::Grouping;
using capture_one_collections::Numbering;

// Sources of these kinds get the gathering folders. For the others both folder uuids stay empty,
// and fileItem passes no parent for their top-level items.
bool keepsProjectsApart(CatalogType type) {
    return type == CatalogType::Aperture || type == CatalogType::MigratedAperture ||
           type == CatalogType::NewApplePhotos;
}

class CollectionPass {
public:
    explicit CollectionPass(ExportRun& run) : _run(run), _source(run.coordinator.source()) {}

    // The order of the steps matters: the gathering folders take their indexes before the walks,
    // the walks number the source's items before their tasks are filed, and the folders' uuids
    // must be stored before fileItem reads them as parents.
    void run() {
        CaptureOneCatalogCreator& creator = _run.creator;
        const auto& albumIds = _source.albumIds();
        const auto& folderIds = _source.organizationFolderIds();
        const auto projectIds = _source.projectIds();
        // Counts listings, not distinct objects: one listed under two kinds counts twice, and
        // fileItem likewise counts the listing it passes over. The gathering folders and the
        // writer's own set are not part of it.
        _total = (albumIds ? albumIds->size() : 0) + (projectIds ? projectIds->size() : 0) +
                 folderIds.size() + creator.specialCollections().size();
        const Grouping grouping = capture_one_collections::groupCollectionsByParent(_source);
        // Indexes start past the number of projects: with 5 projects and both gathering folders
        // made, the folders take 5 and 6 and the first walked collection 7.
        _numbering.next = projectIds ? static_cast<std::int64_t>(projectIds->size()) : 0;
        // The creator outlives this pass, and a uuid left over from before would become the parent
        // of top-level items.
        creator.uuidOfAllProjectsFolder.reset();
        creator.uuidOfAllAlbumsFolder.reset();
        if (keepsProjectsApart(_run.source)) {
            // The folder of the top-level projects comes first, that of the albums second; each is made
            // only when there is something to put in it.
            const struct {
                OrganizableRootType root;
                // A pointer to the creator's member lets one loop store either folder's uuid.
                std::optional<std::string> CaptureOneCatalogCreator::*uuid;
                std::string_view key;
                std::string_view comment;
            } gatheringFolders[] = {
                {OrganizableRootType::projects, &CaptureOneCatalogCreator::uuidOfAllProjectsFolder,
                 "CaptureOne.Folder.AllProjects",
                 "The name of the folder where the Brontavel puts all the top level projects in C1."},
                {OrganizableRootType::albums, &CaptureOneCatalogCreator::uuidOfAllAlbumsFolder,
                 "CaptureOne.Folder.AllAlbums",
                 "The name of the folder where the Brontavel puts all the top level albums in C1."}};
            std::int64_t order = 0;
            for (const auto& folder : gatheringFolders) {
                if (grouping.count(capture_one_collections::markerText(folder.root)))
                    creator.*folder.uuid = fileSyntheticFolder(folder.key, folder.comment, order);
                // Counted for a folder that is not made too, so the albums' folder has order 1
                // with or without the projects' folder.
                ++order;
            }
        }
        // The three walks share one Numbering, so a uuid that stands in both the projects' and the
        // albums' tree keeps the index from the projects' tree.
        for (const auto root :
             {OrganizableRootType::projects, OrganizableRootType::albums, OrganizableRootType::unset})
            capture_one_collections::numberCollections(grouping, capture_one_collections::markerText(root),
                                                       _numbering);

        _run.publish(messageState(localized(
            "CaptureOne.ConvertingAllCollections",
            "Progress message in CaptureOne conversion indicating that collections are being converted.")));
        if (projectIds)
            for (const auto& id : *projectIds) {
                const auto project = _source.project(id);
                if (!project)
                    continue;
                QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing project :({}) ", project->name());
                fileItem(project, _source.isTopLevelProject(id).value_or(false), false, true);
            }
        if (albumIds)
            for (const auto& id : *albumIds) {
                const auto album = _source.album(id);
                if (!album)
                    continue;
                QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing album :({}) content :  {}",
                                 album->name(), album->versionUuids().size());
                fileItem(album, _source.isTopLevelAlbum(id).value_or(false), true, false);
            }
        if (!folderIds.empty()) {
            _run.publish(messageState(localized(
                "CaptureOne.ConvertingAllProjects",
                "Progress message in CaptureOne conversion indicating that projects are being converted.")));
            for (const auto& id : folderIds) {
                const auto folder = _source.organizationFolder(id);
                if (!folder)
                    continue;
                QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing organization Folder :({})",
                                 folder->name());
                fileItem(folder, _source.isTopLevelFolder(id).value_or(false), false, false);
            }
        }
        // The writer's set and its own collections come after every collection of the source, on free
        // indexes of their own; the special collections in the order they were made.
        fileTask(std::make_shared<CaptureOneOrganizationFolder>(
                     creator.uuidOfBrontavelCollectionSet,
                     localized("CaptureOne.CollectionSet.Brontavel",
                               "The name of the folder where the Brontavel generated collection are added."),
                     std::nullopt, 0),
                 false, false, _numbering.next++, std::nullopt, true);
        // An empty entry takes no index. The others skip fileItem, so the check for objects
        // already filed does not apply to them.
        for (const auto& [key, collection] : creator.specialCollections()) {
            if (!collection)
                continue;
            QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing special collection :({})",
                             collection->uuid());
            _run.run.checkCancelled();
            publishProgress();
            fileTask(collection, false, false, _numbering.next++, std::nullopt, true);
            ++_done;
        }
        _run.publish(completionState(CatalogCreationStateCompletion::albums));
    }

private:
    // The uuid is new on every call and unknown to the grouping, so the index comes straight from
    // the counter. The caller must keep the returned uuid, the link by which items are put into
    // the folder.
    std::string fileSyntheticFolder(std::string_view key, std::string_view comment, std::int64_t order) {
        const std::string uuid = randomUUIDString();
        fileTask(std::make_shared<CaptureOneOrganizationFolder>(uuid, localized(key, comment), std::nullopt,
                                                                order),
                 false, false, _numbering.next++, std::nullopt, true);
        return uuid;
    }

    // Called before the current object is filed, so the fraction covers those already dealt with:
    // 3 of 12 gives 0.25. An empty total gives 0 rather than a division by zero.
    void publishProgress() {
        CatalogCreationState state;
        state.albumProgress = database_writer_phase::progress(
            DatabaseWriterPhase::albums,
            _total == 0 ? 0.0 : static_cast<double>(_done) / static_cast<double>(_total));
        _run.publish(state);
    }

    void fileItem(const std::shared_ptr<Organizable>& item, bool isTopLevel, bool isOriginalAlbum,
                  bool isExtra) {
        _run.run.checkCancelled();
        // An album folder listed twice has kinds 5 both times and is filed once. A project (2) and
        // an album (1) of one uuid both pass, and indexOf gives them the same index.
        if (!_filed.emplace(item->uuid(), kindsOf(*item)).second) {
            QUOR_CATALOG_LOG(LogLevel::info, kDoExport,
                             "The collection {} ({}) is listed under another kind already: written once",
                             item->uuid(), item->name());
            ++_done;
            return;
        }
        publishProgress();
        // Stays empty for an item not flagged top level. A flagged one with any root type but
        // projects takes the albums' folder, and that uuid is empty too when no such folder was
        // made.
        std::optional<std::string> parent;
        if (isTopLevel)
            parent = item->typeOfRoot() == OrganizableRootType::projects
                         ? _run.creator.uuidOfAllProjectsFolder
                         : _run.creator.uuidOfAllAlbumsFolder;
        fileTask(item, isOriginalAlbum, isExtra, _numbering.indexOf(item->uuid()), parent);
        ++_done;
    }

    void fileTask(std::shared_ptr<const CatalogObject> object, bool isOriginalAlbum, bool isExtra,
                  std::int64_t offset, std::optional<std::string> parent, bool isWritersOwn = false) {
        CaptureOneCollectionCreationTask task(object, isOriginalAlbum, isExtra, offset, std::move(parent),
                                              isWritersOwn);
        // Asked before the task is moved away below. The report needs an Organizable, so an object
        // of another type is filed without one.
        if (task.dropsSmartCriteria(_run.source))
            if (const auto* smartAlbum = dynamic_cast<const Organizable*>(object.get()))
                CaptureOneCollectionCreationTask::reportSmartAlbumAsPlainAlbum(_run.result, *smartAlbum);
        _run.file(std::move(task));
    }

    ExportRun& _run;
    const SourceCatalog& _source;
    Numbering _numbering;
    // The kinds an object is at once: album, project, organisation folder.
    static int kindsOf(const Organizable& item) {
        // One bit for each kind, so every combination has its own number: album and folder at once
        // is 1 + 4 = 5.
        return (dynamic_cast<const AlbumDefinition*>(&item) ? 1 : 0) |
               (dynamic_cast<const ProjectDefinition*>(&item) ? 2 : 0) |
               (dynamic_cast<const OrganizationFolder*>(&item) ? 4 : 0);
    }
    // The source's objects filed so far, by uuid and kinds.
    std::set<std::pair<std::string, int>> _filed;
    std::size_t _total = 0;
    std::size_t _done = 0;
};

} // namespace

// The pass and its numbering last for this call; what stays behind is the filed tasks and the
// folder uuids on the creator. Both interval calls must carry the same text.
void fileCollections(ExportRun& run) {
    run.intervals.begin("Processing Projects, Albums and Organization folders");
    CollectionPass(run).run();
    run.intervals.end("Processing Projects, Albums and Organization folders");
}

} // namespace capture_one_export
} // namespace quor
