#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseChangeChecks.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "core/Base/Error.h"
#include "core/Streams/UTF8Validation.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

// Whether a catalog changed since an earlier reading, and what: a quick fingerprint (the summary's
// counts, a digest of the albums and nine change counters from one statement), and the change
// queries over import, edit and trash dates and row ids. Dates are compared as seconds since 1970,
// fractions kept, strictly after the given date. Nothing here writes.

namespace quor {

namespace {

using Q = LuminarSynchronizationQuery;

constexpr std::string_view kCollect = "_collectIds(columnName:query:sinceEpochDate:count:)";
constexpr std::string_view kCollectAbove = "_collectIds(columnName:query:using:)";

constexpr std::string_view kCounterKeys[] = {"maxImageId",  "imageCount",        "filterCount",
                                             "maxFilterId", "maxImportDate",     "maxModificationDate",
                                             "maxStateId",  "deletedImageCount", "deletedFilterCount"};

std::int64_t counterOr(const FingerprintRef& fingerprint, const std::string& key, std::int64_t fallback) {
    if (!fingerprint)
        return fallback;
    return fingerprint->counter(key).value_or(fallback);
}

} // namespace

CatalogChangeDetectionCapability LuminarCatalogHelper::changeDetectionCapabilities() {
    return CatalogChangeDetectionCapability(189);
}

std::string LuminarCatalogHelper::albumsDigest() {
    const std::set<std::string> ids = albumIds(); // a set: already in ascending text order
    std::vector<std::string> entries;
    for (const auto& album : albums())
        entries.push_back(album->name() + ":" + album->parentUuid().value_or(""));
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& id : ids)
        text += (text.empty() ? "" : "|") + id;
    std::string second;
    for (const auto& entry : entries)
        second += (second.empty() ? "" : "|") + entry;
    return md5Hex(text + second);
}

FingerprintRef LuminarCatalogHelper::fingerPrint() {
    const auto info = summary();
    if (!info)
        return nullptr;
    auto fingerprint =
        summary_signature::fingerprintOf(Date::now(), *info, 0, 0, albumsDigest(), std::string());
    database_change_checks::setCountersRead(*fingerprint, dbQueue.load(), Q::fingerprintCounters,
                                            kCounterKeys);
    return fingerprint;
}

void LuminarCatalogHelper::loadForChangeDetection() {
    database_change_checks::loadUnlessOpen(dbQueue.load() != nullptr,
                                           [this] { return Load(CatalogLoadingHint::failable); });
}

bool LuminarCatalogHelper::needsSync(Date since, const FingerprintRef& with) {
    static constexpr std::string_view operation = "needsSync(since:with:)";
    const auto logDifference = [](const CatalogQuickFingerprint& current,
                                  const CatalogQuickFingerprint& with) {
        QUOR_CATALOG_LOG(LogLevel::debug, operation,
                         " > Fingerprint is different.\n    NEW: {}\n    OLD: {}\n",
                         current.asJSON(false).value_or("None"), with.asJSON(false).value_or("None"));
    };
    if (database_change_checks::fingerprintDiffers(fingerPrint(), with, logDifference))
        return true;
    const double seconds = since.timeIntervalSince1970();
    const auto pool = dbQueue.load();
    if (!pool)
        return false;
    return pool->read([&](Database& db) {
        if (const auto added = db.fetchValue<std::int64_t>(Q::addedMastersCount, {seconds})) {
            QUOR_CATALOG_LOG(LogLevel::debug, operation, " > Addition events on masters: {}", *added);
            if (*added > 0)
                return true;
        }
        const auto edited = db.fetchValue<std::int64_t>(Q::editedMastersCount, {seconds});
        if (!edited)
            return false;
        QUOR_CATALOG_LOG(LogLevel::debug, operation, " > Edit events on masters: {}", *edited);
        return *edited > 0;
    });
}

std::set<std::string> LuminarCatalogHelper::_collectIds(std::string_view columnName, std::string_view query,
                                                        double sinceEpochDate, int count) {
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, kCollect, "Failed to open the database.");
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    QUOR_CATALOG_LOG(LogLevel::debug, kCollect, "collecting IDs for query {}", query);
    std::set<std::string> ids;
    const StatementArguments arguments(
        std::vector<DatabaseValue>(static_cast<std::size_t>(count), DatabaseValue(sinceEpochDate)));
    pool_reads::forEachRow(
        pool, query, arguments,
        [&](const Row& row) {
            // A row without an identifier names nothing.
            if (row.storageClass(columnName) == DatabaseValue::StorageClass::text)
                ids.insert(row.get<std::string>(columnName));
        },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::severe, kCollect,
                             "Error while collecting the list of IDs from column `{}` for query {}: {}",
                             columnName, query, describe(std::current_exception()));
        });
    return ids;
}

