// The summary and the signature of a legacy Photos library, and the watching of its master table.
//
// A digest is the SHA-1 of its items joined by "/": texts as stored, integers in decimal (a real
// truncated toward zero, as SQLite converts it). A row lacking an item the digest needs adds nothing.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/ApplePhotosCatalogConstants.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "core/Base/Error.h"
#include "core/Dates/DateFormats.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace quor {

namespace {

using Q = ApplePhotosCatalogHelperConstants;
using Items = std::vector<std::string>;

using summary_signature::digestOfItems;
using summary_signature::storedText;

std::optional<std::string> storedInteger(const Row& row, std::string_view column) {
    const auto storage = row.storageClass(column);
    if (storage != DatabaseValue::StorageClass::integer && storage != DatabaseValue::StorageClass::real)
        return std::nullopt;
    return std::to_string(row.get<std::int64_t>(column));
}

std::optional<Date> storedDate(const Row& row, std::string_view column) {
    const auto storage = row.storageClass(column);
    if (storage != DatabaseValue::StorageClass::integer && storage != DatabaseValue::StorageClass::real)
        return std::nullopt;
    const double seconds = row.get<double>(column);
    if (!std::isfinite(seconds))
        return std::nullopt;
    return Date::sinceReferenceDate(seconds);
}

// A master's date as the masters scan reads it: in its own zone, else its version's.
std::optional<Date> masterDate(capture_dates::CaptureZones& zones, const Row& row, Date instant) {
    const auto storage = row.storageClass("imageTimeZoneOffsetSeconds");
    const bool hasOffset =
        storage == DatabaseValue::StorageClass::integer || storage == DatabaseValue::StorageClass::real;
    return legacy_photos::masterTakenAt(
               zones, instant,
               hasOffset ? std::optional(row.get<double>("imageTimeZoneOffsetSeconds")) : std::nullopt,
               row.get<std::optional<std::string>>("imageTimeZoneName"))
        .date;
}

// The video types among the masters' type identifiers (QuickTime movies included: Photos imports them
// as videos like any other).
const std::set<std::string, std::less<>>& videoTypes() {
    static const std::set<std::string, std::less<>> types{"public.mpeg-4",       "public.avci",
                                                          "com.apple.m4v-video", "public.3gpp",
                                                          "public.3gpp2",        "com.apple.quicktime-movie"};
    return types;
}

const std::set<std::string, std::less<>>& rawTypes() {
    static const std::set<std::string, std::less<>> types{
        "com.adobe.raw-image",          "com.canon.crw-raw-image",     "com.canon.cr2-raw-image",
        "com.canon.tif-raw-image",      "com.nikon.raw-image",         "com.olympus.raw-image",
        "com.fuji.raw-image",           "com.sony.raw-image",          "com.sony.arw-raw-image",
        "com.konicaminolta.raw-image",  "com.kodak.raw-image",         "com.panasonic.raw-image",
        "com.pentax.raw-image",         "com.leafamerica.raw-image",   "com.leica.raw-image",
        "com.hasselblad.fff-raw-image", "com.hasselblad.3fr-raw-image"};
    return types;
}

// Photos counted per day of their dates, each day given as its first instant in UTC, in date order. A
// date that is not finite, or millions of years away (a damaged field), counts on no day.
class DayCounts {
public:
    void add(Date date) {
        const double seconds = date.timeIntervalSince1970();
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e14)
            return;
        ++_days[static_cast<std::int64_t>(std::floor(seconds / 86400.0))];
    }
    std::vector<CountOnDate> counts() const {
        std::vector<CountOnDate> days;
        days.reserve(_days.size());
        for (const auto& [day, count] : _days)
            days.emplace_back(Date::since1970(static_cast<double>(day) * 86400.0), count);
        return days;
    }

private:
    std::map<std::int64_t, std::int64_t> _days;
};

enum class MasterKind { raw, jpeg, other, video };

// What the summary counts a master of that type identifier as.
MasterKind masterKind(const std::string& uti) {
    if (uti == "public.jpeg")
        return MasterKind::jpeg;
    if (uti == "public.tiff" || uti == "public.heif" || uti == "public.heic" || uti == "public.png")
        return MasterKind::other;
    if (rawTypes().count(uti) > 0)
        return MasterKind::raw;
    if (videoTypes().count(uti) > 0)
        return MasterKind::video;
    if (uti.find("raw-image") != std::string::npos)
        return MasterKind::raw;
    return MasterKind::other;
}

