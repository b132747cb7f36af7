#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCollectionTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosTaskSupport.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <fmt/format.h>

#include <algorithm>

namespace quor {
namespace {

using namespace new_apple_photos_task;

constexpr std::string_view kTaskName = "NewApplePhotosCollectionCreationTask";
constexpr std::int64_t kPositionStep = 1024;

// value × 1024 (the join tables' ordering keys); a value beyond that range cannot be ordered.
std::int64_t orderingKey(std::int64_t value) {
    std::int64_t key = 0;
    if (__builtin_mul_overflow(value, kPositionStep, &key))
        throw DatabaseError::misuse(fmt::format("the ordering key of {} does not fit 64 bits", value));
    return key;
}

// When a member was taken, as the run writes it: its own date, else its master's (a version rarely
// carries one of its own), each only when it can be a date. The instant, as the album's dates hold.
std::optional<double> captureSeconds(const ConversionCoordinator& coordinator, const std::string& uuid) {
    const auto version = coordinator.source().version(uuid);
    if (!version)
        return std::nullopt;
    const auto masterUuid = version->masterUuid();
    const auto master = masterUuid ? coordinator.source().master(*masterUuid) : nullptr;
    // A version whose master the source does not hold is no photo of the run's.
    if (!master)
        return std::nullopt;
    const WrittenTime time = coordinator.written().of(*master).timeOf(*version);
    const auto instant = time.instant();
    if (!instant)
        return std::nullopt;
    return instant->timeIntervalSinceReferenceDate();
}

} // namespace

std::string NewApplePhotosCollectionTask::debugDescription() const {
    return "NewApplePhotosCollectionCreationTask for entity " +
           (catalogObject ? catalogObject->uuid() : "nil") + " ";
}

std::optional<TaskSubject> NewApplePhotosCollectionTask::subject(const SourceCatalog&) const {
    auto subject = task_subjects::collection(catalogObject.get());
    if (subject && role == Role::folder)
        subject->kind = TaskSubject::Kind::folder;
    return subject;
}

TaskResultPtr NewApplePhotosCollectionTask::runTask(Database& db, NewApplePhotosTaskContext& context,
                                                    TaskFilings& filings,
                                                    ConversionCoordinator& coordinator) {
    NewApplePhotosEntityFiler filer(context, filings);
    if (!getAndInsertCollection(db, coordinator, filer))
        return new_apple_photos_task::nothingWritten(kTaskName);
    return TaskResult::albums(true, isOriginalAlbum ? 1 : 0, isExtra ? 1 : 0);
}

std::string NewApplePhotosCollectionTask::albumReference(const std::string& uuid) {
    return uuid + "#album";
}

std::optional<GenericEntity>
NewApplePhotosCollectionTask::getAndInsertCollection(Database& db, ConversionCoordinator& coordinator,
                                                     NewApplePhotosEntityFiler& filer) const {
    if (!catalogObject)
        return std::nullopt;
    const auto root = db.fetchValue<std::int64_t>("SELECT Z_PK from ZGENERICALBUM WHERE ZKIND = 3999;");
    if (!root)
        return std::nullopt;
    std::int64_t parent = *root;
    const auto* organizable = dynamic_cast<const Organizable*>(catalogObject.get());
    if (organizable) {
        if (const auto parentUuid = organizable->parentUuid()) {
            const auto found = filer.generator.entity(*parentUuid, "ZGENERICALBUM");
            QUOR_CATALOG_LOG(LogLevel::debug, "getAndInsertCollection",
                             "detecting the Project parent for {}; found ID {} and project {} ",
                             catalogObject->uuid(), found ? found->id_local : -1, organizable->name());
            // A parent written by no earlier task leaves the row under the root folder.
            if (found)
                parent = found->id_local;
        }
    }
    const auto* album = dynamic_cast<const AlbumDefinition*>(catalogObject.get());
    const bool isFolder = dynamic_cast<const OrganizationFolder*>(catalogObject.get()) != nullptr;
    const bool isProject = dynamic_cast<const ProjectDefinition*>(catalogObject.get()) != nullptr;
    bool writeFolder = organizable && (isFolder || isProject) && !album;
    // An album that is a folder too becomes both: its folder holds what lies inside it, and its album,
    // beside that folder, holds its photos. The folder keeps the object's uuid, which its children look
    // up; an album whose folder was written is filed under a reference of its own, so that it never
    // replaces the folder.
    const bool both = organizable && (isFolder || isProject) && album && role != Role::asItIs;
    if (both)
        writeFolder = role == Role::folder;
    const bool besideItsFolder =
        both && !writeFolder && filer.generator.entity(catalogObject->uuid(), "ZGENERICALBUM").has_value();
    const std::string reference =
        besideItsFolder ? albumReference(catalogObject->uuid()) : catalogObject->uuid();
    const auto entity = filer.create(reference, "ZGENERICALBUM");
    if (!entity)
        return std::nullopt;

    if (writeFolder) {
        Album row;
        row.title = organizable->name();
        if (isFolder)
            row.orderNumber = organizable->orderNumber();
        row.parent = parent;
        row.entityType = entityNumber(filer.context, "Folder");
        // Photos keeps every folder, a project's included, as kind 4000; kind 2 would be an album.
        row.kind = 4000;
        createGenericAlbum(*entity, row, filer.context, db);
    } else if (album) {
        const auto members = album->versionUuids();
        // Only the members whose asset row is in the library join the album and count in it: the
        // passes file an asset's identity before its task runs, and a photo whose task wrote nothing
        // (its file could not be copied, its rows were refused) keeps that identity without a row.
        struct Member {
            std::int64_t position;
            std::int64_t asset;
        };
        std::vector<Member> written;
        std::int64_t position = 0;
        std::int64_t videos = 0;
        Album row;
        for (const auto& uuid : members) {
            // Every member counts, written or not, so the others keep their places.
            ++position;
            const auto asset = filer.generator.entity(uuid, "ZASSET");
            const auto kind = asset ? db.fetchValue<std::int64_t>("SELECT ZKIND FROM ZASSET WHERE Z_PK = ?",
                                                                  {DatabaseValue(asset->id_local)})
                                    : std::nullopt;
            if (!kind) {
                QUOR_CATALOG_LOG(LogLevel::warning, "getAndInsertCollection", "Not able to find asset for {}",
                                 uuid);
                continue;
            }
            if (written.empty())
                row.keyAsset = asset;
            if (*kind == 1)
                ++videos;
            written.push_back({position, asset->id_local});
            // Members without a capture date say nothing about when the album's pictures were taken.
            if (const auto date = captureSeconds(coordinator, uuid))
                row.dates.push_back(*date);
        }
        row.title = album->name();
        row.orderNumber = album->orderNumber();
        row.assetCount = static_cast<std::int64_t>(written.size());
        row.videoCount = videos;
        row.parent = parent;
        row.entityType = entityNumber(filer.context, "Album");
        createGenericAlbum(*entity, row, filer.context, db);

        const auto albumNumber = entityNumber(filer.context, "Album");
        const auto assetNumber = entityNumber(filer.context, "Asset");
        const auto sql =
            fmt::format("INSERT INTO Z_{0}ASSETS (Z_{0}ALBUMS, Z_{1}ASSETS, Z_FOK_{1}ASSETS) values "
                        "(?, ?, ?) ",
                        albumNumber, assetNumber);
        for (const auto& member : written)
            db.execute(sql, {DatabaseValue(entity->id_local), DatabaseValue(member.asset),
                             DatabaseValue(orderingKey(member.position))});
    }
    return entity;
}

void NewApplePhotosCollectionTask::createGenericAlbum(const GenericEntity& entity, const Album& album,
                                                      const NewApplePhotosTaskContext& context,
                                                      Database& db) {
    auto row = new_apple_photos_task::genericAlbumRow(entity, album.entityType, album.kind, album.assetCount,
                                                      album.videoCount);
    row.ZTITLE = album.title;
    row.Z_FOK_PARENTFOLDER = album.orderNumber;
    row.ZCREATIONDATE = Date::now().timeIntervalSinceReferenceDate();
    if (album.keyAsset)
        row.ZKEYASSET = album.keyAsset->id_local;
    row.ZPARENTFOLDER = album.parent;
    if (!album.dates.empty()) {
        row.ZSTARTDATE = *std::min_element(album.dates.begin(), album.dates.end());
        row.ZENDDATE = *std::max_element(album.dates.begin(), album.dates.end());
    }
    new_apple_photos_task::insertRecord(db, row);
    QUOR_CATALOG_LOG(LogLevel::debug, "createGenericAlbum",
                     "Inserting generic album #1 named {} with Z_PK: {} ", album.title.value_or(""),
                     entity.id_local);

    // The top-level album list (identifier 0) holds every album and folder of the library.
    const auto list = db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZALBUMLIST WHERE ZIDENTIFIER = ? LIMIT 1",
                                                  {DatabaseValue(std::int64_t{0})});
    if (!list) {
        QUOR_CATALOG_LOG(LogLevel::warning, "createGenericAlbum",
                         "The library has no top-level album list; {} is in none", entity.uuid);
        return;
    }
    const auto genericAlbum = entityNumber(context, "GenericAlbum");
    const auto albumList = context.entityNumber("AlbumList").value_or(2);
    db.execute(
        fmt::format("INSERT INTO Z_{0}ALBUMLISTS (Z_{0}ALBUMS, Z_{1}ALBUMLISTS, Z_FOK_{0}ALBUMS) values "
                    "(?, ? ,?) ",
                    genericAlbum, albumList),
        {DatabaseValue(entity.id_local), DatabaseValue(*list), DatabaseValue(orderingKey(entity.id_local))});
}

} // namespace quor
