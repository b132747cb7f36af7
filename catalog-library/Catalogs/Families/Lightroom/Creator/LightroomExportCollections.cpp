// The Lightroom export's collections pass: the writer's sets, the source's albums, projects and
// organisation folders as collections and sets, and last the writer's own collections, once every
// version was sorted into them.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExportRun.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRCollectionCreationTask.h"
#include "core/Localization/Localized.h"

namespace quor::lightroom_export {

namespace {

using Ancestors = std::vector<std::shared_ptr<Organizable>>;

// The walk over the source's albums, projects and folders; each finds or makes the sets of its
// ancestors from the top down.
class CollectionWalk {
public:
    // The lists are read once, when the walk is constructed. _total uses the three lists, and
    // members are initialised in the order of their declaration, so _total has to stay declared
    // below them.
    explicit CollectionWalk(ExportRun& run)
        : _run(run), _source(run.coordinator.source()), _resolver(_source.readerQueries().pathResolver()),
          _albumIds(_source.albumIds()), _projectIds(_source.projectIds()),
          _folderIds(_source.organizationFolderIds()),
          _total((_albumIds ? _albumIds->size() : 0) +
                 (_projectIds ? _projectIds->size() : _folderIds.size())) {}

    // Files one collection per album. The parent comes from one of three places: the albums set in
    // the separate layout, the innermost ancestor set when there is a path resolver, or the root
    // set of the album's type when there is none.
    void fileAlbums() {
        if (!_albumIds)
            return;
        const SyntheticCollections& synthetic = _run.synthetic;
        _run.publish(messageState(_run.creator.CONVERTING_COLLECTIONS_MESSAGE));
        for (const auto& id : *_albumIds) {
            const auto album = _source.album(id);
            if (!album)
                continue;
            QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing album :({})", album->name());
            _run.run.checkCancelled();
            publishCount();
            const auto collection = makeCollection(*album);
            if (synthetic.separateLayout) {
                _run.file(LRCollectionCreationTask(*collection, synthetic.albumsSet.get(), false));
            } else if (_resolver) {
                const auto ancestors = path(album->uuid(), false);
                // Asked with the album itself included, so an empty list means that the resolver
                // does not know the album, while a known album at the top level still gives one
                // entry. An unknown album gets no creation task, although makeCollection has
                // registered it.
                const bool known = !_resolver->ancestors(album->uuid(), true).empty();
                if (known) {
                    // Starting from a null parent lets walk choose the root set by the type of the
                    // first ancestor it has to make.
                    const auto parent =
                        ancestors.empty() ? rootSet(album->typeOfRoot()) : walk(ancestors, nullptr, true);
                    _run.file(LRCollectionCreationTask(*collection, parent.get(), false));
                }
            } else {
                _run.file(LRCollectionCreationTask(*collection, rootSet(album->typeOfRoot()).get(), false));
            }
            ++_count;
        }
    }

    void fileProjects() {
        if (!_projectIds)
            return;
        const SyntheticCollections& synthetic = _run.synthetic;
        _run.publish(messageState(_run.creator.CONVERTING_PROJECTS_MESSAGE));
        for (const auto& id : *_projectIds) {
            const auto project = _source.projectAlbum(id);
            if (!project)
                continue;
            QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing project album :({})", project->name());
            _run.run.checkCancelled();
            publishCount();
            const auto collection = makeCollection(*project);
            // Stands unless an ancestor set is found or made below. It is null when the export
            // made no projects set.
            std::shared_ptr<LightroomAlbumSetDefinition> parent = synthetic.projectsSet;
            bool hasChildren = false;
            if (const auto container = _source.project(id)) {
                hasChildren = _resolver && _resolver->hasChildren(*container);
                // A project that contains other items becomes a set itself, and its own images go
                // into a collection inside that set. For a project P with children in folder F,
                // the path is F, P and the collection is filed under P.
                const bool includingSelf = !synthetic.separateLayout && hasChildren;
                const auto ancestors = path(container->uuid(), includingSelf);
                if (!ancestors.empty())
                    parent = walk(ancestors, parent, false);
            }
            // The set already carries the project's name, so the collection inside it gets a name
            // derived from it. This happens before the task is made from the collection.
            if (hasChildren && !synthetic.separateLayout)
                collection->_name = fillLocalizedFormat(
                    localized(
                        "CatalogCreator.Name.SyntheticCatalogContent",
                        "Name of the collection holding a project's own images. Takes 1 text parameter"),
                    {project->name()});
            _run.file(LRCollectionCreationTask(*collection, parent.get(), true));
            ++_count;
        }
    }

