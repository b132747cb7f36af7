/*
 * Works out from edit dates whether a library has to be synchronised and which masters, versions
 * and albums are affected. readSideDatabase() opens one side database for the length of a call,
 * and a failure to open it reaches the caller as CatalogHelperChangeError. needsSync() and
 * hasModifiedStructure() read counts and stop at the first sign of a change, while the list
 * methods collect identifiers through collectValues(). Changed versions are then turned into their
 * masters with the main database from dbQueue. Dates are bound as seconds since the reference
 * date, once for each place where the statement takes them.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "core/Base/Error.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <span>
#include <string_view>

// Whether a library changed since a date, and what changed, from Aperture's own edit history
// (History.apdb) and the modification dates of its metadata properties (Properties.apdb). Both are
// sources like the main database: each call opens the one it needs read-only (or a private copy)
// and lets it go when it returns; nothing is kept between calls.

namespace quor {

namespace {

using Queries = ApertureChangeQueries;

// SQLite refuses statements with more variables than its limit; value lists are bound in chunks.
constexpr std::size_t kChunk = 500;

// Repeats the date `count` times as arguments. The count has to agree with the number of variables
// in the statement, so changing a query's date conditions means changing the number at its callers
// too.
StatementArguments copiesOf(double seconds, int count) {
    return StatementArguments(
        std::vector<DatabaseValue>(static_cast<std::size_t>(count), DatabaseValue(seconds)));
}

std::int64_t countOf(const Row& row, std::string_view column) {
    // The column is looked for before it is read, so a row without it counts as 0, just like a
    // NULL value.
    if (!row.hasColumn(column))
        return 0;
    return row.get<std::optional<std::int64_t>>(column).value_or(0);
}

// A column of a change-count row and the words its count is logged after.
struct CountLabel {
    // Views of string literals in the callers' arrays; a label built at run time would have to
    // outlive the logging call.
    std::string_view column;
    std::string_view label;
};

// Logs the count of each labelled column of the row (0 for a missing or NULL one) and answers
// whether any is above 0. Every count is logged, also after the first above 0.
bool logsAnyCount(const Row& row, std::span<const CountLabel> labels, std::string_view operation) {
    bool any = false;
    for (const auto& [column, label] : labels) {
        const auto count = countOf(row, column);
        QUOR_CATALOG_LOG(LogLevel::debug, operation, "{}{}", label, count);
        any = any || count > 0;
    }
    return any;
}

// Three values give "(?,?,?)". No values give "()", which mastersOfList() never builds because its
// loop does not run for an empty list.
template <class Values>
std::string placeholders(const Values& values) {
    std::string list = "(";
    for (std::size_t i = 0; i < values.size(); ++i)
        list += i == 0 ? "?" : ",?";
    return list + ")";
}

// Runs `statement` followed by a list of placeholders over `values`, at most kChunk at a time, and
// gathers the masterUuid of every row.
template <class Value>
void mastersOfList(Database& db, std::string_view statement, const std::vector<Value>& values,
                   IdentifierSet& masters) {
    // With 1200 values the chunks hold 500, 500 and 200. An empty list runs no statement at all.
    for (std::size_t start = 0; start < values.size(); start += kChunk) {
        const std::vector<Value> chunk(
            values.begin() + static_cast<std::ptrdiff_t>(start),
            values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), start + kChunk)));
        // The values are bound, not written into the statement, so their text needs no quoting.
        std::vector<DatabaseValue> bound;
        bound.reserve(chunk.size());
        for (const auto& value : chunk)
            bound.emplace_back(value);
        db.forEachRow(std::string(statement) + placeholders(chunk), StatementArguments(std::move(bound)),
                      [&](const Row& row) {
                          // Rows without a master are skipped. The set is shared by all chunks, so
                          // a master found in two of them is still kept once.
                          if (auto master = row.get<std::optional<std::string>>("masterUuid"))
                              masters.insert(std::move(*master));
                      });
    }
}

// The masters `read` gathers in one read of the pool; nothing without a database, and nothing when
// the read fails (logged, naming the relation it computed).
template <class Read>
std::optional<IdentifierSet> mastersInOneRead(const std::shared_ptr<DatabasePool>& pool,
                                              std::string_view operation, std::string_view relation,
                                              const std::string& catalogName, Read&& read) {
    if (!pool)
        return std::nullopt;
    // Filled inside the read but returned only if the whole read succeeds, so a caller never takes
    // a partial set for the complete relation.
    IdentifierSet masters;
    try {
        pool->read([&](Database& db) { read(db, masters); });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, operation,
                         "Error while computing the {} relationship for catalog '{}': {}", relation,
                         catalogName, describe(std::current_exception()));
        return std::nullopt;
    }
    return masters;
}

} // namespace

// Opens the named database, runs `body` in one read and lets the pool go on return. An exception
// from `body` passes through unchanged, which lets callers tell a failed read from a failure to
// open.
template <class Body>
void ApertureCatalogHelper::readSideDatabase(std::string_view fileName, Body&& body) {
    std::shared_ptr<DatabasePool> pool;
    try {
        pool = openLibraryDatabase(fileName);
    } catch (const std::exception&) {
        // An exception while opening is treated like a null pool, so both end in the one log line
        // and the one error below.
        pool.reset();
    }
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, "openLibraryDatabase(named:readOnly:)",
                         "Failed to open the {} database.", fileName);
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    pool->read([&](Database& db) { body(db); });
}

CatalogChangeDetectionCapability ApertureCatalogHelper::changeDetectionCapabilities() {
    return CatalogChangeDetectionCapability(191);
}

// Needs a loaded catalog and answers null before that. The fingerprint combines the catalog's info
// with the numbers of loaded projects and organization folders, stamped with the current time.
FingerprintRef ApertureCatalogHelper::fingerPrint() {
    if (!isLoaded())
        return nullptr;
    const CatalogInfo info = getInfo();
    return summary_signature::fingerprintOf(
        Date::now(), info, static_cast<std::int64_t>(loadedProjects().size()),
        static_cast<std::int64_t>(loadedOrganizationFolders().size()), std::string(), std::string());
}

// Shared body of _collectUUIds() and _collectIds(): `Values` is the set to build, and `take`
// decides which values of a row go into it. `count` is how often the query takes the date, and
// `operation` and `kind` serve only the log.
template <class Values, class Take>
Values ApertureCatalogHelper::collectValues(std::string_view columnName, std::string_view databaseName,
                                            std::string_view query, Date since, int count,
                                            std::string_view operation, std::string_view kind, Take&& take) {
    Values values;
    const double seconds = since.timeIntervalSinceReferenceDate();
    try {
        readSideDatabase(databaseName, [&](Database& db) {
            db.forEachRow(query, copiesOf(seconds, count), [&](const Row& row) {
                // Checked here so that `take` can read the column without testing for it.
                if (row.hasColumn(columnName))
                    take(row, values);
            });
        });
    } catch (const CatalogHelperChangeError&) {
        // Has to come before the general clause, so that a database that cannot be opened reaches
        // the caller and is not just logged as a failed read.
        throw;
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, operation,
                         "Error while collecting the list of {} from column `{}` for query {}: {}", kind,
                         columnName, query, describe(std::current_exception()));
    }
    return values;
}

std::optional<IdentifierSet> ApertureCatalogHelper::_collectUUIds(std::string_view columnName,
                                                                  std::string_view databaseName,
                                                                  std::string_view query, Date since,
                                                                  int count) {
    return collectValues<IdentifierSet>(columnName, databaseName, query, since, count,
                                        "_collectUUIds(columnName:databaseName:query:since:count:)", "UUIDs",
                                        [&](const Row& row, IdentifierSet& values) {
                                            // The storage class is tested before the value is read
                                            // as a string, so NULLs and numbers are passed over.
                                            if (row.storageClass(columnName) ==
                                                DatabaseValue::StorageClass::text)
                                                values.insert(row.get<std::string>(columnName));
                                        });
}

std::optional<std::set<std::int64_t>> ApertureCatalogHelper::_collectIds(std::string_view columnName,
                                                                         std::string_view databaseName,
                                                                         std::string_view query, Date since,
                                                                         int count) {
    return collectValues<std::set<std::int64_t>>(columnName, databaseName, query, since, count,
                                                 "_collectIds(columnName:databaseName:query:since:count:)",
                                                 "IDs", [&](const Row& row, std::set<std::int64_t>& values) {
                                                     // A NULL id is skipped; repeated ids fall together
                                                     // in the set.
                                                     if (const auto value =
                                                             row.get<std::optional<std::int64_t>>(columnName))
                                                         values.insert(*value);
                                                 });
}

std::optional<IdentifierSet>
ApertureCatalogHelper::_mastersForVersionUuids(const IdentifierSet& versionUuids) {
    return mastersInOneRead(
        dbQueue.load(), "_mastersForVersionUuids(_:)", "master<->version", getCatalogName(),
        [&](Database& db, IdentifierSet& masters) {
            // Chooses between two ways to the same result. With 80 visible versions half is 40, so
            // 45 uuids read every version and master pair and filter here, while 30 uuids are
            // bound as a list. More than 50 uuids always take the full pass.
            std::int64_t total = 1;
            try {
                total = fetchIntValue(db, Queries::visibleVersionCount).value_or(1);
            } catch (const std::exception&) {
                // Without a usable total half becomes 0, so any non-empty set takes the full pass,
                // which does not depend on the total. An empty set still goes to the list branch
                // and runs no statement.
                total = 1;
            }
            const auto half = static_cast<std::size_t>(std::max<std::int64_t>(total / 2, 0));
            if (versionUuids.size() > half || versionUuids.size() > 50) {
                db.forEachRow(Queries::versionMasterPairs, {}, [&](const Row& row) {
                    // The uuid must be text before it is read as a string. Pairs whose version was
                    // not asked for are dropped here, since this statement has no condition on the
                    // uuids.
                    if (row.storageClass("versionUuid") != DatabaseValue::StorageClass::text ||
                        versionUuids.count(row.get<std::string>("versionUuid")) == 0)
                        return;
                    if (auto master = row.get<std::optional<std::string>>("masterUuid"))
                        masters.insert(std::move(*master));
                });
            } else {
                // At most 50 uuids get here, so they fit in one chunk.
                mastersOfList(db, Queries::mastersOfVersionUuids,
                              std::vector<std::string>(versionUuids.begin(), versionUuids.end()), masters);
            }
        });
}

// The counterpart for numeric version ids, which the property changes carry instead of uuids. It
// always binds the ids as lists, in as many chunks as they need.
std::optional<IdentifierSet>
ApertureCatalogHelper::_mastersForVersionIds(const std::set<std::int64_t>& versionIds) {
    return mastersInOneRead(dbQueue.load(), "_mastersForVersionIds(_:)", "master<->version(modelId)",
                            getCatalogName(), [&](Database& db, IdentifierSet& masters) {
                                mastersOfList(db, Queries::mastersOfVersionIds,
                                              std::vector<std::int64_t>(versionIds.begin(), versionIds.end()),
                                              masters);
                            });
}

// The fingerprint is left unnamed because the answer rests on the date alone. The history is asked
// first, from single counts to combined ones, and the properties only when the history shows
// nothing.
bool ApertureCatalogHelper::needsSync(Date since, const FingerprintRef&) {
    const double seconds = since.timeIntervalSinceReferenceDate();
    const std::string name = getCatalogName();
    constexpr std::string_view operation = "needsSync(since:with:)";
    bool changed = false;
    // Called in a catch clause: names the failure being handled.
    const auto logFailure = [&] {
        QUOR_CATALOG_LOG(LogLevel::severe, operation,
                         "Error while computing the need for sync for the Aperture catalog '{}': {}", name,
                         describe(std::current_exception()));
    };
    // A history that opens but cannot be read is a failure too: answering "no change" would lose
    // the library's edits.
    try {
        readSideDatabase(ApertureLibraryFiles::history, [&](Database& db) {
            QUOR_CATALOG_LOG(LogLevel::debug, operation, "Checking the history database for date {}...",
                             seconds);
            const std::pair<std::string_view, std::string_view> singles[] = {
                {Queries::masterChangeCount, " > Events on masters: "},
                {Queries::versionChangeCount, " > Events on versions: "},
                {Queries::imageAdjustmentChangeCount, " > Events on image adjustments: "}};
            for (const auto& [sql, label] : singles) {
                // Stays empty when the statement gives no row; the loop then goes on to the next
                // statement without logging a count.
                std::optional<std::int64_t> count;
                db.forEachRow(sql, copiesOf(seconds, 1), [&](const Row& row) {
                    count = countOf(row, "count");
                    return false;
                });
                if (count) {
                    QUOR_CATALOG_LOG(LogLevel::debug, operation, "{}{}", label, *count);
                    if (*count > 0) {
                        changed = true;
                        // Leaves only the lambda, which skips the remaining history statements and
                        // ends the read; the method itself answers after the try block.
                        return;
                    }
                }
            }
            db.forEachRow(Queries::albumChangeCounts, copiesOf(seconds, 2), [&](const Row& row) {
                const auto albums = countOf(row, "aCount");
                const auto contents = countOf(row, "avCount");
                QUOR_CATALOG_LOG(LogLevel::debug, operation, " > Events on albums: {}", albums);
                QUOR_CATALOG_LOG(LogLevel::debug, operation, " > Events on albums content: {}", contents);
                // A plain assignment is enough because an earlier change has already returned, so
                // `changed` is still false here.
                changed = albums > 0 || contents > 0;
                return false;
            });
            if (changed)
                return;
            db.forEachRow(Queries::structureChangeCounts, copiesOf(seconds, 6), [&](const Row& row) {
                const CountLabel counts[] = {{"kCount", " > Events on keywords: "},
                                             {"kvCount", " > Events on keywords associations: "},
                                             {"pCount", " > Events on places for versions: "},
                                             {"fCount", " > Events on folders: "},
                                             {"faCount", " > Events on faces: "},
                                             {"dfaCount", " > Events on face detections: "}};
                // logsAnyCount() stands on the left so that it runs whatever `changed` holds; the
                // other way round, || could skip the logging.
                changed = logsAnyCount(row, counts, operation) || changed;
                return false;
            });
        });
    } catch (const CatalogHelperChangeError&) {
        throw;
    } catch (const std::exception&) {
        logFailure();
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    // A change in the history settles the answer, so Properties.apdb is not even opened.
    if (changed)
        return true;

    try {
        readSideDatabase(ApertureLibraryFiles::properties, [&](Database& db) {
            QUOR_CATALOG_LOG(LogLevel::debug, operation, "Checking the property database for date {}...",
                             seconds);
            // Tells a statement that gave no row, which is logged as a problem, from a row whose
            // counts are all 0, which simply means no change.
            bool row = false;
            db.forEachRow(Queries::propertyChangeCounts, copiesOf(seconds, 4), [&](const Row& counts) {
                row = true;
                const CountLabel labels[] = {{"iptcCount", " > Events on IPTC: "},
                                             {"exif1Count", " > Events on EXIF Strings: "},
                                             {"exif2Count", " > Events on EXIF numbers: "},
                                             {"otherCount", " > Events on other metadata: "}};
                changed = logsAnyCount(counts, labels, operation) || changed;
                return false;
            });
            if (!row)
                QUOR_CATALOG_LOG(LogLevel::severe, operation,
                                 "Cannot compute thange changes in properties for the Aperture catalog '{}'",
                                 name);
        });
    } catch (const CatalogHelperChangeError&) {
        throw;
    } catch (const std::exception&) {
        logFailure();
        return false;
    }
    return changed;
}

std::optional<IdentifierSet> ApertureCatalogHelper::addedMasters(Date since, const FingerprintRef&) {
    return _collectUUIds("uuid", ApertureLibraryFiles::history, Queries::addedMasters, since, 1);
}

// Wraps the uuids with ChangedEntities::exact(), as the album methods below do with theirs.
std::optional<ChangedEntities> ApertureCatalogHelper::deletedMasters(Date since, const FingerprintRef&) {
    const auto set = _collectUUIds("uuid", ApertureLibraryFiles::history, Queries::deletedMasters, since, 1);
    return set ? std::optional(ChangedEntities::exact(*set)) : std::nullopt;
}

// Joins the masters from three sources: versions changed in the history, versions whose properties
// changed, and versions with changed adjustments. A master found by more than one of them appears
// once.
std::optional<IdentifierSet> ApertureCatalogHelper::mastersWithModifiedVersions(Date since,
                                                                                const FingerprintRef&) {
    IdentifierSet result;
    const auto add = [&](const std::optional<IdentifierSet>& masters) {
        // A lookup that gave nothing, because there is no main database or its read failed, is
        // left out, and the other sources still count.
        if (masters)
            result.insert(masters->begin(), masters->end());
    };
    if (const auto versions =
            _collectUUIds("uuid", ApertureLibraryFiles::history, Queries::changedVersions, since, 1))
        add(_mastersForVersionUuids(*versions));
    // The property statement yields numeric version ids, so it goes through _collectIds() and
    // _mastersForVersionIds(). It takes the date four times.
    if (const auto ids = _collectIds("versionId", ApertureLibraryFiles::properties,
                                     Queries::changedPropertyVersionIds, since, 4))
        add(_mastersForVersionIds(*ids));
    if (const auto changes = _collectUUIds("changeUuid", ApertureLibraryFiles::history,
                                           Queries::adjustmentChanges, since, 1)) {
        IdentifierSet versions;
        // The version's uuid is the part after the first colon: "abc:V1" gives "V1". An entry
        // without a colon names no version and is skipped.
        for (const auto& change : *changes)
            if (const auto colon = change.find(':'); colon != std::string::npos)
                versions.insert(change.substr(colon + 1));
        add(_mastersForVersionUuids(versions));
    }
    return result;
}

std::optional<IdentifierSet> ApertureCatalogHelper::deletedVersions(Date since) {
    return _collectUUIds("uuid", ApertureLibraryFiles::history, Queries::deletedVersions, since, 1);
}

std::optional<ChangedEntities> ApertureCatalogHelper::addedAlbums(Date since, const FingerprintRef&) {
    const auto set = _collectUUIds("uuid", ApertureLibraryFiles::history, Queries::addedAlbums, since, 1);
    return set ? std::optional(ChangedEntities::exact(*set)) : std::nullopt;
}

std::optional<ChangedEntities> ApertureCatalogHelper::modifiedAlbums(Date since, const FingerprintRef&) {
    const auto set =
        _collectUUIds("uuid", ApertureLibraryFiles::history, Queries::changedAlbumContents, since, 1);
    return set ? std::optional(ChangedEntities::exact(*set)) : std::nullopt;
}

std::optional<ChangedEntities> ApertureCatalogHelper::deletedAlbums(Date since, const FingerprintRef&) {
    const auto set = _collectUUIds("uuid", ApertureLibraryFiles::history, Queries::deletedAlbums, since, 1);
    return set ? std::optional(ChangedEntities::exact(*set)) : std::nullopt;
}

// Structure here means albums, their contents and folders. It uses two of the count statements of
// needsSync() but looks only at fCount in the second: with kCount 3 and fCount 0 this answers
// false, although needsSync() would report a change.
bool ApertureCatalogHelper::hasModifiedStructure(Date since, const FingerprintRef&) {
    const double seconds = since.timeIntervalSinceReferenceDate();
    bool changed = false;
    try {
        readSideDatabase(ApertureLibraryFiles::history, [&](Database& db) {
            bool albumRow = false;
            db.forEachRow(Queries::albumChangeCounts, copiesOf(seconds, 2), [&](const Row& row) {
                albumRow = true;
                changed = countOf(row, "avCount") > 0 || countOf(row, "aCount") > 0;
                return false;
            });
            // A change in the albums is enough, so the second statement is not run.
            if (changed)
                return;
            // The date is bound six times although only one count is used, because the statement
            // is the same one that needsSync() runs.
            db.forEachRow(Queries::structureChangeCounts, copiesOf(seconds, 6), [&](const Row& row) {
                changed = countOf(row, "fCount") > 0;
                return false;
            });
            (void)albumRow;
        });
    } catch (const CatalogHelperChangeError&) {
        throw;
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "hasModifiedStructure(since:with:)",
                         "Error while computing the change in structure for the Aperture catalog '{}': {}",
                         getCatalogName(), describe(std::current_exception()));
        // A failed read ends in the same error as a history that cannot be opened, so callers have
        // one case to handle and never mistake a failure for an unchanged structure.
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    return changed;
}

// Takes version uuids, despite the parameter's name, and has the same empty answer as the helper
// when there is no main database or the read fails.
std::optional<IdentifierSet> ApertureCatalogHelper::mastersForVersions(const IdentifierSet& versionIds) {
    return _mastersForVersionUuids(versionIds);
}

} // namespace quor
