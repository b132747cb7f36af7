// The current Photos reader loading a generated library of 100,000 assets (the macOS 13.5 schema with
// its indexes; 90,000 photos and 10,000 videos with their additional attributes, 1,000 albums, 500
// import sessions, 2,000 keywords with one tag per asset, 20,000 faces of 200 persons, two volumes), in
// WAL mode as every real library is: its "-wal" and "-shm" lie beside it and its last 50 albums are
// only in the log, so the reader works on a private copy of the live library as it does on a real one,
// against the bare sqlite3 run of the same statements of the load's nine steps (each row stepped and
// every column read, nothing kept). The two run in alternating pairs in one process; the ratio of each
// pair is the reader's time over the peer's (target: at most 1.5), reported as its minimum, median
// and maximum.
//
// The second benchmark reads the masters, videos and video versions of the same library with
// skipReadMetadataFromDisk (full geometry in the database, so no file is opened), against the bare
// sqlite3 run of the same statements and per-asset fetches (extended attributes, edited IPTC, the
// version row and its keywords); it reports the ratio and the resident memory per master the kept
// masters take (target: at most 2 KB).
//
// The third reads the versions of the same library, every tenth photo with a render plist in Photos'
// layout, against the bare sqlite3 run of the same per-version statements plus the plist read, the raw
// inflation (zlib) and the JSON parse of the same plists (target: at most 1.5; at most 2 KB kept per
// version). The fourth answers needsSync on a generated history of 1,000,000 changes against the same
// seven count statements run bare (target: at most 1.5).

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"
#include "catalog-library/tests/Families/Photos/PhotosAdjustmentPlists.h"
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"
#include "core/bench/support/BenchTargets.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Q = quor::NewApplePhotosSQLQueries;
using Clock = std::chrono::steady_clock;

constexpr int photoCount = 90'000;
constexpr int videoCount = 10'000;
constexpr int assetCount = photoCount + videoCount;
constexpr int pairCount = 9;
// Every tenth photo has a render plist.
constexpr int plistEvery = 10;
constexpr int historyRows = 1'000'000;
// Albums written last, found only in the library's "-wal".
constexpr int walAlbumCount = 50;

// A canonical uuid text for asset i: the reader reads only rows whose uuid is a UUID.
std::string assetUuid(int i) {
    return fmt::format("{:08X}-0000-4000-8000-000000000000", i);
}

// The library, made once and removed when the program ends.
struct BenchLibrary {
    quor::testing::TemporaryFolder folder{"quor-photos-reader-bench"};
    fs::path library;
    std::vector<std::string> statements; // the load's statements as the library names its tables
    std::vector<std::vector<quor::DatabaseValue>> arguments;

