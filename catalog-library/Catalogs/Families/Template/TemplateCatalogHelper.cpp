/*
 * Reads a template catalog into memory in one go and answers from there. performLoad() fills the
 * master list, the map of masters by identifier and the version list; the lookups, counts and
 * signature use only these and never return to the database, so the load has to come first. A
 * database error during the load leaves as a CatalogError.
 */
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/ReadCancellation.h"
#include "core/Cancellation/HasCancellation.h"
#include "database/Database.h"

namespace quor {

namespace {

using read_cancellation::cancelled;

// The whole list as the reader interface hands it out; a cancelled read answers nothing, not the
// part read before the cancellation.
template <class Answer, class Kept>
Answer wholeUnlessCancelled(const Kept& kept, const CancellationRef& cancellation) {
    Answer result;
    for (const auto& entity : kept) {
        // Asked before each entity: if the cancellation shows before the third of three, the two
        // already gathered are dropped. The empty answer looks like that of an empty catalog, so a
        // caller has to consult the cancellation to tell them apart.
        if (cancelled(cancellation))
            return {};
        result.push_back(entity);
    }
    return result;
}

} // namespace

// The returned maker holds its own copy of `type` and so can outlive this call. A null reader
// becomes an error value that names the location, not an exception.
CatalogReaderMaker TemplateCatalogHelper::maker(CatalogType type) {
    return [type](const std::filesystem::path& location,
                  const CatalogHelperConfiguration& configuration) -> CatalogReaderMakerResult {
        auto reader = GRDBDatabaseCatalogHelper::make<TemplateCatalogHelper>(location, configuration, type);
        if (!reader)
            return Unexpected(CatalogError::cannotLoad("No template catalog file at " + location.string()));
        return reader;
    };
}

bool TemplateCatalogHelper::performLoad(CatalogLoadingHint hint) {
    // The base's load comes first, and its refusal ends the load before the pool is touched.
    if (!GRDBDatabaseCatalogHelper::performLoad(hint))
        return false;
    const auto pool = dbQueue.load();
    try {
        pool->read([&](Database& db) {
            db.forEachRow("SELECT uuid, fileName, path FROM Master ORDER BY id", {}, [&](const Row& row) {
                auto master = std::make_shared<TemplateMaster>();
                master->_uuid = row.get<std::string>(0);
                master->_fileName = row.get<std::optional<std::string>>(1);
                master->_path = row.get<std::optional<std::string>>(2);
                // The map entry is made before the move below empties `master`. If two rows share
                // an identifier, the list keeps both while the map keeps the later one.
                _mastersById[master->_uuid] = master;
                _masters.push_back(std::move(master));
            });
            // The join turns the local masterId into the master's identifier and brings its path
            // along. A version whose masterId is 7 when no master has id 7 yields no row, so it is
            // neither listed nor counted.
            db.forEachRow("SELECT v.uuid, m.uuid, v.name, v.isMasterVersion, m.path FROM Version AS v "
                          "JOIN Master AS m ON m.id = v.masterId ORDER BY v.id",
                          {}, [&](const Row& row) {
                              auto version = std::make_shared<TemplateVersion>();
                              version->_uuid = row.get<std::string>(0);
                              version->_masterUuid = row.get<std::string>(1);
                              version->_name = row.get<std::optional<std::string>>(2);
                              version->_isMasterVersion = row.get<std::int64_t>(3) != 0;
                              version->_masterPath = row.get<std::optional<std::string>>(4);
                              _versions.push_back(std::move(version));
                          });
        });
    } catch (const DatabaseError& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, "performLoad(_:)", "The template catalog cannot be read: {}",
                         failure.what());
        // A failed read leaves as an exception, so a false result means only that the base's load
        // refused.
        throw CatalogError::cannotLoad(failure.what());
    }
    return true;
}

// The counts are the sizes of the loaded lists, so masters sharing an identifier count separately.
CatalogInfo TemplateCatalogHelper::getInfo() {
    CatalogInfo info(getCatalogType(), catalogUrl);
    CatalogPhotoCount photos;
    photos.otherMasterCount = static_cast<std::int64_t>(_masters.size());
    photos.versionCount = static_cast<std::int64_t>(_versions.size());
    info.photoCount = photos;
    // No videos: counted as none, since the writers refuse a summary without a video count.
    info.videoCount = CatalogVideoCount{};
    return info;
}

// Only the two counts vary between catalogs; the other values passed are fixed. Renaming a
// version, for instance, changes nothing here.
std::shared_ptr<const CatalogSignature> TemplateCatalogHelper::signature() {
    const auto masters = static_cast<std::int64_t>(_masters.size());
    const auto versions = static_cast<std::int64_t>(_versions.size());
    return std::make_shared<CatalogSignature>(CatalogSignature::SignatureType::Catalog, "Template", "1",
                                              masters, versions, 0, 0, 0, std::nullopt, std::nullopt,
                                              std::nullopt);
}

// The set sorts the identifiers and merges equal ones, so it can be smaller than the master count
// and does not keep the load order.
std::set<std::string> TemplateCatalogHelper::masterIds() {
    std::set<std::string> ids;
    for (const auto& master : _masters)
        ids.insert(master->_uuid);
    return ids;
}

HasMasters::Masters TemplateCatalogHelper::masters(const CancellationRef& cancellation) {
    return wholeUnlessCancelled<Masters>(_masters, cancellation);
}

std::shared_ptr<MasterDefinition> TemplateCatalogHelper::master(const std::string& uuid) {
    auto it = _mastersById.find(uuid);
    return it == _mastersById.end() ? nullptr : it->second;
}

HasVersions::Versions TemplateCatalogHelper::versions(const CancellationRef& cancellation) {
    return wholeUnlessCancelled<Versions>(_versions, cancellation);
}

// Compares identifiers, not objects, so a master from elsewhere with the same identifier matches
// too. A master without versions gets an empty list, not an absent one.
std::optional<HasVersions::Versions> TemplateCatalogHelper::versions(const MasterDefinition& master) {
    Versions result;
    for (const auto& version : _versions) {
        if (version->_masterUuid == master.uuid())
            result.push_back(version);
    }
    return result;
}

// Scans in load order and returns the first match, where master() finds the last one loaded for a
// repeated identifier. An unknown identifier gives null in both.
std::shared_ptr<VersionDefinition> TemplateCatalogHelper::version(const std::string& uuid) {
    for (const auto& version : _versions) {
        if (version->_uuid == uuid)
            return version;
    }
    return nullptr;
}

} // namespace quor
