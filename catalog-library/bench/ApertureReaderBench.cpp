// The summary and the signature of a generated Aperture library of 100,000 masters (with 110,000
// versions, 2,000 albums, 1,000 import groups, 5,000 adjustments and a faces database), against the
// bare sqlite3 run of the same statements (every row stepped and every column read, nothing kept), in
// one run. Each iteration loads a fresh reader first, outside the clock, since a reader builds both
// once; the two sides then take turns at going first. Counters: each side's median, and the least,
// median and greatest of the iterations' ratios (target: at most 1.5).

#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "core/bench/support/BenchTargets.h"
#include "database/Database.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quor;

// The generated rows below derive from the running number by remainders, so the counts of each
// kind are fixed and the same in every run.
constexpr int kMasters = 100'000;

// The indexes the real library keeps on the tables the reader reads.
constexpr std::string_view kIndexes =
    "CREATE INDEX RKImportGroup_uuid_index on RKImportGroup(uuid);\n"
    "CREATE INDEX RKImportGroup_name_index on RKImportGroup(name);\n"
    "CREATE INDEX RKKeyword_uuid_index on RKKeyword(uuid);\n"
    "CREATE INDEX RKKeyword_name_index on RKKeyword(name);\n"
    "CREATE INDEX RKKeyword_searchName_index on RKKeyword(searchName);\n"
    "CREATE INDEX RKKeyword_parentId_index on RKKeyword(parentId);\n"
    "CREATE INDEX RKVersion_uuid_index on RKVersion(uuid);\n"
    "CREATE INDEX RKVersion_stackUuid_index on RKVersion(stackUuid);\n"
    "CREATE INDEX RKVersion_masterUuid_index on RKVersion(masterUuid);\n"
    "CREATE INDEX RKVersion_masterId_index on RKVersion(masterId);\n"
    "CREATE INDEX RKVersion_rawMasterUuid_index on RKVersion(rawMasterUuid);\n"
    "CREATE INDEX RKVersion_nonRawMasterUuid_index on RKVersion(nonRawMasterUuid);\n"
    "CREATE INDEX RKVersion_isHidden_index on RKVersion(isHidden);\n"
    "CREATE INDEX RKVersion_colorLabelIndex_index on RKVersion(colorLabelIndex);\n"
    "CREATE INDEX RKVersion_hasEnabledAdjustments_index on RKVersion(hasEnabledAdjustments);\n"
    "CREATE INDEX RKVersion_createDate_index on RKVersion(createDate);\n"
    "CREATE INDEX RKVersion_isInTrash_index on RKVersion(isInTrash);\n"
    "CREATE INDEX RKVersion_projectUuid_imageDate_index on RKVersion(projectUuid,imageDate);\n"
    "CREATE INDEX RKKeywordForVersion_versionId_index on RKKeywordForVersion(versionId);\n"
    "CREATE INDEX RKKeywordForVersion_keywordId_versionId_index on "
    "RKKeywordForVersion(keywordId,versionId);\n"
    "CREATE INDEX RKMaster_uuid_index on RKMaster(uuid);\n"
    "CREATE INDEX RKMaster_projectUuid_index on RKMaster(projectUuid);\n"
    "CREATE INDEX RKMaster_importGroupUuid_index on RKMaster(importGroupUuid);\n"
    "CREATE INDEX RKMaster_fileVolumeUuid_index on RKMaster(fileVolumeUuid);\n"
    "CREATE INDEX RKMaster_alternateMasterUuid_index on RKMaster(alternateMasterUuid);\n"
    "CREATE INDEX RKMaster_fileName_index on RKMaster(fileName);\n"
    "CREATE INDEX RKMaster_type_index on RKMaster(type);\n"
    "CREATE INDEX RKMaster_fileIsReference_index on RKMaster(fileIsReference);\n"
    "CREATE INDEX RKMaster_isExternallyEditable_index on RKMaster(isExternallyEditable);\n"
    "CREATE INDEX RKMaster_fileSize_index on RKMaster(fileSize);\n"
    "CREATE INDEX RKMaster_fileCreationDate_index on RKMaster(fileCreationDate);\n"
    "CREATE INDEX RKMaster_fileModificationDate_index on RKMaster(fileModificationDate);\n"
    "CREATE INDEX RKMaster_streamAssetId_index on RKMaster(streamAssetId);\n"
    "CREATE INDEX RKMaster_streamSourceUuid_index on RKMaster(streamSourceUuid);\n"
    "CREATE INDEX RKMaster_burstUuid_index on RKMaster(burstUuid);\n"
    "CREATE INDEX RKMaster_originalFileName_index on RKMaster(originalFileName);\n"
    "CREATE INDEX RKMaster_originalFileSize_index on RKMaster(originalFileSize);\n"
    "CREATE INDEX RKMaster_imageFormat_index on RKMaster(imageFormat);\n"
    "CREATE INDEX RKMaster_createDate_index on RKMaster(createDate);\n"
    "CREATE INDEX RKMaster_isInTrash_index on RKMaster(isInTrash);\n"
    "CREATE INDEX RKMaster_faceDetectionState_index on RKMaster(faceDetectionState);\n"
    "CREATE INDEX RKAdminData_propertyArea_index on RKAdminData(propertyArea);\n"
    "CREATE INDEX RKAdminData_persistAfterRebuild_index on RKAdminData(persistAfterRebuild);\n"
    "CREATE UNIQUE INDEX RKAdminData_propertyName_propertyArea_index on "
    "RKAdminData(propertyName,propertyArea);\n"
    "CREATE INDEX RKCustomSortOrder_containerUuid_index on RKCustomSortOrder(containerUuid);\n"
    "CREATE INDEX RKCustomSortOrder_objectUuid_index on RKCustomSortOrder(objectUuid);\n"
    "CREATE INDEX RKCustomSortOrder_purpose_containerUuid_index on "
    "RKCustomSortOrder(purpose,containerUuid);\n"
    "CREATE INDEX RKFolder_uuid_index on RKFolder(uuid);\n"
    "CREATE INDEX RKFolder_folderType_index on RKFolder(folderType);\n"
    "CREATE INDEX RKFolder_parentFolderUuid_index on RKFolder(parentFolderUuid);\n"
    "CREATE INDEX RKFolder_folderPath_index on RKFolder(folderPath);\n"
    "CREATE INDEX RKFolder_createDate_index on RKFolder(createDate);\n"
    "CREATE INDEX RKFolder_isInTrash_index on RKFolder(isInTrash);\n"
    "CREATE INDEX RKFolder_isMagic_index on RKFolder(isMagic);\n"
    "CREATE INDEX RKFolder_name_parentFolderUuid_index on RKFolder(name,parentFolderUuid);\n"
    "CREATE INDEX RKVolume_uuid_index on RKVolume(uuid);\n"
    "CREATE INDEX RKVolume_name_index on RKVolume(name);\n"
    "CREATE INDEX RKVolume_diskUuid_index on RKVolume(diskUuid);\n"
    "CREATE INDEX RKVolume_createDate_index on RKVolume(createDate);\n"
    "CREATE INDEX RKVolume_modDate_index on RKVolume(modDate);\n"
    "CREATE INDEX RKImageAdjustment_uuid_index on RKImageAdjustment(uuid);\n"
    "CREATE INDEX RKImageAdjustment_name_index on RKImageAdjustment(name);\n"
    "CREATE INDEX RKImageAdjustment_versionUuid_index on RKImageAdjustment(versionUuid);\n"
    "CREATE INDEX RKImageAdjustment_maskUuid_index on RKImageAdjustment(maskUuid);\n"
    "CREATE INDEX RKImageAdjustment_isEnabled_index on RKImageAdjustment(isEnabled);\n"
    "CREATE INDEX RKAlbum_uuid_index on RKAlbum(uuid);\n"
    "CREATE INDEX RKAlbum_albumSubclass_index on RKAlbum(albumSubclass);\n"
    "CREATE INDEX RKAlbum_serviceName_index on RKAlbum(serviceName);\n"
    "CREATE INDEX RKAlbum_folderUuid_index on RKAlbum(folderUuid);\n"
    "CREATE INDEX RKAlbum_queryFolderUuid_index on RKAlbum(queryFolderUuid);\n"
    "CREATE INDEX RKAlbum_createDate_index on RKAlbum(createDate);\n"
    "CREATE INDEX RKAlbum_isInTrash_index on RKAlbum(isInTrash);\n"
    "CREATE INDEX RKAlbum_recentUserChangeDate_index on RKAlbum(recentUserChangeDate);\n"
    "CREATE INDEX RKAlbum_name_folderUuid_index on RKAlbum(name,folderUuid);\n"
    "CREATE INDEX RKImageMask_uuid_index on RKImageMask(uuid);\n"
    "CREATE INDEX RKImageMask_createDate_index on RKImageMask(createDate);\n";

