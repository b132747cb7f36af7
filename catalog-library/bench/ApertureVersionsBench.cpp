// The photo versions of a generated Aperture library of 100,000 versions (one a master) with ten
// properties, two keywords and a preview row each, one version in ten edited with three adjustment
// archives of the real library's kinds, against the bare sqlite3 run of the same statements: the
// versions statement and, per version, its keyword, adjustment, preview and four property queries.
// The reader also decodes the archives into the versions' stacks and looks for their version files.
// Each iteration loads a fresh reader and reads its masters first, outside the clock, since a reader
// keeps its versions; the two sides take turns at going first. Counters: each side's median and the
// least, median and greatest of the iterations' ratios (target: at most 1.5), and the bytes the
// process grew by per version held (target: at most 2 KB).

#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/bench/support/BareSqlite.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "core/bench/support/BenchTargets.h"
#include "database/Database.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quor;

// Builds one synthetic library on disk on first use and lets the iterations share it, reading it
// and not writing to it. BenchLibrary fills three databases that are joined only by values
// computed from the version number: Library.apdb by modelId and uuid, ImageProxies.apdb by version
// uuid, Properties.apdb by version modelId. The benchmark then times the reader's versions() and
// bareVersions() within the same iteration and keeps a ratio per pair. Row counts, key formats and
// the column positions read in bareVersions() depend on one another, so a change to one has to be
// followed through the rest.
constexpr int kVersions = 100'000;
// Versions 10, 20, 30 and so on are edited: 10,000 of the 100,000, which with three archives
// apiece gives 30,000 adjustment rows.
constexpr int kEditedEvery = 10;
constexpr int kArchivesPerEdit = 3;

// Lets SQLite find one version's rows without scanning the table. Three of these tables hold
// 300,000 rows and the fourth 100,000, and they are queried once per version, so scans would swamp
// the timing.
constexpr std::string_view kIndexes =
    "CREATE INDEX RKIptcProperty_versionId_index on RKIptcProperty(versionId);\n"
    "CREATE INDEX RKExifStringProperty_versionId_index on RKExifStringProperty(versionId);\n"
    "CREATE INDEX RKExifNumberProperty_versionId_index on RKExifNumberProperty(versionId);\n"
    "CREATE INDEX RKOtherProperty_versionId_index on RKOtherProperty(versionId);\n";

// The real library's adjustment archives, in their table's order.
std::vector<std::pair<std::string, Bytes>> realArchives() {
    // The archives come from a library in the test data, which must stay as it is. Immutable, in
    // SQLite's sense, promises that the file does not change, so it is read without locks or side
    // files.
    Configuration readOnly;
    readOnly.readonly = true;
    readOnly.immutable = true;
    Database db(fs::path(QUOR_TEST_DATA_DIR) / "Test-iPhoto-9.6.1.photolibrary" / "Database" / "apdb" /
                    "Library.apdb",
                readOnly);
    std::vector<std::pair<std::string, Bytes>> archives;
    // The fixed order makes the archive handed to a given version the same in each run.
    db.forEachRow("SELECT name, data FROM RKImageAdjustment ORDER BY modelId", {}, [&](const Row& row) {
        archives.emplace_back(row.get<std::string>("name"), row.get<Bytes>("data"));
    });
    // The constructor takes a remainder by the number of archives, so an empty list must stop
    // here.
    if (archives.empty())
        throw std::runtime_error("the real library holds no adjustment archives");
    return archives;
}

// Owns the folder on disk: the constructor creates and fills it, the destructor deletes it. The
// order of the two fields matters, since package is initialised from folder.
struct BenchLibrary {
    fs::path folder;
    fs::path package;