void countType(CatalogPhotoCount& photos, const std::string& uti, std::int64_t count) {
    switch (masterKind(uti)) {
    case MasterKind::jpeg:
        photos.jpegMasterCount += count;
        break;
    case MasterKind::other:
        photos.otherMasterCount += count;
        break;
    case MasterKind::raw:
        photos.rawMasterCount += count;
        break;
    case MasterKind::video:
        QUOR_CATALOG_LOG(LogLevel::info, "getInfo()", "Came accross {} videos in {} format", count, uti);
        break;
    }
}

} // namespace

// MARK: Summary

CatalogInfo ApplePhotosCatalogHelper::getInfo() {
    return summary().value_or(CatalogInfo(CatalogType::ApplePhotos, catalogUrl));
}

std::optional<CatalogInfo> ApplePhotosCatalogHelper::summary() {
    if (auto kept = kept_reads::copyOf(_stateMutex, info))
        return kept;
    const auto started = std::chrono::steady_clock::now();
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    CatalogInfo summary(CatalogType::ApplePhotos, catalogUrl);
    // The volume names the library's entry in the application's catalog cache, as every reader's does.
    summary.volume = CatalogVolume::make(catalogUrl, false);
    try {
        const auto plist = PropertyList::readFile(catalogUrl / "database" / "DataModelVersion.plist");
        if (const auto* version = plist.find("DatabaseVersion"); version && version->isInt())
            summary.databaseVersion = std::to_string(*version->asInt());
    } catch (const std::exception&) {
        // No database version.
    }
    bool unreadable = false;
    const auto step = [&](auto&& body) {
        try {
            pool->read(body);
        } catch (const std::exception& failure) {
            unreadable = true;
            QUOR_CATALOG_LOG(LogLevel::error, "getInfo()", "A part of the summary of {} cannot be read: {}",
                             getCatalogName(), failure.what());
        }
    };
    if (_usesiCloud) {
        CatalogCloudUsage cloud;
        cloud.isActive = true;
        step([&](Database& db) {
            cloud.mastersToDownload = fetchIntValue(db, Q::_masters_inCloudOnly_CountQuery).value_or(0);
            cloud.mastersOnDisk = fetchIntValue(db, Q::_masters_OnDisk_CountQuery).value_or(0);
            cloud.sizeOfMastersToDownload = fetchIntValue(db, Q::_masters_inCloudOnly_fileSize).value_or(0);
        });
        summary.cloudUsage = cloud;
    }
    CatalogPhotoCount photos;
    step([&](Database& db) {
        db.forEachRow(Q::_masters_countQuery, {}, [&](const Row& row) {
            // A master without a type identifier counts as another kind.
            countType(photos, row.get<std::optional<std::string>>("UTI").value_or(""),
                      row.get<std::int64_t>("numrows"));
        });
    });
    CatalogVideoCount videos;
    step([&](Database& db) {
        if (auto pairs = fetchIntValue(
                db, "    SELECT count(*) as numrows\n    FROM RKMaster rk\n    WHERE rk.isInTrash == "
                    "0 AND rk.alternateMasterUuid IS NOT NULL"))
            photos.dualFormatMasterCount = *pairs / 2;
        if (auto count = fetchIntValue(db, Q::_versions_countQuery))
            photos.versionCount = *count;
        if (auto count =
                fetchIntValue(db, "SELECT count(*) AS numrows\nFROM RKMaster rk\nWHERE rk.isInTrash == 0 and "
                                  "rk.duration > 0.0"))
            videos.supportedVideoCount = *count;
    });
    summary.photoCount = photos;
    summary.videoCount = videos;
    step([&](Database& db) {
        // The masters' capture dates as they are read (Model/CaptureDates.h): the wall clock in the
        // master's own zone, and only the dates the date rule keeps, so a damaged one does not stretch
        // the range, nor a text, which sorts above every number.
        capture_dates::CaptureZones zones;
        db.forEachRow(
            "SELECT ma.imageDate, ma.imageTimeZoneOffsetSeconds, ve.imageTimeZoneName FROM RKMaster ma\n"
            "LEFT OUTER JOIN RKVersion ve ON ve.masterId = ma.modelId\n"
            "WHERE ma.isInTrash == 0 AND typeof(ma.imageDate) IN ('integer', 'real')\n"
            "AND ma.imageDate >= ? AND ma.imageDate < ?\n"
            "GROUP BY ma.uuid",
            {capture_dates::earliestSinceReferenceDate, capture_dates::pastLatestSinceReferenceDate},
            [&](const Row& row) {
                const auto instant = storedDate(row, "imageDate");
                if (!instant)
                    return true;
                const auto date = masterDate(zones, row, *instant);
                if (date && (!summary.startDate || *date < *summary.startDate))
                    summary.startDate = date;
                if (date && (!summary.endDate || *summary.endDate < *date))
                    summary.endDate = date;
                return true;
            });
    });
    step([&](Database& db) {
        db.forEachRow("select MAX(name) as lastimport\nFROM RKImportGroup", {}, [&](const Row& row) {
            if (const auto name = storedText(row, "lastimport"))
                summary.lastImportDate = displayDateFormatter().date(*name);
            return false;
        });
        // Real names are localised display texts ("Jul 27, 2019 at 9:33:55 PM") that no fixed format
        // reads, and the greatest name is not the latest: the latest import date stands in.
        if (!summary.lastImportDate)
            db.forEachRow("SELECT MAX(importDate) as lastimport FROM RKImportGroup", {}, [&](const Row& row) {
                summary.lastImportDate = storedDate(row, "lastimport");
                return false;
            });
    });
    step([&](Database& db) {
        db.forEachRow("select MAX(fileModificationDate) as lasttouch\nFROM RKMaster", {},
                      [&](const Row& row) {
                          summary.lastEditDate = storedDate(row, "lasttouch");
                          return false;
                      });
    });
    // The albums are not read (the read issues name them): a conversion expects the albums listed,
    // none.
    summary.albumCount = 0;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    QUOR_CATALOG_LOG(LogLevel::info, "getInfo()", "getInfo() computed in {}s", elapsed.count());
    // A summary a failed read cut short is answered, not kept: a later call reads again.
    return kept_reads::keepOnce(_stateMutex, info, std::move(summary), !unreadable);
}

