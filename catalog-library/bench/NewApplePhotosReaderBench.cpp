// The current Photos reader loading a generated library of 100,000 assets (the macOS 13.5 schema with
// its indexes; 90,000 photos and 10,000 videos with their additional attributes, 1,000 albums, 500
// import sessions, 2,000 keywords with one tag per asset, 20,000 faces of 200 persons, two volumes),
// against the bare sqlite3 run of the same statements of the load's nine steps (each row stepped and
// every column read, nothing kept). The two run in alternating pairs in one process; the ratio of each
// pair is the reader's time over the peer's (target: at most 1.5), reported as its minimum, median
// and maximum.

#include "catalog-library/Catalogs/Families/NewApplePhotos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Q = quor::NewApplePhotosSQLQueries;
using Clock = std::chrono::steady_clock;

constexpr int photoCount = 90'000;
constexpr int videoCount = 10'000;
constexpr int assetCount = photoCount + videoCount;
constexpr int pairCount = 9;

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
                    {i, asset, fmt::format("ASSET-{:08}", i), i > photoCount ? 1 : 0, 500000000.0 + i,
                     600000000.0 + i, fmt::format("{:X}", i % 16), fmt::format("IMG_{:06}.HEIC", i), i});
                d.execute("INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSET, ZTITLE, "
                          "ZORIGINALFILENAME) VALUES (?, ?, 1, ?, ?, ?)",
                          {i, attributes, i, fmt::format("Title {}", i), fmt::format("IMG_{:06}.HEIC", i)});
                d.execute(tag, {i, i % 2000 + 1});
                if (i % 5 == 0)
                    d.execute("INSERT INTO ZDETECTEDFACE (Z_ENT, Z_OPT, ZUUID, ZASSET, ZPERSON, ZCENTERX, "
                              "ZCENTERY, "
                              "ZSIZE) VALUES (?, 1, ?, ?, ?, 0.5, 0.5, 0.1)",
                              {builder.entity("DetectedFace"), fmt::format("FACE-{:08}", i), i, i % 200 + 1});
            }
        });
        builder.db().execute("ANALYZE");
        builder.close();

        // The statements of the load as the library names its tables, with their arguments.
        quor::Database read(builder.database());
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
    }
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

void BM_PhotosLoadAgainstBareSQLite(benchmark::State& state) {
    benchLibrary();
    readerSeconds(); // warm the page cache for both sides
    bareSeconds();
    std::vector<double> ratios;
    std::vector<double> reader;
    std::vector<double> bare;
    for (auto _ : state) {
        for (int pair = 0; pair < pairCount; ++pair) {
            // Alternating which side goes first.
            double ours = 0;
            double theirs = 0;
            if (pair % 2 == 0) {
                ours = readerSeconds();
                theirs = bareSeconds();
            } else {
                theirs = bareSeconds();
                ours = readerSeconds();
            }
            reader.push_back(ours);
            bare.push_back(theirs);
            ratios.push_back(ours / theirs);
        }
        state.SetIterationTime(median(reader));
    }
    state.counters["assets"] = assetCount;
    state.counters["readerMedianMs"] = median(reader) * 1000.0;
    state.counters["sqliteMedianMs"] = median(bare) * 1000.0;
    state.counters["ratioMin"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratioMedian"] = median(ratios);
    state.counters["ratioMax"] = *std::max_element(ratios.begin(), ratios.end());
}

BENCHMARK(BM_PhotosLoadAgainstBareSQLite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