    BenchLibrary() {
        quor::testing::PhotosLibraryBuilder builder(
            folder.path(), fs::path(QUOR_TEST_DATA_DIR) / "Test-Empty-Library-Ventura-13-5.photoslibrary");
        library = builder.library();
        // Real libraries are in WAL mode, with their "-wal" and "-shm" beside them.
        builder.walMode();
        auto& db = builder.db();
        const auto asset = builder.entity("Asset");
        const auto attributes = builder.entity("AdditionalAssetAttributes");
        const auto album = builder.entity("Album");
        const auto session = builder.entity("ImportSession");
        db.inTransaction(quor::TransactionKind::immediate, [&](quor::Database& d) {
            for (int i = 1; i <= 1000; ++i)
                d.execute("INSERT INTO ZGENERICALBUM (Z_ENT, Z_OPT, ZKIND, ZTRASHEDSTATE, ZTITLE, ZUUID, "
                          "ZPARENTFOLDER) VALUES (?, 1, 2, 0, ?, ?, 1)",
                          {album, fmt::format("Album {}", i), fmt::format("ALBUM-{:08}", i)});
            for (int i = 1; i <= 500; ++i)
                d.execute(
                    "INSERT INTO ZGENERICALBUM (Z_ENT, Z_OPT, ZKIND, ZTRASHEDSTATE, ZUUID, ZIMPORTSESSIONID, "
                    "ZCREATIONDATE) VALUES (?, 1, 1506, 0, ?, ?, ?)",
                    {session, fmt::format("SESSION-{:08}", i), fmt::format("S{}", i), 600000000.0 + i});
            for (int i = 1; i <= 2000; ++i)
                d.execute(
                    "INSERT INTO ZKEYWORD (Z_PK, Z_ENT, Z_OPT, ZTITLE, ZUUID) VALUES (?, ?, 1, ?, ?)",
                    {i, builder.entity("Keyword"), fmt::format("Keyword {}", i), fmt::format("KW-{:08}", i)});
            for (int i = 1; i <= 200; ++i)
                d.execute(
                    "INSERT INTO ZPERSON (Z_PK, Z_ENT, Z_OPT, ZPERSONUUID, ZDISPLAYNAME, ZVERIFIEDTYPE) "
                    "VALUES (?, ?, 1, ?, ?, 1)",
                    {i, builder.entity("Person"), fmt::format("PERSON-{:08}", i),
                     fmt::format("Person {}", i)});
            d.execute("INSERT INTO ZFILESYSTEMVOLUME (Z_ENT, Z_OPT, ZNAME, ZUUID, ZVOLUMEUUIDSTRING) VALUES "
                      "(?, 1, 'Photos Disk', 'VOLUME-1', 'A1B2'), (?, 1, 'Archive', 'VOLUME-2', 'C3D4')",
                      {builder.entity("FileSystemVolume"), builder.entity("FileSystemVolume")});
            const std::string tag =
                fmt::format("INSERT INTO {} ({}, {}) VALUES (?, ?)", builder.keywordsTable(),
                            builder.keywordsAttributesColumn(), builder.keywordsKeywordColumn());
            for (int i = 1; i <= assetCount; ++i) {
                d.execute(
                    "INSERT INTO ZASSET (Z_PK, Z_ENT, Z_OPT, ZUUID, ZKIND, ZKINDSUBTYPE, ZTRASHEDSTATE, "
                    "ZVISIBILITYSTATE, ZHIDDEN, ZDATECREATED, ZMODIFICATIONDATE, ZDIRECTORY, ZFILENAME, "
                    "ZADDITIONALATTRIBUTES, ZORIENTATION) VALUES (?, ?, 1, ?, ?, 0, 0, 0, 0, ?, ?, ?, ?, ?, "
                    "1)",
                    {i, asset, assetUuid(i), i > photoCount ? 1 : 0, 500000000.0 + i, 600000000.0 + i,
                     fmt::format("{:X}", i % 16), fmt::format("IMG_{:06}.HEIC", i), i});
                d.execute("INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSET, ZTITLE, "
                          "ZORIGINALFILENAME, ZORIGINALWIDTH, ZORIGINALHEIGHT, ZORIGINALORIENTATION, "
                          "ZORIGINALFILESIZE) VALUES (?, ?, 1, ?, ?, ?, 4032, 3024, 1, 2000000)",
                          {i, attributes, i, fmt::format("Title {}", i), fmt::format("IMG_{:06}.HEIC", i)});
                d.execute(
                    "INSERT INTO ZEXTENDEDATTRIBUTES (Z_ENT, Z_OPT, ZASSET, ZISO, ZAPERTURE, ZCAMERAMAKE, "
                    "ZCAMERAMODEL) VALUES (?, 1, ?, 100, 1.8, 'Apple', 'iPhone')",
                    {builder.entity("ExtendedAttributes"), i});
                d.execute(tag, {i, i % 2000 + 1});
                if (i % 5 == 0)
                    d.execute("INSERT INTO ZDETECTEDFACE (Z_ENT, Z_OPT, ZUUID, ZASSET, ZPERSON, ZCENTERX, "
                              "ZCENTERY, "
                              "ZSIZE) VALUES (?, 1, ?, ?, ?, 0.5, 0.5, 0.1)",
                              {builder.entity("DetectedFace"), fmt::format("FACE-{:08}", i), i, i % 200 + 1});
            }
        });
        builder.db().execute("ANALYZE");
        // The last rows only in the log, as a live library holds them: automatic checkpoints kept the
        // log at its usual bound, and closing leaves it (and the "-shm") as the application does.
        db.execute("PRAGMA wal_autocheckpoint = 0");
        db.inTransaction(quor::TransactionKind::immediate, [&](quor::Database& d) {
            for (int i = 1; i <= walAlbumCount; ++i)
                d.execute("INSERT INTO ZGENERICALBUM (Z_ENT, Z_OPT, ZKIND, ZTRASHEDSTATE, ZTITLE, ZUUID, "
                          "ZPARENTFOLDER) VALUES (?, 1, 2, 0, ?, ?, 1)",
                          {album, fmt::format("Recent album {}", i), fmt::format("RECENT-{:08}", i)});
        });
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        builder.close();
        requireLiveLog();

        // The render plists of every tenth photo, where the library keeps them.
        const std::string document = quor::testing::photosAdjustmentDocument(
            quor::testing::photosAdjustment("SmartTone", R"("offsetExposure":0.4,"inputLight":0.2)") + "," +
                quor::testing::photosAdjustment("WhiteBalance", R"("temperature":5600,"tint":4)") + "," +
                quor::testing::photosAdjustment("Crop", R"("xOrigin":10,"yOrigin":12,"width":3000,)"
                                                        R"("height":2200,"angle":0.02)"),
            R"("masterWidth":4032,"masterHeight":3024,"orientation":1)");
        for (int i = plistEvery; i <= photoCount; i += plistEvery) {
            const auto uuid = assetUuid(i);
            const auto path = library / "resources" / "renders" / uuid.substr(0, 1) / (uuid + ".plist");
            quor::testing::writeRenderPlist(path, document);
            plists.push_back(path.string());
        }

        // The statements of the load as the library names its tables, with their arguments.
        // Read only: a connection that may write would move the log into the main file on closing.
        quor::Database read(builder.database(), quor::sqlite_catalog_files::readOnlySourceConfiguration());
        const auto schema = quor::NewApplePhotosSchema::resolve(read);
        const auto add = [&](Q query, std::vector<quor::DatabaseValue> values = {}) {
            statements.push_back(schema.text(query));
            arguments.push_back(std::move(values));
        };
        add(Q::catalogUUIDQuery);
        add(Q::allPKs);
        add(Q::allAlbums, {album});
        add(Q::allImageAssetsIds);
        add(Q::allVideoAssetsIds);
        add(Q::importSessionsIds, {session});
        add(quor::new_apple_photos_sql::allKeywordsQuery(true));
        add(Q::rootStructureNodeQuery);
        add(Q::referencedVolumes);
        add(Q::allDetectedFaces);

        const std::string table = *schema.names().assetTable;
        mastersCount = schema.text(Q::mastersCountQuery);
        masters = schema.text(Q::mastersQuery);
        videosCount = schema.text(Q::videosCountQuery);
        videos = schema.text(Q::videosQuery);
        version = schema.text(Q::versionQuery);
        keywords = schema.text(quor::new_apple_photos_sql::allKeywordInVersionsQuery(true));
        sessions = schema.text(Q::importSessions);
        sessionEntity = session;
        extended = "SELECT " + quor::new_apple_photos::ZEXTENDEDATTRIBUTES::selectionSQL() +
                   " FROM ZEXTENDEDATTRIBUTES WHERE ZASSET = ? LIMIT 1";
        edited = "SELECT " + quor::new_apple_photos::ZEDITEDIPTCATTRIBUTES::selectionSQL() +
                 " FROM ZEDITEDIPTCATTRIBUTES WHERE ZASSETATTRIBUTES = (SELECT ZADDITIONALATTRIBUTES FROM " +
                 table + " WHERE Z_PK = ?) LIMIT 1";
    }

