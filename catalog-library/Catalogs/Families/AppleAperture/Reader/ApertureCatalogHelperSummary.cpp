/*
 * Builds the summary of an Aperture library, keeps it in info and answers later calls from that
 * copy. getInfo() and isAppVersionAtLeast36() both go through summary(), which holds
 * _summaryBuildMutex throughout and takes _stateMutex only for short spells inside it. The
 * property list is read first, because the version found there picks the statements on the
 * masters. Each group of database reads has its own handler, so a failure ends that group alone,
 * but the result is then returned without being kept. hasActiveCloudSynchronization() and
 * _typeFileSize() stand apart and query the database on each call.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Services/ApertureApp.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <cmath>
#include <ctime>
#include <system_error>

// The summary of a library (versions, counts, dates, albums, faces, cloud use): the package's
// Info.plist and aggregate statements on Library.apdb and Faces.db, built once per reader. The
// application version decides the statements: from 3.6.0 on they leave the photo-stream masters out.

namespace quor {

namespace fs = std::filesystem;

namespace {

using Queries = ApertureSummaryQueries;
using Files = ApertureLibraryFiles;
using aperture_rows::referenceDate;
using aperture_rows::textColumn;

// Info.plist is a few hundred bytes; anything much larger is not the library's.
constexpr std::size_t kInfoPlistLimit = 1024 * 1024;

// A missing file, a root that is not a dictionary, an absent key and a value that is not a string
// all end in nullopt. Nothing is thrown to summary(), which then leaves the version fields as
// CatalogInfo set them.
std::optional<std::string> libraryVersionText(const fs::path& package) {
    try {
        PropertyListLimits limits;
        limits.maxSize = kInfoPlistLimit;
        const PropertyValue plist = PropertyList::readFile(package / Files::infoPlist, limits);
        if (!plist.isDictionary())
            return std::nullopt;
        const PropertyValue* version = plist.find(Files::versionKey);
        if (version == nullptr || !version->isString())
            return std::nullopt;
        return version->stringValue();
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::debug, "getInfo()",
                         "The Info.plist of the Aperture library gives no version: {}", failure.what());
        return std::nullopt;
    }
}

// Takes one row per type and subtype pair. The named subtypes are assigned, so a second row for
// the same pair would replace the first. The remaining subtypes share one counter and are added:
// rows of 4 and 2 with two other subtypes give 6. A null subtype also lands there.
void countMasters(const Row& row, CatalogPhotoCount& photos, CatalogVideoCount& videos) {
    const std::int64_t count = row.get<std::optional<std::int64_t>>("numrows").value_or(0);
    const auto type = textColumn(row, "type");
    const auto subtype = textColumn(row, "subtype");
    if (type == "VIDT") {
        if (subtype == "VIDST")
            videos.supportedVideoCount = count;
        else if (subtype == "UNSUP")
            videos.unsupportedVideoCount = count;
        else
            videos.otherVideoCount += count;
        return;
    }
    if (type == "IMGT") {
        if (subtype == "RAWST")
            photos.rawMasterCount = count;
        else if (subtype == "JPGST")
            photos.jpegMasterCount = count;
        else
            photos.otherMasterCount += count;
        return;
    }
    // A type that is neither video nor image is logged and counted nowhere, so the counts can add
    // up to less than the number of masters.
    QUOR_CATALOG_LOG(LogLevel::severe, "getInfo()",
                     "Some unknow type={} and subtype={} combination reached in Apple Aperture",
                     aperture_records::optionalText(type), aperture_records::optionalText(subtype));
}

// The number of masters held by the photo stream; nothing without a row or a number there.
std::optional<std::int64_t> cloudAssetCount(Database& db) {
    std::optional<std::int64_t> count;
    db.forEachRow(ApertureCatalogHelperConstants::_masters_inCloudOnly_CountQuery, {}, [&](const Row& row) {
        if (row.hasColumn("numassets"))
            count = row.get<std::optional<std::int64_t>>("numassets");
        // Returning false ends the read after the first row.
        return false;
    });
    return count;
}

} // namespace

// Turns the separate import columns into a Date. All three day parts are required and checked for
// range before the casts to int; the time is optional.
std::optional<Date> ApertureCatalogHelper::importDate(const std::optional<std::int64_t>& year,
                                                      const std::optional<std::int64_t>& month,
                                                      const std::optional<std::int64_t>& day,
                                                      const std::optional<std::string>& time) {
    if (!year || !month || !day || *year < 1 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 ||
        *day > 31)
        return std::nullopt;
    std::tm fields{};
    // tm counts years from 1900 and months from 0, so June 2013 becomes 113 and 5.
    fields.tm_year = static_cast<int>(*year - 1900);
    fields.tm_mon = static_cast<int>(*month - 1);
    fields.tm_mday = static_cast<int>(*day);
    // A negative value makes mktime work out whether daylight saving applied on that day. With the
    // 0 left by the initialiser, summer times would be read as standard time.
    fields.tm_isdst = -1;
    // Six characters are read as hours, minutes and seconds: "142530" gives 14, 25 and 30. With
    // another length, or no time, the fields stay 0 and the date falls at midnight. A pair holding
    // a non-digit counts as 0 by itself.
    if (time && time->size() == 6) {
        auto part = [&](std::size_t at) {
            const char high = (*time)[at];
            const char low = (*time)[at + 1];
            if (high < '0' || high > '9' || low < '0' || low > '9')
                return 0;
            return (high - '0') * 10 + (low - '0');
        };
        fields.tm_hour = part(0);
        fields.tm_min = part(2);
        fields.tm_sec = part(4);
    }
    // mktime reads the fields in the local time zone of the process, so the same row gives a
    // different instant under another zone setting.
    const std::time_t seconds = std::mktime(&fields);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return Date::since1970(static_cast<double>(seconds));
}

// Without a database pool there is no summary, and the caller gets an info holding just the type
// and the location.
CatalogInfo ApertureCatalogHelper::getInfo() {
    return summary().value_or(CatalogInfo(CatalogType::Aperture, catalogUrl));
}

// Answers false when no summary can be had. On a first call this builds the whole summary, not
// just the version.
bool ApertureCatalogHelper::isAppVersionAtLeast36() {
    const auto made = summary();
    return made && ApertureApp::isAtLeastLatestKnownVersion(made->appVersion);
}

std::optional<CatalogInfo> ApertureCatalogHelper::summary() {
    // One thread builds; the others wait for it. The builder itself, asking for the version while it
    // builds (isAppVersionAtLeast36), finds the summary stored before its first statement.
    std::lock_guard build(_summaryBuildMutex);
    // Looked at before the pool, so a summary already kept is still answered when there is no
    // pool.
    if (auto kept = kept_reads::copyOf(_stateMutex, info))
        return kept;
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;

    CatalogInfo made(CatalogType::Aperture, catalogUrl);
    made.volume = CatalogVolume::make(catalogUrl, false);
    if (const auto version = libraryVersionText(catalogUrl)) {
        made.appVersion = SemanticVersion::parse(*version);
        made.databaseVersion = *version;
    }
    {
        // Stored early with the version only, for the nested call below. The lock must end with
        // this block, because that call comes back through summary() and needs _stateMutex again.
        std::lock_guard lock(_stateMutex);
        info = made;
    }
    const std::string name = getCatalogName();
    // Set by any handler below. It does not stop the later groups; it decides at the end whether
    // the result is kept.
    bool unreadable = false;

    try {
        made.hasActiveCloudSynchronization =
            pool->read([](Database& db) { return cloudAssetCount(db).value_or(0) > 0; });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "hasActiveCloudSynchronization",
                         "Unable to determine if iCloud is used for the Aperture catalog '{}' : {}", name,
                         describe(std::current_exception()));
        unreadable = true;
    }
    // Both counts must exist before the read below, which dereferences them without a check. If
    // that read fails they remain as partly filled values.
    made.photoCount = CatalogPhotoCount{};
    made.videoCount = CatalogVideoCount{};
    // Re-enters summary() on this thread, so _summaryBuildMutex has to let its owner lock it
    // again, and info has to be filled by now.
    const bool at36 = isAppVersionAtLeast36();

    try {
        // One handler covers all these statements: the first that throws skips those after it,
        // while the fields already set keep their values.
        pool->read([&](Database& db) {
            db.forEachRow(at36 ? Queries::mastersByTypeAt36 : Queries::mastersByType, {},
                          [&](const Row& row) { countMasters(row, *made.photoCount, *made.videoCount); });
            // The half is rounded down, so an odd row without its partner adds nothing: 7 rows
            // give 3.5 and count as 3 masters.
            if (const auto alternates =
                    fetchIntValue(db, at36 ? Queries::alternateMastersAt36 : Queries::alternateMasters))
                // Each raw and JPEG pair names its partner: two rows per dual-format master.
                made.photoCount->dualFormatMasterCount =
                    static_cast<std::int64_t>(std::floor(static_cast<float>(*alternates) * 0.5f));
            if (const auto versions = fetchIntValue(db, Queries::photoVersions))
                made.photoCount->versionCount = *versions;
            if (const auto versions = fetchIntValue(db, Queries::videoVersions))
                made.videoCount->versionCount = *versions;
            // The range of the masters' capture dates as they are read, the wall clocks of their zones; a
            // damaged date does not stretch it (Model/CaptureDates.h).
            capture_dates::CaptureZones zones;
            db.forEachRow(
                at36 ? Queries::dateRangeAt36 : Queries::dateRange,
                {capture_dates::earliestSinceReferenceDate, capture_dates::pastLatestSinceReferenceDate},
                [&](const Row& row) {
                    // The range is found here and not in the statement, since each date depends on
                    // its row's zone. The first dated row sets both ends; rows without a date are
                    // passed over. Dates on days 5, 3 and 9 give a range from 3 to 9.
                    const auto date = aperture_rows::capturedAt(zones, row, "imageDate").date;
                    if (date && (!made.startDate || *date < *made.startDate))
                        made.startDate = date;
                    if (date && (!made.endDate || *made.endDate < *date))
                        made.endDate = date;
                    return true;
                });
            db.forEachRow(Queries::lastImport, {}, [&](const Row& row) {
                made.lastImportDate = importDate(row.get<std::optional<std::int64_t>>("importYear"),
                                                 row.get<std::optional<std::int64_t>>("importMonth"),
                                                 row.get<std::optional<std::int64_t>>("importDay"),
                                                 row.get<std::optional<std::string>>("importTime"));
                return false;
            });
            db.forEachRow(Queries::lastTouch, {}, [&](const Row& row) {
                // Read by position, as the row's first column. These seconds count from the start
                // of 2001, unlike the 1970 count used in importDate(). A null leaves the edit date
                // unset.
                if (const auto seconds = row.get<std::optional<double>>(0))
                    made.lastEditDate = Date::sinceReferenceDate(*seconds);
                return false;
            });
            if (const auto albums = fetchIntValue(db, Queries::albums))
                made.albumCount = *albums;
            db.forEachRow(Queries::databaseUuid, {}, [&](const Row& row) {
                made.catalogUUID = row.get<std::optional<std::string>>(0);
                return false;
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "getInfo()",
                         "Error while building the Info for the Aperture catalog '{}' : {}", name,
                         describe(std::current_exception()));
        unreadable = true;
    }

    // Runs the same count as above, but keeps "no number" apart from 0: without a number,
    // mastersToDownload is left unset.
    if (usesCloud()) {
        made.cloudUsage = CatalogCloudUsage{.isActive = true};
        try {
            if (const auto count = pool->read([](Database& db) { return cloudAssetCount(db); }))
                made.cloudUsage->mastersToDownload = *count;
        } catch (const std::exception&) {
            QUOR_CATALOG_LOG(LogLevel::severe, "getInfo()",
                             "Error while building the Cloud Usage for Aperture Library '{}' : {}", name,
                             describe(std::current_exception()));
            unreadable = true;
        }
    }

    // Faces live in a database of their own. When it is not open, the face counts stay unset and
    // unreadable is not touched, so the summary can still be kept. A failed read does set it.
    if (const auto faces = _facesDatabase.load()) {
        try {
            faces->read([&](Database& db) {
                made.faceCount =
                    db.fetchValue<std::int64_t>(ApertureCatalogHelperConstants::_faces_count_query)
                        .value_or(0);
                made.faceDetectionCount =
                    db.fetchValue<std::int64_t>(ApertureCatalogHelperConstants::_faces_detectionCount_query)
                        .value_or(0);
            });
        } catch (const std::exception&) {
            QUOR_CATALOG_LOG(LogLevel::severe, "getInfo()",
                             "Failed to count the number of faces because of an error: {}",
                             describe(std::current_exception()));
            unreadable = true;
        }
    } else {
        QUOR_CATALOG_LOG(LogLevel::severe, "getInfo()",
                         "Failed to open the Faces.apdb database. Returning an empty list of faces.");
    }

    // Taken only now, so that readers of the shared state do not wait for the statements above.
    std::lock_guard lock(_stateMutex);
    if (unreadable) {
        // Counts read while the library could not be read are not its content: answered, not kept,
        // so that a later call reads again.
        info.reset();
        return made;
    }
    // Replaces the early copy that held only the version.
    info = made;
    return info;
}

// Asks the database each time and does not use the kept summary. A failed read answers false, just
// like a library with no photo-stream masters.
bool ApertureCatalogHelper::hasActiveCloudSynchronization() {
    const auto pool = dbQueue.load();
    if (!pool)
        return false;
    try {
        return pool->read([](Database& db) { return cloudAssetCount(db).value_or(0) > 0; });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "hasActiveCloudSynchronization",
                         "Unable to determine if iCloud is used for the Aperture catalog '{}' : {}",
                         getCatalogName(), describe(std::current_exception()));
        return false;
    }
}

// Gives the bytes of one type of master as a pair, referenced first and managed second. Rows with
// flag 0 and sum 5000, and flag 1 and sum 300, give {300, 5000}.
std::pair<std::uint64_t, std::uint64_t> ApertureCatalogHelper::_typeFileSize(std::string_view type) {
    // Photo-stream masters are left out by the test every read of the masters takes.
    const std::string sql =
        withoutPhotoStreams(Queries::typeFileSize) + std::string(Queries::groupByReference);
    std::uint64_t referenced = 0;
    std::uint64_t managed = 0;
    const bool read = pool_reads::forEachRow(
        dbQueue.load(), sql, StatementArguments{std::string(type)},
        [&](const Row& row) {
            // A group without a reference flag, or whose sum is absent or negative, counts nothing.
            const auto reference = row.get<std::optional<std::int64_t>>("fileIsReference");
            if (!reference)
                return;
            const auto size = row.get<std::optional<std::int64_t>>("fileSize");
            // The sign is tested before the cast, because a negative sum turned into an unsigned
            // number would become a huge size.
            const std::uint64_t bytes = size && *size > 0 ? static_cast<std::uint64_t>(*size) : 0;
            (*reference == 0 ? managed : referenced) = bytes;
        },
        [&] {
            QUOR_CATALOG_LOG(
                LogLevel::severe, "_typeFileSize(forType:)",
                "Unable to retrieve the file size for type '{}' of the Aperture catalog '{}' : {}", type,
                getCatalogName(), describe(std::current_exception()));
        });
    // A failed read gives zeros for both, even if one group had already been taken.
    if (!read)
        return {0, 0};
    return {referenced, managed};
}

} // namespace quor