// MARK: Timeline

std::vector<CountOnDate> ApplePhotosCatalogHelper::getPhotoDates() const {
    DayCounts days;
    capture_dates::CaptureZones zones;
    pool_reads::forEachRow(
        dbQueue.load(),
        "SELECT ma.uuid, alt.uuid AS alternate, ma.UTI, ma.imageDate, ma.imageTimeZoneOffsetSeconds, "
        "ve.imageTimeZoneName FROM RKMaster ma\n"
        "LEFT JOIN RKMaster alt ON alt.uuid = ma.alternateMasterUuid AND alt.isInTrash == 0\n"
        "LEFT OUTER JOIN RKVersion ve ON ve.masterId = ma.modelId\n"
        "WHERE ma.isInTrash == 0 AND ma.imageDate IS NOT NULL\n"
        "GROUP BY ma.uuid",
        {},
        [&](const Row& row) {
            // A master without a type identifier is a photo of another kind, as the summary counts it.
            if (masterKind(row.get<std::optional<std::string>>("UTI").value_or("")) == MasterKind::video)
                return;
            // A raw + JPEG pair is one photo: it counts on the day of the member whose identifier
            // comes first.
            const auto alternate = row.get<std::optional<std::string>>("alternate");
            if (alternate && *alternate < row.get<std::optional<std::string>>("uuid").value_or(""))
                return;
            // A date that cannot be one is no day of the timeline; a day is the wall clock's, in the zone
            // the master's date is read in.
            if (const auto instant = capture_dates::plausible(storedDate(row, "imageDate")))
                if (const auto date = masterDate(zones, row, *instant))
                    days.add(*date);
        },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::severe, "getPhotoDates()",
                             "Error while building the timeline for the Photos library '{}': {}",
                             getCatalogName(), describe(std::current_exception()));
        });
    return days.counts();
}

// MARK: Signature

std::shared_ptr<const CatalogSignature> ApplePhotosCatalogHelper::signature() {
    if (auto kept = kept_reads::copyOf(_stateMutex, _signature))
        return kept;
    const auto summary = this->summary();
    if (!summary)
        return nullptr;
    auto made = summary_signature::signatureOf("Apple Photos", *summary);
    made->setImportHash(getImportHash(made.get()));
    const auto albums = getAlbumContentHash(made.get());
    made->setAlbumMetaHash(albums);
    made->setAlbumContentHash(albums);
    made->setAdjustmentHash(getAdjustmentHash(made.get()));
    made->setMasterHash(getMasterHash(made.get()));
    made->setVersionHash(getVersionHash(made.get()));
    return kept_reads::keepOnce(_stateMutex, _signature, std::move(made));
}

