// The Lightroom Classic reader reading a generated catalog of 10,000 and of 100,000 versions (four
// masters to one virtual copy, each with its file, IPTC, harvested EXIF and IPTC rows, XMP, a keyword
// and a real Lightroom 5 develop-settings text): load, every master, every version (whose develop
// settings become a stack only when asked for). The peer is the bare sqlite3 run of the same
// statements (each row stepped and every column read, nothing kept). The ratio is the reader's time
// over the peer's (target: at most 1.5). The growth of the peak resident size per version is reported
// (target: at most 2 KB) from a read of its own before the timed pairs: the heap's free pages handed
// back and the peak brought back to the present resident size first, so that the read neither grows
// into memory freed before it unseen nor leaves its faults to the timed pairs. The pages mapped from
// files (the program's own code and read-only data, paged in the first time the reader runs, the same
// for any catalog) are counted apart: the target judges the growth without them, and the whole growth
// and the file pages are reported beside it.
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "core/bench/support/BenchTargets.h"
#include "core/bench/support/TimedPair.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Constants = quor::LightroomCatalogHelperConstants;

// Reads the whole file unchanged, as binary. A file that can't be opened gives an empty text, and
// the catalog is then built with empty develop settings.
std::string developText() {
    std::ifstream stream(fs::path(QUOR_DEVELOP_DATA_DIR) / "lr5-image21-settings.lua", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// A catalog of `versionCount` versions, made once and removed when the program ends.
struct BenchCatalog {
    // Names the catalog's folder while the constructor prepares it, then the database file inside;
    // the destructor therefore removes the parent path.
    fs::path path;
    // The division comes first, so 10,000 versions give 8,000 masters and 2,000 copies. Use
    // multiples of five: 9 would give 4 masters and 5 copies, and the fifth copy would point at a
    // master that isn't there.
    int masterCount;
    int versionCount;
    explicit BenchCatalog(int versions)
        : path(fs::temp_directory_path() / ("quor-lightroom-reader-bench-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(versions))),
          masterCount(versions / 5 * 4), versionCount(versions) {
        // Starts from an empty folder, since the script below creates its tables without IF NOT
        // EXISTS and would fail on a database left from before.
        fs::remove_all(path);
        fs::create_directories(path);
        path /= "Bench.lrcat";
        quor::Database db(path);
        const std::string text = developText();
        // All tables and rows go into one transaction, which spares a commit for each of the
        // several inserts made per version.
        db.inTransaction(quor::TransactionKind::immediate, [&](quor::Database& d) {
            // Some inserts below give no column list, so the column order here is part of their
            // meaning. The indexes on the image columns let both sides find an image's rows
            // without scanning a table. The import, collection and face tables stay empty.
            d.executeScript(
                "CREATE TABLE Adobe_images (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
                "bitDepth NOT NULL DEFAULT 0, captureTime, colorLabels NOT NULL DEFAULT '', "
                "copyCreationTime NOT NULL DEFAULT -63113817600, copyName, fileFormat NOT NULL DEFAULT "
                "'unset', "
                "fileHeight, fileWidth, masterImage INTEGER, orientation, originalCaptureTime, "
                "pick NOT NULL DEFAULT 0, rating, rootFile INTEGER NOT NULL DEFAULT 0, "
                "touchCount NOT NULL DEFAULT 0, touchTime NOT NULL DEFAULT 0);"
                "CREATE INDEX ai_master ON Adobe_images(masterImage);"
                "CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT "
                "NULL, "
                "image INTEGER, isRawFile INTEGER NOT NULL DEFAULT 0, "
                "lastSynchronizedTimestamp NOT NULL DEFAULT -63113817600, xmp NOT NULL DEFAULT '');"
                "CREATE INDEX amd_image ON Adobe_AdditionalMetadata(image);"
                "CREATE TABLE Adobe_imageDevelopSettings (id_local INTEGER PRIMARY KEY, croppedHeight, "
                "croppedWidth, digest, fileHeight, fileWidth, grayscale INTEGER, hasDevelopAdjustments "
                "INTEGER, "
                "image INTEGER, text);"
                "CREATE INDEX ids_image ON Adobe_imageDevelopSettings(image);"
                "CREATE TABLE AgLibraryFile (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
                "baseName NOT NULL DEFAULT '', extension NOT NULL DEFAULT '', folder INTEGER NOT NULL "
                "DEFAULT 0, "
                "originalFilename NOT NULL DEFAULT '');"
                "CREATE TABLE AgLibraryFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
                "pathFromRoot NOT NULL DEFAULT '', rootFolder INTEGER NOT NULL DEFAULT 0);"
                "CREATE TABLE AgLibraryRootFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
                "absolutePath UNIQUE NOT NULL DEFAULT '', name NOT NULL DEFAULT '', relativePathFromCatalog);"
                "CREATE TABLE AgLibraryIPTC (id_local INTEGER PRIMARY KEY, caption, copyright, "
                "image INTEGER NOT NULL DEFAULT 0);"
                "CREATE INDEX iptc_image ON AgLibraryIPTC(image);"
                "CREATE TABLE AgHarvestedExifMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, "
                "aperture, "
                "cameraModelRef INTEGER, cameraSNRef INTEGER, dateDay, dateMonth, dateYear, flashFired "
                "INTEGER, "
                "focalLength, gpsLatitude, gpsLongitude, gpsSequence NOT NULL DEFAULT 0, hasGPS INTEGER, "
                "isoSpeedRating, lensRef INTEGER, shutterSpeed);"
                "CREATE INDEX exif_image ON AgHarvestedExifMetadata(image);"
                "CREATE TABLE AgHarvestedIptcMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, cityRef "
                "INTEGER, copyrightState INTEGER, countryRef INTEGER, creatorRef INTEGER, isoCountryCodeRef "
                "INTEGER, jobIdentifierRef INTEGER, locationDataOrigination NOT NULL DEFAULT 'unset', "
                "locationGPSSequence NOT NULL DEFAULT -1, locationRef INTEGER, stateRef INTEGER);"
                "CREATE INDEX hiptc_image ON AgHarvestedIptcMetadata(image);"
                "CREATE TABLE AgLibraryKeyword (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
                "keywordType, lc_name, name, parent INTEGER);"
                "CREATE TABLE AgLibraryKeywordImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL "
                "DEFAULT "
                "0, tag INTEGER NOT NULL DEFAULT 0);"
                "CREATE INDEX kwi_image ON AgLibraryKeywordImage(image);"
                "CREATE TABLE AgLibraryImport (id_local INTEGER PRIMARY KEY, importDate NOT NULL DEFAULT '', "
                "name);"
                "CREATE TABLE AgLibraryImportImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL "
                "DEFAULT "
                "0, import INTEGER NOT NULL DEFAULT 0);"
                "CREATE INDEX aii_image ON AgLibraryImportImage(image);"
                "CREATE TABLE Adobe_variablesTable (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
                "name, type, value NOT NULL DEFAULT '');"
                "CREATE TABLE AgLibraryCollection (id_local INTEGER PRIMARY KEY, creationId NOT NULL DEFAULT "
                "'', "
                "name NOT NULL DEFAULT '', parent INTEGER, systemOnly NOT NULL DEFAULT '');"
                "CREATE TABLE AgLibraryKeywordFace (id_local INTEGER PRIMARY KEY, face INTEGER NOT NULL "
                "DEFAULT 0, "
                "tag INTEGER NOT NULL DEFAULT 0, userReject INTEGER);"
                "CREATE TABLE AgLibraryFace (id_local INTEGER PRIMARY KEY, bl_x, bl_y, br_x, br_y, "
                "image INTEGER NOT NULL DEFAULT 0, imageOrientation NOT NULL DEFAULT '', tl_x, tl_y, tr_x, "
                "tr_y);"
                "INSERT INTO Adobe_variablesTable (id_global, name, value) VALUES ('V1', 'Adobe_DBVersion', "
                "'1200011');"
                "INSERT INTO AgLibraryKeyword VALUES (1, 'ROOT', NULL, NULL, NULL, NULL);"
                "INSERT INTO AgLibraryKeyword VALUES (2, 'K2', NULL, 'trip', 'Trip', 1);"
                "INSERT INTO AgLibraryRootFolder VALUES (1, 'R1', '/Volumes/Photos/', 'Photos', NULL);");
            // The folders get ids 1 to 100, all under root folder 1, to match the folder number
            // that the file rows compute.
            for (int folder = 1; folder <= 100; ++folder)
                d.execute("INSERT INTO AgLibraryFolder VALUES (?, ?, ?, 1)",
                          {folder, fmt::format("F{}", folder), fmt::format("2020/{:03}/", folder)});
            // Ids start at 1 with the masters first and the copies after them. With 10,000
            // versions, image 8,001 is a copy of master 1 and image 10,000 a copy of master 2,000,
            // so the first 2,000 masters have one copy each and the others none.
            for (int i = 1; i <= versionCount; ++i) {
                const bool copy = i > masterCount;
                const int master = copy ? (i - masterCount) : i;
                // Only a master gets a file row, under its own id. The folder is i % 100 + 1,
                // which stays within 1 to 100: i = 99 gives 100 and i = 100 gives 1.
                if (!copy)
                    d.execute("INSERT INTO AgLibraryFile VALUES (?, ?, ?, 'CR2', ?, '')",
                              {i, fmt::format("FILE-{:08}", i), fmt::format("IMG_{:06}", i), i % 100 + 1});
                // A null masterImage marks a master, and a copy stores its master's id there. Both
                // put the master's id in rootFile, so a copy shares the file row of its master.
                // Ratings run through 0 to 5.
                d.execute(
                    "INSERT INTO Adobe_images (id_local, id_global, bitDepth, captureTime, fileFormat, "
                    "fileHeight, fileWidth, masterImage, orientation, rating, rootFile, touchTime) VALUES "
                    "(?, ?, 16, '2020-06-01T10:00:00', 'RAW', 4000, 6000, ?, 'AB', ?, ?, 600000000.5)",
                    {i, fmt::format("IMAGE-{:08}", i), copy ? std::optional<int>(master) : std::nullopt,
                     i % 6, master});
                // SQLite assigns id_local here; the row belongs to its image through the image
                // column. The global id still has to differ per row, because the column is UNIQUE.
                d.execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES "
                          "(?, ?, 1, '<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>')",
                          {fmt::format("AM-{}", i), i});
                // Each version, copies included, stores the full develop text, so the database
                // grows by that text's size per version. The digest is just the image id as 32 hex
                // digits and isn't computed from the text.
                d.execute("INSERT INTO Adobe_imageDevelopSettings (image, digest, croppedWidth, text) VALUES "
                          "(?, ?, 'uncropped', ?)",
                          {i, fmt::format("{:032x}", i), text});
                d.execute(
                    "INSERT INTO AgLibraryIPTC (image, caption, copyright) VALUES (?, 'A caption', '2020')",
                    {i});
                d.execute(
                    "INSERT INTO AgHarvestedExifMetadata (image, aperture, isoSpeedRating, dateYear) VALUES "
                    "(?, 4.0, 400, 2020)",
                    {i});
                d.execute("INSERT INTO AgHarvestedIptcMetadata (image) VALUES (?)", {i});
                // Tag 2 is the keyword inserted by the script as a child of the root keyword, so
                // each image has exactly one keyword row.
                d.execute("INSERT INTO AgLibraryKeywordImage (image, tag) VALUES (?, 2)", {i});
            }
        });
    }
    // Runs when the static map in catalog() is destroyed. The error code keeps a failed removal
    // from throwing there.
    ~BenchCatalog() {
        std::error_code error;
        fs::remove_all(path.parent_path(), error);
    }
};

// Builds the catalog of a given size on the first request and returns the same one afterwards. The
// map owns it by pointer, so references handed out earlier stay valid when another size is added.
// The catalogs last until the program ends, so both sizes can be on disk together.
const BenchCatalog& catalog(int versions) {
    static std::map<int, std::unique_ptr<BenchCatalog>> catalogs;
    auto& slot = catalogs[versions];
    if (!slot)
        slot = std::make_unique<BenchCatalog>(versions);
    return *slot;
}

// Every column of every row read, nothing kept.
std::size_t stepAll(sqlite3_stmt* statement) {
    // The total isn't an exact byte count: it mixes text and blob lengths with single bits taken
    // from numbers and pointers. It exists so that the result of each column read is used.
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            // Reading a value by its stored type avoids a conversion inside SQLite. A NULL falls
            // to the default case and adds nothing.
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, c) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(statement, c) > 0 ? 1 : 0;
                break;
            case SQLITE_TEXT:
                // The text is fetched before its length is asked for, so the length belongs to the
                // form just read. Only the pointer's lowest bit is added, which uses the pointer
                // without reading the characters.
                bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_text(statement, c)) & 1;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            case SQLITE_BLOB:
                bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_blob(statement, c)) & 1;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            default:
                break;
            }
        }
    }
    // The lookup statements are bound again for the next image, and SQLite refuses to bind a
    // statement that has been stepped but not reset. The reset keeps the prepared statement, so
    // its SQL is compiled once per run.
    sqlite3_reset(statement);
    return bytes;
}