struct BenchLibrary {
    // package is built from this member, so the declaration order of the two matters.
    fs::path folder;
    fs::path package;

    BenchLibrary()
        : folder(temporaryDirectory() / ("quor-aperture-reader-bench-" + std::to_string(::getpid()))),
          package(folder / "Bench.aplibrary") {
        // A crashed run never reaches the destructor; its folder would be met again if the system
        // reuses the process id.
        fs::remove_all(folder);
        aperture_test::createLibrary(package, "3.6");
        const fs::path apdb = aperture_test::apdbFolder(package);
        Database db(apdb / "Library.apdb");
        // Created while the tables have none of the rows below, so every insert also maintains
        // them. The unique index on RKAdminData allows just one row for a name within an area.
        db.executeScript(kIndexes);
        // All rows, more than 218,000, go in under a single transaction, which spares a commit for
        // each insert.
        db.inTransaction(TransactionKind::immediate, [](Database& d) {
            // Picked by i % 5, but multiples of ten become videos instead. RAWST is therefore left
            // with the numbers ending in 5 (10,000 masters), while JPGST gets 40,000 and TIFST and
            // IMGST 20,000 each.
            static constexpr const char* subtypes[] = {"RAWST", "JPGST", "JPGST", "TIFST", "IMGST"};
            for (int i = 1; i <= kMasters; ++i) {
                // Every tenth master, 10,000 in all; those divisible by 30 (3,333) get the subtype
                // UNSUP and the others VIDST.
                const bool video = i % 10 == 0;
                // The trashed masters, multiples of 50, are all videos, so no image master is in
                // the trash. Every hundredth has a stream asset id. Numbers such as 3, 23 and 43
                // name the next master as their alternate; the last is 99,983, so the partner
                // always exists. Both arms of those two choices are wrapped in DatabaseValue
                // because the conditional operator needs one common type.
                d.execute("INSERT INTO RKMaster (modelId, uuid, type, subtype, isInTrash, importGroupUuid, "
                          "streamAssetId, alternateMasterUuid, imageDate, fileModificationDate, fileSize, "
                          "fileIsReference, projectUuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {i, fmt::format("M{:07}", i), video ? "VIDT" : "IMGT",
                           video ? (i % 30 == 0 ? "UNSUP" : "VIDST") : subtypes[i % 5], i % 50 == 0 ? 1 : 0,
                           fmt::format("G{}", i % 1000),
                           i % 100 == 7 ? DatabaseValue(fmt::format("S{}", i)) : DatabaseValue(),
                           i % 20 == 3 ? DatabaseValue(fmt::format("M{:07}", i + 1)) : DatabaseValue(),
                           500'000'000.0 + i * 1000.5, 600'000'000 + i, 1'000'000 + i, i % 4 == 0 ? 1 : 0,
                           fmt::format("P{}", i % 500)});
                // The first version shares the master's number: V0000007 belongs to M0000007.
                // adjSeqNum runs from 0 to 6, so every seventh version has 0, and the two change
                // dates differ in form, one with a fraction and one whole.
                d.execute(
                    "INSERT INTO RKVersion (uuid, masterUuid, masterId, isInTrash, showInLibrary, adjSeqNum, "
                    "exportImageChangeDate, exportMetadataChangeDate, versionNumber) "
                    "VALUES (?, ?, ?, 0, 1, ?, ?, ?, 1)",
                    {fmt::format("V{:07}", i), fmt::format("M{:07}", i), i, i % 7, 610'000'000.25 + i,
                     620'000'000 + i});
                // Masters with numbers ending in 1 get a second version, 10,000 in all, which
                // makes 110,000 versions. Of these, the ones divisible by 3 (21, 51, 81 and so on)
                // are in the trash. adjSeqNum and the change dates are not given here, so the
                // columns' defaults apply.
                if (i % 10 == 1)
                    d.execute("INSERT INTO RKVersion (uuid, masterUuid, masterId, isInTrash, showInLibrary, "
                              "versionNumber) VALUES (?, ?, ?, ?, 1, 2)",
                              {fmt::format("W{:07}", i), fmt::format("M{:07}", i), i, i % 3 == 0 ? 1 : 0});
            }
            // Covers G0 to G999, the very names that i % 1000 gives the masters, so each group has
            // 100 of them. The date parts are texts padded with zeros: group 13 gets year 2011,
            // month 02 and day 14. The time is padded to six digits, so group 1 has 003701, and
            // for group 100 the remainder brings 370100 down to 134141.
            for (int g = 0; g < 1000; ++g)
                d.execute(
                    "INSERT INTO RKImportGroup (uuid, importYear, importMonth, importDay, importTime, name) "
                    "VALUES (?, ?, ?, ?, ?, '')",
                    {fmt::format("G{}", g), std::to_string(2010 + g % 12), fmt::format("{:02}", 1 + g % 12),
                     fmt::format("{:02}", 1 + g % 28), fmt::format("{:06}", (g * 3701) % 235959)});
            // Every fourth album has subclass 2 (500 albums) and the others 3. The version count
            // cycles through 0 to 96 and is a stored number only; no rows linking versions to
            // albums are added here.
            for (int a = 0; a < 2000; ++a)
                d.execute(
                    "INSERT INTO RKAlbum (uuid, name, albumType, albumSubclass, isMagic, isInTrash, "
                    "isHidden, "
                    "recentUserChangeDate, versionCount, folderUuid) VALUES (?, ?, 1, ?, 0, 0, 0, ?, ?, ?)",
                    {fmt::format("A{:05}", a), fmt::format("Album {}", a), a % 4 == 0 ? 2 : 3,
                     700'000'000.5 + a, a % 97, fmt::format("F{}", a % 200)});
            // The folders F0 to F199 that the albums name through a % 200, ten albums to each.
            for (int f = 0; f < 200; ++f)
                d.execute(
                    "INSERT INTO RKFolder (uuid, name, folderType, parentFolderUuid, isMagic, isInTrash) "
                    "VALUES (?, ?, 1, 'TopLevelAlbums', 0, 0)",
                    {fmt::format("F{}", f), fmt::format("Folder {}", f)});
            // The projects P0 to P499 that the masters name through i % 500, 200 masters to each.
            // They share the table with the album folders and differ in folder type and parent.
            for (int p = 0; p < 500; ++p)
                d.execute(
                    "INSERT INTO RKFolder (uuid, name, folderType, parentFolderUuid, isMagic, isInTrash) "
                    "VALUES (?, ?, 2, 'AllProjectsItem', 0, 0)",
                    {fmt::format("P{}", p), fmt::format("Project {}", p)});
            // Spreads the adjustments over every twentieth version: j = 0 hits V0000001 and j =
            // 4999 hits V0099981, so each uuid exists and no version gets two. Changing kMasters
            // or the 5,000 means checking that the last one still falls inside the range.
            for (int j = 0; j < 5000; ++j)
                d.execute("INSERT INTO RKImageAdjustment (uuid, versionUuid, name) VALUES (?, ?, "
                          "'RKCropOperation')",
                          {fmt::format("J{}", j), fmt::format("V{:07}", 1 + j * 20)});
            d.execute("INSERT INTO RKAdminData (propertyArea, propertyName, propertyValue) VALUES "
                      "('database', 'databaseUuid', 'BENCH')");
        });
        // The faces are kept in a database file of their own; its tables have to be created before
        // the rows below can go in.
        aperture_test::runScript(apdb / "Faces.db", aperture_test::kFacesDDL);
        aperture_test::runScript(
            apdb / "Faces.db",
            "INSERT INTO RKFaceName (faceKey, name) VALUES (1, 'Ann'), (2, 'Bob');"
            "INSERT INTO RKDetectedFace (faceKey, ignore, rejected) VALUES (1, 0, 0), (2, 0, 0)");
    }
    ~BenchLibrary() {
        // Receives the failure of a removal so that it is not thrown: destructors are noexcept by
        // default, and a throw would terminate the process.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const BenchLibrary& library() {
    // The language guarantees a single construction here even if several threads call at once;
    // later calls return the same library.
    static const BenchLibrary made;
    return made;
}