namespace {

// The digest of the rows of one read; the fall-back when there is no database or the read fails.
template <class Body>
std::string digestOrFallback(const std::shared_ptr<DatabasePool>& pool, Body&& body,
                             const std::string& fallback) {
    if (!pool)
        return CatalogSignature::sha1Hex(fallback);
    try {
        Items items;
        pool->read([&](Database& db) { body(db, items); });
        return digestOfItems(items);
    } catch (const std::exception&) {
        return CatalogSignature::sha1Hex(fallback);
    }
}

// The digest of each row's uuid and `column` texts, in row order (a row lacking either is left out);
// the fall-back when there is no database or the read fails.
std::string digestOfUuidsAnd(const std::shared_ptr<DatabasePool>& pool, std::string_view sql,
                             std::string_view column, const std::string& fallback) {
    return digestOrFallback(
        pool,
        [&](Database& db, Items& items) {
            db.forEachRow(sql, {}, [&](const Row& row) {
                const auto uuid = storedText(row, "uuid");
                const auto value = storedInteger(row, column);
                if (!uuid || !value)
                    return;
                items.push_back(*uuid);
                items.push_back(*value);
            });
        },
        fallback);
}

} // namespace

std::string ApplePhotosCatalogHelper::getImportHash(const CatalogSignature* fallback) {
    return digestOfUuidsAnd(
        dbQueue.load(), "SELECT imp.uuid, imp.importDate\nFROM RKImportGroup imp\nWHERE isSynthesized = 0",
        "importDate", fallback ? fallback->lastImportDateAsIso8601() : "");
}

std::string ApplePhotosCatalogHelper::getAlbumContentHash(const CatalogSignature* fallback) {
    return digestOfUuidsAnd(dbQueue.load(),
                            "SELECT al.name, al.recentUserChangeDate, al.uuid\nFROM RKAlbum al\nWHERE "
                            "al.isMagic=0\nORDER "
                            "BY al.uuid",
                            "recentUserChangeDate", fallback ? std::to_string(fallback->albumCount()) : "");
}

std::string ApplePhotosCatalogHelper::getMasterHash(const CatalogSignature* fallback) {
    return digestOfUuidsAnd(
        dbQueue.load(),
        "SELECT modelId, uuid, fileModificationDate\nFROM RKMaster\nORDER by modelId desc\nLIMIT 10",
        "fileModificationDate", fallback ? std::to_string(fallback->masterCount()) : "");
}

std::string ApplePhotosCatalogHelper::getVersionHash(const CatalogSignature* fallback) {
    return digestOrFallback(
        dbQueue.load(),
        [](Database& db, Items& items) {
            db.forEachRow("select MAX(lastModifiedDate) as lastImageChange\nFROM RKVersion", {},
                          [&](const Row& row) {
                              if (auto last = storedInteger(row, "lastImageChange"))
                                  items.push_back(*last);
                              return false;
                          });
            db.forEachRow(
                "SELECT v.uuid, v.adjustmentUuid, v.lastModifiedDate, a.fingerprint\nFROM RKVersion v, "
                "RKAdjustmentData a\nWHERE v.adjustmentUuid = a.uuid\nORDER by v.lastModifiedDate "
                "desc\nLIMIT 10",
                {}, [&](const Row& row) {
                    const auto uuid = storedText(row, "uuid");
                    if (!uuid)
                        return;
                    items.push_back(*uuid);
                    if (auto fingerprint = storedText(row, "fingerprint"))
                        items.push_back(*fingerprint);
                    if (auto adjustment = storedText(row, "adjustmentUuid"))
                        items.push_back(*adjustment);
                });
        },
        fallback ? std::to_string(fallback->versionCount()) : "");
}

