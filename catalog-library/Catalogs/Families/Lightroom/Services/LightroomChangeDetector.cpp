/*
 * Decides what changed in an open Lightroom catalog by comparing it with an earlier fingerprint
 * and date. fingerPrint() condenses the reader's summary, the digests and, where the counter
 * tables exist, the counters into one object; needsSync, deletedAlbums and hasModifiedStructure
 * build a new one and compare it with the caller's. The other change questions run SQL from one
 * table of statements, mostly through collectIds, and mastersWithModifiedVersions then maps its
 * version uuids to masters. Nothing is cached between calls: the source is asked for its database
 * each time, so the catalog has to be loaded, as prepareForChangeDetection does, before questions
 * are put.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomChangeDetector.h"

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/QuorCatalogKit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quor {

namespace {

using Query = LightroomChangeQuery;

// Arguments built by appending: braced lists of DatabaseValue trip g++ 12's uninitialised-variant
// warning.
template <class T>
StatementArguments argument(T value) {
    StatementArguments arguments;
    arguments.append(DatabaseValue(std::move(value)));
    return arguments;
}

// Names the queries that collectIds must refuse on a catalog without counter tables. A new query
// on one of those tables belongs in this list; left to the default it would still be refused, but
// by a failing statement and with a severe log line.
bool readsCounterTables(Query query) {
    switch (query) {
    case Query::mastersChangedAndImportedSince:
    case Query::virtualCopiesChangedSince:
    case Query::imagesChangedAfterCounter:
    case Query::changeCounterMaxima:
    case Query::collectionsChangedAfterCounter:
    case Query::collectionImagesChangedAfterCounter:
    case Query::collectionEventCounts:
        return true;
    default:
        return false;
    }
}

// The decimal text of a collection or id column, whatever its storage class; nothing for NULL.
std::optional<std::string> columnText(const Row& row, std::string_view column) {
    const auto value = row.get<DatabaseValue>(column);
    if (value.isNull())
        return std::nullopt;
    // Text is returned as stored, even when it reads as a number: the text "007" stays "007",
    // while the integer 7 and the REAL 7.0 both give "7".
    if (auto integer = row.get<std::optional<std::int64_t>>(column)) {
        // A REAL that holds a whole number (1.0) names the same collection as the integer.
        if (value.storageClass() != DatabaseValue::StorageClass::text)
            return std::to_string(*integer);
    }
    return row.get<std::string>(column);
}

// "1 hour, 2 minutes" in the largest units present, collapsing empty leading ones.
std::string durationText(double seconds) {
    // llround has no meaningful result for NaN or infinity, so these become an empty text before
    // the conversion.
    if (!std::isfinite(seconds))
        return {};
    const bool negative = seconds < 0;
    // Rounding comes before the split into units, so 59.6 becomes 60 and reads as one minute,
    // never as "60 seconds". The sign is kept apart and put back at the end.
    auto remaining = static_cast<std::int64_t>(std::llround(std::fabs(seconds)));
    const std::pair<std::int64_t, const char*> units[] = {
        {86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}};
    std::string text;
    for (const auto& [size, name] : units) {
        const std::int64_t count = remaining / size;
        remaining %= size;
        if (count == 0 && (text.empty() || size != 1))
            continue;
        if (!text.empty())
            text += ", ";
        text += fmt::format("{} {}{}", count, name, count == 1 ? "" : "s");
    }
    // Reached when the rounded duration is zero, since then each unit was skipped.
    if (text.empty())
        text = "0 seconds";
    return negative ? "-" + text : text;
}

} // namespace

namespace lightroom_change_query {

// The column aliases are part of the contract with the callers: collectIds and the row handlers
// read "uuid", "collection", "count" and "max" by name.
std::string_view sql(LightroomChangeQuery query) {
    switch (query) {
    case Query::mastersChangedAndImportedSince:
        // Two parameters, both bound to the same reference seconds. Adding 978307200 moves seconds
        // counted from 2001 to the Unix epoch: 0 becomes 2001-01-01 00:00:00. The joins are outer,
        // but the test on importDate drops images without an import row, because a comparison with
        // NULL is not true.
        return "    SELECT cc.image, ai.id_global as uuid, im.id_local, im.importDate from "
               "AgLibraryImageChangeCounter cc\n"
               "                    LEFT JOIN Adobe_images ai on cc.image = ai.id_local\n"
               "                    left join AgLibraryImportImage imi on ai.id_local = imi.image\n"
               "    left join AgLibraryImport im ON imi.import = im.id_local\n"
               "                    WHERE ai.masterImage IS NULL AND datetime(cc.changedAtTime) >= "
               "datetime(? + "
               "978307200,'unixepoch') AND datetime(im.importDate) >= datetime(? + 978307200,'unixepoch')";
    case Query::virtualCopiesChangedSince:
        // A non-NULL masterImage selects virtual copies, the opposite of the test for masters
        // above. It takes one parameter, shifted to the Unix epoch in the same way.
        return "    SELECT cc.image, ai.id_global as uuid from AgLibraryImageChangeCounter cc\n"
               "    LEFT JOIN Adobe_images ai on cc.image = ai.id_local\n"
               "    WHERE ai.masterImage IS NOT NULL AND datetime(cc.changedAtTime) >= datetime(? + "
               "978307200,'unixepoch')";
    case Query::developStepsSince:
        // dateCreated is compared with the bound seconds directly, with no epoch shift. An image
        // with several steps gives several rows, which the identifier set in collectIds reduces to
        // one entry.
        return "    SELECT image,ai.id_global as uuid, st.dateCreated from "
               "Adobe_libraryImageDevelopHistoryStep st\n"
               "    LEFT JOIN Adobe_images ai on st.image = ai.id_local\n"
               "    WHERE dateCreated > ?";
    case Query::imagesChangedAfterCounter:
        // The comparison is strict, so the row that set the stored maximum is not reported again:
        // with a stored 120, rows 120 and 121 give only 121.
        return "SELECT cc.image, ai.id_global as uuid from AgLibraryImageChangeCounter cc\n"
               "LEFT JOIN Adobe_images ai on cc.image = ai.id_local\n"
               "WHERE changeCounter > ?";
    case Query::imagesTouchedSince:
        return "    select id_global as uuid from Adobe_images\n"
               "    where touchTime > ?";
    case Query::developStepCountSince:
        return "    SELECT count(*) from Adobe_libraryImageDevelopHistoryStep\n"
               "    WHERE dateCreated > ?";
    case Query::touchedImageCountSince:
        return "    SELECT count(*) from Adobe_images\n"
               "    WHERE touchTime > ?";
    case Query::changeCounterMaxima:
        // Three scalar subqueries give exactly one row, and the maximum of an empty table is NULL.
        // The aliases must equal the detector's counter key constants, because readChangeCounters
        // uses one text as both column name and key.
        return "    SELECT\n"
               "     (select MAX(changeCounter) FROM AgLibraryCollectionChangeCounter)  as "
               "collectionChangeCounter,\n"
               "     (select MAX(changeCounter) from AgLibraryCollectionImageChangeCounter) as "
               "collectionImageChangeCounter ,\n"
               "     (select MAX(changeCounter) from AgLibraryImageChangeCounter) as imageChangeCounter ";
    case Query::rootFileOfImage:
        // First half of the lookup in masters(): a version's uuid leads to its root file, and the
        // next query leads from the root file to the image that has no masterImage.
        return "SELECT ai.rootFile as rootFile from Adobe_images ai\n"
               "WHERE ai.id_global = ?";
    case Query::masterOfRootFile:
        return "    SELECT ai.id_global as uuid from Adobe_images ai\n"
               "    WHERE ai.rootFile = ? AND ai.masterImage IS NULL";
    case Query::collectionsChangedAfterCounter:
        // The conditions on the collection's own row undo the outer join: a change row whose
        // collection no longer exists is dropped. Only collections with this creationId that are
        // not system collections remain.
        return "SELECT distinct cco.collection FROM AgLibraryCollectionChangeCounter cco\n"
               "LEFT OUTER JOIN AgLibraryCollection co ON co.id_local = cco.collection\n"
               "WHERE cco.changeCounter > ?\n"
               "AND co.creationId = 'com.adobe.ag.library.collection' and co.systemOnly = 0";
    case Query::collectionImagesChangedAfterCounter:
        // Unlike the query above, this one does not filter on the kind of collection, so it can
        // name collections that the other leaves out.
        return "SELECT collection, image, ai.id_global as uuid from AgLibraryCollectionImageChangeCounter\n"
               "LEFT JOIN Adobe_images ai on ai.id_local = image\n"
               "WHERE changeCounter > ?";
    case Query::collectionEventCounts:
        // One row for each collection. Change rows 5 and 9 of collection 12 give count 2 and max
        // 9.
        return "SELECT collection,count(*) as count,max(changeCounter) as max from "
               "AgLibraryCollectionImageChangeCounter\n"
               "GROUP BY collection";
    }
    // Reached only for a value outside the enumeration. The switch has no default, so a compiler
    // that checks enum switches can point out a query without a statement.
    return {};
}

} // namespace lightroom_change_query

// Sorting a private copy makes the digest independent of the order in which rows arrive: {"b",
// "a"} and {"a", "b"} both hash "a|b". Duplicates are kept, so a second equal text changes the
// result.
std::string lightroomListDigest(std::vector<std::string> texts) {
    // std::string compares bytes, which for UTF-8 is code-point order.
    std::sort(texts.begin(), texts.end());
    return meta_utilities::md5Hex(fmt::format("{}", fmt::join(texts, "|")));
}

std::string LightroomChangeDetector::collectionEventCountKey(std::string_view collection) {
    return "collectionEventCount_" + std::string(collection);
}

// Unlike the event count key, this one has no underscore before the identifier. Both are written
// by readChangeCounters and looked up by modifiedAlbums, which passes over a collection whose key
// it does not find, so changing either text would silently end that comparison with fingerprints
// already held.
std::string LightroomChangeDetector::collectionMaxEventKey(std::string_view collection) {
    return "collectionMaxEvent" + std::string(collection);
}

LightroomChangeDetector::LightroomChangeDetector(LightroomChangeDetectionSource& source) : _source(source) {}

// Asks sqlite_master on each call. A failed read answers false as well, so a database that cannot
// be read at that moment is treated like a catalog without counters.
bool LightroomChangeDetector::hasChangeCounterTables() {
    auto database = _source.changeDetectionDatabase();
    if (!database)
        return false;
    try {
        const auto count = database->read([](Database& db) {
            return db.fetchValue<std::int64_t>(
                "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                "('AgLibraryImageChangeCounter', 'AgLibraryCollectionChangeCounter', "
                "'AgLibraryCollectionImageChangeCounter')");
        });
        // All three tables are required; a catalog with only one or two of them counts as having
        // none.
        return count.value_or(0) == 3;
    } catch (const std::exception&) {
        return false;
    }
}

void LightroomChangeDetector::requireCounterTables() {
    if (!hasChangeCounterTables())
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
}

CatalogChangeDetectionCapability LightroomChangeDetector::changeDetectionCapabilities() {
    return hasChangeCounterTables() ? fullCapabilities : CatalogChangeDetectionCapability();
}

// MARK: Fingerprint

std::vector<std::string> LightroomChangeDetector::albumIdTexts(DatabasePool* database) {
    // The set removes duplicates, so the digest depends only on which identifiers exist.
    std::set<std::string> ids;
    if (!database)
        return {};
    try {
        database->read([&](Database& db) {
            db.forEachRow(LightroomCatalogHelperConstants::_collections_allIdsQuery, {}, [&](const Row& row) {
                if (auto id = columnText(row, "id_local"))
                    ids.insert(*id);
            });
        });
    } catch (const std::exception&) {
        // The digest covers what was read.
    }
    return {ids.begin(), ids.end()};
}

std::vector<std::string> LightroomChangeDetector::albumTexts(DatabasePool* database) {
    std::vector<std::string> texts;
    if (!database)
        return texts;
    // A failed read leaves the texts gathered so far, as in albumIdTexts. The resulting digest
    // then differs from a complete one, which the comparisons take for a change.
    try {
        database->read([&](Database& db) {
            db.forEachRow(LightroomCatalogHelperConstants::_collections_collectionQuery, {},
                          [&](const Row& row) {
                              const std::string name = row.get<std::string>("name");
                              // A collection "Trips" under parent 12 gives "Trips:12", and one
                              // without a parent gives "Trips:". Renaming or moving an album
                              // therefore changes the digest although its identifier stays the
                              // same.
                              const std::string parent = columnText(row, "parent").value_or("");
                              texts.push_back(name + ":" + parent);
                          });
        });
    } catch (const std::exception&) {
    }
    return texts;
}

std::string LightroomChangeDetector::albumsDigest() {
    auto database = _source.changeDetectionDatabase();
    // Two MD5 texts of 32 characters and one separator make 65. The first half reacts to albums
    // that come or go, the second also to names and parents.
    return lightroomListDigest(albumIdTexts(database.get())) + "|" +
           lightroomListDigest(albumTexts(database.get()));
}

std::string LightroomChangeDetector::structureDigest() {
    auto database = _source.changeDetectionDatabase();
    const auto folders = _source.organizationFolders();
    std::vector<std::string> keys;
    std::vector<std::string> folderTexts;
    // A key without a folder still enters the digest of keys but adds no folder text, so the two
    // lists can differ in length.
    for (const auto& [key, folder] : folders) {
        keys.push_back(key);
        if (folder)
            folderTexts.push_back(folder->name + ":" + folder->parentUuid.value_or(""));
    }
    return lightroomListDigest(albumIdTexts(database.get())) + "|" +
           lightroomListDigest(albumTexts(database.get())) + "|" + lightroomListDigest(keys) + "|" +
           lightroomListDigest(folderTexts);
}

void LightroomChangeDetector::readChangeCounters(CatalogQuickFingerprint& fingerprint,
                                                 DatabasePool& database) {
    // The two reads have separate handlers, so a failure in one still lets the other fill its
    // counters. Failures are logged and not thrown: the fingerprint is then returned with fewer
    // counters.
    try {
        database.read([&](Database& db) {
            db.forEachRow(lightroom_change_query::sql(Query::changeCounterMaxima), {}, [&](const Row& row) {
                for (std::string_view key :
                     {collectionChangeCounterKey, collectionImageChangeCounterKey, imageChangeCounterKey})
                    fingerprint.setCounter(std::string(key), row.get<std::optional<std::int64_t>>(key));
                return false;
            });
        });
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::severe, "changeCounters",
                         "Failed to extract the change counts because of an error:{}", error.what());
    }
    try {
        database.read([&](Database& db) {
            db.forEachRow(lightroom_change_query::sql(Query::collectionEventCounts), {}, [&](const Row& row) {
                const auto collection = columnText(row, "collection");
                // Change rows with a NULL collection form a group of their own, for which no key
                // can be built.
                if (!collection)
                    return;
                fingerprint.setCounter(collectionEventCountKey(*collection),
                                       row.get<std::optional<std::int64_t>>("count"));
                fingerprint.setCounter(collectionMaxEventKey(*collection),
                                       row.get<std::optional<std::int64_t>>("max"));
            });
        });
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::severe, "collectionEventCounters",
                         "Failed to extract the change counts because of an error:{}", error.what());
    }
}

// Returns nullptr when the reader has no summary; needsSync, deletedAlbums and
// hasModifiedStructure each turn that into failedToComputeFingerprint.
FingerprintRef LightroomChangeDetector::fingerPrint() {
    const auto info = _source.changeDetectionSummary();
    if (!info)
        return nullptr;
    // Taken before the digests and counters are read, so that a change made during those reads is
    // not older than the fingerprint's date.
    const Date date = Date::now();
    const auto folderCount = static_cast<std::int64_t>(_source.organizationFolders().size());
    const std::string albumsHash = albumsDigest();
    const std::string structureHash = structureDigest();
    auto fingerprint =
        summary_signature::fingerprintOf(date, *info, 0, folderCount, albumsHash, structureHash);
    // Lightroom 5 has no counter tables: their absence is not an error worth a log line.
    if (auto database = _source.changeDetectionDatabase(); database && hasChangeCounterTables())
        readChangeCounters(*fingerprint, *database);
    return fingerprint;
}

// MARK: Questions

void LightroomChangeDetector::prepareForChangeDetection() {
    // An open database counts as loaded, so repeated calls do not load again. An exception from
    // the load itself passes through unchanged.
    if (_source.changeDetectionDatabase())
        return;
    if (!_source.loadAndIndexForChangeDetection())
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToLoadTheCatalog);
}

// A differing fingerprint settles the answer at once. An equal or absent one does not: the develop
// steps and touch times after the date are still counted, since they can show edits that the
// fingerprint comparison did not.
bool LightroomChangeDetector::needsSync(Date since, const FingerprintRef& with) {
    const auto fingerprint = fingerPrint();
    if (!fingerprint)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    if (with) {
        if (*with == *fingerprint) {
            QUOR_CATALOG_LOG(LogLevel::debug, "needsSync(since:with:)", " > Fingerprint is the same");
        } else {
            // The level is checked first because the text below serialises both fingerprints to
            // JSON, which is wasted work when debug output is off.
            auto logger = QuorCatalogKitModule::logger();
            if (logger && logger->isEnabledFor(LogLevel::debug)) {
                QUOR_CATALOG_LOG(LogLevel::debug, "needsSync(since:with:)",
                                 " > Fingerprint is different (time difference: {}.\n",
                                 durationText(fingerprint->timeInterval(*with)));
                const std::string line = "NEW: " + fingerprint->asJSON(false).value_or("None") +
                                         "\n    OLD: " + with->asJSON(false).value_or("None") + "\n\n";
                // Goes straight to standard output, not through the logger, and is flushed so that
                // it appears at once.
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fflush(stdout);
            }
            return true;
        }
    }
    const double seconds = since.timeIntervalSinceReferenceDate();
    auto database = _source.changeDetectionDatabase();
    if (!database)
        return false;
    return database->read([&](Database& db) {
        // Both count queries take one parameter, the unshifted reference seconds, so they share
        // these arguments.
        const StatementArguments arguments = argument(seconds);
        if (auto steps = db.fetchValue<std::int64_t>(
                lightroom_change_query::sql(Query::developStepCountSince), arguments)) {
            QUOR_CATALOG_LOG(LogLevel::debug, "needsSync(since:with:)", " > Events on versions: {}", *steps);
            if (*steps > 0)
                return true;
        }
        // Asked only when no develop step was found. The comparison in SQL is strict: an image
        // touched exactly at the given moment does not count.
        const auto touched = db.fetchValue<std::int64_t>(
            lightroom_change_query::sql(Query::touchedImageCountSince), arguments);
        if (!touched)
            return false;
        QUOR_CATALOG_LOG(LogLevel::debug, "needsSync(since:with:)", " > Events (touch) on versions: {}",
                         *touched);
        return *touched > 0;
    });
}

// count must match the number of parameters in the query's text: 2 for
// mastersChangedAndImportedSince, 1 for the other queries that take a date. A negative count is
// treated as 0 before the conversion to an unsigned size, where it would become huge.
IdentifierSet LightroomChangeDetector::collectIds(std::string_view column, LightroomChangeQuery query,
                                                  double referenceSeconds, int count) {
    const DatabaseValue value(referenceSeconds);
    std::vector<DatabaseValue> values(static_cast<std::size_t>(std::max(count, 0)), value);
    return collectIds(column, query, StatementArguments(std::move(values)));
}

IdentifierSet LightroomChangeDetector::collectIds(std::string_view column, LightroomChangeQuery query,
                                                  const StatementArguments& arguments) {
    auto database = _source.changeDetectionDatabase();
    if (!database) {
        QUOR_CATALOG_LOG(LogLevel::severe, "_collectIds(columnName:query:arguments:)",
                         "Failed to open the database.");
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    // Stands outside the try block below, so missing counter tables, normal for some catalogs, are
    // reported to the caller without a severe log line.
    if (readsCounterTables(query))
        requireCounterTables();
    const std::string_view text = lightroom_change_query::sql(query);
    QUOR_CATALOG_LOG(LogLevel::debug, "_collectIds(columnName:query:arguments:)",
                     "collecting IDs for query {}", text);
    IdentifierSet ids;
    try {
        database->read([&](Database& db) {
            db.forEachRow(text, arguments, [&](const Row& row) {
                // A row whose image or collection no longer exists joins to NULL: nothing to name.
                if (auto id = columnText(row, column))
                    ids.insert(*id);
            });
        });
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::severe, "_collectIds(columnName:query:arguments:)",
                         "Error while collecting the list of IDs from column `{}` for query {}: {}", column,
                         text, error.what());
        // Identifiers read before the failure are discarded with the exception, so a partial set
        // never reaches the caller.
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    return ids;
}

// Both conditions of the query must hold: a master imported before the date and edited after it is
// not listed here. The fingerprint is not used.
std::optional<IdentifierSet> LightroomChangeDetector::addedMasters(Date since, const FingerprintRef&) {
    return collectIds("uuid", Query::mastersChangedAndImportedSince, since.timeIntervalSinceReferenceDate(),
                      2);
}

// Answers nothing for whatever arguments; the full capability set does not include deleted
// masters.
std::optional<ChangedEntities> LightroomChangeDetector::deletedMasters(Date, const FingerprintRef&) {
    return std::nullopt;
}

std::optional<IdentifierSet>
LightroomChangeDetector::mastersWithModifiedVersions(Date since, const FingerprintRef& with) {
    const double seconds = since.timeIntervalSinceReferenceDate();
    // Four sources are united, because each sees other edits: changed virtual copies, develop
    // steps, touch times and, below, the image counter. This first one reads a counter table, so
    // on a catalog without those tables the whole question throws before the rest is asked.
    IdentifierSet ids = collectIds("uuid", Query::virtualCopiesChangedSince, seconds, 1);
    ids.merge(collectIds("uuid", Query::developStepsSince, seconds, 1));
    ids.merge(collectIds("uuid", Query::imagesTouchedSince, seconds, 1));
    if (with) {
        // The counter comparison does not depend on clocks or time zones. It needs the value from
        // the earlier fingerprint and is skipped without it.
        if (auto counter = with->counter(std::string(imageChangeCounterKey)))
            ids.merge(collectIds("uuid", Query::imagesChangedAfterCounter, argument(*counter)));
    }
    // The united set can hold masters and virtual copies alike. A master and its copy with the
    // same root file both lead to the one master, which appears once.
    return masters(ids);
}

std::optional<IdentifierSet> LightroomChangeDetector::deletedVersions(Date) {
    return std::nullopt;
}

// An empty input gives an empty set, which is a different answer from nothing.
std::optional<IdentifierSet>
LightroomChangeDetector::masters(const std::optional<IdentifierSet>& versionIds) {
    if (!versionIds)
        return std::nullopt;
    auto database = _source.changeDetectionDatabase();
    if (!database)
        return std::nullopt;
    IdentifierSet result;
    try {
        database->read([&](Database& db) {
            for (const auto& uuid : *versionIds) {
                // The inner handler confines a database error to one version; the loop goes on, so
                // the result may cover fewer versions than were asked for. Other exceptions reach
                // the outer handler and void the whole answer.
                try {
                    const auto rootFile = db.fetchValue<std::int64_t>(
                        lightroom_change_query::sql(Query::rootFileOfImage), argument(uuid));
                    // Without a root file, for example when no image has this uuid, there is
                    // nothing to look up a master by.
                    if (!rootFile)
                        continue;
                    std::optional<std::string> master;
                    db.forEachRow(lightroom_change_query::sql(Query::masterOfRootFile), argument(*rootFile),
                                  [&](const Row& row) {
                                      master = columnText(row, "uuid");
                                      return false;
                                  });
                    if (master)
                        result.insert(*master);
                } catch (const DatabaseError&) {
                    // This version is left out.
                }
            }
        });
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::severe, "masters(for:)",
                         "Cannot infer the list of masterIds from versionIds because of error: {}",
                         error.what());
        return std::nullopt;
    }
    return result;
}

std::optional<ChangedEntities> LightroomChangeDetector::addedAlbums(Date, const FingerprintRef& with) {
    // Checked before the fingerprint, so a catalog without counter tables throws even when no
    // fingerprint is given; modifiedAlbums checks in the opposite order.
    requireCounterTables();
    if (!with || !with->counters() || with->counters()->empty())
        return std::nullopt;
    const auto counter = with->counter(std::string(collectionChangeCounterKey));
    if (!counter)
        return std::nullopt;
    // modifiedAlbums runs the same query with the same counter, so one album can appear in both
    // answers.
    IdentifierSet ids = collectIds("collection", Query::collectionsChangedAfterCounter, argument(*counter));
    // No changes are reported as nothing, not as an empty set.
    if (ids.empty())
        return std::nullopt;
    return ChangedEntities::some(std::move(ids));
}

std::optional<ChangedEntities> LightroomChangeDetector::modifiedAlbums(Date, const FingerprintRef& with) {
    if (!with)
        return std::nullopt;
    requireCounterTables();
    auto database = _source.changeDetectionDatabase();
    IdentifierSet ids;
    if (auto counter = with->counter(std::string(collectionChangeCounterKey)); counter && database)
        ids.merge(collectIds("collection", Query::collectionsChangedAfterCounter, argument(*counter)));
    // Without a stored value the comparison starts from 0, so each collection with a change row
    // above 0 is reported. addedAlbums, by contrast, gives no answer when its counter is missing.
    const std::int64_t imageCounter = with->counter(std::string(collectionImageChangeCounterKey)).value_or(0);
    if (database) {
        ids.merge(
            collectIds("collection", Query::collectionImagesChangedAfterCounter, argument(imageCounter)));
        // Finds differences that a "greater than" test misses. If the fingerprint holds count 4
        // and max 90 and the table now gives 3 and 90, no row is above 90, yet the collection is
        // reported. A collection without held values is not judged here, only by the two queries
        // above.
        try {
            database->read([&](Database& db) {
                db.forEachRow(lightroom_change_query::sql(Query::collectionEventCounts), {},
                              [&](const Row& row) {
                                  const auto collection = columnText(row, "collection");
                                  if (!collection)
                                      return;
                                  if (auto held = with->counter(collectionEventCountKey(*collection))) {
                                      const auto count = row.get<std::optional<std::int64_t>>("count");
                                      if (!count || *count != *held)
                                          ids.insert(*collection);
                                  }
                                  if (auto held = with->counter(collectionMaxEventKey(*collection))) {
                                      const auto max = row.get<std::optional<std::int64_t>>("max");
                                      if (!max || *max != *held)
                                          ids.insert(*collection);
                                  }
                              });
            });
        } catch (const std::exception& error) {
            QUOR_CATALOG_LOG(LogLevel::severe, "modifiedAlbums(since:with:)",
                             "Failed to extract the change counts because of an error:{}", error.what());
            // Thrown even if changed albums were already found, so the caller does not take an
            // incomplete list for the full one.
            throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
        }
    }
    if (ids.empty())
        return std::nullopt;
    return ChangedEntities::some(std::move(ids));
}

// Cannot name the deleted albums: the answer is either nothing or "some, unknown". The new
// fingerprint comes first, so failing to compute it throws even when there is none to compare
// with.
std::optional<ChangedEntities> LightroomChangeDetector::deletedAlbums(Date, const FingerprintRef& with) {
    const auto fingerprint = fingerPrint();
    if (!fingerprint)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    if (!with)
        return ChangedEntities::someUnknown();
    if (with->albumCount() != fingerprint->albumCount())
        return ChangedEntities::someUnknown();
    // Covers equal counts: with one album deleted and another created, 10 remains 10 but the
    // digest differs. A mere rename changes the digest too and gives the same answer.
    if (with->albumsHash() == fingerprint->albumsHash())
        return std::nullopt;
    return ChangedEntities::someUnknown();
}

bool LightroomChangeDetector::hasModifiedStructure(Date, const FingerprintRef& with) {
    const auto fingerprint = fingerPrint();
    if (!fingerprint)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    if (!with)
        return true;
    // The structure digest covers album identifiers, names and parents and the organisation
    // folders' keys, names and parents. A change to photos alone does not affect it.
    return with->structureHash() != fingerprint->structureHash();
}

} // namespace quor
