#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "database/Database.h"

#include <algorithm>
#include <array>
#include <exception>

// The summary, the application version, the signature and the timeline. The summary and the
// signature are built once and kept for the reader's life, unless one of their reads failed; the
// timeline is read on every call.

namespace quor {

namespace q = capture_one_sql_query;

namespace {

constexpr std::array<std::string_view, 4> kRawFormats{"RAW", "cRAW", "RAW (DR200)", "DNG"};
constexpr std::array<std::string_view, 7> kOtherFormats{"PNG", "TIFF", "HEIC", "BMP", "GIF", "PSD", "WEBP"};

template <std::size_t N>
bool isOneOf(const std::string& text, const std::array<std::string_view, N>& texts) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The variants of the movies the video read answers. Without them the conversion report expects no
// video version and then lists every converted one as more than the source held.
constexpr std::string_view kVideoVersionCount =
    "SELECT count(*) AS numrows\n"
    "    FROM ZVARIANT zv  INNER JOIN ZIMAGE zi ON zi.Z_PK = zv.ZIMAGE\n"
    "WHERE zi.ZEXP_FORMAT = 'MOVIE' AND IFNULL(zi.ZISTRASHED, 0) = false";

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::optional<SemanticVersion> CaptureOneCatalogHelper::getAppVersion() {
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    try {
        return pool->read([&](Database& db) {
            std::optional<std::string> author;
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::InfoAppVersion), {}, [&](const Row& row) {
                author = row.get<std::optional<std::string>>("ZAUTHOR");
                return false;
            });
            return std::optional<SemanticVersion>(capture_one_reader::appVersionOfAuthor(author));
        });
    } catch (const std::exception&) {
        logFailure("getAppVersion()", capture_one_log::appVersion);
        return std::nullopt;
    }
}

CatalogInfo CaptureOneCatalogHelper::getInfo() {
    {
        std::lock_guard lock(_stateMutex);
        if (_info)
            return *_info;
    }
    bool failed = false;
    CatalogInfo info = readInfo(failed);
    std::lock_guard lock(_stateMutex);
    // Counts read while the catalog could not be read are not its content: a later call reads again.
    if (!_info && !failed && dbQueue.load())
        _info = std::move(info);
    return _info ? *_info : info;
}

