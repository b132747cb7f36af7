// The Capture One writer's own collections (the migrated-previews album and the keyword smart
// albums), registered before any task runs and written by the collections pass, and the keyword of
// each source face below the writer's faces keyword.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/TextOperations.h"

namespace quor {

namespace {

// The writer's collection of that name; null when it has none yet.
std::shared_ptr<CatalogObject>* specialCollection(CaptureOneCatalogCreator::SpecialCollections& collections,
                                                  const std::string& name) {
    // A plain search by exact name. The result points at the list's own entry, so use it before
    // anything more is added to the list.
    for (auto& [named, collection] : collections)
        if (named == name)
            return &collection;
    return nullptr;
}

} // namespace

// Makes the album under the writer's collection set the first time its name is used, then adds one
// identifier to it: the version's own, or its master's when useMasterUuid is set. A null version
// still registers the album, only without a member.
void CaptureOneCatalogCreator::_addToSpecialAlbum(const VersionDefinition* version,
                                                  const std::string& albumName, bool useMasterUuid) {
    if (!_entityGenerator)
        return;
    auto* entry = specialCollection(_specialCollections, albumName);
    if (!entry)
        entry = &_specialCollections
                     .emplace_back(albumName, std::make_shared<CaptureOneAlbumDefinition>(
                                                  randomUUIDString(), std::nullopt, albumName,
                                                  uuidOfBrontavelCollectionSet, 1))
                     .second;
    // The name may already belong to a keyword smart album, since both kinds share one list. The
    // cast is null then, and the version is not added.
    const auto album = std::dynamic_pointer_cast<CaptureOneAlbumDefinition>(*entry);
    if (!album || !version)
        return;
    if (useMasterUuid) {
        // A version without a master identifier is left out; its own identifier is not used in its
        // place.
        if (const auto master = version->masterUuid())
            album->addVersionUuid(*master);
    } else {
        album->addVersionUuid(version->uuid());
    }
}

void CaptureOneCatalogCreator::_registerKeywordSmartAlbum(const std::string& name, const std::string& keyword,
                                                          std::optional<std::string> parentUuid,
                                                          std::optional<std::int64_t> orderNumber) {
    // The first registration of a name wins: a second call with another keyword, parent or order
    // number changes nothing. A name already taken by a plain album counts too.
    if (!_entityGenerator || specialCollection(_specialCollections, name))
        return;
    _specialCollections.emplace_back(
        name, CaptureOneSmartAlbumDefinition::keywordAlbum(name, randomUUIDString(), keyword,
                                                           std::move(parentUuid), orderNumber));
}

// True only when the keyword was made, which also means it hangs below the given faces node and is
// filed with the coordinator. A face without a name gives false before any identifier is taken
// from the generator.
bool CaptureOneCatalogCreator::_addFaceKeyword(const FaceDefinition& face, CatalogKeywordTreeNode& faces,
                                               ConversionCoordinator& coordinator) {
    const auto name = face.name();
    if (!_entityGenerator || !name)
        return false;
    // Two people of one name are two keywords: each face keeps its own.
    const auto entity = _entityGenerator->createEntity(face.uuid(), "ZKEYWORD");
    if (!entity)
        return false;
    CatalogKeyword keyword(entity->id_local, entity->uuid, *name, std::nullopt, unicodeLowercased(*name),
                           false, std::nullopt);
    // The node is built from the keyword before the next statement moves that keyword away, so
    // these two steps must keep their order.
    faces.addChild(std::make_shared<CatalogKeywordTreeNode>(keyword));
    // The key comes from the face's identifier and not from its name, so two faces both named
    // "Anna" keep separate entries.
    coordinator.setValue(capture_one_keyword_keys::faceKeywordDataKey(face.uuid()), std::move(keyword));
    return true;
}

} // namespace quor
