/*
 * Turns rows keyed by a version into three kinds of answer: named places, a metadata record and
 * preview paths. Place ids are looked up in the places already loaded, and the resulting PlaceInfo
 * can be passed to the metadata step, where it fills gaps left by the stored properties. Property
 * rows are gathered table by table in one builder, which becomes the record only at the end. A
 * standard exception during a read is logged and becomes an empty or partial answer, so a caller
 * has to cope with missing values rather than with a throw.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "core/Base/Error.h"
#include "database/Database.h"

// A version's place names, the properties Properties.apdb keeps for it, and its preview paths in
// ImageProxies.apdb. Every operation reads only, each call in its own read of the pool it is given,
// and builds its own answer; the place names load read are complete before any version is read.

namespace quor {

namespace {

using aperture_rows::textColumn;

using Constants = ApertureCatalogHelperConstants;

// Where a place of an RKPlace type goes.
std::optional<std::string>& placeField(PlaceInfo& info, std::int64_t type) {
    // The result is a reference into info, so the caller assigns through it and info must outlive
    // it. Types 44 and 45 share one field, as do all types without a case of their own; when a
    // version has two such places, the one assigned last stays.
    switch (type) {
    case 1:
        return info.country;
    case 2:
        return info.state;
    case 4:
        return info.region;
    case 16:
        return info.city;
    case 44:
    case 45:
        return info.location;
    default:
        return info.other;
    }
}

// A property statement for one version or, with an alternate, for either.
std::string propertyStatement(std::string_view statement, bool withAlternate, bool otherProperties) {
    // With an alternate the text gains a second placeholder, so the caller must bind exactly two
    // ids; without one it is returned unchanged and takes one.
    std::string text(statement);
    if (!withAlternate)
        return text;
    if (otherProperties) {
        // The type filter must hold for both ids, so the id condition is grouped.
        const std::string condition = "AND a.versionId= ?";
        // The search is for this exact spelling, including the missing space before "=". If a
        // statement's text is edited so that it no longer matches, it keeps one placeholder while
        // two ids are still bound.
        const auto at = text.rfind(condition);
        if (at != std::string::npos)
            text.replace(at, condition.size(), "AND (a.versionId= ? OR a.versionId= ?)");
        return text;
    }
    // The extra condition goes at the very end, so these statements must finish with their version
    // condition. A trailing ORDER BY, or another AND filter in front, would change the meaning or
    // break the SQL.
    return text + " OR a.versionId= ?";
}

void fillTexts(Database& db, const std::string& sql, const StatementArguments& arguments,
               ApertureProperties::Builder& builder, ApertureProperties::Table table) {
    db.forEachRow(sql, arguments, [&](const Row& row) {
        const auto key = textColumn(row, "propertyKey");
        const auto value = textColumn(row, "stringProperty");
        // A row lacking its key or its text is passed over, so the builder never receives a
        // property without a value.
        if (key && value)
            builder.set(table, *key, *value);
    });
}

} // namespace

std::optional<PlaceInfo> ApertureCatalogHelper::getPlaceInfo(std::int64_t versionModelId,
                                                             const std::shared_ptr<DatabasePool>& database) {
    // An empty optional means that there was no database or that the read failed. A version
    // without places gives a PlaceInfo with no field set instead.
    if (!database)
        return std::nullopt;
    // A local copy, taken before the read starts, so the lookups in the row callback don't depend
    // on the helper's shared state.
    const auto places = loadedPlaces();
    std::optional<PlaceInfo> result;
    try {
        database->read([&](Database& db) {
            PlaceInfo info;
            db.forEachRow(ApertureReadQueries::placesOfVersion, StatementArguments{versionModelId},
                          [&](const Row& row) {
                              const auto placeId = row.get<std::optional<std::int64_t>>("placeId");
                              // Each loaded place is a pair of name and type. For an id stored as
                              // ("Lyon", 16), the 16 selects city and "Lyon" is written there. A
                              // null id or one not among the loaded places sets nothing, but is
                              // still logged.
                              if (placeId)
                                  if (const auto found = places.find(*placeId); found != places.end())
                                      placeField(info, found->second.second) = found->second.first;
                              QUOR_CATALOG_LOG(LogLevel::debug, "getPlaceInfo(for:database:)",
                                               "found placeID {}",
                                               placeId ? std::to_string(*placeId) : std::string("nil"));
                          });
            // Reached only after the last row, so a read that throws midway never hands over a
            // half-filled PlaceInfo.
            result = std::move(info);
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "getPlaceInfo(for:database:)",
                         "failed to access a place in DB because of error : {}",
                         describe(std::current_exception()));
        return std::nullopt;
    }
    return result;
}

// Always returns a record, even without a database or a model id; it then holds just the dates and
// the rating. A failed read keeps the properties gathered before the failure, and the place names
// are still added afterwards.
std::shared_ptr<ApertureMetadataRecord> ApertureCatalogHelper::_buildMetadata(
    const std::shared_ptr<DatabasePool>& metadataDatabase, std::optional<std::int64_t> modelId,
    std::optional<std::int64_t> alternateModelId, const std::optional<std::string>& object,
    std::optional<Date> captureDate, std::optional<Date> originalDate, std::optional<std::int64_t> starRating,
    const std::optional<PlaceInfo>& placeInfo) {
    using Table = ApertureProperties::Table;
    ApertureProperties::Builder properties;
    if (metadataDatabase && modelId) {
        const bool alternate = alternateModelId.has_value();
        // All four statements share these arguments, so their number must match the placeholders
        // that propertyStatement leaves: ids 12 and 15 with an alternate, 12 alone without.
        const StatementArguments arguments =
            alternate ? StatementArguments{*modelId, *alternateModelId} : StatementArguments{*modelId};
        try {
            metadataDatabase->read([&](Database& db) {
                fillTexts(db, propertyStatement(Constants::_masters_iptcQuery, alternate, false), arguments,
                          properties, Table::iptc);
                fillTexts(db, propertyStatement(Constants::_masters_exifQuery, alternate, false), arguments,
                          properties, Table::exifStrings);
                db.forEachRow(propertyStatement(Constants::_masters_exifNumberQuery, alternate, false),
                              arguments, [&](const Row& row) {
                                  const auto key = textColumn(row, "propertyKey");
                                  const auto value = row.get<std::optional<double>>("numberProperty");
                                  if (key && value)
                                      properties.set(*key, *value);
                              });
                // The last flag is true only here, because this statement filters by type as well
                // and needs its two ids grouped.
                fillTexts(db, propertyStatement(Constants::_masters_otherStringQuery, alternate, true),
                          arguments, properties, Table::otherStrings);
            });
        } catch (const std::exception&) {
            QUOR_CATALOG_LOG(LogLevel::error, "_buildMetadata(...)",
                             "Failed to retrieve metadata for object {} because of error : {}",
                             aperture_records::optionalText(object), describe(std::current_exception()));
        }
    }
    // Runs after the property reads, since the check for a stored value only works once those
    // values are in the builder.
    if (metadataDatabase && placeInfo) {
        // A value the library stores wins over a place name.
        const auto fold = [&](std::string_view key, const std::optional<std::string>& value) {
            if (value && !properties.contains(Table::iptc, key))
                properties.set(Table::iptc, key, *value);
        };
        fold(aperture_keys::subLocation, placeInfo->location);
        fold(aperture_keys::city, placeInfo->city);
        // State and region share one key and state comes first. With state "Bavaria" and region
        // "Franconia", "Bavaria" is stored and the region is then skipped; the region is used only
        // when there is no state.
        fold(aperture_keys::provinceState, placeInfo->state);
        fold(aperture_keys::provinceState, placeInfo->region);
        fold(aperture_keys::countryName, placeInfo->country);
    }
    return std::make_shared<ApertureMetadataRecord>(properties.build(_propertyTexts), captureDate,
                                                    originalDate, starRating);
}

// For callers holding only a pool: opens a read of its own. No pool, no row and a failed read all
// give the same empty info.
ApertureCatalogHelper::ImageProxyInfo
ApertureCatalogHelper::_buildImageProxyInfo(const std::shared_ptr<DatabasePool>& proxyDatabase,
                                            const std::string& uuid) {
    if (!proxyDatabase)
        return {};
    try {
        return proxyDatabase->read([&](Database& db) { return readImageProxyInfo(db, uuid); });
    } catch (const std::exception&) {
        logFailedImageProxyRead(uuid);
    }
    return {};
}

// For callers already inside a read: uses their open database, so no second read is started for
// each version.
ApertureCatalogHelper::ImageProxyInfo ApertureCatalogHelper::_buildImageProxyInfo(Database& proxyDatabase,
                                                                                  const std::string& uuid) {
    try {
        return readImageProxyInfo(proxyDatabase, uuid);
    } catch (const std::exception&) {
        logFailedImageProxyRead(uuid);
    }
    return {};
}

// Lets exceptions through; both overloads above catch and log them.
ApertureCatalogHelper::ImageProxyInfo ApertureCatalogHelper::readImageProxyInfo(Database& db,
                                                                                const std::string& uuid) {
    ImageProxyInfo info;
    bool first = true;
    db.forEachRow(Constants::_versions_imageProxyQuery, StatementArguments{uuid}, [&](const Row& row) {
        // Only the first row counts: the flag keeps any further row for the same uuid from
        // overwriting its paths.
        if (!first)
            return false;
        first = false;
        info.fullSizePreviewPath = textColumn(row, "fullSizePreviewPath");
        info.thumbnailPath = textColumn(row, "thumbnailPath");
        info.miniThumbnailPath = textColumn(row, "miniThumbnailPath");
        return false;
    });
    return info;
}

// Must be called from inside a catch block, because the message is taken from the exception being
// handled at that moment.
void ApertureCatalogHelper::logFailedImageProxyRead(const std::string& uuid) {
    QUOR_CATALOG_LOG(LogLevel::severe, "_buildImageProxyInfo(proxyDatabase:uuid:)",
                     "Unable to retrieve the file path for object '{}' of the Aperture catalog '{}' : {}",
                     uuid, getCatalogName(), describe(std::current_exception()));
}

} // namespace quor