CatalogInfo CaptureOneCatalogHelper::readInfo(bool& failed) {
    CatalogInfo info(getCatalogType(), catalogUrl);
    const auto pool = dbQueue.load();
    if (!pool)
        return info;
    info.volume = CatalogVolume::make(catalogUrl, false);
    info.appVersion = getAppVersion();
    info.catalogUUID = catalogUUID();

    try {
        pool->read([&](Database& db) {
            CatalogPhotoCount photos;
            CatalogVideoCount videos;
            photos.versionCount =
                db.fetchValue<std::int64_t>(q::rawValue(CaptureOneSQLQuery::VersionCount)).value_or(0);
            videos.versionCount = db.fetchValue<std::int64_t>(kVideoVersionCount).value_or(0);
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::PhotoCount), {}, [&](const Row& row) {
                // An unset format reads as "": a still image, as the reads take it.
                const auto format = row.get<std::optional<std::string>>("ZEXP_FORMAT").value_or("");
                const std::int64_t count = row.get<std::optional<std::int64_t>>("numrows").value_or(0);
                const bool named = format.empty() || format == "JPEG" || format == "MOVIE" ||
                                   isOneOf(format, kRawFormats) || isOneOf(format, kOtherFormats);
                if (!named)
                    QUOR_CATALOG_LOG(LogLevel::severe, "getCatalogPhotoVideoCount()", "{}",
                                     capture_one_log::unknownFileFormat(format));
                if (format == "MOVIE")
                    videos.supportedVideoCount += count;
                else if (format == "JPEG")
                    photos.jpegMasterCount += count;
                // Compressed raw formats carry their compression in the name.
                else if (isOneOf(format, kRawFormats) || startsWith(format, "RAW compressed") ||
                         startsWith(format, "RAW lossless compressed"))
                    photos.rawMasterCount += count;
                else
                    // Every other still image is listed as a master too, whatever its format.
                    photos.otherMasterCount += count;
            });
            info.photoCount = photos;
            info.videoCount = videos;
        });
    } catch (const std::exception&) {
        logFailure("getCatalogPhotoVideoCount()", capture_one_log::photoVideoCount);
        failed = true;
        info.photoCount.reset();
        info.videoCount.reset();
    }

    try {
        info.albumCount = pool->read([&](Database& db) {
            // The import and capture roots by the names this catalog gives them.
            const auto [imports, captures] = capture_one_reader::fixedRootNames(db);
            return db
                .fetchValue<std::int64_t>(q::rawValue(CaptureOneSQLQuery::AlbumCount), {imports, captures})
                .value_or(0);
        });
    } catch (const std::exception&) {
        logFailure("getAlbumCount()", capture_one_log::albumCount);
        failed = true;
        info.albumCount = 0;
    }

    pool_reads::forEachRow(
        pool, q::rawValue(CaptureOneSQLQuery::DateRange), {},
        [&](const Row& row) {
            info.startDate = capture_one_reader::dateOfUnixSeconds(row.get<std::optional<double>>("mindate"));
            info.endDate = capture_one_reader::dateOfUnixSeconds(row.get<std::optional<double>>("maxdate"));
            info.lastImportDate =
                capture_one_reader::dateOfUnixSeconds(row.get<std::optional<double>>("lastimportdate"));
            return false;
        },
        [&] {
            logFailure("getDates()", capture_one_log::dates);
            failed = true;
            info.startDate.reset();
            info.endDate.reset();
            info.lastImportDate.reset();
        });

    try {
        info.lastEditDate = pool->read([&](Database& db) -> std::optional<Date> {
            // The statement counts a date a variant does not hold as 0: when none holds one, the
            // catalog has no last edit (not one on the first of January 1970).
            const auto seconds = db.fetchValue<double>(q::rawValue(CaptureOneSQLQuery::LastEditDate));
            if (!seconds || *seconds <= 0)
                return std::nullopt;
            return capture_one_reader::dateOfUnixSeconds(seconds);
        });
    } catch (const std::exception&) {
        logFailure("getLastEditDate()", capture_one_log::lastEditDate);
        failed = true;
        info.lastEditDate.reset();
    }
    return info;
}

std::shared_ptr<const CatalogSignature> CaptureOneCatalogHelper::signature() {
    if (auto kept = kept_reads::copyOf(_stateMutex, _signature))
        return kept;
    if (!dbQueue.load())
        return nullptr;
    auto made = summary_signature::signatureOf("CaptureOne", getInfo());
    summary_signature::setDigestsUnset(*made);
    // A signature of a summary that was not kept (one of its reads failed) is answered, not kept.
    if (!kept_reads::isKept(_stateMutex, _info))
        return made;
    return kept_reads::keepOnce(_stateMutex, _signature, std::move(made));
}

std::vector<CountOnDate> CaptureOneCatalogHelper::getPhotoDates() const {
    std::vector<CountOnDate> dates;
    pool_reads::forEachRow(
        dbQueue.load(), q::rawValue(CaptureOneSQLQuery::Timeline), {},
        [&](const Row& row) {
            const auto julian = row.get<std::optional<double>>("julian");
            const auto count = row.get<std::optional<std::int64_t>>("count");
            // A day the date rule refuses is none.
            const auto date = julian ? capture_dates::plausible(capture_one_reader::dateOfJulianDay(*julian))
                                     : std::nullopt;
            if (date && count)
                dates.emplace_back(*date, *count);
        },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::severe, "getPhotoDates()", "{}",
                             capture_one_log::catalogErrorWithSeparator(
                                 capture_one_log::timeline, catalogUrl.string(),
                                 capture_one_log::timelineSeparator, describe(std::current_exception())));
        });
    return dates;
}

} // namespace quor