    // Files the folders that the album and project walks did not reach, such as folders without
    // content, so it has to run after both.
    void fileFolders() {
        const SyntheticCollections& synthetic = _run.synthetic;
        if (_folderIds.empty() || synthetic.separateLayout)
            return;
        AdobeLREntityGenerator& generator = _run.generator;
        _run.publish(messageState(_run.creator.CONVERTING_COLLECTIONS_MESSAGE));
        for (const auto& id : _folderIds) {
            const auto folder = _source.organizationFolder(id);
            if (!folder)
                continue;
            QUOR_CATALOG_LOG(LogLevel::info, kDoExport, "Processing organization folder :({})",
                             folder->name());
            _run.run.checkCancelled();
            publishCount();
            // Counted before the skips below, so folders that are passed over still move the
            // progress on.
            ++_count;
            // An entity under either category means that the uuid was already used, for example by
            // a walk that made the folder as an ancestor. Going on would file it a second time.
            if (generator.lookupEntity(folder->uuid(), std::string(collectionsCategory)) ||
                generator.lookupEntity(folder->uuid(), std::string(collectionSetsCategory)))
                continue;
            auto made = generator.createEntity(folder->uuid(), std::string(collectionSetsCategory));
            std::shared_ptr<AdobeLREntity> entity =
                made ? std::make_shared<AdobeLREntity>(std::move(*made)) : nullptr;
            // Read from the entity while it is still held here; the next statement moves it into
            // the set.
            const std::string key =
                entity ? entity->key()
                       : AdobeLREntity::key(folder->uuid(), std::string(collectionSetsCategory));
            auto set = std::make_shared<LightroomAlbumSetDefinition>(std::move(entity), key, folder->name(),
                                                                     std::nullopt);
            const auto start = folder->typeOfRoot() == OrganizableRootType::albums ? synthetic.albumsSet
                                                                                   : synthetic.projectsSet;
            const auto ancestors = path(folder->uuid(), false);
            // Without a resolver, or for a folder the resolver does not know, there is no place to
            // file the set, so no task is added.
            if (!_resolver || _resolver->ancestors(folder->uuid(), true).empty())
                continue;
            // Registered under the folder's own uuid too, so that a later walk through it reuses it.
            _run.sets.emplace(folder->uuid(), set);
            for (const auto& ancestor : ancestors) {
                if (ancestor)
                    QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, ">>>>>> {} in {}", ancestor->name(),
                                     folder->name());
            }
            // Files the missing ancestors first, which puts their tasks ahead of the one for this
            // folder.
            const auto parent = walk(ancestors, start, false);
            _run.file(LRCollectionCreationTask(*set, parent.get(), false));
        }
    }

private:
    void publishCount() const {
        CatalogCreationState state;
        state.albumProgress = sliceProgress(_count, _total, DatabaseWriterPhase::albums);
        _run.publish(state);
    }

    // An empty list stands both for a missing resolver and for an item without ancestors; callers
    // that must tell them apart ask the resolver themselves.
    Ancestors path(const std::string& uuid, bool includingSelf) const {
        Ancestors list;
        if (_resolver)
            list = _resolver->ancestors(uuid, includingSelf);
        return list;
    }

    std::shared_ptr<LightroomAlbumSetDefinition> rootSet(OrganizableRootType type) const {
        return type == OrganizableRootType::projects ? _run.synthetic.projectsSet : _run.synthetic.albumsSet;
    }