double secondsSince(std::chrono::steady_clock::time_point since) {
    // Uses the steady clock, which does not jump when the system time is adjusted, so a duration
    // cannot turn negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Works on its own copy, leaving the caller's times in iteration order. With twelve values it
// gives the mean of the sixth and seventh; an empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Steps every row and reads every column; the bytes read, so that nothing is optimised away.
std::size_t stepAll(sqlite3* db, std::string_view sql, const std::vector<std::string>& texts = {}) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed because a string_view need not end in a zero byte. A statement that no
    // longer fits the generated tables fails here with sqlite3's own message.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // sqlite3 numbers its parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy the text,
    // so the caller's strings need not outlive the bind.
    for (std::size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            // Fetches each value in its stored type, so sqlite3 makes no conversion that would
            // slow the bare side. Nulls and blobs add nothing.
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                // Adds only the lowest bit: the total then depends on the value, which keeps the
                // read from being dropped, while staying small.
                bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, c) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(statement, c) > 0 ? 1 : 0;
                break;
            case SQLITE_TEXT:
                // The text is asked for before its length, the order sqlite3 recommends, so the
                // length belongs to the UTF-8 form just fetched. The pointer's low bit makes the
                // sum depend on that call; the result may thus vary between runs and is no
                // checksum.
                bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_text(statement, c)) & 1;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            default:
                break;
            }
        }
    }
    // Required before the connection closes: sqlite3_close() refuses while a statement is still
    // open.
    sqlite3_finalize(statement);
    return bytes;
}