// The peer: the same statements on a bare connection, each row stepped and every column read.
std::size_t bareRun(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The length is passed because a string_view need not end in a null character. The caller owns
    // the statement and must finalize it before the connection closes.
    const auto prepare = [&](std::string_view sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        return statement;
    };
    // Each of these takes an image id as its only parameter and returns at most one row. They run
    // for the masters and again for the versions.
    const char* perImage[] = {"SELECT * FROM AgLibraryIPTC WHERE image = ? LIMIT 1",
                              "SELECT * FROM AgHarvestedIptcMetadata WHERE image = ? LIMIT 1",
                              "SELECT * FROM AgHarvestedExifMetadata WHERE image = ? LIMIT 1",
                              "SELECT * FROM Adobe_AdditionalMetadata WHERE image = ? LIMIT 1"};
    std::size_t bytes = 0;
    {
        // One transaction around all the reads saves SQLite from taking and releasing its read
        // lock for each of the many small lookups.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::vector<sqlite3_stmt*> metadata;
        for (const char* sql : perImage)
            metadata.push_back(prepare(sql));
        sqlite3_stmt* file = prepare("SELECT * from AgLibraryFile WHERE id_local = ?");
        sqlite3_stmt* develop = prepare("SELECT * FROM Adobe_imageDevelopSettings WHERE image = ? LIMIT 1");
        sqlite3_stmt* keywords = prepare("SELECT * FROM AgLibraryKeywordImage WHERE image = ?");
        // These run once per call, whatever the catalog's size: the two folder tables, the change
        // tag, the two counts and the list of master ids.
        for (std::string_view sql :
             {std::string_view("SELECT * FROM AgLibraryFolder"),
              std::string_view("SELECT * FROM AgLibraryRootFolder"), Constants::_master_changeTag,
              Constants::_masters_simpleCountQuery, Constants::_versions_simpleCountQuery,
              Constants::_masters_allMasterLocalGlobalQuery}) {
            sqlite3_stmt* statement = prepare(sql);
            bytes += stepAll(statement);
            sqlite3_finalize(statement);
        }
        // Walks the outer rows and runs the lookups for each one before stepping on. Column 0 of
        // the outer query must be the image id, since it is bound to the lookups. A negative
        // rootFileColumn leaves out the file lookup.
        const auto perRow = [&](sqlite3_stmt* rows, std::vector<sqlite3_stmt*> each, int rootFileColumn) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                const int columns = sqlite3_column_count(rows);
                // Asking for the byte length makes SQLite turn a number into text first, so the
                // integer 12345 counts 5; a NULL counts 0.
                for (int c = 0; c < columns; ++c)
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(rows, c));
                const auto image = sqlite3_column_int64(rows, 0);
                if (rootFileColumn >= 0) {
                    // The index is zero-based and must follow the column list of the outer query:
                    // a changed list would bind some other value as the file id. stepAll resets
                    // the statement, so it can be bound again for the next row.
                    sqlite3_bind_int64(file, 1, sqlite3_column_int64(rows, rootFileColumn));
                    bytes += stepAll(file);
                }
                for (auto* statement : each) {
                    sqlite3_bind_int64(statement, 1, image);
                    bytes += stepAll(statement);
                }
            }
            sqlite3_reset(rows);
        };
        sqlite3_stmt* masters = prepare(Constants::_masters_photoQuery);
        // The masters get the file lookup, through column 10 of their query, and the four metadata
        // lookups, but neither develop settings nor keywords.
        perRow(masters, metadata, 10);
        sqlite3_finalize(masters);
        // The outer join keeps an image that has no metadata row. The generated images are all
        // 'RAW', so the VIDEO filter drops none and the query returns one row per version.
        sqlite3_stmt* versions = prepare(
            "    SELECT ma.id_local,ma.id_global,ma.masterImage,ma.copyName, ma.fileFormat, ma.captureTime, "
            "amd.isRawFile, amd.lastSynchronizedTimestamp, ma.fileWidth, ma.fileHeight, ma.orientation, "
            "ma.rootFile, ma.rating, ma.pick, ma.colorLabels, ma.touchtime, ma.touchCount, "
            "ma.copyCreationTime\n"
            "    FROM Adobe_images ma\n"
            "    LEFT OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ma.id_local\n"
            "    WHERE ma.fileformat <> 'VIDEO'");
        // A copy of the list with two more lookups, so a version costs six: 60,000 for 10,000
        // versions. The copied pointers name the same statements as metadata does.
        auto each = metadata;
        each.push_back(develop);
        each.push_back(keywords);
        // The -1 skips the file lookup for versions, although their query does return rootFile.
        perRow(versions, each, -1);
        sqlite3_finalize(versions);
        // Statements are finalized through metadata and the three single pointers, not through
        // each, which shares those pointers and would finalize them twice. sqlite3_close refuses
        // to close a connection that still has statements.
        for (auto* statement : metadata)
            sqlite3_finalize(statement);
        sqlite3_finalize(file);
        sqlite3_finalize(develop);
        sqlite3_finalize(keywords);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return bytes;
}