    // Finds or makes the set of each ancestor from the top down; the last is the parent.
    std::shared_ptr<LightroomAlbumSetDefinition> walk(const Ancestors& ancestors,
                                                      std::shared_ptr<LightroomAlbumSetDefinition> parent,
                                                      bool albumRootRule) {
        for (const auto& ancestor : ancestors) {
            if (!ancestor)
                continue;
            // A registered set replaces the parent handed in. With ancestors A, B where A is
            // registered, A becomes the parent, B is made beneath it, and B is returned.
            if (auto found = _run.sets.find(ancestor->uuid()); found != _run.sets.end()) {
                parent = found->second;
                continue;
            }
            // Applies to the first ancestor that has to be made when nothing above it gave a
            // parent. Project and folder walks pass a starting set and leave this rule off.
            if (albumRootRule && !parent)
                parent = rootSet(ancestor->typeOfRoot());
            auto made = _run.generator.createEntity(ancestor->uuid(), std::string(collectionSetsCategory));
            auto set = std::make_shared<LightroomAlbumSetDefinition>(
                made ? std::make_shared<AdobeLREntity>(std::move(*made)) : nullptr, ancestor->uuid(),
                ancestor->name(), std::nullopt);
            // Filed before the walk goes one level down, so the task of a parent precedes those of
            // its children.
            _run.file(LRCollectionCreationTask(*set, parent.get(), false));
            // Registered by source uuid, so the next item below this ancestor reuses the set.
            _run.sets.emplace(ancestor->uuid(), set);
            parent = std::move(set);
        }
        return parent;
    }

    // Copies the version uuids of the source album into a new collection and registers it with the
    // coordinator. It files no task, since the parent is not known yet.
    std::shared_ptr<LightroomAlbumDefinition> makeCollection(const AlbumDefinition& album) {
        auto made = _run.generator.createEntity(album.uuid(), std::string(collectionsCategory));
        std::shared_ptr<AdobeLREntity> entity =
            made ? std::make_shared<AdobeLREntity>(std::move(*made)) : nullptr;
        const std::string key =
            entity ? entity->key() : AdobeLREntity::key(album.uuid(), std::string(collectionsCategory));
        auto collection =
            std::make_shared<LightroomAlbumDefinition>(std::move(entity), key, album.name(), std::nullopt);
        for (const auto& uuid : album.versionUuids())
            collection->appendVersionUuid(uuid);
        _run.coordinator.registerAlbum(collection);
        return collection;
    }

    ExportRun& _run;
    const SourceCatalog& _source;
    const std::shared_ptr<OrganizablePathResolver> _resolver;
    // In the order of the reader's identifier set: sorted, each once.
    const std::optional<std::vector<std::string>>& _albumIds;
    const std::optional<std::vector<std::string>> _projectIds;
    const std::vector<std::string> _folderIds;
    const std::size_t _total;
    std::size_t _count = 0;
};

} // namespace

// Files the synthetic sets first, because the walks and the closing loop use them as parents.
void fileCollections(ExportRun& run) {
    for (const auto& set : run.synthetic.sets())
        run.file(LRCollectionCreationTask(*set, nullptr, true));

    run.intervals.begin("Processing Collections");
    run.intervals.begin("Processing Projects");
    run.intervals.begin("Processing OrganizationFolder");
    {
        // One walk object serves the three calls, so the count runs on from albums to projects to
        // folders.
        CollectionWalk walk(run);
        walk.fileAlbums();
        walk.fileProjects();
        walk.fileFolders();
    }
    // The writer's collections, after every version was sorted into them.
    for (const auto& collection : run.keptCollections)
        run.file(LRCollectionCreationTask(*collection, run.synthetic.brontavelSet.get(), true));
    run.publish(completionState(CatalogCreationStateCompletion::albums));
    run.intervals.end("Processing Collections");
    run.intervals.end("Processing Projects");
    run.intervals.end("Processing OrganizationFolder");
}

} // namespace quor::lightroom_export