// Owns one sqlite3 handle, which is opened for reading only and closed by the destructor. An
// object must not be copied, since both copies would close the same handle.
struct Connection {
    explicit Connection(const fs::path& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("the database did not open");
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

// The reader's statements of the summary (the 3.6 forms) and of the signature, each read as the
// reader reads it: one transaction per read access.
std::size_t bareSummaryAndSignature(sqlite3* library, sqlite3* faces) {
    using S = ApertureSummaryQueries;
    using G = ApertureSignatureQueries;
    // Runs the body between BEGIN and COMMIT and passes its byte count on. A deferred transaction
    // takes its read lock at the first statement, and all statements of one body see the same
    // state of the database.
    const auto inRead = [](sqlite3* db, auto&& body) {
        sqlite3_exec(db, "BEGIN DEFERRED TRANSACTION", nullptr, nullptr, nullptr);
        const std::size_t bytes = body();
        sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
        return bytes;
    };
    // Read in a transaction of its own, apart from the other summary statements that follow.
    const std::string_view cloud = ApertureCatalogHelperConstants::_masters_inCloudOnly_CountQuery;
    std::size_t bytes = inRead(library, [&] { return stepAll(library, cloud); });
    // Nine statements share this one transaction. The function as a whole runs 21 statements in
    // nine transactions; regrouping them changes the overhead charged to the bare side and with it
    // the ratio.
    bytes += inRead(library, [&] {
        std::size_t read = 0;
        for (const auto sql :
             {S::mastersByTypeAt36, S::alternateMastersAt36, S::photoVersions, S::videoVersions,
              S::dateRangeAt36, S::lastImport, S::lastTouch, S::albums, S::databaseUuid})
            read += stepAll(library, sql);
        return read;
    });
    // Goes to the faces connection, as these tables are in the other database file.
    bytes += inRead(faces, [&] {
        return stepAll(faces, ApertureCatalogHelperConstants::_faces_count_query) +
               stepAll(faces, ApertureCatalogHelperConstants::_faces_detectionCount_query);
    });
    // The signature's statements begin here, in six transactions up to the end.
    bytes += inRead(library, [&] { return stepAll(library, G::imports); });
    bytes += inRead(library, [&] { return stepAll(library, G::albumMeta); });
    bytes += inRead(library, [&] { return stepAll(library, G::albumContent); });
    // The counts and the rows of the adjustments share a transaction. C++ does not fix the order
    // in which the operands of + run, which does no harm, as only their sum is used.
    bytes += inRead(library, [&] {
        return stepAll(library, G::adjustmentCount) + stepAll(library, G::maskCount) +
               stepAll(library, G::adjustments);
    });
    bytes += inRead(library, [&] { return stepAll(library, G::masters); });
    bytes += inRead(library,
                    [&] { return stepAll(library, G::versionChangeDates) + stepAll(library, G::versions); });
    // Returned so that the caller can pass it to DoNotOptimize(), which keeps the reads from being
    // discarded.
    return bytes;
}

void BM_ApertureSummaryAndSignature(benchmark::State& state) {
    const auto& made = library();
    const fs::path apdb = aperture_test::apdbFolder(made.package);
    std::vector<double> readerTimes;
    std::vector<double> bareTimes;
    std::vector<double> ratios;
    bool readerFirst = true;
    for (auto _ : state) {
        // Only progress monitoring is switched off for this reader.
        auto reader = aperture_test::makeReader(made.package,
                                                {CatalogHelperConfigurationOption::skipProgressMonitoring});
        if (!reader || !reader->Load())
            throw std::runtime_error("the library did not load");
        // Both connections are new in each iteration and opened before the clocks start, so the
        // bare time covers preparing and stepping but not opening.
        Connection libraryConnection(apdb / "Library.apdb");
        Connection facesConnection(apdb / "Faces.db");
        double readerTime = 0;
        double bareTime = 0;
        // Stores its time in readerTime through the reference capture, so either side can run
        // first and the code below still finds both values.
        auto readerSide = [&] {
            const auto start = std::chrono::steady_clock::now();
            const CatalogInfo info = reader->getInfo();
            const auto signature = reader->signature();
            readerTime = secondsSince(start);
            // Checked after the time is taken. The generated library has 40,000 JPGST masters,
            // none in the trash, so a count of zero means the summary did not really read them.
            // The tests for presence come first in the condition, so photoCount is not
            // dereferenced when it is empty.
            if (!info.photoCount || info.photoCount->jpegMasterCount == 0 || !signature)
                throw std::runtime_error("no summary");
            // The hash is asked for after readerTime is set, so work done in this call is not part
            // of the measurement.
            benchmark::DoNotOptimize(signature->hash());
        };
        auto bareSide = [&] {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(bareSummaryAndSignature(libraryConnection.db, facesConnection.db));
            bareTime = secondsSince(start);
        };
        // The first side to run pulls the database pages into the system's file cache for the
        // other. Over twelve iterations each side goes first six times, so the benefit is shared
        // evenly.
        if (readerFirst) {
            readerSide();
            bareSide();
        } else {
            bareSide();
            readerSide();
        }
        readerFirst = !readerFirst;
        // The time shown for the benchmark is the reader's alone; the bare run is visible only
        // through the counters.
        state.SetIterationTime(readerTime);
        readerTimes.push_back(readerTime);
        bareTimes.push_back(bareTime);
        // Pairs the two times of one iteration. Dividing the medians instead would mix iterations
        // that ran under different conditions.
        ratios.push_back(readerTime / bareTime);
        // Done once both times are stored, so the cost of unloading is not measured.
        reader->unLoad();
    }
    state.counters["reader_median_ms"] = median(readerTimes) * 1000;
    state.counters["sqlite3_median_ms"] = median(bareTimes) * 1000;
    state.counters["ratio_median"] = median(ratios);
    // min_element and max_element are dereferenced directly, which needs at least one ratio; the
    // fixed iteration count below provides twelve.
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
    state.counters["masters"] = kMasters;
}

} // namespace

// UseManualTime() is what makes SetIterationTime() count; without it the loading of the reader
// would be timed too. Keep the iteration count even, or one side goes first more often than the
// other.
BENCHMARK(BM_ApertureSummaryAndSignature)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
