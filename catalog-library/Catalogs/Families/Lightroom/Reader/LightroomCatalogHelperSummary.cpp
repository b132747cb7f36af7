#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

// The summary of a catalog (counts, dates, versions, cloud use), its size estimate and its
// signature. Each is a handful of aggregate statements, built once per reader.

namespace quor {

namespace {

using Constants = LightroomCatalogHelperConstants;

constexpr std::string_view kAllImageRows = "SELECT count(*) AS numrows\nFROM Adobe_images ai";
constexpr std::string_view kVideoRows =
    "SELECT count(*) AS numrows\nFROM Adobe_images ai\nWHERE fileFormat = 'VIDEO'";
constexpr std::string_view kMastersByFormat = "SELECT fileFormat, count(*) AS numrows\nFROM Adobe_images ai\n"
                                              "WHERE ai.masterImage ISNULL\nGROUP BY fileFormat";
// The masters whose file row lists sidecar files besides an XMP one: the raw + JPEG pairs among them
// (lightroom_reader::pairedImageExtension) are one photo of two files.
constexpr std::string_view kSidecarLists =
    "SELECT fi.extension AS extension, fi.sidecarExtensions AS sidecars\nFROM Adobe_images ai\n"
    "JOIN AgLibraryFile fi ON fi.id_local = ai.rootFile\n"
    "WHERE ai.masterImage ISNULL AND ai.fileFormat <> 'VIDEO'\n"
    "AND fi.sidecarExtensions IS NOT NULL AND fi.sidecarExtensions NOT IN ('', 'xmp')\n"
    "GROUP BY ai.id_global";
constexpr std::string_view kCollections = "SELECT count(*) as numalbums\nFROM AgLibraryCollection al\n"
                                          "WHERE al.creationId = 'com.adobe.ag.library.collection' and "
                                          "al.systemOnly = 0";
// Only texts that read as dates of the years the date rule keeps count: a text that is no date
// ("NaN") sorts above every real date, and would leave the range without its end.
constexpr std::string_view kCaptureRange =
    "SELECT MIN(captureTime) as mindate, MAX(captureTime) as maxdate\n"
    "FROM Adobe_images ai\nwhere captureTime GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'\n"
    "AND captureTime >= '1800' AND captureTime < '2201'";
constexpr std::string_view kLastImport = "select MAX(importDate) as lastimport\nFROM AgLibraryImport";
constexpr std::string_view kLastEdit = "select MAX(touchTime) as lasttouch\nFROM Adobe_Images";
constexpr std::string_view kSizeEstimate =
    "SELECT bitdepth, fileFormat,SUM (fileWidth * fileHeight / 1000000) "
    "as mpix\nFROM Adobe_images group by bitDepth, fileFormat";

enum class FormatCount { raw, jpeg, other, video };

// The first pattern that occurs in the format text decides (case-sensitive).
std::optional<FormatCount> formatCount(std::string_view format) {
    static constexpr std::array<std::pair<std::string_view, FormatCount>, 11> patterns{{
        {"RAW", FormatCount::raw},
        {"DNG", FormatCount::raw},
        {"JPG", FormatCount::jpeg},
        {"PNG", FormatCount::other},
        {"TIFF", FormatCount::other},
        {"PSD", FormatCount::other},
        {"PSB", FormatCount::other},
        {"HEIC", FormatCount::other},
        {"BMP", FormatCount::other},
        {"GIF", FormatCount::other},
        {"VIDEO", FormatCount::video},
    }};
    for (const auto& [pattern, count] : patterns)
        if (format.find(pattern) != std::string_view::npos)
            return count;
    return std::nullopt;
}

// Megabytes of one group of the size estimate; nothing for a format outside the estimate.
std::optional<double> estimatedMegabytes(std::string_view format, double mpix, double bitdepth) {
    if (format.find("RAW") != std::string_view::npos)
        return mpix * 1.5 * bitdepth * 0.0625;
    if (format.find("DNG") != std::string_view::npos)
        return (mpix + mpix) * bitdepth * 0.0625;
    if (format.find("JPG") != std::string_view::npos)
        return mpix * 0.35 * bitdepth * 0.125;
    if (format.find("PNG") != std::string_view::npos)
        return mpix * 0.5;
    if (format.find("TIFF") != std::string_view::npos)
        return mpix * 1.25 * bitdepth / 10.0;
    if (format.find("HEIC") != std::string_view::npos)
        return mpix * 0.35 * bitdepth * 0.125;
    if (format.find("BMP") != std::string_view::npos)
        return mpix * bitdepth * 0.125;
    if (format.find("GIF") != std::string_view::npos)
        return mpix * 0.35 * bitdepth * 0.125;
    return std::nullopt;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> variableText(const std::optional<DatabaseValue>& value) {
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&value->storage()))
        return *text;
    if (const auto* bytes = std::get_if<Bytes>(&value->storage()))
        return std::string(bytes->begin(), bytes->end());
    return std::nullopt;
}

bool variableTruth(const std::optional<DatabaseValue>& value) {
    if (!value)
        return false;
    if (const auto* integer = std::get_if<std::int64_t>(&value->storage()))
        return *integer != 0;
    if (const auto* real = std::get_if<double>(&value->storage()))
        return *real != 0.0;
    return false;
}

// Runs one read; a failure is dropped and leaves what the read had set. A statement the catalog's
// schema cannot run (an older catalog lacks the table) fails on every read alike; any other failure
// (the file unreadable, locked or damaged) sets `unreadable`, so that the summary is not kept.
template <class F>
void quietly(const std::shared_ptr<DatabasePool>& pool, bool& unreadable, F&& body) {
    try {
        pool->read([&](Database& db) { body(db); });
    } catch (const DatabaseError& failure) {
        if (failure.resultCode() != SQLITE_ERROR)
            unreadable = true;
    } catch (const std::exception&) {
        unreadable = true;
    }
}

} // namespace