    // The process id in the name keeps two runs at the same time out of each other's folder, and a
    // leftover folder under the same id is removed before anything is created. The tables of
    // Library.apdb and Properties.apdb must exist once createLibrary returns, because the code
    // below only indexes and fills them.
    BenchLibrary()
        : folder(temporaryDirectory() / ("quor-aperture-versions-bench-" + std::to_string(::getpid()))),
          package(folder / "Bench.aplibrary") {
        fs::remove_all(folder);
        aperture_test::createLibrary(package, "3.6");
        const fs::path apdb = aperture_test::apdbFolder(package);
        const auto archives = realArchives();
        Database library(apdb / "Library.apdb");
        library.executeScript("CREATE INDEX RKVersion_uuid_index on RKVersion(uuid);\n"
                              "CREATE INDEX RKKeywordForVersion_versionId_index on "
                              "RKKeywordForVersion(versionId);\n"
                              "CREATE INDEX RKImageAdjustment_versionUuid_index on "
                              "RKImageAdjustment(versionUuid);\n");
        // One transaction for all the rows means one commit, where separate statements would each
        // commit on their own.
        library.inTransaction(TransactionKind::immediate, [&](Database& d) {
            for (int k = 1; k <= 50; ++k)
                d.execute("INSERT INTO RKKeyword (modelId, uuid, name, parentId) VALUES (?, ?, ?, NULL)",
                          {k, fmt::format("K{}", k), fmt::format("keyword {}", k)});
            // Runs on across versions and is not reset, so it both cycles through the real
            // archives and gives each adjustment row its own uuid.
            std::size_t archive = 0;
            for (int i = 1; i <= kVersions; ++i) {
                const bool edited = i % kEditedEvery == 0;
                // Names, paths and links are computed from i, so master and version agree without
                // a lookup. For i = 13 the master is M0000013, its version V0000013 and its path
                // 2019/02/14/IMG_13.JPG. Days run from 1 to 28, so the date folders are valid in
                // any month.
                d.execute(
                    "INSERT INTO RKMaster (modelId, uuid, name, type, subtype, imagePath, imageDate, "
                    "importGroupUuid, originalVersionUuid, fileSize, isTrulyRaw, fileIsReference, isInTrash) "
                    "VALUES (?, ?, ?, 'IMGT', 'JPGST', ?, ?, ?, ?, 2000000, 0, 0, 0)",
                    {i, fmt::format("M{:07}", i), fmt::format("IMG_{}.JPG", i),
                     fmt::format("2019/{:02}/{:02}/IMG_{}.JPG", 1 + i % 12, 1 + i % 28, i), 5.0e8 + i,
                     fmt::format("G{}", i % 1000), fmt::format("V{:07}", i)});
                // The version has the same modelId as its master. Both adjustment flags follow
                // edited, so they agree with the rows inserted further down. Ratings cycle through
                // 0 to 5 and colour labels through 0 to 7, and each seventh version is flagged.
                d.execute(
                    "INSERT INTO RKVersion (modelId, uuid, name, masterId, masterUuid, masterWidth, "
                    "masterHeight, processedWidth, processedHeight, rotation, versionNumber, isOriginal, "
                    "showInLibrary, isInTrash, mainRating, isFlagged, colorLabelIndex, imageDate, "
                    "createDate, hasAdjustments, hasEnabledAdjustments) VALUES (?, ?, ?, ?, ?, 4000, "
                    "3000, 4000, 3000, 0, 1, 1, 1, 0, ?, ?, ?, ?, ?, ?, ?)",
                    {i, fmt::format("V{:07}", i), fmt::format("Version {}", i), i, fmt::format("M{:07}", i),
                     i % 6, i % 7 == 0 ? 1 : 0, i % 8, 5.0e8 + i, 5.1e8 + i, edited ? 1 : 0, edited ? 1 : 0});
                // Both ids stay within the 50 keywords made above: version 8 gets 9 and 1 + 56 %
                // 50 = 7. When i is a multiple of 25 the two are equal, as for version 25, which
                // gets keyword 26 in two rows.
                d.execute("INSERT INTO RKKeywordForVersion (versionId, keywordId) VALUES (?, ?), (?, ?)",
                          {i, 1 + i % 50, i, 1 + (i * 7) % 50});
                if (!edited)
                    continue;
                // Version 10 takes archives 0, 1 and 2, version 20 takes 3, 4 and 5, and the
                // remainder wraps the count round to the start of the real list. The adjIndex
                // values are 1000000, 2000000 and 3000000, so they rise in insertion order.
                for (int a = 0; a < kArchivesPerEdit; ++a, ++archive) {
                    const auto& [name, data] = archives[archive % archives.size()];
                    d.execute("INSERT INTO RKImageAdjustment (uuid, name, versionUuid, adjIndex, isEnabled, "
                              "data) VALUES (?, ?, ?, ?, 1, ?)",
                              {fmt::format("A{}", archive), name, fmt::format("V{:07}", i),
                               static_cast<std::int64_t>(1000000 * (a + 1)), data});
                }
            }
        });
        // This table is created here along with its index on versionUuid, the key by which
        // previews are joined to versions.
        aperture_test::runScript(
            apdb / "ImageProxies.apdb",
            "CREATE TABLE RKImageProxyState (modelId integer primary key, versionUuid "
            "varchar, fullSizePreviewPath varchar, thumbnailPath varchar, "
            "miniThumbnailPath varchar, thumbnailWidth integer, thumbnailHeight integer);"
            "CREATE INDEX RKImageProxyState_versionUuid_index on "
            "RKImageProxyState(versionUuid);");
        Database proxies(apdb / "ImageProxies.apdb");
        proxies.inTransaction(TransactionKind::immediate, [](Database& d) {
            // modelId is left out because SQLite assigns an integer primary key itself. The
            // full-size and mini paths stay NULL, so a row offers only a thumbnail path and its
            // size.
            for (int i = 1; i <= kVersions; ++i)
                d.execute("INSERT INTO RKImageProxyState (versionUuid, thumbnailPath, thumbnailWidth, "
                          "thumbnailHeight) VALUES (?, ?, 1024, 768)",
                          {fmt::format("V{:07}", i), fmt::format("2019/{:02}/V{:07}.jpg", 1 + i % 12, i)});
        });
        Database properties(apdb / "Properties.apdb");
        properties.executeScript(kIndexes);
        properties.inTransaction(TransactionKind::immediate, [](Database& d) {
            // The property rows below compute stringId as 1 plus a remainder by 1000, so each one
            // points at a string made here. Changing this count means changing those remainders
            // too.
            for (int s = 1; s <= 1000; ++s)
                d.execute("INSERT INTO RKUniqueString (modelId, stringProperty) VALUES (?, ?)",
                          {s, fmt::format("text number {}", s)});
            for (int i = 1; i <= kVersions; ++i) {
                // Three rows in each of three tables, plus the single RKOtherProperty row after
                // the loop, make the ten properties. Number properties hold their value in the row
                // itself; the others go through RKUniqueString, as version 1000 with k = 2 uses
                // IPTC string 1 + 1002 % 1000 = 3.
                for (int k = 0; k < 3; ++k) {
                    d.execute(
                        "INSERT INTO RKIptcProperty (versionId, propertyKey, stringId) VALUES (?, ?, ?)",
                        {i, fmt::format("IptcKey{}", k), 1 + (i + k) % 1000});
                    d.execute("INSERT INTO RKExifStringProperty (versionId, propertyKey, stringId) VALUES "
                              "(?, ?, ?)",
                              {i, fmt::format("ExifKey{}", k), 1 + (i * 3 + k) % 1000});
                    d.execute(
                        "INSERT INTO RKExifNumberProperty (versionId, propertyKey, numberProperty) VALUES "
                        "(?, ?, ?)",
                        {i, fmt::format("NumberKey{}", k), i * 0.5 + k});
                }
                d.execute(
                    "INSERT INTO RKOtherProperty (versionId, propertyKey, propertyType, stringId) VALUES "
                    "(?, 'OtherKey', 5, ?)",
                    {i, 1 + (i * 7) % 1000});
            }
        });
    }
    ~BenchLibrary() {
        std::error_code error;
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program.
        fs::remove_all(folder, error);
    }
};

