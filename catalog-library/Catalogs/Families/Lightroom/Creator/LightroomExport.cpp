/*
 * Builds the parts of a Lightroom export that stand apart from the walk over masters and versions.
 * makeSyntheticCollections draws its identities from the entity generator, and its collections
 * start empty; the export appends version uuids while it sorts the versions. addFaces hangs person
 * keywords under a keyword tree that is already numbered. Once the ids of that tree are stored in
 * the coordinator under personKeywordKey, personKeywordIds turns the faces detected in a version
 * into keyword ids, so the storing has to come first. modelState and sliceProgress keep no state
 * of their own.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomExport.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <algorithm>

namespace quor::lightroom_export {

namespace {

// Moves the generated entity into shared ownership. The result is null when the generator makes
// none, so callers test it before they read the key.
std::shared_ptr<AdobeLREntity> entity(AdobeLREntityGenerator& generator, const std::string& reference,
                                      std::string_view category) {
    auto made = generator.createEntity(reference, std::string(category));
    return made ? std::make_shared<AdobeLREntity>(std::move(*made)) : nullptr;
}

// The uuid of the set is the key of its entity. Without an entity, the key is computed from the
// same reference and category, so the set still has a uuid to be registered under.
std::shared_ptr<LightroomAlbumSetDefinition> makeSet(AdobeLREntityGenerator& generator,
                                                     const std::string& reference, std::string name) {
    auto made = entity(generator, reference, collectionSetsCategory);
    // Taken before the entity is moved into the definition, since the pointer is null after the
    // move.
    const std::string uuid =
        made ? made->key() : AdobeLREntity::key(reference, std::string(collectionSetsCategory));
    return std::make_shared<LightroomAlbumSetDefinition>(std::move(made), uuid, std::move(name),
                                                         PhotoColorTag::purple);
}

// Follows makeSet under the collections category, so one reference can serve a set and a
// collection without both using the same category key.
std::shared_ptr<LightroomAlbumDefinition> makeCollection(AdobeLREntityGenerator& generator,
                                                         const std::string& reference, std::string name,
                                                         std::optional<PhotoColorTag> colorTag) {
    auto made = entity(generator, reference, collectionsCategory);
    const std::string uuid =
        made ? made->key() : AdobeLREntity::key(reference, std::string(collectionsCategory));
    return std::make_shared<LightroomAlbumDefinition>(std::move(made), uuid, std::move(name), colorTag);
}

// A node made now: its source id is its own id, as if the keyword had always been there.
std::shared_ptr<CatalogKeywordTreeNode> newNode(const CatalogKeyword& keyword) {
    return std::make_shared<CatalogKeywordTreeNode>(keyword);
}

} // namespace

std::vector<std::shared_ptr<LightroomAlbumSetDefinition>> SyntheticCollections::sets() const {
    std::vector<std::shared_ptr<LightroomAlbumSetDefinition>> list{brontavelSet};
    if (albumsSet)
        list.push_back(albumsSet);
    if (projectsSet)
        list.push_back(projectsSet);
    return list;
}

std::vector<std::shared_ptr<LightroomAlbumDefinition>>
SyntheticCollections::keptCollections(const CatalogCreatorOptions& options) const {
    std::vector<std::shared_ptr<LightroomAlbumDefinition>> list{imported, exact, approximate, lossy,
                                                                complexStacks};
    // makeSyntheticCollections makes the videos and previews collections whatever the options say.
    // They are merely left out of the list here, so code that appends versions to them needs no
    // null check.
    if (!options.ignoreVideos)
        list.push_back(videos);
    if (options.previewImportType != PreviewImportType::Never)
        list.push_back(previews);
    return list;
}

SyntheticCollections makeSyntheticCollections(AdobeLREntityGenerator& generator,
                                              const LightroomCatalogCreator& creator, CatalogType source) {
    const CatalogCreatorOptions& options = creator.options();
    SyntheticCollections made;
    // The underscored strings are references that go into the entity keys; the names a user sees
    // come from the creator. Changing a reference changes the identity, changing a name does not.
    made.brontavelSet = makeSet(generator, "__BrontavelCollectionSet__", creator.BRONTAVEL_COLLECTION_SET);
    made.imported =
        makeCollection(generator, "__Brontavel__", creator.BRONTAVEL_IMPORT_COLLECTION, std::nullopt);
    made.exact = makeCollection(generator, "__Exact Conversion__", creator.EXACT_CONVERSION_COLLECTION,
                                PhotoColorTag::green);
    made.approximate = makeCollection(generator, "_Approx. Conversion__",
                                      creator.APPROX_CONVERSION_COLLECTION, PhotoColorTag::yellow);
    made.lossy = makeCollection(generator, "__With Losses Conversion__", creator.LOSSY_CONVERSION_COLLECTION,
                                PhotoColorTag::red);
    made.complexStacks =
        makeCollection(generator, "__ComplexStacks__", creator.COMPLEX_STACKS_COLLECTION, std::nullopt);
    made.videos = makeCollection(generator, "__Videos__", creator.VIDEOS_COLLECTION, std::nullopt);
    made.previews = makeCollection(generator, "__Previews__",
                                   creator.MIGRATED_PREVIEWS_COLLECTION + " (" +
                                       preview_import_type::localizedLabel(options.previewImportType) + ")",
                                   PhotoColorTag::blue);

    made.separateLayout = creator.lightroomOptions().libraryStructureExportType ==
                          LibraryStructureExportType::SeparateAlbumsAndProjects;
    // The separate layout is tested first and so wins over the source type. Both branches use the
    // same two references and differ in the names of the sets. For other sources without the
    // separate layout both sets stay null, and whatever is filed under them gets a null parent.
    if (made.separateLayout) {
        made.albumsSet = makeSet(generator, "__BrontavelAlbums__", creator.ALBUM_COLLECTION_SET);
        made.projectsSet = makeSet(generator, "__BrontavelProjects__", creator.PROJECTS_COLLECTION_SET);
    } else if (source == CatalogType::Aperture || source == CatalogType::MigratedAperture ||
               source == CatalogType::NewApplePhotos) {
        made.albumsSet = makeSet(generator, "__BrontavelAlbums__", creator.ALL_ALBUMS_COLLECTION_SET);
        made.projectsSet = makeSet(generator, "__BrontavelProjects__", creator.ALL_PROJECTS_COLLECTION_SET);
    }
    return made;
}

CatalogCreatorMLUsageState modelState(const CatalogCreatorOptions& options, CatalogType source) {
    // Tested before the source type, so a Lightroom source also reports Off when the option is
    // off.
    if (!options.adjustDevelopSettingsUsingML)
        return CatalogCreatorMLUsageState::Off;
    if (source == CatalogType::Lightroom)
        return CatalogCreatorMLUsageState::disabledByCreator;
    // "On" would report predictions that never ran when no model of the pair ships.
    const auto pair = ModelPair::of(source, CatalogType::Lightroom);
    if (!pair || ModelLocator::shared()->availableModels(*pair).empty())
        return CatalogCreatorMLUsageState::disabledByCreator;
    return CatalogCreatorMLUsageState::On;
}

double sliceProgress(std::size_t done, std::size_t count, DatabaseWriterPhase phase) {
    const CreatorProgressStep slice = database_writer_phase::step(phase);
    // Without this return the division below would be zero by zero and the progress not a number.
    if (count == 0)
        return slice.start;
    // Linear within the slice: in a slice from 0.4 to 0.5, item 3 of 4 gives 0.4 + 0.75 * 0.1 =
    // 0.475.
    return slice.start + static_cast<double>(done) / static_cast<double>(count) * (slice.end - slice.start);
}

// The keyword pass stores ids under this key and personKeywordIds reads them back, so both have to
// build it here.
std::string personKeywordKey(const std::string& name) {
    return "PersonId_" + name;
}

std::shared_ptr<CatalogKeywordTreeNode> addFaces(CatalogKeywordTreeNode& root,
                                                 const std::vector<std::shared_ptr<FaceDefinition>>& persons,
                                                 AdobeLREntityGenerator& generator) {
    if (persons.empty())
        return nullptr;
    // Drawn before the ids of the persons, because their keywords name the folder as their parent.
    const std::int64_t folderId = generator.nextId();
    // The root's id becomes the folder's parent id, so the tree must be numbered before this call.
    // A root without a value leaves the folder without a parent id.
    std::optional<std::int64_t> rootId;
    if (root.value())
        rootId = root.value()->id();
    auto folder =
        newNode(CatalogKeyword(folderId, randomUUIDString(), std::string(facesFolderName), rootId,
                               unicodeLowercased(facesFolderName), false, CatalogKeywordType::folder));
    root.addChild(folder);

    for (const auto& person : persons) {
        if (!person)
            continue;
        // An id is drawn for a merged person too. With folder id 10, "Anna" draws 11 and "ANNA"
        // draws 12, and the one node they share ends up with id 12 and the name "ANNA".
        const std::int64_t personId = generator.nextId();
        const std::optional<std::string> name = person->name();
        const std::optional<std::string> searchName =
            name ? std::optional<std::string>(unicodeLowercased(*name)) : std::nullopt;
        CatalogKeyword keyword(personId, person->uuid(), name, folderId, searchName, true,
                               CatalogKeywordType::person);
        CatalogKeywordTreeNode* same = nullptr;
        // A person without a name is not compared with the others and gets a node of its own.
        if (searchName) {
            for (const auto& child : folder->children()) {
                if (child->value() && child->value()->name() &&
                    unicodeLowercased(*child->value()->name()) == *searchName) {
                    same = child.get();
                    break;
                }
            }
        }
        if (same) {
            // The merged node keeps the id drawn for the earlier person as its source id.
            same->setValue(std::move(keyword));
        } else {
            folder->addChild(newNode(keyword));
        }
    }
    return folder;
}

std::vector<std::int64_t> personKeywordIds(ConversionCoordinator& coordinator,
                                           const VersionDefinition& version) {
    std::vector<std::int64_t> ids;
    const SourceReaderQueries& faces = coordinator.source().readerQueries();
    if (!faces.supportsFaces())
        return ids;
    DetectedFaces detected;
    // A reader error while the faces are looked up costs the version its person keywords but does
    // not end the export.
    try {
        detected = faces.detectedFaces(version);
    } catch (const std::exception&) {
        return ids;
    }
    for (const auto& face : detected) {
        if (!face || !face->faceUuid())
            continue;
        // The face leads to its person by uuid, but the keyword is found by the person's name,
        // because the stored keys are made from names.
        const auto person = faces.face(*face->faceUuid());
        if (!person || !person->name())
            continue;
        if (auto id = coordinator.value(CoordinatorDataKey<std::int64_t>(personKeywordKey(*person->name()))))
            ids.push_back(*id);
    }
    return ids;
}

} // namespace quor::lightroom_export