std::vector<DatabaseValue> LuminarCatalogHelper::_collectIds(std::string_view columnName,
                                                             std::string_view query, std::int64_t argument) {
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, kCollectAbove, "Failed to open the database.");
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    QUOR_CATALOG_LOG(LogLevel::debug, kCollectAbove, "collecting IDs for query {}", query);
    std::vector<DatabaseValue> values;
    pool_reads::forEachRow(
        pool, query, {argument},
        [&](const Row& row) { values.push_back(row.get<DatabaseValue>(columnName)); },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::severe, kCollectAbove,
                             "Error while collecting the list of IDs from column `{}` for query {}: {}",
                             columnName, query, describe(std::current_exception()));
        });
    return values;
}

std::optional<IdentifierSet> LuminarCatalogHelper::addedMasters(Date since, const FingerprintRef& /*with*/) {
    return _collectIds("uuid", Q::addedMastersSince, since.timeIntervalSince1970(), 1);
}

std::optional<ChangedEntities> LuminarCatalogHelper::deletedMasters(Date since, const FingerprintRef& with) {
    const auto current = fingerPrint();
    if (!current || !with)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    auto trashed = _collectIds("uuid", Q::trashedMastersSince, since.timeIntervalSince1970(), 1);
    if (!trashed.empty())
        return ChangedEntities::exact(std::move(trashed));
    if (current->versionCount() < with->versionCount())
        return ChangedEntities::someUnknown();
    if (current->versionCount() > with->versionCount())
        return ChangedEntities::exact({});
    const std::int64_t fresh = counterOr(current, "maxImageId", 0);
    if (const auto reference = with->counter("maxImageId"))
        return *reference < fresh ? ChangedEntities::someUnknown() : ChangedEntities::exact({});
    return fresh >= 1 ? ChangedEntities::someUnknown() : ChangedEntities::exact({});
}

std::optional<IdentifierSet> LuminarCatalogHelper::mastersWithModifiedVersions(Date since,
                                                                               const FingerprintRef& with) {
    const auto current = fingerPrint();
    if (!current || !with)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    const auto withStates =
        _collectIds("uuid", Q::mastersWithStatesAboveId, counterOr(with, "maxStateId", 0));
    IdentifierSet edited = _collectIds("uuid", Q::editedMastersSince, since.timeIntervalSince1970(), 1);
    if (withStates.empty() && edited.empty())
        return std::nullopt;
    for (const auto& value : withStates) {
        if (const auto* text = std::get_if<std::string>(&value.storage())) {
            edited.insert(*text);
        } else if (const auto* bytes = std::get_if<Bytes>(&value.storage())) {
            if (isValidUTF8(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))
                edited.insert(std::string(bytes->begin(), bytes->end()));
        }
    }
    return edited;
}

std::optional<IdentifierSet> LuminarCatalogHelper::deletedVersions(Date /*since*/) {
    return std::nullopt;
}

std::optional<ChangedEntities> LuminarCatalogHelper::addedAlbums(Date /*since*/, const FingerprintRef& with) {
    const auto reference = with ? with->counter("maxFilterId") : std::nullopt;
    if (!reference)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    IdentifierSet ids;
    for (const auto& value : _collectIds("uuid", Q::albumsAboveId, *reference)) {
        if (const auto* integer = std::get_if<std::int64_t>(&value.storage())) {
            ids.insert(std::to_string(*integer));
        } else if (const auto* real = std::get_if<double>(&value.storage())) {
            const double number = *real;
            if (std::isfinite(number) && number >= -9.2233720368547758e18 && number < 9.2233720368547758e18)
                ids.insert(std::to_string(static_cast<std::int64_t>(number)));
        }
    }
    if (ids.empty())
        return std::nullopt;
    return ChangedEntities::some(std::move(ids));
}

bool LuminarCatalogHelper::hasModifiedStructure(Date /*since*/, const FingerprintRef& with) {
    const auto current = fingerPrint();
    if (!current || !with)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    return current->albumsHash() != with->albumsHash();
}

std::optional<ChangedEntities> LuminarCatalogHelper::modifiedAlbums(Date since, const FingerprintRef& with) {
    try {
        if (hasModifiedStructure(since, with))
            return ChangedEntities::some(albumIds());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<ChangedEntities> LuminarCatalogHelper::deletedAlbums(Date since, const FingerprintRef& with) {
    try {
        if (hasModifiedStructure(since, with))
            return ChangedEntities::notIn(albumIds());
    } catch (const std::exception&) {
    }
    return ChangedEntities::exact({});
}

std::optional<IdentifierSet> LuminarCatalogHelper::mastersForVersions(const IdentifierSet& versionIds) {
    IdentifierSet masters;
    for (const auto& id : versionIds) {
        if (id.size() >= 3 && id.ends_with("-MV"))
            masters.insert(id.substr(0, id.size() - 3));
    }
    return masters;
}

} // namespace quor
