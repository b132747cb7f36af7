// A generated source of 100,000 photo versions converted into a new Capture One v21 catalog through
// the coordinator (preparation, the export's passes and every filed task) with the masters referenced
// where they lie, against bare prepared inserts of the same rows: every row the conversion added to
// the catalog's database, read back beforehand and inserted by one prepared statement per table in
// one transaction on a fresh copy of the prepared empty catalog. Four masters in five carry one
// version, the fifth version is a second version of the master before it; the masters are hard links
// to a small JPEG, in folders of a thousand. The two sides alternate in pairs; reported are the
// conversion's versions per second and the min, median and max of the per-pair ratio.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Imaging/CGImage.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

constexpr int kVersions = 100'000;
constexpr int kPairs = 3;

fs::path benchRoot() {
    return fs::temp_directory_path() / ("captureone-export-bench-" + std::to_string(::getpid()));
}

void removeBenchRoot() {
    std::error_code ignored;
    fs::remove_all(benchRoot(), ignored);
}

fs::path benchFolder(const std::string& name) {
    static const int registered = std::atexit(removeBenchRoot);
    (void)registered;
    const auto folder = benchRoot() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The test fake answers a master's versions by scanning all of them: over 100,000 versions that scan,
// not the writer, would be measured. This source answers them from an index made once.
class IndexedReader : public FakeFullReader {
public:
    using FakeFullReader::versions;
    std::unordered_map<std::string, Versions> byMaster;
    std::optional<Versions> versions(const MasterDefinition& master) override {
        const auto found = byMaster.find(master.uuid());
        return found == byMaster.end() ? Versions() : found->second;
    }
    CatalogInfo getInfo() override {
        CatalogInfo info(type, url);
        CatalogPhotoCount photos;
        photos.jpegMasterCount = static_cast<std::int64_t>(_masters.size());
        photos.versionCount = static_cast<std::int64_t>(_versions.size());
        info.photoCount = photos;
        info.videoCount = CatalogVideoCount{};
        return info;
    }
};

struct Picture final : FakeMaster {
    using FakeMaster::FakeMaster;
    bool fileIsReference() const override { return true; }
};

std::shared_ptr<IndexedReader> makeSource(const fs::path& pictures) {
    const fs::path picture = pictures / "picture.JPG";
    if (!CGImage::blank(64, 48)->writeJPEG(picture, false, false, 0.8))
        throw std::runtime_error("the source picture was not written");
    auto reader = std::make_shared<IndexedReader>();
    reader->type = CatalogType::Lightroom;
    reader->url = benchRoot() / "source.lrcat";
    std::shared_ptr<Picture> master;
    for (int i = 0; i < kVersions; ++i) {
        const std::string id = std::to_string(i);
        if (i % 5 != 4) {
            const fs::path folder = pictures / std::to_string(i / 1000);
            // A file takes only so many links: each folder links to a copy of its own.
            const fs::path original = folder / "original.JPG";
            if (fs::create_directories(folder))
                fs::copy_file(picture, original);
            const fs::path file = folder / ("IMG_" + id + ".JPG");
            fs::create_hard_link(original, file);
            master = std::make_shared<Picture>("M-" + id, file.filename().string());
            master->_masterPath = file.string();
            reader->_masters.push_back(master);
        }
        auto version = std::make_shared<FakeVersion>("V-" + id, master->uuid(), i % 5 != 4);
        version->_pixelWidth = 64;
        version->_pixelHeight = 48;
        reader->_versions.push_back(version);
        reader->byMaster[master->uuid()].push_back(version);
    }
    return reader;
}

// The writer's template comes from the build's resources unless told otherwise: `make bench` runs the
// program from the build folder, where no "resources" folder lies beside it.
void useBuildResources() {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
}

CatalogCreatorOptions benchOptions(const std::string& name, const fs::path& folder) {
    auto options =
        CaptureOneCatalogCreatorOptions::make(name, CaptureOneLibraryVersion::v21, folder.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = false;
    return options;
}

// Converts the source into `folder`; the catalog's database.
fs::path convert(const std::shared_ptr<IndexedReader>& reader, const fs::path& folder) {
    const auto options = benchOptions("Bench", folder);
    auto creator = CaptureOneCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    ExportRun run;
    {
        ScopedMainQueue main;
        run = prepareAndExport(*coordinator, *main.executor);
    }
    // A conversion that failed, or wrote fewer versions, would otherwise be timed as a fast one.
    if (!run.completed)
        throw std::runtime_error("the conversion did not complete: " + run.failure);
    if (!run.result || run.result->versionCount().actual != kVersions)
        throw std::runtime_error("the conversion did not write every version");
    return *creator->databaseURL();
}

// The prepared empty catalog's database, as the writer leaves it before its first row.
fs::path emptyCatalog(const fs::path& folder) {
    const auto options = benchOptions("Empty", folder);
    auto creator = CaptureOneCatalogCreator::create(&options);
    creator->prepare();
    const auto path = *creator->databaseURL();
    creator->closeDatabases();
    creator.reset();
    return path;
}

// Every row of the converted database that the empty one lacks (or holds otherwise), by table.
struct Rows {
    std::map<std::string, std::vector<std::string>> columns;
    std::map<std::string, std::vector<std::vector<DatabaseValue>>> values;
    std::size_t total = 0;
};

Rows addedRows(const fs::path& converted, const fs::path& empty) {
    Rows rows;
    Database db(converted);
    db.execute("ATTACH DATABASE ? AS empty", {empty.string()});
    std::vector<std::string> tables;
    db.forEachRow("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
                  [&](const Row& row) {
                      tables.push_back(row.get<std::string>(0));
                      return true;
                  });
    for (const auto& table : tables) {
        const std::string sql =
            "SELECT * FROM main.\"" + table + "\" EXCEPT SELECT * FROM empty.\"" + table + "\"";
        db.forEachRow(sql, {}, [&](const Row& row) {
            auto& names = rows.columns[table];
            if (names.empty())
                for (int c = 0; c < row.count(); ++c)
                    names.push_back(row.columnName(c));
            std::vector<DatabaseValue> values;
            for (int c = 0; c < row.count(); ++c)
                values.push_back(row.get<DatabaseValue>(c));
            rows.values[table].push_back(std::move(values));
            ++rows.total;
            return true;
        });
    }
    return rows;
}

void bind(sqlite3_stmt* statement, int index, const DatabaseValue& value) {
    const auto& storage = value.storage();
    if (const auto* integer = std::get_if<std::int64_t>(&storage))
        sqlite3_bind_int64(statement, index, *integer);
    else if (const auto* real = std::get_if<double>(&storage))
        sqlite3_bind_double(statement, index, *real);
    else if (const auto* text = std::get_if<std::string>(&storage))
        sqlite3_bind_text(statement, index, text->c_str(), static_cast<int>(text->size()), SQLITE_STATIC);
    else if (const auto* blob = std::get_if<Bytes>(&storage))
        sqlite3_bind_blob(statement, index, blob->data(), static_cast<int>(blob->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, index);
}

// The rows inserted into `copy` on a connection set up as the writer's.
void insertBare(const Rows& rows, const fs::path& copy) {
    sqlite3* db = nullptr;
    sqlite3_open(copy.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& [table, list] : rows.values) {
        const auto& names = rows.columns.at(table);
        std::string sql = "INSERT OR REPLACE INTO \"" + table + "\" (";
        std::string marks;
        for (std::size_t c = 0; c < names.size(); ++c) {
            sql += (c ? ",\"" : "\"") + names[c] + "\"";
            marks += c ? ",?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(table + ": " + sqlite3_errmsg(db));
        for (const auto& values : list) {
            for (std::size_t c = 0; c < values.size(); ++c)
                bind(statement, static_cast<int>(c + 1), values[c]);
            if (sqlite3_step(statement) != SQLITE_DONE)
                throw std::runtime_error(table + ": " + sqlite3_errmsg(db));
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The writer's close checkpoints its log into the database; so does this side's.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
}

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double median(std::vector<double> list) {
    std::sort(list.begin(), list.end());
    const auto middle = list.size() / 2;
    return list.size() % 2 ? list[middle] : (list[middle - 1] + list[middle]) / 2;
}

void BM_ConvertIntoCaptureOneAgainstBareInserts(benchmark::State& state) {
    useBuildResources();
    setLocalizationTable({});
    const auto reader = makeSource(benchFolder("pictures"));
    const auto empty = emptyCatalog(benchFolder("empty"));
    // The bare side's rows are those of the first conversion.
    Rows rows;
    std::vector<double> convertSeconds;
    std::vector<double> ratios;
    int run = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair, ++run) {
            const auto folder = benchFolder("convert" + std::to_string(run));
            auto start = std::chrono::steady_clock::now();
            const auto converted = convert(reader, folder);
            const double converting = seconds(std::chrono::steady_clock::now() - start);
            state.PauseTiming();
            if (rows.total == 0)
                rows = addedRows(converted, empty);
            fs::remove_all(folder);
            const auto copy = benchFolder("bare" + std::to_string(run)) / "Bare.cocatalogdb";
            fs::copy_file(empty, copy);
            state.ResumeTiming();
            start = std::chrono::steady_clock::now();
            insertBare(rows, copy);
            const double inserting = seconds(std::chrono::steady_clock::now() - start);
            state.PauseTiming();
            fs::remove_all(copy.parent_path());
            state.ResumeTiming();
            convertSeconds.push_back(converting);
            ratios.push_back(converting / inserting);
        }
    }
    state.counters["rows"] = static_cast<double>(rows.total);
    state.counters["versions/s"] = static_cast<double>(kVersions) / median(convertSeconds);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

BENCHMARK(BM_ConvertIntoCaptureOneAgainstBareInserts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
