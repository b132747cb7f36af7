/*
 * Opens an Apple Photos library and preloads the lookup tables that later reads need: entity
 * numbers, schema, albums, assets, import sessions, keywords, root folder, volumes and faces.
 * `performLoad` first reads the store metadata, the entity numbers and the schema, and gives up
 * when one of these reads fails. The remaining steps take their statements from that schema, and a
 * failing one leaves a read issue instead of ending the load. Steps gather rows in local
 * containers and store them under `_cacheMutex`; the accessors return copies taken through the
 * same mutex, so what a caller holds does not change beneath it.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseCopyDecision.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseReaderMaker.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/DateOperations.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/PropertyList/PropertyList.h"

#include <cmath>
#include <exception>
#include <limits>
#include <span>
#include <utility>

// Construction, the library's files, the load and its caches.

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPerformLoad = "performLoad(withHint:)";
constexpr std::string_view kLoadPK = "loadPK(database:)";
using Q = NewApplePhotosSQLQueries;

const std::string kPKFailure =
    "The catalog database could not be accessed as expected when loading the catalog primary keys.";

// Runs `read`, then `store` whether the read ended or failed: what a failing step read before its
// failure is kept.
template <class Map>
void mergeInto(Map& cache, Map& read) {
    // Moved whole when the cache is empty (the load's usual case); a key read again is overwritten.
    if (cache.empty()) {
        cache = std::move(read);
        return;
    }
    // Entries that were not read again stay: a cache of A=1, B=2 merged with B=5 ends as A=1, B=5.
    // The values are moved out, so `read` is not to be used afterwards.
    for (auto& [key, value] : read)
        cache.insert_or_assign(key, std::move(value));
}

// `store` runs once on either path and takes the cache lock itself, so `read` works without it. If
// a read fails after 300 of 500 rows, those 300 are stored and the failure still travels on to
// `runStep`, which reports it.
template <class Read, class Store>
void readThenStore(Read&& read, Store&& store) {
    try {
        read();
    } catch (...) {
        store();
        throw;
    }
    store();
}

// Each row's uuid and key (the column `keyColumn`), handed to `put`; a row lacking either is left out.
template <class Put>
void forEachUuidAndKey(Database& db, const std::string& sql, const StatementArguments& arguments,
                       std::string_view keyColumn, Put&& put) {
    db.forEachRow(sql, arguments, [&](const Row& row) {
        // In the statements' order (the key first), so that each name is found without a search.
        const auto key = row.get<std::optional<std::int64_t>>(keyColumn);
        // Not const, so that the text can be moved into the cache instead of copied.
        auto uuid = row.get<std::optional<std::string>>("uuid");
        if (uuid && key)
            put(std::move(*uuid), *key);
    });
}

// A number of the property list as a single-precision value (integers and reals alike).
std::optional<float> plistNumber(const PropertyValue& dictionary, std::string_view key) {
    // A missing key and a value of another type, such as a string, both give nothing. Single
    // precision holds whole numbers exactly up to 16,777,216, so a model version such as 15301
    // passes unchanged.
    const PropertyValue* value = dictionary.find(key);
    if (value == nullptr)
        return std::nullopt;
    if (value->isInt())
        return static_cast<float>(value->intValue());
    if (value->isReal())
        return static_cast<float>(value->realValue());
    return std::nullopt;
}

// The text is looked up at the first call and kept in a static, so later calls return the same
// string by reference.
const std::string& failedToDetermineVersion() {
    static const std::string text =
        localized("CatalogError.FailedToDetermineVersion.localizedDescription",
                  "Error thrown when the catalog version cannot be determined.",
                  "The version of the Apple Photos library cannot be determined.");
    return text;
}

} // namespace

// MARK: Values

std::optional<NewApplePhotosCatalogPlist>
NewApplePhotosCatalogPlist::decode(std::span<const std::uint8_t> bytes) {
    // Bytes that cannot be parsed, exceed the limit or hold something other than a dictionary all
    // give nothing, with no exception for the caller to handle. A dictionary lacking the keys
    // below still decodes, with those fields empty, so a readable property list may still carry no
    // model version.
    try {
        PropertyListLimits limits;
        limits.maxSize = maximumSize;
        const PropertyValue plist = PropertyList::read(bytes, limits);
        if (!plist.isDictionary())
            return std::nullopt;
        NewApplePhotosCatalogPlist decoded;
        decoded.PLModelVersion = plistNumber(plist, "PLModelVersion");
        decoded.NSPersistenceFrameworkVersion = plistNumber(plist, "NSPersistenceFrameworkVersion");
        // The type is checked before the text is taken, so a store type that is no string leaves
        // the field empty and the rest usable.
        if (const PropertyValue* type = plist.find("NSStoreType"); type != nullptr && type->isString())
            decoded.NSStoreType = type->stringValue();
        return decoded;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

NewApplePhotosDetectedFace::NewApplePhotosDetectedFace(std::int64_t modelId, std::string masterId,
                                                       std::string faceUuid, Rect rect, std::int64_t rotation,
                                                       std::optional<double> confidence)
    : _modelId(modelId), _masterId(std::move(masterId)), _faceUuid(std::move(faceUuid)), _rect(rect),
      _rotation(rotation), _confidence(confidence) {}

std::int64_t NewApplePhotosDetectedFace::rotation(std::optional<std::int64_t> orientation) {
    // The eight EXIF orientations in code order; the mirrored ones turn as their unmirrored twins.
    static constexpr std::array<std::int64_t, 8> rotations{0, 0, 180, 180, 90, 90, 270, 270};
    // EXIF codes count from 1 and the table from 0, so the range test has to come before the
    // subtraction. Code 6 reads index 5 and gives 90, code 8 reads index 7 and gives 270; an
    // absent or unknown code counts as upright.
    if (!orientation || *orientation < 1 || *orientation > 8)
        return 0;
    return rotations[static_cast<std::size_t>(*orientation - 1)];
}

// The range is half open: the earliest date is accepted and the latest refused. NaN and infinities
// are refused by the finite test, since NaN would pass both comparisons.
std::optional<Date> NewApplePhotosCatalogHelper::storedDate(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds < earliestStoredDate || *seconds >= latestStoredDate)
        return std::nullopt;
    return Date::sinceReferenceDate(*seconds);
}

std::optional<Date>
NewApplePhotosCatalogHelper::localCaptureDate(const std::optional<DatabaseValue>& dateCreated,
                                              const std::optional<DatabaseValue>& timeZoneOffset) {
    const auto stored = new_apple_photos_reader::numberOf(dateCreated);
    if (!stored)
        return std::nullopt;
    const auto offset = new_apple_photos_reader::numberOf(timeZoneOffset);
    // Written as a negated "less than" so that NaN takes this branch too, along with offsets of a
    // whole day or more. The date is then returned without a shift. The bound also ensures that
    // the cast to 32 bits below fits; an offset of 19800.7 seconds is used as 19800.
    if (!offset || !(std::fabs(*offset) < 86400.0))
        return Date::sinceReferenceDate(*stored);
    return capture_dates::wallClockAt(Date::sinceReferenceDate(*stored),
                                      static_cast<std::int32_t>(std::trunc(*offset)));
}

// MARK: Construction and files

CatalogReaderMaker NewApplePhotosCatalogHelper::maker() {
    return databaseReaderMaker<NewApplePhotosCatalogHelper>("Apple Photos library");
}

// The schema and the keyword manager start as empty objects, not null pointers, so the steps and
// accessors can use them before anything has been loaded.
NewApplePhotosCatalogHelper::NewApplePhotosCatalogHelper()
    : _schema(std::make_shared<const NewApplePhotosSchema>()), _kwm(std::make_shared<KeywordManager>()) {}

NewApplePhotosCatalogHelper::~NewApplePhotosCatalogHelper() = default;

std::optional<fs::path> NewApplePhotosCatalogHelper::mainDatabaseUrl() const {
    return catalogUrl / "database" / "Photos.sqlite";
}

// SQLite keeps committed changes in this write-ahead log until they are moved into the main file,
// so the main file alone may lack the latest ones.
std::optional<fs::path> NewApplePhotosCatalogHelper::walDatabaseUrl() const {
    return catalogUrl / "database" / "Photos.sqlite-wal";
}

std::optional<fs::path> NewApplePhotosCatalogHelper::lockFileUrl() const {
    return catalogUrl / "database" / "Photos.sqlite.lock";
}

// The question whether the library is open is passed as a function, so it is asked only if the
// decision calls for it.
bool NewApplePhotosCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) {
    return database_copy::readsCopy(hint, [this] { return isCurrentlyOpenInApp(); });
}

// Only the last extension is dropped: "Trip.2019.photoslibrary" gives "Trip.2019". The name serves
// the log and issue texts.
std::string NewApplePhotosCatalogHelper::getCatalogName() const {
    return catalogUrl.stem().string();
}

fs::path NewApplePhotosCatalogHelper::catalogRendersUrl() const {
    return catalogUrl / "resources" / "renders";
}

fs::path NewApplePhotosCatalogHelper::catalogDerivativesUrl() const {
    return catalogUrl / "resources" / "derivatives";
}

fs::path NewApplePhotosCatalogHelper::catalogOriginalsUrl() const {
    return catalogUrl / "originals";
}

// These masters lie under `resources/derivatives`, apart from the folder that
// `catalogOriginalsUrl` gives.
fs::path NewApplePhotosCatalogHelper::catalogMastersUrl() const {
    return catalogDerivativesUrl() / "masters";
}

// MARK: Caches

std::map<std::string, std::int64_t> NewApplePhotosCatalogHelper::pk() const {
    return kept_reads::copyOf(_cacheMutex, _pk);
}

// An entity that is not in the table gives -1, the same answer as the schema's `entityNumber`.
// Before the entity numbers are loaded, that is the answer for every entity.
std::int64_t NewApplePhotosCatalogHelper::entityPK(NewApplePhotosEntity entity) const {
    std::lock_guard lock(_cacheMutex);
    const auto found = _pk.find(std::string(new_apple_photos_entity::name(entity)));
    return found == _pk.end() ? -1 : found->second;
}

std::optional<NewApplePhotosCatalogPlist> NewApplePhotosCatalogHelper::catalogPList() const {
    return kept_reads::copyOf(_cacheMutex, _catalogPList);
}

std::optional<SemanticVersion> NewApplePhotosCatalogHelper::libraryModelVersion() const {
    const auto plist = catalogPList();
    if (!plist || !plist->PLModelVersion)
        return std::nullopt;
    // The stored single-precision number is widened first, so that the range test and the division
    // work in double precision.
    const double value = *plist->PLModelVersion;
    // Converted to integers: a value that is no finite number in the 64-bit range has no version.
    if (!std::isfinite(value) || value < 0.0 || value >= 9.0e18)
        return std::nullopt;
    // The number packs both parts as thousands and remainder: 15301 gives major 15 and minor 301.
    // A fraction is dropped.
    SemanticVersion version;
    version.major = static_cast<std::uint64_t>(std::floor(value / 1000.0));
    version.minor = static_cast<std::uint64_t>(std::trunc(value)) % 1000;
    version.patch = 0;
    return version;
}

// The limit falls between 14999 and 15000. An unknown version answers false, so `loadKeywords`
// then picks the statement for the older form.
bool NewApplePhotosCatalogHelper::isMontereyLibrary() const {
    const auto version = libraryModelVersion();
    return version && version->major > 14;
}

// The caller gets shared ownership of an immutable value, so a schema it holds stays usable even
// if a later load puts another in its place.
std::shared_ptr<const NewApplePhotosSchema> NewApplePhotosCatalogHelper::schema() const {
    return kept_reads::copyOf(_cacheMutex, _schema);
}

std::map<std::string, std::int64_t> NewApplePhotosCatalogHelper::albumUUIDToPK() const {
    return kept_reads::copyOf(_cacheMutex, _albumUUIDToPKCache);
}

// The whole map is copied on each call, so a caller with many uuids to look up does better to
// fetch it once and keep it.
std::map<std::string, std::int64_t> NewApplePhotosCatalogHelper::imageAssetsUUIDToPK() const {
    return kept_reads::copyOf(_cacheMutex, _imageAssetsUUIDToPKCache);
}

std::map<std::string, std::int64_t> NewApplePhotosCatalogHelper::videoAssetsUUIDToPK() const {
    return kept_reads::copyOf(_cacheMutex, _videoAssetsUUIDToPKCache);
}

std::map<std::int64_t, std::string> NewApplePhotosCatalogHelper::sessionPKToUUID() const {
    return kept_reads::copyOf(_cacheMutex, _sessionPKToUUIDCache);
}

std::optional<std::int64_t> NewApplePhotosCatalogHelper::rootStructureNodePK() const {
    return kept_reads::copyOf(_cacheMutex, _rooStructureNodePK);
}

std::shared_ptr<KeywordManager> NewApplePhotosCatalogHelper::loadedKeywords() const {
    return kept_reads::copyOf(_cacheMutex, _kwm);
}

std::map<std::int64_t, std::optional<std::int64_t>>
NewApplePhotosCatalogHelper::keywordReferenceCounts() const {
    return kept_reads::copyOf(_cacheMutex, _keywordReferenceCounts);
}

std::map<std::string, std::shared_ptr<NewApplePhotosFileVolume>>
NewApplePhotosCatalogHelper::fileVolumes() const {
    return kept_reads::copyOf(_cacheMutex, _fileVolumes);
}

// The key is the face's `masterId`, the uuid of its asset. The map and its lists are copied, while
// the faces themselves are shared with the cache.
std::map<std::string, std::vector<std::shared_ptr<NewApplePhotosDetectedFace>>>
NewApplePhotosCatalogHelper::detectedFacesByAsset() const {
    return kept_reads::copyOf(_cacheMutex, _detectedFaces);
}

std::vector<CatalogReadIssue> NewApplePhotosCatalogHelper::readIssues() const {
    return kept_reads::copyOf(_cacheMutex, _readIssues);
}

// A catalog error's own payload is preferred, since it is the sentence written for this failure;
// other errors get the general description.
std::string NewApplePhotosCatalogHelper::failureText(std::exception_ptr failure) {
    if (const auto error = errorAs<CatalogError>(failure); error && error->payload())
        return *error->payload();
    return describe(failure);
}

// Takes the cache lock itself, so callers add an issue only while they do not hold it.
void NewApplePhotosCatalogHelper::addReadIssue(std::string description) {
    std::lock_guard lock(_cacheMutex);
    _readIssues.push_back({std::move(description)});
}

// MARK: Load

std::map<std::string, std::int64_t> NewApplePhotosCatalogHelper::loadPK(Database& db) {
    // Unlike the later steps, a failure here discards what was read: a partial table would make a
    // present entity look absent. If a name occurs twice the later row wins, and a row lacking its
    // name or number is left out.
    std::map<std::string, std::int64_t> pk;
    try {
        db.forEachRow(new_apple_photos_sql::rawValue(Q::allPKs), {}, [&](const Row& row) {
            const auto entity = row.get<std::optional<std::int64_t>>("entity");
            const auto name = row.get<std::optional<std::string>>("name");
            if (entity && name)
                pk[*name] = *entity;
        });
    } catch (const std::exception& failure) {
        // The database's own message goes only to the log; the error thrown carries the fixed
        // text.
        QUOR_CATALOG_LOG(LogLevel::severe, kLoadPK, "Unable to read the entity numbers: {}", failure.what());
        throw CatalogError::cannotLoad(kPKFailure);
    }
    return pk;
}

// Runs one step inside a read access of its own. Success gives nothing; a failure gives the text
// to list as a read issue, made of the prefix, the library's name and the reason. Only exceptions
// derived from `std::exception` are turned into text, and others pass through to `performLoad`.
template <class F>
std::optional<std::string> NewApplePhotosCatalogHelper::runStep(DatabasePool& pool,
                                                                std::string_view startText,
                                                                std::string_view failurePrefix, F&& step) {
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "{}", startText);
    try {
        pool.read([&](Database& db) { step(db); });
        return std::nullopt;
    } catch (const std::exception&) {
        std::string text = fmt::format("{} '{}' : {}", failurePrefix, getCatalogName(),
                                       failureText(std::current_exception()));
        QUOR_CATALOG_LOG(LogLevel::severe, kPerformLoad, "{}", text);
        return text;
    }
}

bool NewApplePhotosCatalogHelper::performLoad(CatalogLoadingHint hint) {
    // The base class opens the database, and nothing below makes sense before that.
    if (!GRDBDatabaseCatalogHelper::performLoad(hint))
        return false;
    const auto pool = dbQueue.load();
    // Without an open pool there is nothing to preload, and the load still counts as successful.
    if (!pool)
        return true;
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "Starting to preload the Apple Photos catalog...");
    const std::string name = getCatalogName();

    // The store metadata, the entity numbers and the schema: a library read without them would be
    // misread, so a failure here ends the load and closes the database (a later Load() answers false).
    try {
        QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the catalog Plist");
        // Only a failing read or a null value ends the load here. A missing row, or metadata that
        // is too long or unreadable, leaves the version unknown, and `loadCatalogPlist` returns
        // normally.
        try {
            pool->read([&](Database& db) { loadCatalogPlist(db); });
        } catch (const std::exception&) {
            QUOR_CATALOG_LOG(LogLevel::severe, kPerformLoad,
                             "Cannot reliably determine the version of the catalog for the Apple Photos "
                             "catalog '{}' : {}",
                             name, failureText(std::current_exception()));
            throw CatalogError::cannotLoad(failedToDetermineVersion());
        }
        QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the catalog Plist - Done");

        QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the catalog PKs");
        try {
            auto pk = pool->read([](Database& db) { return loadPK(db); });
            // The lock is taken after the read has finished, so accessors never wait for the
            // database, only for the move.
            std::lock_guard lock(_cacheMutex);
            _pk = std::move(pk);
        } catch (const std::exception&) {
            QUOR_CATALOG_LOG(LogLevel::severe, kPerformLoad,
                             "Unable to load the PK for the Apple Photos catalog. Aboprting. Error was : {}",
                             failureText(std::current_exception()));
            throw CatalogError::cannotLoad(kPKFailure);
        }
        QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the catalog PKs - Done");

        std::shared_ptr<const NewApplePhotosSchema> schema;
        try {
            schema = std::make_shared<const NewApplePhotosSchema>(
                pool->read([](Database& db) { return NewApplePhotosSchema::resolve(db); }));
        } catch (const std::exception&) {
            // This error keeps the reason in its text, unlike the two before it, because the
            // reason names what the library lacks.
            const std::string text = fmt::format("The Apple Photos library '{}' cannot be read: {}", name,
                                                 failureText(std::current_exception()));
            QUOR_CATALOG_LOG(LogLevel::severe, kPerformLoad, "{}", text);
            throw CatalogError::cannotLoad(text);
        }
        // Every asset scan joins the additional attributes (the original file name and size, the
        // edited IPTC): without the table no photo can be read, which is no library of zero photos.
        if (!pool->read([](Database& db) { return db.tableExists("ZADDITIONALASSETATTRIBUTES"); })) {
            const std::string text =
                fmt::format("The Apple Photos library '{}' cannot be read: it has no table "
                            "ZADDITIONALASSETATTRIBUTES, which holds its photos' file names and sizes.",
                            name);
            QUOR_CATALOG_LOG(LogLevel::severe, kPerformLoad, "{}", text);
            throw CatalogError::cannotLoad(text);
        }
        {
            // The lock has its own block because it must be released before the loop below:
            // `addReadIssue` takes the same mutex. The schema must be in place before the steps
            // run, since they fetch their statements through `schema()`.
            std::lock_guard lock(_cacheMutex);
            _schema = schema;
        }
        // Each missing role is reported once here, which is why `loadKeywords` and
        // `loadDetectedFaces` can return silently when their statement has no text.
        for (const auto& role : schema->unresolved()) {
            const std::string text =
                fmt::format("The Apple Photos library '{}' has no {} ({}): what needs it is not read.", name,
                            new_apple_photos_schema_role::description(role.role), role.reason);
            QUOR_CATALOG_LOG(LogLevel::warning, kPerformLoad, "{}", text);
            addReadIssue(text);
        }
    } catch (...) {
        unLoad();
        throw;
    }

    // The steps after the schema, in order: a step that fails is noted and the next runs.
    struct LoadStep {
        std::string_view startText;
        std::string_view failurePrefix;
        // The steps share one signature, so the table can hold them as member pointers and `run`
        // can treat them alike.
        void (NewApplePhotosCatalogHelper::*load)(Database&);
    };
    // The detected faces must remain the last entry: the code below takes the last element for the
    // separate connection and runs the others in a loop. A new step belongs before it.
    static constexpr LoadStep steps[]{
        {"- loading the albums Ids", "Unable to load the album cache for the Apple Photos catalog",
         &NewApplePhotosCatalogHelper::loadAlbums},
        {"- loading the assets Ids", "Unable to load the assets cache for the Apple Photos catalog",
         &NewApplePhotosCatalogHelper::loadAssets},
        {"- loading the import sessions Ids",
         "Unable to load the import sessions cache for the Apple Photos catalog",
         &NewApplePhotosCatalogHelper::loadImportSessions},
        {"- loading the keywords", "Unable to load the keywords cache for the Apple Photos catalog",
         &NewApplePhotosCatalogHelper::loadKeywords},
        {"- loading the album root folders",
         "Failed to find the root structure PK for the Apple Photos catalog",
         &NewApplePhotosCatalogHelper::loadRootFolder},
        {"- loading the catalog volumes", "Error while retrieving the Volumes of the Apple Photos catalog",
         &NewApplePhotosCatalogHelper::loadVolumes},
        {"- loading the detected faces", "Unable to lookup face detections in",
         &NewApplePhotosCatalogHelper::loadDetectedFaces},
    };
    // Captures by reference and is used from the queued block too, so this function must not
    // return before that block has ended.
    const auto run = [&](const LoadStep& step) {
        return runStep(*pool, step.startText, step.failurePrefix,
                       [&](Database& db) { (this->*step.load)(db); });
    };
    // The detected faces (a join over every face and its asset) are read on a connection of their
    // own while the other steps run one after the other: each step reads its own snapshot anyway,
    // and keeps what it read under the cache's lock. Their issue is still listed last.
    const LoadStep& faces = steps[std::size(steps) - 1];
    // The queued block writes these two and this thread reads them only after `group.wait()`, so
    // they need no lock.
    std::optional<std::string> facesIssue;
    std::exception_ptr facesFailure;
    DispatchGroup group;
    DispatchQueue::global(QualityOfService::userInitiated).async(group, [&] {
        try {
            facesIssue = run(faces);
        } catch (...) {
            // An exception must not leave the queued block, so it is kept and thrown again on the
            // loading thread after the wait.
            facesFailure = std::current_exception();
        }
    });
    try {
        for (const LoadStep& step : std::span(steps).first(std::size(steps) - 1))
            if (auto issue = run(step))
                addReadIssue(std::move(*issue));
    } catch (...) {
        // The wait comes before the rethrow because the block still uses local variables of this
        // function, which unwinding would destroy.
        group.wait();
        throw;
    }
    group.wait();
    // Set only by what `runStep` did not turn into text, such as an exception not derived from
    // `std::exception`.
    if (facesFailure)
        std::rethrow_exception(facesFailure);
    if (facesIssue)
        addReadIssue(std::move(*facesIssue));
    // Failed steps do not change the answer: a caller that needs to know whether the caches are
    // complete has to look at `readIssues()`.
    return true;
}

// Four outcomes are kept apart. No row leaves the stored metadata as it was and returns; a null
// value throws, which ends the load; a value that is too long or cannot be decoded is noted as an
// issue, and the load goes on; a readable one is stored.
void NewApplePhotosCatalogHelper::loadCatalogPlist(Database& db) {
    // The stored length is asked before the value is read, so that a hostile length is never read
    // into memory.
    const auto length = db.fetchValue<std::int64_t>("SELECT length(Z_PLIST) FROM Z_METADATA LIMIT 1");
    bool found = false;
    bool tooLong = false;
    std::optional<NewApplePhotosCatalogPlist> plist;
    db.forEachRow(new_apple_photos_sql::rawValue(Q::catalogUUIDQuery), {}, [&](const Row& row) {
        found = true;
        if (row.isNull("plist")) {
            QUOR_CATALOG_LOG(LogLevel::severe, kPerformLoad,
                             "Cannot reliably determine the version of the catalog");
            throw CatalogError::cannotLoad(failedToDetermineVersion());
        }
        // Tested before the value is fetched below. The refused size is remembered in `tooLong`,
        // so that the message can tell this case from an undecodable value.
        if (length && *length > static_cast<std::int64_t>(NewApplePhotosCatalogPlist::maximumSize)) {
            tooLong = true;
            return false;
        }
        const auto bytes = row.get<Bytes>("plist");
        plist = NewApplePhotosCatalogPlist::decode(bytes);
        return false;
    });
    if (!found)
        return;
    {
        // Stored even when decoding gave nothing, so that metadata from an earlier load does not
        // stand in for this library's. The block ends the lock before `addReadIssue` needs it.
        std::lock_guard lock(_cacheMutex);
        _catalogPList = plist;
    }
    // `tooLong` is set only when a length was read, so the first text may dereference `length`.
    if (tooLong || !plist) {
        const std::string text =
            tooLong
                ? fmt::format("The store metadata of the Apple Photos library '{}' is {} bytes long, more "
                              "than the {} read: the library's model version is unknown.",
                              getCatalogName(), *length, NewApplePhotosCatalogPlist::maximumSize)
                : fmt::format("The store metadata of the Apple Photos library '{}' is no property list that "
                              "can be read: the library's model version is unknown.",
                              getCatalogName());
        QUOR_CATALOG_LOG(LogLevel::warning, kPerformLoad, "{}", text);
        addReadIssue(text);
    }
}

// Maps each album's uuid to its row key. The statement's text and the entity number are fetched
// before the first row is read, so `entityPK` has already released the lock by then. If the
// statement has no text, `text()` throws, and `runStep` turns that into a read issue.
void NewApplePhotosCatalogHelper::loadAlbums(Database& db) {
    std::map<std::string, std::int64_t> albums;
    readThenStore(
        [&] {
            forEachUuidAndKey(db, schema()->text(Q::allAlbums), {entityPK(NewApplePhotosEntity::Album)},
                              "modelId",
                              [&](std::string uuid, std::int64_t key) { albums[std::move(uuid)] = key; });
        },
        [&] {
            std::lock_guard lock(_cacheMutex);
            mergeInto(_albumUUIDToPKCache, albums);
        });
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the albums Ids - Done");
}

void NewApplePhotosCatalogHelper::loadAssets(Database& db) {
    std::map<std::string, std::int64_t> images;
    std::map<std::string, std::int64_t> videos;
    // One reader serves both statements, which differ only in the text and in the map they fill.
    const auto read = [&](Q query, std::map<std::string, std::int64_t>& cache) {
        forEachUuidAndKey(db, schema()->text(query), {}, "modelId", [&](std::string uuid, std::int64_t key) {
            cache.insert_or_assign(std::move(uuid), key);
        });
    };
    readThenStore(
        [&] {
            // Images are read before videos, so a failure in the second statement still keeps all
            // the images and the videos read up to then.
            read(Q::allImageAssetsIds, images);
            read(Q::allVideoAssetsIds, videos);
        },
        [&] {
            // Both maps are merged under one lock, so no accessor gets in between the two.
            std::lock_guard lock(_cacheMutex);
            mergeInto(_imageAssetsUUIDToPKCache, images);
            mergeInto(_videoAssetsUUIDToPKCache, videos);
        });
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the assets Ids - Done");
}

// The map runs the other way from those of albums and assets: the row key leads to the uuid. The
// key column is therefore asked for as `Z_PK`, not `modelId`.
void NewApplePhotosCatalogHelper::loadImportSessions(Database& db) {
    std::map<std::int64_t, std::string> sessions;
    readThenStore(
        [&] {
            forEachUuidAndKey(db, schema()->text(Q::importSessionsIds),
                              {entityPK(NewApplePhotosEntity::ImportSession)}, "Z_PK",
                              [&](std::string uuid, std::int64_t key) { sessions[key] = std::move(uuid); });
        },
        [&] {
            std::lock_guard lock(_cacheMutex);
            mergeInto(_sessionPKToUUIDCache, sessions);
        });
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the import sessions Ids - Done");
}

void NewApplePhotosCatalogHelper::loadKeywords(Database& db) {
    // Without the keyword join the library has no keywords to read: that was said once, when the
    // schema was resolved.
    const auto& text = schema()->renderedText(new_apple_photos_sql::allKeywordsQuery(isMontereyLibrary()));
    // The text is a reference into the schema and not a copy. It stays valid because `_schema`
    // keeps that schema alive, and `performLoad` sets it before the steps start.
    if (!text)
        return;
    std::vector<CatalogKeyword> keywords;
    std::map<std::int64_t, std::optional<std::int64_t>> counts;
    readThenStore(
        [&] {
            db.forEachRow(*text, {}, [&](const Row& row) {
                const auto uuid = row.get<std::optional<std::string>>("ZUUID");
                const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                const auto title = row.get<std::optional<std::string>>("ZTITLE");
                // A keyword needs all three values; a row lacking one is left out, and its count
                // with it.
                if (!uuid || !key || !title)
                    return;
                const auto count = row.get<std::optional<std::int64_t>>("count");
                // The flag is false only for a count that is present and 0. A null count gives
                // true, so a keyword is not taken as unused merely because its count is unknown.
                keywords.emplace_back(*key, *uuid, *title, std::nullopt, unicodeLowercased(*title),
                                      !(count && *count == 0), CatalogKeywordType::none);
                counts.emplace(*key, count);
            });
        },
        [&] {
            // A new manager replaces the one handed out: a caller holding the old one never sees it
            // change.
            auto manager = std::make_shared<KeywordManager>(*loadedKeywords());
            // The new manager is filled before the lock is taken, since no other thread can see it
            // yet. Only the exchange of the pointers needs the lock.
            for (const auto& keyword : keywords)
                manager->add(keyword);
            std::lock_guard lock(_cacheMutex);
            _kwm = std::move(manager);
            // `emplace` keeps a count that is already there, whereas the maps merged with
            // `mergeInto` take the newer value.
            for (const auto& [key, count] : counts)
                _keywordReferenceCounts.emplace(key, count);
        });
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the keywords - Done ({})",
                     loadedKeywords()->count());
}

// Only one value is read, so there is nothing partial to keep: if the statement fails, the stored
// root stays as it was.
void NewApplePhotosCatalogHelper::loadRootFolder(Database& db) {
    std::optional<std::int64_t> root;
    bool found = false;
    db.forEachRow(schema()->text(Q::rootStructureNodeQuery), {}, [&](const Row& row) {
        found = true;
        // Read by position, so the result does not depend on the column's name. A null gives no
        // root.
        root = row.get<std::optional<std::int64_t>>(0);
        return false;
    });
    {
        std::lock_guard lock(_cacheMutex);
        // A statement without rows clears the value, so a root from an earlier load is not kept.
        _rooStructureNodePK = found ? root : std::nullopt;
    }
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the album root folders - Done");
}

void NewApplePhotosCatalogHelper::loadVolumes(Database& db) {
    std::vector<std::shared_ptr<NewApplePhotosFileVolume>> volumes;
    readThenStore(
        [&] {
            db.forEachRow(schema()->text(Q::referencedVolumes), {}, [&](const Row& row) {
                // The columns are checked first, so that a result lacking one of them yields no
                // volumes instead of failing the step.
                if (!row.hasColumn("Z_PK") || !row.hasColumn("ZUUID") || !row.hasColumn("ZNAME") ||
                    !row.hasColumn("ZVOLUMEUUIDSTRING"))
                    return;
                const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                const auto uuid = row.get<std::optional<std::string>>("ZUUID");
                const auto volumeName = row.get<std::optional<std::string>>("ZNAME");
                const auto volumeUuid = row.get<std::optional<std::string>>("ZVOLUMEUUIDSTRING");
                if (!key || !uuid || !volumeName || !volumeUuid)
                    return;
                auto volume = std::make_shared<NewApplePhotosFileVolume>(*key, *uuid, *volumeName,
                                                                         *volumeUuid, *_volumeProvider);
                // A volume with an unusable name is still kept, so that assets referring to its
                // uuid find it; the issue only explains why it has no location.
                if (!volume->hasUsableName()) {
                    const std::string text =
                        fmt::format("The volume named '{}' of the Apple Photos library '{}' has a name that "
                                    "is no folder name: "
                                    "it is offline unless mounted, and without a location.",
                                    *volumeName, getCatalogName());
                    QUOR_CATALOG_LOG(LogLevel::warning, kPerformLoad, "{}", text);
                    // Called while rows are being read and before the store below takes the lock,
                    // which `addReadIssue` needs for itself.
                    addReadIssue(text);
                }
                volumes.push_back(std::move(volume));
            });
        },
        [&] {
            // Volumes are keyed by their uuid, so a later row with the same one replaces the
            // earlier.
            std::lock_guard lock(_cacheMutex);
            for (auto& volume : volumes)
                _fileVolumes[volume->uuid()] = volume;
        });
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the catalog volumes - Done ({})",
                     fileVolumes().size());
}

// Runs at the same time as the other steps, so it must not rely on the caches they fill. It needs
// only the schema, which is already in place, and it writes `_detectedFaces` under the lock.
void NewApplePhotosCatalogHelper::loadDetectedFaces(Database& db) {
    // Without the face links (or the asset table) there are no faces to read: said when the schema
    // was resolved.
    const auto& text = schema()->renderedText(Q::allDetectedFaces);
    if (!text)
        return;
    std::vector<std::shared_ptr<NewApplePhotosDetectedFace>> faces;
    readThenStore(
        [&] {
            db.forEachRow(*text, {}, [&](const Row& row) {
                auto asset = row.get<std::optional<std::string>>("assetUuid");
                auto person = row.get<std::optional<std::string>>("faceUuid");
                const auto modelId = row.get<std::optional<std::int64_t>>("modelId");
                const auto x = row.get<std::optional<double>>("ZCENTERX");
                const auto y = row.get<std::optional<double>>("ZCENTERY");
                const auto size = row.get<std::optional<double>>("ZSIZE");
                // Without a position, a size and both uuids a face can be neither placed nor
                // assigned, so the row is left out.
                if (!asset || !person || !modelId || !x || !y || !size)
                    return;
                // The row gives the centre and one size, the rectangle its corner and two sides:
                // centre (0.5, 0.4) with size 0.2 becomes corner (0.4, 0.3) and sides of 0.2.
                // Nothing is clipped, so a centre at 0.05 with that size starts at -0.05.
                const Rect rect(*x - *size / 2.0, *y - *size / 2.0, *size, *size);
                // The last argument, the confidence, is always 1.0 here and is not read from the
                // row.
                faces.push_back(std::make_shared<NewApplePhotosDetectedFace>(
                    *modelId, std::move(*asset), std::move(*person), rect,
                    NewApplePhotosDetectedFace::rotation(
                        row.get<std::optional<std::int64_t>>("ZORIENTATION")),
                    1.0));
            });
        },
        [&] {
            std::lock_guard lock(_cacheMutex);
            // Faces are appended to their asset's list in row order, so an asset with several
            // faces keeps them all. An asset without faces has no entry.
            for (auto& face : faces)
                _detectedFaces[face->masterId()].push_back(face);
        });
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "- loading the detected faces - Done ({})",
                     detectedFacesByAsset().size());
}

} // namespace quor
