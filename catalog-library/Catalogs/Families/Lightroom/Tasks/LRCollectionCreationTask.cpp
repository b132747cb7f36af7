/*
 * Writes one collection in a fixed order: identity, genealogy, collection row, label, change
 * counter, then members. The constructors copy what they need from the definitions, so runTask
 * looks up only what other tasks or passes leave in the coordinator: the parent's genealogy, the
 * registered album and the row ids of its versions. The identity's id_local ties the rows
 * together, and the genealogy is filed back under this collection's uuid for its children to
 * extend.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRCollectionCreationTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopWriters.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "database/Database.h"

#include <algorithm>
#include <cctype>

namespace quor {
namespace {

// Copies the entity by value, so the task holds no share in the definition's pointer; a null
// pointer becomes nullopt, which runTask reads as "make an identity" for the collection itself.
std::optional<AdobeLREntity> copied(const std::shared_ptr<AdobeLREntity>& entity) {
    return entity ? std::optional<AdobeLREntity>(*entity) : std::nullopt;
}

} // namespace

// Both public constructors delegate here. The template can stay in this source file because they
// are its only users. A null parent means top level and leaves both parent fields empty.
template <class Definition>
LRCollectionCreationTask::LRCollectionCreationTask(const Definition& definition,
                                                   const LightroomAlbumSetDefinition* parent, bool isExtra,
                                                   LRCollectionType collectionType)
    : uuid(definition.uuid()), entity(copied(definition.entity)), collectionName(definition.name()),
      parentCollectionId(parent ? std::optional<std::string>(parent->uuid()) : std::nullopt),
      parentEntity(parent ? copied(parent->entity) : std::nullopt), collectionType(collectionType),
      colorTag(definition.colorTag), isExtra(isExtra) {}

LRCollectionCreationTask::LRCollectionCreationTask(const LightroomAlbumSetDefinition& set,
                                                   const LightroomAlbumSetDefinition* parent, bool isExtra)
    : LRCollectionCreationTask(set, parent, isExtra, LRCollectionType::CollectionSet) {}

LRCollectionCreationTask::LRCollectionCreationTask(const LightroomAlbumDefinition& album,
                                                   const LightroomAlbumSetDefinition* parent, bool isExtra)
    : LRCollectionCreationTask(album, parent, isExtra, LRCollectionType::Collection) {}

std::optional<std::string> LRCollectionCreationTask::labelText(PhotoColorTag tag) {
    if (tag == PhotoColorTag::unset)
        return std::nullopt;
    // The develop settings' label of the tag, which a collection's rule names in lower case.
    std::string label = lightroom_develop::lightroomColorLabel(tag);
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return label;
}

TaskResultPtr LRCollectionCreationTask::runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                                                ConversionCoordinator& coordinator) {
    auto& generator = context.entityGenerator();
    // An identity the definition already carries is reused, so ids handed out earlier still match
    // this row; only a newly made one is filed for take-back.
    const AdobeLREntity identity =
        entity ? *entity
               : lr_filings::createEntity(filings, generator, collectionName, std::string("__Collections__"));

    std::string genealogy = genealogyPart(identity.id_local);
    if (parentCollectionId) {
        const CoordinatorDataKey<std::string> parentKey(
            ConversionCoordinator::dataKey(ConversionCoordinatorCategory::Genealogy, *parentCollectionId));
        // The parent's genealogy goes in front of this collection's own part, so a set A holding
        // set B holding album C gives C the parts A, B, C in that order. If none is filed, the own
        // part stands alone.
        if (const auto parentGenealogy = coordinator.value(parentKey))
            genealogy = *parentGenealogy + genealogy;
    }
    lr_filings::setText(filings, coordinator,
                        ConversionCoordinator::dataKey(ConversionCoordinatorCategory::Genealogy, uuid),
                        genealogy);

    // The parent column is NULL at top level and also when the parent definition carried no
    // entity.
    db.execute(insertQuery,
               {identity.id_local, lr_collection_type::rawValue(collectionType), genealogy, nullptr,
                collectionName, parentEntity ? DatabaseValue(parentEntity->id_local) : DatabaseValue(nullptr),
                0});

    if (colorTag && context.targetLibraryVersion != LRLibraryVersion::v8) {
        // An empty label still counts as a value here and gets a row; only unset yields none.
        if (const auto label = labelText(*colorTag)) {
            const auto labelEntity = generator.createUnfiledEntity();
            db.execute(changeLabelQuery,
                       {labelEntity.id_local, labelEntity.uuid, identity.id_local, *label, "Color"});
        }
    }

    db.execute(changeCounterQuery, {identity.id_local, context.nextChangeCount()});

    // An album that is not registered under this uuid simply gets no membership rows.
    if (const auto album = coordinator.registeredAlbum(uuid)) {
        std::int64_t position = 0;
        for (const auto& versionUuid : album->versionUuids()) {
            const auto image = coordinator.rowId(versionUuid);
            if (!image) {
                QUOR_CATALOG_LOG(LogLevel::error, "run(db:with:coordinator:)",
                                 "Unexpectedly found no local-id for version in coordinator for id {} when "
                                 "creating collection {} [ID:{}]",
                                 versionUuid, collectionName, uuid);
                // A version without a row id is logged and skipped, and the collection is still
                // written with the rest.
                continue;
            }
            // The change counter row names the membership row by this same id, so it is drawn once
            // and used in both inserts.
            const auto rowId = generator.nextId();
            db.execute(insertImagesQuery, {rowId, identity.id_local, *image, 0, position});
            db.execute(insertImagesChangeQuery,
                       {rowId, identity.id_local, *image, context.nextChangeCount()});
            // Advanced only after a row is written, so a skipped version leaves no gap: if the
            // second of three is skipped, the first and third get positions 0 and 1.
            ++position;
        }
    }

    // A collection passes 1 in just one of the two counts, chosen by isExtra; a set passes 0 in
    // both.
    if (collectionType == LRCollectionType::Collection)
        return TaskResult::albums(true, isExtra ? 0 : 1, isExtra ? 1 : 0);
    return TaskResult::albums(true, 0, 0);
}

} // namespace quor