std::optional<SemanticVersion> LightroomCatalogHelper::appVersion(std::string_view text) {
    // Characters 1-2 are the major number, 3-4 the minor one, the last three the patch ("0500006").
    const auto major = decimal(text.substr(0, std::min<std::size_t>(2, text.size())));
    if (!major)
        return std::nullopt;
    SemanticVersion version;
    version.major = *major;
    const std::string_view firstFour = text.substr(0, std::min<std::size_t>(4, text.size()));
    version.minor = decimal(firstFour.substr(firstFour.size() - std::min<std::size_t>(2, firstFour.size())));
    version.patch = decimal(text.substr(text.size() - std::min<std::size_t>(3, text.size())));
    return version;
}

bool LightroomCatalogHelper::isCloudSyncEnabled() {
    if (!dbQueue)
        return false;
    return variableTruth(variableValue("ozAutoSyncEnabled"));
}

CatalogInfo LightroomCatalogHelper::getInfo() {
    return summary().value_or(CatalogInfo(CatalogType::Lightroom, catalogUrl));
}

std::optional<CatalogInfo> LightroomCatalogHelper::summary() {
    if (auto kept = kept_reads::copyOf(_stateMutex, _info))
        return kept;
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;

    CatalogInfo info(CatalogType::Lightroom, catalogUrl);
    info.volume = CatalogVolume::make(catalogUrl, false);
    info.hasActiveCloudSynchronization = isCloudSyncEnabled();
    if (const auto value = variableValue("Adobe_DBVersion")) {
        info.databaseVersion = variableText(value);
        if (info.databaseVersion)
            info.appVersion = appVersion(*info.databaseVersion);
    }
    if (const auto value = variableValue("Adobe_storeProviderID"))
        info.catalogUUID = variableText(value);
    info.photoCount = CatalogPhotoCount{};
    info.videoCount = CatalogVideoCount{};
    bool unreadable = false;

    quietly(pool, unreadable, [&](Database& db) {
        const auto total = db.fetchValue<std::int64_t>(kAllImageRows);
        if (total) {
            if (const auto videos = db.fetchValue<std::int64_t>(kVideoRows)) {
                info.photoCount->versionCount = *total - *videos;
                info.videoCount->versionCount = *videos;
            }
        }
        db.forEachRow(kMastersByFormat, {}, [&](const Row& row) {
            const auto format = row.get<std::optional<std::string>>("fileFormat");
            const auto count = row.get<std::optional<std::int64_t>>("numrows");
            if (!format || !count)
                return;
            const auto kind = formatCount(*format);
            if (!kind) {
                QUOR_CATALOG_LOG(LogLevel::debug, "getInfo()",
                                 "Some unknow fileFormat={} combination reached in Adobe Lightroom", *format);
                return;
            }
            switch (*kind) {
            case FormatCount::raw:
                info.photoCount->rawMasterCount += *count;
                break;
            case FormatCount::jpeg:
                info.photoCount->jpegMasterCount += *count;
                break;
            case FormatCount::other:
                info.photoCount->otherMasterCount += *count;
                break;
            case FormatCount::video:
                info.videoCount->supportedVideoCount += *count;
                break;
            }
        });
    });
    // The second file of each pair is counted as the kind it is, and the pair once more as one photo of
    // two files, as every reader counts its pairs: the photos stay as many as the masters listed, and a
    // writer that writes the second file as a photo of its own expects one more.
    quietly(pool, unreadable, [&](Database& db) {
        db.forEachRow(kSidecarLists, {}, [&](const Row& row) {
            const auto extension = row.get<std::optional<std::string>>("extension");
            if (!extension || extension->empty())
                return;
            const auto paired =
                lightroom_reader::pairedImageExtension(row.get<std::optional<std::string>>("sidecars"));
            if (!paired)
                return;
            if (file_kind::isRawExtension(*paired))
                ++info.photoCount->rawMasterCount;
            else if (file_kind::isJPEGExtension(*paired))
                ++info.photoCount->jpegMasterCount;
            else
                ++info.photoCount->otherMasterCount;
            ++info.photoCount->dualFormatMasterCount;
        });
    });
    quietly(pool, unreadable, [&](Database& db) {
        if (const auto count = fetchIntValue(db, kCollections))
            info.albumCount = *count;
    });
    quietly(pool, unreadable, [&](Database& db) {
        db.forEachRow(kCaptureRange, {}, [&](const Row& row) {
            // The capture dates as the images are read with them: the wall clocks the writers write.
            info.startDate = lightroom_reader::captureTime(row, "mindate").date;
            info.endDate = lightroom_reader::captureTime(row, "maxdate").date;
            return false;
        });
    });
    quietly(pool, unreadable, [&](Database& db) {
        db.forEachRow(kLastImport, {}, [&](const Row& row) {
            info.lastImportDate = lightroom_reader::catalogDate(row, "lastimport");
            return false;
        });
    });
    quietly(pool, unreadable, [&](Database& db) {
        db.forEachRow(kLastEdit, {}, [&](const Row& row) {
            if (const auto seconds = row.get<std::optional<double>>("lasttouch"))
                info.lastEditDate = Date::sinceReferenceDate(*seconds);
            return false;
        });
    });
    quietly(pool, unreadable, [&](Database& db) {
        info.faceCount = db.fetchValue<std::int64_t>(Constants::_faces_count_query).value_or(0);
        info.faceDetectionCount =
            db.fetchValue<std::int64_t>(Constants::_faces_detection_count_query).value_or(0);
    });
    if (info.hasActiveCloudSynchronization) {
        info.cloudUsage = CatalogCloudUsage{.isActive = true};
        try {
            pool->read([&](Database& db) {
                if (const auto count = db.fetchValue<std::int64_t>(Constants::_masters_in_cloud_query))
                    info.cloudUsage->mastersToDownload = *count;
            });
        } catch (const std::exception& failure) {
            QUOR_CATALOG_LOG(LogLevel::severe, "getInfo()",
                             "Cannot count the cloud masters of the Lightroom catalog '{}' : {}",
                             getCatalogName(), failure.what());
            unreadable = true;
        }
    }

    // Counts read while the catalog could not be read are not its content: answered, not kept, so that
    // a later call reads again.
    if (unreadable)
        QUOR_CATALOG_LOG(LogLevel::error, "getInfo()",
                         "The summary of the Lightroom catalog '{}' is incomplete.", getCatalogName());
    return kept_reads::keepOnce(_stateMutex, _info, std::move(info), !unreadable);
}