// The reader: load, every master, every version.
std::size_t readerRun(const fs::path& path) {
    quor::CatalogHelperConfiguration configuration;
    // The photo files named by the rows are never created; with both skip options set, the
    // benchmark is about reading the database alone.
    configuration.add(quor::CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    configuration.add(quor::CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    auto reader = quor::GRDBDatabaseCatalogHelper::make<quor::LightroomCatalogHelper>(path, configuration);
    reader->Load();
    // The masters stay in scope while the versions are read, so the measured peak includes holding
    // both results.
    const auto masters = reader->masters(nullptr);
    benchmark::DoNotOptimize(masters.size());
    return reader->versions(nullptr).size();
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// One iteration is one alternating pair: the reader and the peer, each going first in turn. Counters: the
// ratio's min, median and max over the pairs, and the peak growth per version of the reader's read before
// them.
void BM_LightroomReaderAgainstBareSQLite(benchmark::State& state) {
    // The catalog is built or fetched before the peak is reset, which keeps the memory used for
    // building it out of the growth.
    const BenchCatalog& bench = catalog(static_cast<int>(state.range(0)));
    quor::bench::resetPeakResident();
    // Both starting values are taken after the reset and right before the read; a value taken
    // before the reset would carry the peak of earlier work.
    const auto before = quor::bench::peakResidentBytes();
    const auto filesBefore = quor::bench::residentFileBytes();
    // This read is for memory only and isn't timed. It also comes before the first pair, so
    // neither side of that pair is the first to read the file.
    benchmark::DoNotOptimize(readerRun(bench.path));
    const auto peak = static_cast<double>(quor::bench::peakResidentBytes() - before);
    const auto files = static_cast<double>(quor::bench::residentFileBytes() - filesBefore);
    const double peakBytesPerVersion = peak / bench.versionCount;
    const double fileBytesPerVersion = files / bench.versionCount;
    // With 10,000 versions, a peak growth of 25,000,000 bytes of which 5,000,000 are file pages
    // gives (25,000,000 - 5,000,000) / 10,000 = 2,000, within the target of 2,048. The two other
    // figures would then be 2,500 and 500.
    const double bytesPerVersion = (peak - files) / bench.versionCount;
    std::vector<double> ratios;
    std::size_t versions = 0;
    // The clock stops after readerRun has returned, so freeing the reader, the masters and the
    // versions is part of the time. The count is kept for the check after the loop.
    const auto timeReader = [&] {
        const auto start = Clock::now();
        versions = readerRun(bench.path);
        return seconds(Clock::now() - start);
    };
    // Opening the connection, preparing the statements and closing are timed here too, as the
    // reader's own setup and release are on its side.
    const auto timePeer = [&] {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(bareRun(bench.path));
        return seconds(Clock::now() - start);
    };
    // Counts from 0, so the flag is true for the first, third and fifth pair. Whichever side runs
    // first, the ratio stays reader over peer, and 1.2 means that the reader took 20 percent
    // longer.
    std::size_t pair = 0;
    for (auto _ : state) {
        // The sides take turns at going first, so that neither always finds the caches warm.
        const auto [ours, peer] = quor::bench::timedPair(pair++ % 2 == 0, timeReader, timePeer);
        ratios.push_back(ours / peer);
    }
    // Checks the count from the last timed read, since a reader that skipped versions would look
    // faster than it is.
    if (versions != static_cast<std::size_t>(bench.versionCount))
        state.SkipWithError("the reader did not read every version");
    // The sort must come before the three counters, which take the first, middle and last element.
    // With five pairs the median is index 2. At least one pair is needed, which the fixed
    // iteration count provides.
    std::sort(ratios.begin(), ratios.end());
    state.counters["versions"] = bench.versionCount;
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    state.counters["bytesPerVersion"] = bytesPerVersion;
    state.counters["peakBytesPerVersion"] = peakBytesPerVersion;
    state.counters["fileBytesPerVersion"] = fileBytesPerVersion;
    // One program measures two sizes: each figure names its size.
    const std::string size = bench.versionCount >= 100000 ? "100k" : "10k";
    quor::bench::reportTarget(state, "ratio_" + size, quor::bench::Spread::of(ratios),
                              quor::bench::Goal::atMost, 1.5);
    // The memory figure comes from the single read before the pairs, so its spread is made from
    // one value, unlike that of the ratio.
    quor::bench::reportTarget(state, "bytes_per_version_" + size, quor::bench::Spread::of(bytesPerVersion),
                              quor::bench::Goal::atMost, 2048);
}

} // namespace

// Each iteration is one pair, so five iterations give five ratios per size. A new size should be a
// multiple of five for the split into masters and copies, and needs a label of its own in the
// function above, where anything below 100,000 is named 10k.
BENCHMARK(BM_LightroomReaderAgainstBareSQLite)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