    // The bench measures a live library: its log must hold rows, on every side of every pair.
    void requireLiveLog() const {
        const auto wal = library / "database" / "Photos.sqlite-wal";
        std::error_code error;
        if (fs::file_size(wal, error) == 0 || error)
            throw std::runtime_error("the library's log is gone: the library is no longer live");
    }

    std::string mastersCount, masters, videosCount, videos, version, keywords, sessions, extended, edited;
    std::vector<std::string> plists;
    std::int64_t sessionEntity = 0;
};

const BenchLibrary& benchLibrary() {
    static const BenchLibrary instance;
    return instance;
}

// Every column of every row read, nothing kept.
std::size_t stepAll(sqlite3_stmt* statement) {
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, c) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(statement, c) > 0 ? 1 : 0;
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_blob(statement, c)) & 1;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            default:
                break;
            }
        }
    }
    return bytes;
}

double readerSeconds() {
    const auto start = Clock::now();
    auto reader = quor::GRDBDatabaseCatalogHelper::make<quor::NewApplePhotosCatalogHelper>(
        benchLibrary().library, quor::CatalogHelperConfiguration{});
    reader->Load();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (reader->imageAssetsUUIDToPK().size() != static_cast<std::size_t>(photoCount) ||
        reader->detectedFacesByAsset().size() != static_cast<std::size_t>(assetCount / 5))
        throw std::runtime_error("the reader did not read the library");
    if (reader->albumIds().size() != static_cast<std::size_t>(1000 + walAlbumCount))
        throw std::runtime_error("the reader did not read the albums only the log holds");
    benchLibrary().requireLiveLog();
    return seconds;
}