std::string ApplePhotosCatalogHelper::getAdjustmentHash(const CatalogSignature* fallback) {
    const auto pool = dbQueue.load();
    if (!pool)
        return CatalogSignature::sha1Hex(fallback ? std::to_string(fallback->masterCount()) : "");
    Items items;
    try {
        pool->read([&](Database& db) {
            if (auto count = fetchIntValue(db, "SELECT count(*) as numrows\nFROM RKAdjustmentData")) {
                items.push_back("Adjustments Count");
                items.push_back(std::to_string(*count));
            }
            if (auto count = fetchIntValue(db, "SELECT count(*) as numrows\nFROM RKImageMask")) {
                items.push_back("Masks Coint");
                items.push_back(std::to_string(*count));
            }
            db.forEachRow("SELECT modelId, uuid, fingerprint, originator\nFROM RKAdjustmentData\nWHERE "
                          "fingerprint IS NOT "
                          "NULL",
                          {}, [&](const Row& row) {
                              const auto uuid = storedText(row, "uuid");
                              const auto fingerprint = storedText(row, "fingerprint");
                              if (!uuid || !fingerprint)
                                  return;
                              items.push_back(*uuid);
                              items.push_back(*fingerprint);
                              items.push_back(storedText(row, "originator").value_or("unknown"));
                          });
        });
    } catch (const std::exception&) {
        // The digest of what was read.
    }
    return digestOfItems(items);
}

// MARK: Change monitoring

// The hooks' state: the RKMaster rows the open transaction changed. Installed on the writer
// connection of the pool, which is every transaction this reader commits.
struct ApplePhotosCatalogHelper::Monitor {
    std::string catalogName;
    std::weak_ptr<DatabasePool> pool;
    std::atomic<std::int64_t> changedRows{0};

    static void onUpdate(void* context, int, const char*, const char* table, sqlite3_int64) {
        auto* monitor = static_cast<Monitor*>(context);
        if (std::string_view(table) == "RKMaster")
            ++monitor->changedRows;
    }
    static int onCommit(void* context) {
        auto* monitor = static_cast<Monitor*>(context);
        const auto changed = monitor->changedRows.exchange(0);
        if (changed > 0) {
            DispatchQueue::main().async([name = monitor->catalogName, changed] {
                QUOR_CATALOG_LOG(LogLevel::info, "_activateDBMonitoring()",
                                 "Number of records have changed in {}: {}", name, changed);
            });
        }
        return 0;
    }
    static void onRollback(void* context) { static_cast<Monitor*>(context)->changedRows = 0; }

    void install() {
        if (auto open = pool.lock())
            open->inDatabase([&](Database& db) {
                sqlite3_update_hook(db.handle(), &Monitor::onUpdate, this);
                sqlite3_commit_hook(db.handle(), &Monitor::onCommit, this);
                sqlite3_rollback_hook(db.handle(), &Monitor::onRollback, this);
            });
    }
    void uninstall() {
        if (auto open = pool.lock())
            open->inDatabase([&](Database& db) {
                sqlite3_update_hook(db.handle(), nullptr, nullptr);
                sqlite3_commit_hook(db.handle(), nullptr, nullptr);
                sqlite3_rollback_hook(db.handle(), nullptr, nullptr);
            });
    }
};

ApplePhotosCatalogHelper::~ApplePhotosCatalogHelper() {
    if (_monitor)
        _monitor->uninstall();
}

void ApplePhotosCatalogHelper::setChangeObserver(const std::shared_ptr<CatalogChangeObserver>& observer) {
    _changeObserver = observer;
    if (_changeObserver.lock()) {
        activateMonitoring();
    } else {
        QUOR_CATALOG_LOG(LogLevel::info, "_deactivateDBMonitoring()", "DB Monitoring stays as it is for {}",
                         getCatalogName());
    }
}

void ApplePhotosCatalogHelper::removeChangeObserver() {
    _changeObserver.reset();
}

bool ApplePhotosCatalogHelper::isMonitoring() const {
    std::lock_guard lock(_stateMutex);
    return _monitor != nullptr;
}

void ApplePhotosCatalogHelper::activateMonitoring() {
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::warning, "_activateDBMonitoring()", "DB Monitoring needs {} loaded",
                         getCatalogName());
        return;
    }
    auto monitor = std::make_shared<Monitor>();
    monitor->catalogName = getCatalogName();
    monitor->pool = pool;
    std::shared_ptr<Monitor> previous;
    {
        std::lock_guard lock(_stateMutex);
        previous = std::exchange(_monitor, monitor);
    }
    // Installing replaces the previous hooks: each change is counted once.
    monitor->install();
    QUOR_CATALOG_LOG(LogLevel::info, "_activateDBMonitoring()", "DB Monitoring is active for {}",
                     getCatalogName());
}

} // namespace quor
