// 100,000 photo versions written into a prepared Capture One v21 catalog by the master and version
// tasks through the coordinator's database phase (the writer's WAL connection, one savepoint per
// task, one transaction per chunk of the runner, the closing checkpoint), against a bare loop of
// prepared statements inserting the very rows the writer wrote (read back from its catalog
// beforehand) into another prepared catalog on a connection set up as the writer's: automatic
// checkpoints off, a commit wherever the runner's chunk would end (its row budget or its task cap,
// a version being a task), and the writer's closing steps (the log checkpointed and truncated, the
// rollback journal back). Four masters in five carry one version through the master task, the fifth
// version is a second version of the master before it. The sides take turns at going first (the
// first pair starts with the writer, whose rows the bare side inserts); counters: versions per
// second of each side, the ratio per pair (min, median, max) and the peak memory growth per version
// of the first runner pass.
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Localization/Localized.h"
#include "core/bench/support/BenchTargets.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace quor;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kVersions = 100000;
constexpr int kPairs = 6;

std::int64_t peakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

fs::path freshFolder(const std::string& name) {
    const auto folder =
        fs::temp_directory_path() / ("captureone-media-writer-bench-" + std::to_string(::getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::shared_ptr<CaptureOneCatalogCreator> preparedCreator(const fs::path& folder) {
    auto creator = std::make_shared<CaptureOneCatalogCreator>(CaptureOneCatalogCreatorOptions::make(
        "Bench", CaptureOneLibraryVersion::v21, (folder / "Out").string()));
    creator->prepare();
    return creator;
}

struct Media {
    std::vector<std::shared_ptr<testing::SourceMaster>> masters;
    std::vector<std::shared_ptr<testing::SourceVersion>> versions;
    std::vector<std::size_t> masterOfVersion;
};

Media media(const std::string& pictures) {
    Media m;
    for (int i = 0; i < kVersions; ++i) {
        const auto id = std::to_string(i);
        if (i % 5 != 4) {
            auto master = std::make_shared<testing::SourceMaster>("M-" + id, "IMG_" + id + ".jpg", "JPEG");
            master->_masterPath = pictures + "/IMG_" + id + ".jpg";
            master->_fileWidth = 6000;
            master->_fileHeight = 4000;
            master->_captureDate = Date::sinceReferenceDate(7.0e8 + i);
            m.masters.push_back(std::move(master));
        }
        auto version =
            std::make_shared<testing::SourceVersion>("V-" + id, m.masters.back()->uuid(), i % 5 != 4);
        version->_flag = i % 3 ? PhotoStatusFlag::none : PhotoStatusFlag::picked;
        version->_colorTag = i % 2 ? PhotoColorTag::red : PhotoColorTag::unset;
        m.versions.push_back(std::move(version));
        m.masterOfVersion.push_back(m.masters.size() - 1);
    }
    return m;
}

// One pass of the writer; seconds of the database phase.
double runnerPass(const fs::path& folder, const Media& m) {
    const auto pictures = folder / "Pictures";
    fs::create_directories(pictures);
    auto creator = preparedCreator(folder);
    auto coordinator = ConversionCoordinator::make(std::make_shared<testing::FakeFullReader>(), creator);
    SourceCatalog source = coordinator->emptySource();
    for (const auto& master : m.masters)
        source.addMaster(master);
    for (const auto& version : m.versions)
        source.addVersion(version);
    coordinator->setSource(std::move(source));
    for (std::size_t i = 0; i < m.versions.size(); ++i) {
        const auto& master = m.masters[m.masterOfVersion[i]];
        if (m.versions[i]->isMasterVersion())
            coordinator->add(CaptureOneMasterCreationTask(master, m.versions[i],
                                                          AdjustmentConversionQuality::exact, nullptr,
                                                          pictures.string(), false, false),
                             CoordinatorTaskType::coreTask);
        else
            coordinator->add(CaptureOneVersionCreationTask(master, m.versions[i],
                                                           AdjustmentConversionQuality::exact, false, false),
                             CoordinatorTaskType::coreTask);
    }
    CaptureOneTaskContext context(creator->entityGenerator(), CaptureOneLibraryVersion::v21);
    CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    const auto start = Clock::now();
    coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), context,
                             Observer<CatalogCreationState>(), result);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    creator->closeDatabases();
    return seconds;
}

// A value as the writer stored it.
struct Value {
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
    bool operator==(const Value&) const = default;
};

Value valueOf(sqlite3_stmt* statement, int column) {
    Value v;
    v.type = sqlite3_column_type(statement, column);
    if (v.type == SQLITE_INTEGER)
        v.integer = sqlite3_column_int64(statement, column);
    else if (v.type == SQLITE_FLOAT)
        v.real = sqlite3_column_double(statement, column);
    else if (v.type != SQLITE_NULL)
        v.bytes.assign(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    return v;
}

void bind(sqlite3_stmt* statement, int index, const Value& v) {
    switch (v.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(statement, index, v.integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(statement, index, v.real);
        break;
    case SQLITE_TEXT:
        sqlite3_bind_text(statement, index, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(statement, index, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
        break;
    default:
        sqlite3_bind_null(statement, index);
    }
}

// The rows one table gained, kept compactly: a column holding one value in every row is kept once
// (and still bound on every row), the others per row.
struct TableRows {
    std::string insert;
    int columns = 0;
    std::size_t rows = 0;
    std::vector<Value> constant; // per column; used where !varies[c]
    std::vector<bool> varies;
    std::vector<int> varying;  // the varying columns
    std::vector<Value> perRow; // rows × varying.size()
};

std::vector<std::string> tables(sqlite3* db) {
    std::vector<std::string> names;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return names;
}

// The rows the writer added to `written` that the fresh template at `fresh` lacks, by table.
std::vector<TableRows> addedRows(const fs::path& written, const fs::path& fresh) {
    sqlite3* db = nullptr;
    sqlite3_open(written.c_str(), &db);
    sqlite3_exec(db, ("ATTACH '" + fresh.string() + "' AS fresh").c_str(), nullptr, nullptr, nullptr);
    std::vector<TableRows> out;
    for (const auto& table : tables(db)) {
        const std::string select = "SELECT * FROM main.\"" + table +
                                   "\" WHERE rowid NOT IN (SELECT rowid FROM fresh.\"" + table +
                                   "\") ORDER BY rowid";
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, select.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            continue; // a table without rowid: the writer adds nothing there
        }
        TableRows t;
        t.columns = sqlite3_column_count(s);
        std::vector<std::vector<Value>> all;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<Value> row;
            for (int c = 0; c < t.columns; ++c)
                row.push_back(valueOf(s, c));
            all.push_back(std::move(row));
        }
        std::string names, marks;
        for (int c = 0; c < t.columns; ++c) {
            names += std::string(c ? "," : "") + "\"" + sqlite3_column_name(s, c) + "\"";
            marks += c ? ",?" : "?";
        }
        sqlite3_finalize(s);
        if (all.empty())
            continue;
        t.insert = "INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + marks + ")";
        t.rows = all.size();
        t.constant = all.front();
        t.varies.assign(static_cast<std::size_t>(t.columns), false);
        for (int c = 0; c < t.columns; ++c) {
            for (const auto& row : all)
                if (!(row[c] == t.constant[c])) {
                    t.varies[c] = true;
                    t.varying.push_back(c);
                    break;
                }
        }
        for (const auto& row : all)
            for (int c : t.varying)
                t.perRow.push_back(row[c]);
        out.push_back(std::move(t));
    }
    sqlite3_close(db);
    return out;
}

// The same rows by one prepared statement per table on a connection set up as the writer's, each
// version's share of every table in turn, committing where the runner's chunk ends, then closing as
// the writer closes; seconds.
double barePass(const fs::path& folder, const std::vector<TableRows>& rows) {
    auto creator = preparedCreator(folder);
    const auto path = *creator->databaseURL();
    creator->closeDatabases();
    creator.reset();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY; "
                 "PRAGMA cache_size = -32768; PRAGMA wal_autocheckpoint = 0",
                 nullptr, nullptr, nullptr);
    std::vector<sqlite3_stmt*> statements;
    for (const auto& t : rows) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, t.insert.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("bare insert: ") + sqlite3_errmsg(db));
        statements.push_back(s);
    }
    const auto start = Clock::now();
    const std::size_t budget = ConversionCoordinator::rowsPerCommit;
    const std::size_t taskCap = ConversionCoordinator::maximumTasksPerCommit;
    std::size_t inTransaction = 0;
    std::size_t unitsInTransaction = 0;
    std::vector<std::size_t> next(rows.size(), 0);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (std::size_t unit = 0; unit < static_cast<std::size_t>(kVersions); ++unit) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const auto& t = rows[k];
            const std::size_t end = (unit + 1) * t.rows / kVersions;
            for (; next[k] < end; ++next[k]) {
                sqlite3_stmt* s = statements[k];
                const Value* varying = t.perRow.data() + next[k] * t.varying.size();
                std::size_t v = 0;
                for (int c = 0; c < t.columns; ++c)
                    bind(s, c + 1, t.varies[c] ? varying[v++] : t.constant[c]);
                if (sqlite3_step(s) != SQLITE_DONE)
                    throw std::runtime_error(std::string("bare insert: ") + sqlite3_errmsg(db));
                sqlite3_reset(s);
                ++inTransaction;
            }
        }
        if (inTransaction >= budget || ++unitsInTransaction >= taskCap) {
            sqlite3_exec(db, "COMMIT; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            inTransaction = 0;
            unitsInTransaction = 0;
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    for (auto* s : statements)
        sqlite3_finalize(s);
    // The writer's close: the log moved into the database and truncated, the rollback journal back.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The writer's template comes from the build's resources unless told otherwise: `make bench` runs the
// program from the checkout, where no "resources" folder lies beside it.
void useBuildResources() {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
}

void BM_CaptureOneMediaWriter(benchmark::State& state) {
    useBuildResources();
    setLocalizationTable({});
    const auto root =
        fs::temp_directory_path() / ("captureone-media-writer-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        const auto m = media((root / "runner" / "Pictures").string());
        std::vector<double> runner, bare, ratios;
        std::vector<TableRows> rows;
        std::size_t rowCount = 0;
        const auto runnerStep = [&](int pair) {
            const auto runnerFolder = freshFolder("runner");
            const auto before = peakResident();
            runner.push_back(runnerPass(runnerFolder, m));
            if (pair == 0) {
                state.counters["peak_bytes_per_version"] =
                    static_cast<double>(peakResident() - before) / static_cast<double>(kVersions);
                const auto freshFolderPath = freshFolder("fresh");
                auto fresh = preparedCreator(freshFolderPath);
                const auto freshPath = *fresh->databaseURL();
                fresh->closeDatabases();
                // The writer's database lies in its package.
                std::optional<fs::path> database;
                for (const auto& entry : fs::recursive_directory_iterator(runnerFolder / "Out"))
                    if (entry.path().extension() == ".cocatalogdb")
                        database = entry.path();
                if (!database)
                    throw std::runtime_error("no catalog database written");
                rows = addedRows(*database, freshPath);
                // A copy for QUOR_BENCH_KEEP_CATALOG, when set: a change to the writer is shown to
                // write the same rows by comparing the dumps of the copies before and after.
                if (const char* keep = std::getenv("QUOR_BENCH_KEEP_CATALOG"))
                    fs::copy_file(*database, keep, fs::copy_options::overwrite_existing);
                for (const auto& t : rows)
                    rowCount += t.rows;
                fs::remove_all(freshFolderPath);
            }
            fs::remove_all(runnerFolder);
        };
        const auto bareStep = [&] {
            const auto bareFolder = freshFolder("bare");
            bare.push_back(barePass(bareFolder, rows));
            fs::remove_all(bareFolder);
        };
        for (int pair = 0; pair < kPairs; ++pair) {
            // The bare side needs the rows of the first runner pass; after it the sides take turns.
            if (pair % 2 == 0) {
                runnerStep(pair);
                bareStep();
            } else {
                bareStep();
                runnerStep(pair);
            }
            ratios.push_back(runner.back() / bare.back());
        }
        std::sort(runner.begin(), runner.end());
        std::sort(bare.begin(), bare.end());
        std::sort(ratios.begin(), ratios.end());
        state.counters["runner_versions_per_second"] = kVersions / runner[runner.size() / 2];
        state.counters["bare_versions_per_second"] = kVersions / bare[bare.size() / 2];
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_median"] = ratios[ratios.size() / 2];
        state.counters["ratio_max"] = ratios.back();
        quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                                  1.5);
        state.counters["rows_per_version"] = static_cast<double>(rowCount) / kVersions;
    }
    fs::remove_all(root);
}
BENCHMARK(BM_CaptureOneMediaWriter)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
