#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionRows.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordInsert.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "platform/Volumes/VolumeProvider.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>

namespace quor {
namespace {

constexpr std::string_view kPathOperation = "getAndInsertPathLocation";
constexpr std::string_view kMembershipOperation = "appendMasterToCatalogObject";

std::int64_t entityNumber(CaptureOneEntity entity) {
    return capture_one_entity::rawValue(entity);
}

// "/private/tmp…" and "/tmp…" are one folder.
std::string normalizedFolder(std::string_view folderPath) {
    std::string path = removingTrailingSlashes(folderPath);
    if (path.starts_with("/private/tmp"))
        path.erase(0, std::string_view("/private").size());
    return path;
}

// `prefix` is `path` or one of its whole-component ancestors.
bool holds(std::string_view prefix, std::string_view path) {
    if (prefix == "/")
        return path.starts_with("/");
    return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

double now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A membership row of whole numbers, bound straight into the connection's cached INSERT: every
// master writes two of them, and gathering them as a list of values first cost more than the rows.
void insertNumbers(Database& db, Database::SQLKey sql, std::initializer_list<std::int64_t> values) {
    capture_one_schema::detail::InsertStatement statement(db, sql);
    for (const std::int64_t value : values)
        statement.bind(value);
    statement.run();
}

} // namespace

CaptureOneEntityKey CaptureOneEntityKey::folderCollection(std::string_view folderPath) {
    std::string path(folderPath);
    if (path.starts_with("/private/tmp"))
        path.erase(0, std::string_view("/private").size());
    return CaptureOneEntityKey(path + "_FolderCollection");
}

CaptureOneEntityKey CaptureOneEntityKey::pathLocation(std::string_view path) {
    return CaptureOneEntityKey(std::string(path));
}

CaptureOneEntityKey CaptureOneEntityKey::imageInCollection(std::string_view catalogObjectUUID,
                                                           std::string_view masterUUID) {
    return CaptureOneEntityKey(std::string(catalogObjectUUID) + "|" + std::string(masterUUID));
}

namespace capture_one_rows {

std::optional<CaptureOneFolderPlace> folderPlace(std::string_view folderPath, const VolumeProvider& volumes) {
    const std::string path = normalizedFolder(folderPath);
    if (!path.starts_with("/"))
        return std::nullopt;
    std::optional<VolumeResourceValues> best;
    for (const auto& volume : volumes.mountedVolumes()) {
        const std::string mount = volume.mountPoint.string();
        if (holds(mount, path) && (!best || mount.size() > best->mountPoint.string().size()))
            best = volume;
    }
    if (!best)
        return std::nullopt;
    const std::string mount = best->mountPoint.string();
    CaptureOneFolderPlace place;
    place.macRoot = mount;
    if (mount == "/") {
        place.volume = "/";
        place.relativePath = removingLeadingSlashes(path);
    } else {
        place.volume =
            best->volumeName && !best->volumeName->empty() ? *best->volumeName : lastPathComponent(mount);
        // The mount point goes only as a leading whole-component prefix: a folder named like the
        // volume further down stays.
        place.relativePath = path.substr(mount.size());
    }
    return place;
}

std::pair<std::optional<GenericEntity>, std::optional<GenericEntity>>
getAndInsertPathLocation(Database& db, std::string_view folderPath, GenericEntityGenerator& generator,
                         TaskFilings& filings, const VolumeProvider& volumes, std::string_view package) {
    const std::string path = normalizedFolder(folderPath);
    const std::string packagePath = package.empty() ? std::string() : normalizedFolder(package);
    const bool inPackage = !packagePath.empty() && path != packagePath && holds(packagePath, path);
    // A folder written before is found without asking the volumes: every master of a folder comes
    // here, and listing the mounts costs more than the rows.
    const auto key = CaptureOneEntityKey::folderCollection(path);
    auto location = generator.entity(key, "ZPATHLOCATION");
    auto collection = generator.entity(key, "ZCOLLECTION");
    if (location && collection)
        return {location, collection};
    const auto place = inPackage ? std::optional<CaptureOneFolderPlace>(CaptureOneFolderPlace{
                                       {}, {}, path.substr(packagePath.size() + 1), true})
                                 : folderPlace(path, volumes);
    if (!place) {
        QUOR_CATALOG_LOG(
            LogLevel::error, kPathOperation,
            "Failed to initialize a volume for path={} in CaptureOne->doExport->getAndInsertPathLocation "
            "because of an unknown error.",
            path);
        return {};
    }
    const auto prefixes = pathPrefixes(path, true);
    if (!prefixes || prefixes->empty()) {
        QUOR_CATALOG_LOG(
            LogLevel::error, kPathOperation,
            "Failed to create parent paths for path={} in CaptureOne->doExport->getAndInsertPathLocation "
            "because of an unknown error.",
            path);
        return {};
    }
    // The parent first, with its own rows, so that ZPARENT always names a written collection; a
    // folder of the package has its parents in the package, and the package none.
    std::int64_t parentKey = 1;
    if (prefixes->size() >= 2 && (!inPackage || (*prefixes)[prefixes->size() - 2] != packagePath)) {
        const auto parent = getAndInsertPathLocation(db, (*prefixes)[prefixes->size() - 2], generator,
                                                     filings, volumes, package);
        if (!parent.second)
            return {};
        parentKey = parent.second->id_local;
    }
    location = generator.createEntity(key.reference(), "ZPATHLOCATION",
                                      place->inPackage ? std::optional<std::string>(inPackageLocation)
                                                       : std::nullopt);
    collection = generator.createEntity(key.reference(), "ZCOLLECTION", "ZCollection folderLocation=" + path);
    if (!location || !collection) {
        QUOR_CATALOG_LOG(LogLevel::error, kPathOperation,
                         "Failed to create entities in CaptureOne->doExport->getAndInsertPathLocation");
        return {};
    }
    filings.filed(generator, *location);
    filings.filed(generator, *collection);
    const double date = now();
    const bool written = database_task_frame::tolerated(
        db, kPathOperation,
        "Failed to write paths and collection info in CaptureOne->doExport->getAndInsertPathLocation because "
        "of "
        "error ",
        [&] {
            if (place->inPackage)
                db.execute(
                    "INSERT INTO ZPATHLOCATION (Z_ENT, Z_PK, ZWINROOT, ZMACROOT, ZRELATIVEPATH, "
                    "ZISRELATIVE, ZVOLUME, ZWINATTRIBUTE) VALUES (?, ?, NULL, NULL, ?, 1, NULL, NULL)",
                    {entityNumber(CaptureOneEntity::PathLocation), location->id_local, place->relativePath});
            else
                db.execute("INSERT INTO ZPATHLOCATION (Z_ENT, Z_PK, ZWINROOT, ZMACROOT, ZRELATIVEPATH, "
                           "ZISRELATIVE, ZVOLUME, "
                           "ZWINATTRIBUTE) VALUES (?, ?, NULL, ?, ?, 0, ?, NULL)",
                           {entityNumber(CaptureOneEntity::PathLocation), location->id_local, place->macRoot,
                            place->relativePath, place->volume});
            filings.insertedRow(db, "ZPATHLOCATION", location->id_local);
            db.execute(
                "INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZUUID, ZDATECREATED, ZDATEMODIFIED, ZSORTORDER, "
                "ZPARENT, ZPROJECT, "
                "ZFOLDERLOCATION) VALUES (?, ?, ?, ?, ?, 'filename', ?, 1, ?)",
                {entityNumber(CaptureOneEntity::CatalogFolderCollection), collection->id_local,
                 randomUUIDString(), date, date, parentKey, location->id_local});
            filings.insertedRow(db, "ZCOLLECTION", collection->id_local);
        });
    if (!written)
        return {};
    return {location, collection};
}

bool appendMasterToCatalogObject(const std::string& catalogObjectUUID,
                                 const std::optional<GenericEntity>& master, const std::string& masterUUID,
                                 const std::optional<GenericEntity>& collection,
                                 GenericEntityGenerator& generator, CaptureOneLibraryVersion version,
                                 Database& db, TaskFilings& filings) {
    if (!collection) {
        QUOR_CATALOG_LOG(LogLevel::error, kMembershipOperation,
                         "Cannot append a master {} to a nil collection identified by {}", masterUUID,
                         catalogObjectUUID);
        return false;
    }
    if (!master) {
        QUOR_CATALOG_LOG(LogLevel::error, kMembershipOperation,
                         "Cannot append a nil master identified {} to collection identified by {}",
                         masterUUID, catalogObjectUUID);
        return false;
    }
    const auto key = CaptureOneEntityKey::imageInCollection(catalogObjectUUID, masterUUID);
    // Generation 20 keeps album members in stacks; the later ones in ZIMAGEINCOLLECTION.
    const bool v21 = version != CaptureOneLibraryVersion::v20;
    const std::string first = v21 ? "ZIMAGEINCOLLECTION" : "ZSTACK";
    if (generator.entity(key, first))
        return true;
    // The membership is a step the task goes on without: its identity goes at once when its rows do not.
    StepFilings step(kMembershipOperation);
    const auto pair = generator.createEntity(key.reference(), first);
    step.filed(generator, *pair);
    // The second row is only ever found through the first: its key is drawn from its table's counter
    // without filing an entity.
    static const std::string properties("ZIMAGEINCOLLECTIONPROPERTIES"), link("ZSTACKIMAGELINK");
    const std::int64_t secondKey = generator.nextLocalId(v21 ? properties : link);
    // Both rows or neither. Each insert is whole or nothing by itself, so a refused second row only
    // needs the first one taken back: cheaper than a savepoint of its own around every membership.
    // The failure's text is only read when a row is refused; it is put together in a buffer the
    // thread keeps, not in a fresh text for every master.
    thread_local std::string message;
    message.assign("Failed to link master ")
        .append(masterUUID)
        .append(" to the collection ")
        .append(catalogObjectUUID)
        .append(" info in CaptureOne->doExport->getAndInsertCollection because of error ");
    static const auto insertImageInCollection = Database::keyOf(
        "INSERT INTO ZIMAGEINCOLLECTION (Z_ENT, Z_PK, ZCOLLECTION, ZIMAGE) VALUES (?, ?, ?, ?)");
    static const auto insertStack =
        Database::keyOf("INSERT INTO ZSTACK (Z_ENT, Z_PK, ZINDEX, ZOUTLINE, ZSORTORDER, ZCOLLECTION, "
                        "ZPICKEDIMAGE) "
                        "VALUES (?, ?, NULL, 'Expanded', 'filename', ?, ?)");
    static const auto insertProperties = Database::keyOf(
        "INSERT INTO ZIMAGEINCOLLECTIONPROPERTIES (Z_ENT, Z_PK, ZCOLLECTION, ZIMAGE, ZCOLLAPSED, "
        "ZMANUALSORTINDEX) VALUES (?, ?, ?, ?, 0, NULL)");
    static const auto insertStackLink = Database::keyOf(
        "INSERT INTO ZSTACKIMAGELINK (Z_ENT, Z_PK, ZINDEX, ZIMAGE, ZSTACK) VALUES (?, ?, 127, ?, ?)");
    const auto writeFirst = [&] {
        if (v21)
            insertNumbers(db, insertImageInCollection,
                          {entityNumber(CaptureOneEntity::ImageInCollection), pair->id_local,
                           collection->id_local, master->id_local});
        else
            insertNumbers(db, insertStack,
                          {entityNumber(CaptureOneEntity::Stack), pair->id_local, collection->id_local,
                           master->id_local});
    };
    const auto writeSecond = [&] {
        if (v21)
            insertNumbers(db, insertProperties,
                          {entityNumber(CaptureOneEntity::ImageInCollectionProperties), secondKey,
                           collection->id_local, master->id_local});
        else
            insertNumbers(db, insertStackLink,
                          {entityNumber(CaptureOneEntity::StackImageLink), secondKey, master->id_local,
                           pair->id_local});
    };
    // By reference: the step is then held without an allocation of its own.
    const bool firstWritten =
        database_task_frame::tolerated(db, kMembershipOperation, message, std::cref(writeFirst));
    const bool written = firstWritten && database_task_frame::tolerated(db, kMembershipOperation, message,
                                                                        std::cref(writeSecond));
    if (!written) {
        // A first row that cannot be taken back throws: the run must not go on with half a pair.
        if (firstWritten)
            db.execute(v21 ? "DELETE FROM ZIMAGEINCOLLECTION WHERE Z_PK = ?"
                           : "DELETE FROM ZSTACK WHERE Z_PK = ?",
                       {pair->id_local});
        return false;
    }
    step.keep(filings);
    filings.insertedRow(db, v21 ? std::string_view("ZIMAGEINCOLLECTION") : std::string_view("ZSTACK"),
                        pair->id_local);
    filings.insertedRow(
        db, v21 ? std::string_view("ZIMAGEINCOLLECTIONPROPERTIES") : std::string_view("ZSTACKIMAGELINK"),
        secondKey);
    return true;
}

} // namespace capture_one_rows
} // namespace quor
