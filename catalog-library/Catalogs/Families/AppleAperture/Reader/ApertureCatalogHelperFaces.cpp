#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "core/Base/Error.h"
#include "database/Database.h"

#include <algorithm>

// The faces: Faces.db names the persons (RKFaceName, each with an integer face key) and holds every
// face region with the key of its person and its four corners (RKDetectedFace); Library.apdb records
// which persons are named in each version (RKVersionFaceContent). Regions marked ignored or rejected
// are never read.
//
// A region is the axis-aligned box of its four corners, whatever the master's rotation: the corners
// are stored turned with the image, and the box of the four is the same region at every quarter
// turn. The rotation itself is carried beside the rectangle for its consumers.
//
// Faces.db is optional: a library without the file has no faces, and every question answers
// nothing. A file that is there but could not be opened, or a failed read, is an error.
//
// What is kept (the persons, the named keys by master) is kept only after a read that succeeded, so
// a call after a failure reads again.

namespace quor {

namespace {

using namespace aperture_rows;

namespace fs = std::filesystem;

constexpr std::string_view namedPersons = "SELECT modelId, uuid, name, fullName, email, faceKey\n"
                                          "FROM RKFaceName";
constexpr std::string_view regionsOfPerson =
    "SELECT df.modelId, df.faceKey, df.confidence,\n"
    "df.masterUuid,\n"
    "df.topLeftX,df.topLeftY,df.topRightX,df.topRightY,df.bottomLeftX,df.bottomLeftY,df.bottomRightX,df."
    "bottomRightY,\n"
    "df.width, df.height\n"
    "FROM RKDetectedFace df\n"
    "LEFT JOIN RKFaceName fn ON df.faceKey = fn.faceKey\n"
    "WHERE df.ignore=0 AND df.rejected=0 AND df.faceKey = ?";
constexpr std::string_view regionsOfMaster =
    "SELECT df.modelId, df.faceKey, df.confidence, fn.name, fn.uuid,\n"
    "df.topLeftX,df.topLeftY,df.topRightX,df.topRightY,df.bottomLeftX,df.bottomLeftY,df.bottomRightX,df."
    "bottomRightY\n"
    "FROM RKDetectedFace df\n"
    "LEFT JOIN RKFaceName fn ON df.faceKey = fn.faceKey\n"
    "WHERE df.ignore=0 AND df.rejected=0 AND df.masterUuid = ?";
// The named persons of every version, by master: RKVersionFaceContent has no index on the master,
// so one statement per master would walk the whole table each time.
constexpr std::string_view namedFacesOfMasters = "SELECT ma.uuid, df.faceKey\n"
                                                 "FROM RKVersionFaceContent df\n"
                                                 "LEFT OUTER JOIN RKMaster ma ON ma.modelId = df.masterId\n"
                                                 "WHERE df.isNamed=1";

constexpr std::string_view notOpened = "Database could not be opened.";

// What a failed read of the faces says (the catalog's name and the error being handled), logged for
// `operation`. Called in a catch clause.
std::string loggedFailure(const std::string& catalogName, std::string_view operation) {
    std::string message = "Unable to retrieve the faces of the Aperture catalog '" + catalogName +
                          "' : " + describe(std::current_exception());
    QUOR_CATALOG_LOG(LogLevel::severe, operation, "{}", message);
    return message;
}

// The box of the region's four corners; nothing when a corner is missing.
std::optional<Rect> regionRect(const Row& row) {
    static constexpr std::string_view xs[] = {"topLeftX", "topRightX", "BottomLeftX", "BottomRightX"};
    static constexpr std::string_view ys[] = {"topLeftY", "topRightY", "BottomLeftY", "BottomRightY"};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const auto x = realColumn(row, xs[i]);
        const auto y = realColumn(row, ys[i]);
        if (!x || !y)
            return std::nullopt;
        minX = i == 0 ? *x : std::min(minX, *x);
        maxX = i == 0 ? *x : std::max(maxX, *x);
        minY = i == 0 ? *y : std::min(minY, *y);
        maxY = i == 0 ? *y : std::max(maxY, *y);
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

} // namespace

bool ApertureCatalogHelper::hasNoFacesDatabase() const {
    std::error_code error;
    return fs::symlink_status(libraryDatabaseUrl(ApertureLibraryFiles::faces), error).type() ==
           fs::file_type::not_found;
}

std::shared_ptr<DatabasePool> ApertureCatalogHelper::detectedFacesDatabase(std::string_view operation) const {
    auto database = _facesDatabase.load();
    if (!database && !hasNoFacesDatabase()) {
        QUOR_CATALOG_LOG(LogLevel::severe, operation, "Failed to open the Faces.apdb database.");
        throw CatalogError::cannotAccessDetectedFaces(std::string(notOpened));
    }
    return database;
}

void ApertureCatalogHelper::_buildFacesIfNeeded() {
    {
        std::lock_guard lock(_stateMutex);
        if (_photoFaces)
            return;
    }
    const auto database = _facesDatabase.load();
    if (!database && hasNoFacesDatabase()) {
        std::lock_guard lock(_stateMutex);
        _photoFaces.emplace();
        _facesUuid.emplace();
        return;
    }
    if (!database) {
        QUOR_CATALOG_LOG(LogLevel::severe, "_buildFacesIfNeeded()",
                         "Failed to open the Faces.apdb database. Returning an empty list of faces.");
        throw CatalogError::cannotAccessFaces(std::string(notOpened));
    }
    std::map<std::string, std::shared_ptr<ApertureFaceDefinition>> faces;
    std::map<std::int64_t, std::string> uuids;
    try {
        database->read([&](Database& db) {
            db.forEachRow(namedPersons, {}, [&](const Row& row) {
                const auto uuid = textColumn(row, "uuid");
                const auto name = textColumn(row, "name");
                const auto faceKey = integerColumn(row, "faceKey");
                if (!uuid || !name || !faceKey)
                    return;
                faces[*uuid] = std::make_shared<ApertureFaceDefinition>(
                    *uuid, *name, textColumn(row, "fullName"), textColumn(row, "email"), *faceKey);
                uuids[*faceKey] = *uuid;
            });
        });
    } catch (const std::exception&) {
        throw CatalogError::cannotAccessFaces(loggedFailure(getCatalogName(), "_buildFacesIfNeeded()"));
    }
    std::lock_guard lock(_stateMutex);
    _photoFaces = std::move(faces);
    _facesUuid = std::move(uuids);
}

HasFaces::Faces ApertureCatalogHelper::faces() {
    _buildFacesIfNeeded();
    std::lock_guard lock(_stateMutex);
    return kept_reads::valuesOf<Faces>(*_photoFaces);
}

std::shared_ptr<FaceDefinition> ApertureCatalogHelper::face(const std::string& uuid) {
    _buildFacesIfNeeded();
    std::lock_guard lock(_stateMutex);
    return kept_reads::valueIn(_photoFaces, uuid);
}

DetectedFaces ApertureCatalogHelper::detectedFaces(const FaceDefinition& face) {
    const auto* person = dynamic_cast<const ApertureFaceDefinition*>(&face);
    if (!person)
        throw CatalogError::unexpectedFaceDefinition();
    const auto database = detectedFacesDatabase("detectedFaces(for:)");
    if (!database)
        return {};
    // The masters are read before, outside the faces' read; a region of a master the reader does not
    // build (in the trash, a video) is left out.
    readMastersOnce();
    MasterMap mastersByUuid;
    {
        std::lock_guard lock(_stateMutex);
        if (_masterMap)
            mastersByUuid = *_masterMap;
    }
    DetectedFaces list;
    try {
        database->read([&](Database& db) {
            db.forEachRow(regionsOfPerson, StatementArguments{person->faceKey}, [&](const Row& row) {
                const auto masterUuid = textColumn(row, "masterUuid");
                if (!masterUuid)
                    return;
                const auto master = mastersByUuid.find(*masterUuid);
                if (master == mastersByUuid.end())
                    return;
                const auto rect = regionRect(row);
                if (!rect)
                    return;
                list.push_back(std::make_shared<ApertureDetectedFace>(*masterUuid, person->_uuid, *rect,
                                                                      master->second->_rotation.value_or(0),
                                                                      realColumn(row, "confidence")));
            });
        });
    } catch (const std::exception&) {
        throw CatalogError::cannotAccessDetectedFaces(loggedFailure(getCatalogName(), "detectedFaces(for:)"));
    }
    return list;
}

DetectedFaces ApertureCatalogHelper::detectedFacesInMaster(const MasterDefinition& master) {
    const auto database = detectedFacesDatabase("detectedFaces(inMaster:)");
    if (!database)
        return {};
    const std::string masterUuid = master.uuid();
    const std::int64_t rotation = master.rotation().value_or(0);
    DetectedFaces list;
    try {
        database->read([&](Database& db) {
            db.forEachRow(regionsOfMaster, StatementArguments{masterUuid}, [&](const Row& row) {
                const auto rect = regionRect(row);
                const auto person = textColumn(row, "uuid");
                // A region nobody was named in is no face of a person.
                if (!rect || !person)
                    return;
                list.push_back(std::make_shared<ApertureDetectedFace>(masterUuid, *person, *rect, rotation,
                                                                      realColumn(row, "confidence")));
            });
        });
    } catch (const std::exception&) {
        throw CatalogError::cannotAccessDetectedFaces(
            loggedFailure(getCatalogName(), "detectedFaces(inMaster:)"));
    }
    return list;
}

std::vector<std::string> ApertureCatalogHelper::detectedFaceUuidsInMaster(const MasterDefinition& master) {
    _buildFacesIfNeeded();
    const auto pool = dbQueue.load();
    if (!pool || (!_facesDatabase.load() && hasNoFacesDatabase()))
        return {};
    bool read = false;
    {
        std::lock_guard lock(_stateMutex);
        read = _namedFaceKeysByMaster.has_value();
    }
    if (!read) {
        std::map<std::string, std::set<std::int64_t>> keys;
        try {
            pool->read([&](Database& db) {
                db.forEachRow(namedFacesOfMasters, {}, [&](const Row& row) {
                    const auto masterUuid = textColumn(row, "uuid");
                    const auto faceKey = integerColumn(row, "faceKey");
                    if (masterUuid && faceKey)
                        keys[*masterUuid].insert(*faceKey);
                });
            });
        } catch (const std::exception&) {
            throw CatalogError::cannotAccessDetectedFaces(
                loggedFailure(getCatalogName(), "detectedFaceUuids(inMaster:)"));
        }
        std::lock_guard lock(_stateMutex);
        _namedFaceKeysByMaster = std::move(keys);
    }
    std::lock_guard lock(_stateMutex);
    std::set<std::string> uuids;
    if (const auto found = _namedFaceKeysByMaster->find(master.uuid());
        found != _namedFaceKeysByMaster->end())
        for (const auto key : found->second)
            if (const auto uuid = _facesUuid->find(key); uuid != _facesUuid->end())
                uuids.insert(uuid->second);
    return {uuids.begin(), uuids.end()};
}

} // namespace quor
