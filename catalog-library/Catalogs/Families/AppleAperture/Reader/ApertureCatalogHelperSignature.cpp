#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "catalog-library/Metadata/EXIF.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <cmath>

// The signature of a library: its summary's counts and dates, and six digests of a few rows of
// Library.apdb each (the newest import groups, the albums, the newest adjustments, masters and
// versions), so that a change is seen without reading the library whole.
//
// A digest is the SHA-1 of its items joined by "/". Items are texts as stored, integers in decimal,
// reals in their shortest round-trip form with ".0" for a whole number (700000000.0). A row that
// lacks one of its text items, or holds it as another kind of value, adds nothing; a number that
// cannot be read counts 0 where the item has a default, and leaves the row out where it has none
// (the master rows).

namespace quor {

namespace {

using Queries = ApertureSignatureQueries;
using Items = std::vector<std::string>;
using aperture_rows::numberColumn;
using summary_signature::storedText;

// A column holding a number, as an integer (a real truncated toward zero); nothing otherwise.
std::optional<std::int64_t> storedInteger(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    const auto storage = row.storageClass(column);
    if (storage == DatabaseValue::StorageClass::integer)
        return row.get<std::int64_t>(column);
    if (storage != DatabaseValue::StorageClass::real)
        return std::nullopt;
    const double value = std::trunc(row.get<double>(column));
    // Within the signed 64-bit range (2^63 itself is outside).
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Runs one digest's statements on the main database; a failed read is logged and gives the fallback.
template <class Body, class Fallback>
std::string digest(const std::shared_ptr<DatabasePool>& pool, std::string_view prefix,
                   const std::string& name, bool& failed, Fallback&& fallback, Body&& body) {
    if (!pool)
        return fallback();
    Items items;
    try {
        pool->read([&](Database& db) { body(db, items); });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "computeSignature()", "{}{}' : {}", prefix, name,
                         describe(std::current_exception()));
        failed = true;
        return fallback();
    }
    return summary_signature::digestOfItems(items);
}

// A column holding a number, as its integer in decimal; nothing otherwise.
std::optional<std::string> storedDecimal(const Row& row, std::string_view column) {
    const auto value = storedInteger(row, column);
    return value ? std::optional(fmt::format("{}", *value)) : std::nullopt;
}

// The digest body of each row's uuid and `column` item (`item` reads it), in row order; a row lacking
// either is left out.
template <class Item>
auto uuidsAnd(std::string_view sql, std::string_view column, Item item) {
    return [sql, column, item](Database& db, Items& items) {
        db.forEachRow(sql, {}, [&](const Row& row) {
            const auto uuid = storedText(row, "uuid");
            auto text = item(row, column);
            if (!uuid || !text)
                return;
            items.push_back(*uuid);
            items.push_back(std::move(*text));
        });
    };
}

auto uuidsAndTexts(std::string_view sql, std::string_view column) {
    return uuidsAnd(sql, column, storedText);
}

std::string decimalDigest(std::int64_t value) {
    return CatalogSignature::sha1Hex(fmt::format("{}", value));
}

} // namespace

std::string ApertureCatalogHelper::getImportHash(const CatalogSignature* signature, bool& failed) {
    return digest(
        dbQueue.load(), "Unable to compute the import-hash of the Aperture catalog '", getCatalogName(),
        failed,
        [&] {
            return signature ? CatalogSignature::sha1Hex(signature->lastImportDateAsIso8601())
                             : std::string();
        },
        uuidsAndTexts(Queries::imports, "importTime"));
}

std::string ApertureCatalogHelper::getAlbumContentHash(const CatalogSignature* signature, bool& failed) {
    return digest(
        dbQueue.load(), "Unable to compute the album-content-hash of the Aperture catalog '",
        getCatalogName(), failed, [&] { return decimalDigest(signature ? signature->albumCount() : 0); },
        [](Database& db, Items& items) {
            db.forEachRow(Queries::albumContent, {}, [&](const Row& row) {
                const auto uuid = storedText(row, "uuid");
                if (!uuid)
                    return;
                items.push_back(*uuid);
                items.push_back(realText(numberColumn(row, "recentUserChangeDate").value_or(0)));
                items.push_back(fmt::format("{}", storedInteger(row, "versionCount").value_or(0)));
            });
        });
}

std::string ApertureCatalogHelper::getAlbumMetaHash(const CatalogSignature* signature, bool& failed) {
    return digest(
        dbQueue.load(), "Unable to compute the album-meta-hash of the Aperture catalog '", getCatalogName(),
        failed, [&] { return decimalDigest(signature ? signature->albumCount() : 0); },
        uuidsAndTexts(Queries::albumMeta, "name"));
}

std::string ApertureCatalogHelper::getAdjustmentHash(const CatalogSignature* signature, bool& failed) {
    return digest(
        dbQueue.load(), "Unable to compute the adjustment-hash of the Aperture catalog '", getCatalogName(),
        failed, [&] { return decimalDigest(signature ? signature->masterCount() : 0); },
        [](Database& db, Items& items) {
            // A count that cannot be read leaves out its label and number; the rows still count.
            if (const auto count = fetchIntValue(db, Queries::adjustmentCount)) {
                items.emplace_back("Adjustments Count");
                items.push_back(fmt::format("{}", *count));
            }
            if (const auto count = fetchIntValue(db, Queries::maskCount)) {
                items.emplace_back("Masks Count");
                items.push_back(fmt::format("{}", *count));
            }
            db.forEachRow(Queries::adjustments, {}, [&](const Row& row) {
                const auto uuid = storedText(row, "uuid");
                const auto version = storedText(row, "versionUUid");
                if (!uuid || !version)
                    return;
                items.push_back(*uuid);
                items.push_back(*version);
                items.push_back(row.hasColumn("name") && !row.isNull("name") ? row.get<std::string>("name")
                                                                             : std::string("Unnamed"));
            });
        });
}

std::string ApertureCatalogHelper::getMasterHash(const CatalogSignature* signature, bool& failed) {
    return digest(
        dbQueue.load(), "Unable to compute the master-hash of the Aperture catalog '", getCatalogName(),
        failed, [&] { return decimalDigest(signature ? signature->masterCount() : 0); },
        uuidsAnd(Queries::masters, "fileModificationDate", storedDecimal));
}

std::string ApertureCatalogHelper::getVersionHash(const CatalogSignature* signature, bool& failed) {
    return digest(
        dbQueue.load(), "Unable to compute the version-hash of the Aperture catalog '", getCatalogName(),
        failed, [&] { return decimalDigest(signature ? signature->versionCount() : 0); },
        [](Database& db, Items& items) {
            db.forEachRow(Queries::versionChangeDates, {}, [&](const Row& row) {
                if (const auto image = numberColumn(row, "lastImageChange"))
                    items.push_back(realText(*image));
                if (const auto metadata = numberColumn(row, "lastMetaDataChange"))
                    items.push_back(realText(*metadata));
                return false;
            });
            db.forEachRow(Queries::versions, {}, [&](const Row& row) {
                const auto uuid = storedText(row, "uuid");
                if (!uuid)
                    return;
                items.push_back(*uuid);
                items.push_back(fmt::format("{}", storedInteger(row, "adjSeqNum").value_or(0)));
            });
        });
}

std::shared_ptr<const CatalogSignature> ApertureCatalogHelper::signature() {
    if (auto kept = kept_reads::copyOf(_stateMutex, _signature))
        return kept;
    std::lock_guard build(_signatureBuildMutex);
    if (auto kept = kept_reads::copyOf(_stateMutex, _signature))
        return kept;
    const auto made = summary();
    if (!made)
        return nullptr;
    const bool summaryKept = kept_reads::isKept(_stateMutex, info);
    auto signature = summary_signature::signatureOf("Aperture", *made);
    // Each assignment drops the cached overall digest, so it is computed from the final fields.
    bool failed = false;
    signature->setImportHash(getImportHash(signature.get(), failed));
    signature->setAlbumMetaHash(getAlbumMetaHash(signature.get(), failed));
    signature->setAlbumContentHash(getAlbumContentHash(signature.get(), failed));
    signature->setAdjustmentHash(getAdjustmentHash(signature.get(), failed));
    signature->setMasterHash(getMasterHash(signature.get(), failed));
    signature->setVersionHash(getVersionHash(signature.get(), failed));
    // A signature of a library that could not be read whole is answered, never kept.
    if (!summaryKept || failed)
        return signature;
    std::lock_guard lock(_stateMutex);
    _signature = signature;
    return _signature;
}

} // namespace quor