double bareSeconds() {
    const auto& library = benchLibrary();
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    const std::string path = (library.library / "database" / "Photos.sqlite").string();
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < library.statements.size(); ++i) {
        sqlite3_stmt* statement = nullptr;
        const auto& sql = library.statements[i];
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        int index = 1;
        for (const auto& value : library.arguments[i])
            sqlite3_bind_int64(statement, index++, std::get<std::int64_t>(value.storage()));
        bytes += stepAll(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs both sides in alternating pairs and reports their medians and the ratios of the pairs.
template <class Ours, class Theirs>
void runPairs(benchmark::State& state, Ours ours, Theirs theirs) {
    std::vector<double> ratios;
    std::vector<double> reader;
    std::vector<double> bare;
    for (auto _ : state) {
        for (int pair = 0; pair < pairCount; ++pair) {
            // Alternating which side goes first.
            double mine = 0;
            double peer = 0;
            if (pair % 2 == 0) {
                mine = ours();
                peer = theirs();
            } else {
                peer = theirs();
                mine = ours();
            }
            reader.push_back(mine);
            bare.push_back(peer);
            ratios.push_back(mine / peer);
        }
        state.SetIterationTime(median(reader));
    }
    state.counters["readerMedianMs"] = median(reader) * 1000.0;
    state.counters["sqliteMedianMs"] = median(bare) * 1000.0;
    state.counters["ratioMin"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratioMedian"] = median(ratios);
    state.counters["ratioMax"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
}

void BM_PhotosLoadAgainstBareSQLite(benchmark::State& state) {
    benchLibrary();
    readerSeconds(); // warm the page cache for both sides
    bareSeconds();
    runPairs(state, readerSeconds, bareSeconds);
    state.counters["assets"] = assetCount;
}

BENCHMARK(BM_PhotosLoadAgainstBareSQLite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The resident set of the process, in bytes.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::shared_ptr<quor::NewApplePhotosCatalogHelper> loadedReader() {
    auto reader = quor::GRDBDatabaseCatalogHelper::make<quor::NewApplePhotosCatalogHelper>(
        benchLibrary().library,
        quor::CatalogHelperConfiguration{quor::CatalogHelperConfigurationOption::skipReadMetadataFromDisk});
    reader->Load();
    return reader;
}

// The masters, videos and video versions of a loaded reader; the memory the kept masters take.
double readerFilesSeconds(double* bytesPerMaster = nullptr) {
    auto reader = loadedReader();
    const double before = residentBytes();
    const auto start = Clock::now();
    const auto masters = reader->masters(nullptr);
    const double afterMasters = residentBytes();
    const auto videos = reader->videos(nullptr);
    const auto versions = reader->videoVersions(nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (masters.size() != static_cast<std::size_t>(photoCount) ||
        videos.size() != static_cast<std::size_t>(videoCount) || versions.size() != videos.size())
        throw std::runtime_error("the reader did not read the files of the library");
    if (bytesPerMaster != nullptr)
        *bytesPerMaster = (afterMasters - before) / static_cast<double>(masters.size());
    return seconds;
}

std::size_t runOnce(sqlite3* db, const std::string& sql, std::optional<std::int64_t> argument) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (argument)
        sqlite3_bind_int64(statement, 1, *argument);
    const auto bytes = stepAll(statement);
    sqlite3_finalize(statement);
    return bytes;
}

// The same statements with the per-asset fetches, each prepared once and reset per asset.
double bareFilesSeconds() {
    const auto& library = benchLibrary();
    sqlite3* db = nullptr;
    const std::string path = (library.library / "database" / "Photos.sqlite").string();
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto start = Clock::now();
    std::size_t bytes = 0;
    const auto prepare = [&](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        return statement;
    };
    sqlite3_stmt* extended = prepare(library.extended);
    sqlite3_stmt* edited = prepare(library.edited);
    sqlite3_stmt* version = prepare(library.version);
    sqlite3_stmt* keywords = prepare(library.keywords);
    const auto fetch = [&](sqlite3_stmt* statement, std::int64_t key) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, key);
        bytes += stepAll(statement);
    };
    const auto scan = [&](const std::string& count, const std::string& rows, bool versions) {
        bytes += runOnce(db, library.sessions, library.sessionEntity);
        bytes += runOnce(db, count, std::nullopt);
        sqlite3_stmt* statement = prepare(rows);
        std::vector<std::int64_t> keys;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto key = sqlite3_column_int64(statement, 0);
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
            fetch(extended, key);
            fetch(edited, key);
            keys.push_back(key);
        }
        sqlite3_finalize(statement);
        if (versions)
            for (const auto key : keys) {
                fetch(version, key);
                fetch(extended, key);
                fetch(edited, key);
                fetch(keywords, key);
            }
    };
    scan(library.mastersCount, library.masters, false);
    scan(library.videosCount, library.videos, true);
    for (auto* statement : {extended, edited, version, keywords})
        sqlite3_finalize(statement);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PhotosFilesAgainstBareSQLite(benchmark::State& state) {
    benchLibrary();
    double bytesPerMaster = 0;
    readerFilesSeconds(&bytesPerMaster); // warm the page cache for both sides
    bareFilesSeconds();
    runPairs(
        state, [] { return readerFilesSeconds(); }, bareFilesSeconds);
    state.counters["masters"] = photoCount;
    state.counters["videos"] = videoCount;
    state.counters["bytesPerMaster"] = bytesPerMaster;
}

BENCHMARK(BM_PhotosFilesAgainstBareSQLite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The versions of a loaded reader whose masters were read; the memory the kept versions take.
double readerVersionsSeconds(double* bytesPerVersion = nullptr) {
    auto reader = loadedReader();
    if (reader->masters(nullptr).size() != static_cast<std::size_t>(photoCount))
        throw std::runtime_error("the reader did not read the masters of the library");
    const double before = residentBytes();
    const auto start = Clock::now();
    const auto versions = reader->versions(nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (versions.size() != static_cast<std::size_t>(photoCount))
        throw std::runtime_error("the reader did not read the versions of the library");
    if (bytesPerVersion != nullptr)
        *bytesPerVersion = (residentBytes() - before) / static_cast<double>(versions.size());
    return seconds;
}

// A render plist read as the peer would: the file, its property list, the raw inflation and the JSON.
std::size_t parsePlist(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const auto root = quor::PropertyList::read(std::string_view(bytes));
    const auto* data = root.find("adjustmentData");
    if (data == nullptr || !data->isData())
        return 0;
    const auto& deflated = data->dataValue();
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    std::string json(64 * 1024, '\0');
    zs.next_in = const_cast<Bytef*>(deflated.data());
    zs.avail_in = static_cast<uInt>(deflated.size());
    zs.next_out = reinterpret_cast<Bytef*>(json.data());
    zs.avail_out = static_cast<uInt>(json.size());
    inflate(&zs, Z_FINISH);
    json.resize(zs.total_out);
    inflateEnd(&zs);
    return nlohmann::json::parse(json).size();
}

// The version statement and the per-asset fetches of every photo, each prepared once, and the plists.
double bareVersionsSeconds() {
    const auto& library = benchLibrary();
    sqlite3* db = nullptr;
    const std::string path = (library.library / "database" / "Photos.sqlite").string();
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto start = Clock::now();
    std::size_t bytes = 0;
    const auto prepare = [&](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        return statement;
    };
    std::vector<sqlite3_stmt*> statements{prepare(library.version), prepare(library.extended),
                                          prepare(library.edited), prepare(library.keywords)};
    for (int key = 1; key <= photoCount; ++key)
        for (auto* statement : statements) {
            sqlite3_reset(statement);
            sqlite3_bind_int64(statement, 1, key);
            bytes += stepAll(statement);
        }
    for (auto* statement : statements)
        sqlite3_finalize(statement);
    for (const auto& plist : library.plists)
        bytes += parsePlist(plist);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PhotosVersionsAgainstBareSQLite(benchmark::State& state) {
    benchLibrary();
    double bytesPerVersion = 0;
    readerVersionsSeconds(&bytesPerVersion); // warm the page cache for both sides
    bareVersionsSeconds();
    runPairs(
        state, [] { return readerVersionsSeconds(); }, bareVersionsSeconds);
    state.counters["versions"] = photoCount;
    state.counters["plists"] = static_cast<double>(benchLibrary().plists.size());
    state.counters["bytesPerVersion"] = bytesPerVersion;
}

BENCHMARK(BM_PhotosVersionsAgainstBareSQLite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A library of 10,000 photos with a history of 1,000,000 changes in 100,000 transactions over the
// entities change tracking asks about.
struct HistoryLibrary {
    quor::testing::TemporaryFolder folder{"quor-photos-history-bench"};
    fs::path library;
    std::vector<std::string> statements;
    std::vector<std::vector<std::int64_t>> entities; // bound before the date, in statement order

    HistoryLibrary() {
        quor::testing::PhotosLibraryBuilder builder(
            folder.path(), fs::path(QUOR_TEST_DATA_DIR) / "Test-Empty-Library-Ventura-13-5.photoslibrary");
        library = builder.library();
        const auto asset = builder.entity("Asset");
        const std::vector<std::int64_t> changed{asset,
                                                builder.entity("UnmanagedAdjustment"),
                                                builder.entity("Album"),
                                                builder.entity("AssetDescription"),
                                                builder.entity("AdditionalAssetAttributes"),
                                                builder.entity("Keyword"),
                                                builder.entity("Person"),
                                                builder.entity("DetectedFace")};
        builder.db().inTransaction(quor::TransactionKind::immediate, [&](quor::Database& d) {
            d.execute("DELETE FROM ACHANGE");
            d.execute("DELETE FROM ATRANSACTION");
            for (int i = 1; i <= 10'000; ++i)
                d.execute(
                    "INSERT INTO ZASSET (Z_PK, Z_ENT, Z_OPT, ZUUID, ZKIND, ZTRASHEDSTATE, ZVISIBILITYSTATE) "
                    "VALUES (?, ?, 1, ?, 0, 0, 0)",
                    {i, asset, assetUuid(i)});
            for (int t = 1; t <= historyRows / 10; ++t)
                d.execute("INSERT INTO ATRANSACTION (Z_PK, Z_ENT, Z_OPT, ZAUTHORTS, ZTIMESTAMP) VALUES (?, "
                          "1, 1, ?, ?)",
                          {t, t % 7, 600000000.0 + t});
            for (int c = 1; c <= historyRows; ++c)
                d.execute("INSERT INTO ACHANGE (Z_PK, Z_ENT, Z_OPT, ZCHANGETYPE, ZENTITY, ZENTITYPK, "
                          "ZTRANSACTIONID, "
                          "ZCOLUMNS) VALUES (?, 1, 1, ?, ?, ?, ?, ?)",
                          {c, c % 3, changed[c % changed.size()], c % 10'000 + 1, (c - 1) / 10 + 1,
                           c % 3 == 1 ? quor::DatabaseValue(quor::Bytes{1}) : quor::DatabaseValue()});
        });
        builder.db().execute("ANALYZE");
        builder.close();

        // The seven counts as change tracking runs them, entity numbers and the date bound (here the
        // numbers come first in each text).
        const std::string join =
            "FROM ACHANGE ac\nLEFT JOIN ATRANSACTION at ON at.Z_PK = ac.ZTRANSACTIONID\n";
        const auto add = [&](std::string sql, std::vector<std::int64_t> numbers) {
            statements.push_back(std::move(sql));
            entities.push_back(std::move(numbers));
        };
        add("SELECT COUNT(DISTINCT za.ZUUID) AS count " + join +
                "LEFT JOIN ZASSET za ON za.Z_PK = ac.ZENTITYPK\n"
                "WHERE ac.ZENTITY = ? AND at.ZTIMESTAMP > ? AND ac.ZCOLUMNS IS NULL",
            {changed[0]});
        add("SELECT COUNT(DISTINCT ac.Z_PK) AS count " + join + "WHERE ac.ZENTITY = ? AND at.ZTIMESTAMP > ?",
            {changed[1]});
        add("SELECT COUNT(*) AS count " + join +
                "LEFT JOIN ZGENERICALBUM za ON za.Z_PK = ac.ZENTITYPK\n"
                "WHERE ac.ZENTITY IN (?, ?, ?) AND at.ZTIMESTAMP > ?\n"
                "AND (za.ZKIND IN (2, 4000) OR ac.ZCHANGETYPE = 2)",
            {changed[2], builder.entity("AlbumList"), builder.entity("Folder")});
        add("SELECT COUNT(DISTINCT ac.ZENTITYPK) AS count " + join +
                "WHERE ac.ZENTITY = ? AND at.ZTIMESTAMP > ?",
            {changed[3]});
        add("SELECT COUNT(DISTINCT ac.ZENTITYPK) AS count " + join +
                "WHERE ac.ZENTITY = ? AND at.ZTIMESTAMP > ?",
            {changed[4]});
        add("SELECT COUNT(DISTINCT ac.ZENTITYPK) AS count " + join +
                "WHERE ac.ZENTITY = ? AND at.ZTIMESTAMP > ?",
            {changed[5]});
        add("SELECT COUNT(DISTINCT ac.ZENTITYPK) AS count " + join +
                "WHERE (ac.ZENTITY = ? OR ac.ZENTITY = ?) AND at.ZTIMESTAMP > ? AND at.ZAUTHORTS != 6",
            {changed[6], changed[7]});
    }
};

const HistoryLibrary& historyLibrary() {
    static const HistoryLibrary instance;
    return instance;
}

double readerSyncSeconds(quor::NewApplePhotosCatalogHelper& reader) {
    const auto start = Clock::now();
    const bool changed = reader.needsSync(quor::Date::sinceReferenceDate(0), nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!changed)
        throw std::runtime_error("the reader saw no change in the history");
    return seconds;
}

double bareSyncSeconds() {
    const auto& library = historyLibrary();
    sqlite3* db = nullptr;
    const std::string path = (library.library / "database" / "Photos.sqlite").string();
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto start = Clock::now();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < library.statements.size(); ++i) {
        sqlite3_stmt* statement = nullptr;
        const auto& sql = library.statements[i];
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        // The entity numbers, then the date.
        int index = 1;
        for (const auto number : library.entities[i])
            sqlite3_bind_int64(statement, index++, number);
        sqlite3_bind_double(statement, index, 0.0);
        bytes += stepAll(statement);
        sqlite3_finalize(statement);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    return seconds;
}

void BM_PhotosNeedsSyncAgainstBareSQLite(benchmark::State& state) {
    // Loaded once and let go before the program ends: a reader outlives nothing it depends on.
    auto reader = quor::GRDBDatabaseCatalogHelper::make<quor::NewApplePhotosCatalogHelper>(
        historyLibrary().library, quor::CatalogHelperConfiguration{});
    reader->Load();
    readerSyncSeconds(*reader); // warm the page cache for both sides
    bareSyncSeconds();
    runPairs(
        state, [&] { return readerSyncSeconds(*reader); }, bareSyncSeconds);
    state.counters["changes"] = historyRows;
}

BENCHMARK(BM_PhotosNeedsSyncAgainstBareSQLite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