// The static local is built on the first call and destroyed at program exit, which is when the
// folder is deleted.
const BenchLibrary& library() {
    static const BenchLibrary made;
    return made;
}

double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes its argument by value, so sorting leaves the caller's list in the order of the iterations.
// An even count gives the mean of the middle two: 1, 2, 4, 9 yields 3. An empty list yields 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

using bench::Connection;
using bench::prepare;
using bench::stepAll;

// The versions statement in one transaction of Library.apdb, each row followed by its keyword and
// adjustment queries there and its preview query on ImageProxies.apdb; then the four property
// queries of each version on Properties.apdb.
std::size_t bareVersions(sqlite3* library, sqlite3* proxies, sqlite3* properties) {
    using C = ApertureCatalogHelperConstants;
    // Kept because the property queries run only after the versions statement has finished.
    std::vector<std::int64_t> versions;
    std::size_t bytes = 0;
    // These statements are prepared once and run again for each version, so parsing SQL is not a
    // per-row cost.
    sqlite3_stmt* keywords = prepare(library, C::_versions_keywordsQuery);
    sqlite3_stmt* adjustments =
        prepare(library, "SELECT modelId,name, uuid, adjIndex, data, isEnabled, maskUuid\n"
                         "FROM RKImageAdjustment al\n"
                         "WHERE al.versionUuid = ?");
    sqlite3_stmt* previews = prepare(proxies, C::_versions_imageProxyQuery);
    sqlite3_exec(library, "BEGIN DEFERRED TRANSACTION", nullptr, nullptr, nullptr);
    sqlite3_stmt* rows = prepare(library, C::_versions_photoQuery);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // Asking for the byte length makes SQLite produce the column's value, converting numbers
        // to text, so that no column is merely stepped over.
        for (int c = 0; c < sqlite3_column_count(rows); ++c)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(rows, c));
        // The pointer belongs to the current row and is no longer valid after the next step on
        // rows. Columns 0 and 15 must remain the uuid and modelId in _versions_photoQuery.
        const auto* uuid = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        const std::int64_t modelId = sqlite3_column_int64(rows, 15);
        versions.push_back(modelId);
        // SQLITE_TRANSIENT has SQLite copy the uuid, so the binding does not depend on the row's
        // memory. SQLite refuses to bind a stepped statement until it is reset; no reset happens
        // here, so the loop relies on stepAll leaving the statement ready.
        sqlite3_bind_text(previews, 1, uuid, -1, SQLITE_TRANSIENT);
        bytes += stepAll(previews);
        sqlite3_bind_text(adjustments, 1, uuid, -1, SQLITE_TRANSIENT);
        bytes += stepAll(adjustments);
        sqlite3_bind_int64(keywords, 1, modelId);
        bytes += stepAll(keywords);
    }
    // Finalized before the commit, so that no open cursor on this statement outlasts the
    // transaction.
    sqlite3_finalize(rows);
    sqlite3_exec(library, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
    for (auto* statement : {keywords, adjustments, previews})
        sqlite3_finalize(statement);
    sqlite3_stmt* queries[] = {
        prepare(properties, C::_masters_iptcQuery), prepare(properties, C::_masters_exifQuery),
        prepare(properties, C::_masters_exifNumberQuery), prepare(properties, C::_masters_otherStringQuery)};
    for (const auto version : versions) {
        // Each version's four queries share one short transaction, so the bare time includes
        // 100,000 begins and commits.
        sqlite3_exec(properties, "BEGIN DEFERRED TRANSACTION", nullptr, nullptr, nullptr);
        for (auto* query : queries) {
            sqlite3_bind_int64(query, 1, version);
            bytes += stepAll(query);
        }
        sqlite3_exec(properties, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
    }
    for (auto* query : queries)
        sqlite3_finalize(query);
    // The total gives the caller a result that depends on the values read.
    return bytes;
}

void BM_ApertureVersionsWithAdjustments(benchmark::State& state) {
    // Called ahead of the loop, so building the library falls outside the measured times.
    const auto& made = library();
    const fs::path apdb = aperture_test::apdbFolder(made.package);
    std::vector<double> readerTimes;
    std::vector<double> bareTimes;
    std::vector<double> ratios;
    std::vector<double> heldPerVersion;
    bool readerFirst = true;
    for (auto _ : state) {
        auto reader = aperture_test::makeReader(made.package,
                                                {CatalogHelperConfigurationOption::skipProgressMonitoring,
                                                 CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                 CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        if (!reader || !reader->Load())
            throw std::runtime_error("the library did not load");
        // Besides checking the count, this call puts the reading of masters before the clock and
        // before the memory baseline.
        if (reader->masters(nullptr).size() != kVersions)
            throw std::runtime_error("not every master was read");
        Connection libraryConnection(apdb / "Library.apdb");
        Connection proxiesConnection(apdb / "ImageProxies.apdb");
        Connection propertiesConnection(apdb / "Properties.apdb");
        double readerTime = 0;
        double bareTime = 0;
        auto readerSide = [&] {
            // Gives free heap pages back to the system, so the reader does not start on those left
            // by earlier work.
            malloc_trim(0);
            const std::size_t before = mallinfo2().uordblks;
            const auto start = std::chrono::steady_clock::now();
            const auto versions = reader->versions(nullptr);
            // The clock stops before the checks below, which therefore add nothing to the reader's
            // time.
            readerTime = secondsSince(start);
            if (versions.size() != kVersions)
                throw std::runtime_error("not every version was read");
            // Guards against a fast result from a reader that lost the edits. It asks for at least
            // one adjusted version, not for the full 10,000, and a version without a stack is
            // skipped.
            std::size_t edited = 0;
            for (const auto& version : versions)
                if (const auto stack = version->adjustments())
                    edited += stack->hasAnyAdjustment() ? 1 : 0;
            if (edited == 0)
                throw std::runtime_error("no version carries its adjustments");
            // Must be read while versions is still in scope. It also comes after adjustments() has
            // been called on the versions, so memory those calls keep is counted as held.
            const std::size_t after = mallinfo2().uordblks;
            heldPerVersion.push_back(static_cast<double>(after - before) / kVersions);
        };
        auto bareSide = [&] {
            const auto start = std::chrono::steady_clock::now();
            // Uses the result, so the compiler cannot drop the work as unneeded.
            benchmark::DoNotOptimize(
                bareVersions(libraryConnection.db, proxiesConnection.db, propertiesConnection.db));
            bareTime = secondsSince(start);
        };
        if (readerFirst) {
            readerSide();
            bareSide();
        } else {
            bareSide();
            readerSide();
        }
        readerFirst = !readerFirst;
        // Only the reader's time becomes the benchmark's own figure; the bare time shows up
        // through the counters.
        state.SetIterationTime(readerTime);
        readerTimes.push_back(readerTime);
        bareTimes.push_back(bareTime);
        // Dividing within an iteration compares two runs made close together: 3 s against 2 s
        // gives 1.5, which just meets the target.
        ratios.push_back(readerTime / bareTime);
        reader->unLoad();
    }
    state.counters["reader_median_ms"] = median(readerTimes) * 1000;
    state.counters["sqlite3_median_ms"] = median(bareTimes) * 1000;
    state.counters["ratio_median"] = median(ratios);
    // Dereferencing is valid only for a non-empty list, which the fixed iteration count provides.
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
    state.counters["bytes_held_per_version"] = median(heldPerVersion);
    quor::bench::reportTarget(state, "bytes_per_version", quor::bench::Spread::of(heldPerVersion),
                              quor::bench::Goal::atMost, 2048);
    state.counters["versions"] = kVersions;
}

} // namespace

// Manual time is required for SetIterationTime to count. Six is even, so each side goes first
// three times.
BENCHMARK(BM_ApertureVersionsWithAdjustments)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