void LightroomCatalogHelper::addSizeEstimate(Database& db, std::uint64_t& total) {
    db.forEachRow(kSizeEstimate, {}, [&](const Row& row) {
        const auto format = row.get<std::optional<std::string>>("fileFormat");
        const auto bitdepth = row.get<std::optional<double>>("bitdepth");
        if (!format || !bitdepth)
            return;
        double mpix = 0.0;
        if (row.hasColumn("mpix")) {
            switch (row.storageClass("mpix")) {
            case DatabaseValue::StorageClass::null:
                return;
            case DatabaseValue::StorageClass::integer:
            case DatabaseValue::StorageClass::real:
                mpix = row.get<double>("mpix");
                break;
            default:
                break;
            }
        }
        const auto megabytes = estimatedMegabytes(*format, mpix, *bitdepth);
        // A negative or endless product (a damaged row) adds nothing; the sum stops at the largest
        // value rather than wrapping.
        if (!megabytes || !std::isfinite(*megabytes) || *megabytes < 1)
            return;
        constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
        const auto added =
            *megabytes >= static_cast<double>(largest) ? largest : static_cast<std::uint64_t>(*megabytes);
        total = added > largest - total ? largest : total + added;
    });
}

std::shared_ptr<const CatalogSignature> LightroomCatalogHelper::signature() {
    if (auto kept = kept_reads::copyOf(_stateMutex, _signature))
        return kept;
    const auto info = summary();
    if (!info)
        return nullptr;
    const bool summaryKept = kept_reads::isKept(_stateMutex, _info);
    auto made = summary_signature::signatureOf("Adobe Lightroom CC Classic", *info);
    // Setting a partial digest drops the cached overall digest, so it is computed from the final
    // fields.
    made->setImportHash(importHash());
    made->setAlbumMetaHash(computeAlbumMetaHash());
    made->setAlbumContentHash(computeAlbumContentHash());
    made->setAdjustmentHash(computeAdjustmentHash());
    made->setMasterHash(computeMasterHash());
    made->setVersionHash(computeVersionHash());
    // A signature of a summary that could not be read is answered, never kept.
    return kept_reads::keepOnce(_stateMutex, _signature, std::move(made), summaryKept);
}

} // namespace quor
