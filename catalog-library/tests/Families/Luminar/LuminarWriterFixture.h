#pragma once

// A prepared Luminar destination with its two write connections, the writer's task context, a
// coordinator, volumes described by a provider of the test's own, masters and versions that carry
// what the image rows read, and a runner of any of the writer's database tasks as the database
// runner runs them.

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "database/Transaction.h"
#include "platform/Volumes/VolumeProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quor::testing {

// Every path exists, on the longest of the given mounts ("/" always among them).
struct LuminarTestVolumes : VolumeProvider {
    // Root comes first, then the mounts in the order they were added. Duplicates are not looked
    // for: mounting one point twice lists it twice.
    std::vector<VolumeResourceValues> volumes;
    // Root has a UUID and a device name, so a path under no other mount still gets a full
    // description. The UUID is in lower case here, which lets a test see that the written one is
    // in upper case.
    LuminarTestVolumes() {
        VolumeResourceValues root;
        root.mountPoint = "/";
        root.volumeName = "Macintosh HD";
        root.volumeIsRootFileSystem = true;
        root.volumeIsInternal = true;
        root.volumeIsEjectable = false;
        root.volumeUUIDString = "0f3a5c1e-0000-4000-8000-00000000abcd";
        root.deviceName = "sda1";
        volumes.push_back(root);
    }
    // Without a uuid or device the volume reports none, and the description then lacks those keys.
    // Mount before the first task that uses a path below the point: descriptions are remembered
    // per path text in the generator, so a later mount would not change one already made.
    void mount(std::string point, std::string name, bool internal, bool ejectable,
               std::optional<std::string> uuid = std::nullopt,
               std::optional<std::string> device = std::nullopt) {
        VolumeResourceValues v;
        v.mountPoint = point;
        v.volumeName = name;
        v.volumeIsRootFileSystem = false;
        v.volumeIsInternal = internal;
        v.volumeIsEjectable = ejectable;
        v.volumeUUIDString = uuid;
        v.deviceName = device;
        volumes.push_back(v);
    }
    std::vector<VolumeResourceValues> mountedVolumes() const override { return volumes; }
    bool fileExists(const std::filesystem::path&) const override { return true; }
};

// Lets a test state metadata as a function that fills an empty container; the request is ignored.
// The function is kept and called at each applyTo, so it should own what it captures, and an empty
// one would throw std::bad_function_call.
struct LuminarMetadataRecord : PhotoMetadataRecord {
    explicit LuminarMetadataRecord(std::function<void(MetaContainer&)> fill) : fill(std::move(fill)) {}
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest&) const override {
        return std::make_shared<MetaContainer>();
    }
    void applyTo(MetaContainer& container) const override { fill(container); }
    std::function<void(MetaContainer&)> fill;
};

// The constructor derives the file name from the path, but the two are separate fields afterwards,
// so a test can spoil one and leave the other intact. The pixel size defaults to a valid 4000 by
// 3000 for tests that do not care about it.
struct LuminarTestMaster : FakeMaster, PhotoMetadataEntity {
    LuminarTestMaster(std::string uuid, std::string path) : FakeMaster(std::move(uuid)) {
        _masterPath = path;
        _fileName = std::filesystem::path(path).filename().string();
    }
    std::optional<double> pixelWidth() const override { return _width; }
    std::optional<double> pixelHeight() const override { return _height; }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    std::optional<double> _width = 4000;
    std::optional<double> _height = 3000;
    std::optional<Date> _captureDate;
    std::shared_ptr<const PhotoMetadataRecord> metadata;
};

struct LuminarTestVersion : FakeVersion, HasFlags, PhotoMetadataEntity {
    using FakeVersion::FakeVersion;
    PhotoStatusFlag flagStatus() const override { return _flag; }
    PhotoColorTag colorTag() const override { return _color; }
    std::optional<Date> lastEditedDate() const override { return _edited; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    PhotoStatusFlag _flag = PhotoStatusFlag::none;
    PhotoColorTag _color = PhotoColorTag::clear;
    std::optional<Date> _edited;
    std::shared_ptr<const PhotoMetadataRecord> metadata;
};

// Each test has its own folder, creator and databases, so row ids start afresh and tests may rely
// on numbers such as volume row 2.
class LuminarWriterTest : public ::testing::Test {
protected:
    // The order matters: the databases are opened after prepare(), and the context takes its
    // generator and path from the prepared creator. A failed ASSERT here makes GoogleTest skip the
    // test's body.
    void SetUp() override {
        auto options = LuminarCatalogCreatorOptions::make("Cat", (folder.path() / "Out").string());
        creator = std::make_shared<LuminarCatalogCreator>(options);
        creator->prepare();
        databases = creator->openDatabases();
        ASSERT_TRUE(databases.main && databases.secondary);
        context = std::make_shared<LuminarTaskContext>(CatalogType::Lightroom, LuminarAppVersion::luminar4,
                                                       creator->entityGenerator(),
                                                       creator->pathURL()->string(), true);
    }
    // Runs before the members are destroyed, so the connections close while the folder and the
    // creator are still there.
    void TearDown() override { creator->closeDatabases(); }

    // Makes the task without running it and gives it no import session. The volumes come from the
    // fixture's list, so folder keys do not depend on the mounts of the machine that runs the
    // test.
    std::shared_ptr<LuminarMasterCreationTask> task(const std::shared_ptr<const MasterDefinition>& master,
                                                    const std::shared_ptr<const VersionDefinition>& version,
                                                    bool isMaster = true) {
        auto made =
            std::make_shared<LuminarMasterCreationTask>(master, version, nullptr, generator(), isMaster);
        made->setVolumeProvider(volumes);
        return made;
    }
    // Runs the task as the database runner does: in the task frame inside a transaction of the
    // catalog, its follow-up in the frame inside a transaction of the migration database before the
    // task's savepoint is released; a failure of either takes back what both filed and rolls both
    // back. A failure the runner would record as the task's issue comes back as a failed result; one
    // that ends the run is thrown.
    // base: the runner's own follow-up frame (runFollowUp in DatabasePhaseRunner.cpp) is not reachable
    // from a test; with it, this would be one call.
    TaskResultPtr run(GRDBDatabaseCoordinatorTask& t) { return runInFrame(t, coordinator); }
    // The coordinator is an argument so that a caller can run with another one than the fixture's.
    // The result is assigned inside the database block and returned after it; when the run ends
    // with an exception, neither commit is reached and no result comes back.
    TaskResultPtr runInFrame(GRDBDatabaseCoordinatorTask& t, ConversionCoordinator& on) {
        TaskResultPtr result;
        databases.main->inDatabase([&](Database& db) {
            Transaction transaction(db, TransactionKind::deferred);
            // A null list means the task has no follow-up. lastFollowUp is then left as it was, as
            // it is when a follow-up throws, so it tells something only right after a run whose
            // follow-up finished.
            const auto followUp = [&](const TaskResultPtr&) {
                const auto tasks = t.secondaryDatabaseTasks(on);
                if (!tasks)
                    return;
                databases.secondary->inDatabase([&](Database& m) {
                    Transaction inner(m, TransactionKind::deferred);
                    std::vector<TaskFilings> filed;
                    try {
                        for (const auto& next : *tasks) {
                            // The entry is added before its task runs, so that what a task filed
                            // before failing is in the list as well.
                            filed.emplace_back();
                            lastFollowUp = database_task_frame::run(
                                *std::dynamic_pointer_cast<GRDBDatabaseCoordinatorTask>(next), m, *context,
                                on, filed.back());
                        }
                    } catch (...) {
                        // Taken back last filed first, so that a later filing is gone before the
                        // one it may rest on.
                        for (auto it = filed.rbegin(); it != filed.rend(); ++it)
                            it->takeBack("follow-up");
                        // Goes on to the frame of the main task, which fails that task in turn;
                        // the inner transaction is left uncommitted.
                        throw;
                    }
                    // The migration rows are committed while the catalog's transaction is still
                    // open.
                    inner.commit();
                });
            };
            TaskFilings filings;
            try {
                result = database_task_frame::run(t, db, *context, on, filings, followUp);
            } catch (const RunEndingFailure&) {
                throw;
            } catch (const CatalogCreatorError& error) {
                result = TaskResult::failure(error.name(), error.reason(), std::nullopt);
            } catch (const std::exception&) {
                result =
                    TaskResult::failure(t.description(), describe(std::current_exception()), std::nullopt);
            }
            // Also reached after a recorded failure. The frame has undone the failed task's own
            // writes by then, so this commits none of them.
            transaction.commit();
        });
        return result;
    }
    // Reads the first value of the first row, and gives nullopt for no row as well as for NULL. It
    // asks the catalog only; rows of the migration database have to be fetched through
    // databases.secondary.
    template <class T>
    std::optional<T> value(const std::string& sql) {
        std::optional<T> answer;
        databases.main->inDatabase([&](Database& db) { answer = db.fetchValue<T>(sql); });
        return answer;
    }
    std::int64_t count(const std::string& table) {
        return *value<std::int64_t>("SELECT count(*) FROM " + table);
    }
    std::shared_ptr<GenericEntityGenerator> generator() const { return creator->entityGenerator(); }

    // Declared first and so destroyed last, after the creator and the connections that use files
    // in it.
    TestFolder folder;
    std::shared_ptr<LuminarCatalogCreator> creator;
    CreatorDatabases databases;
    std::shared_ptr<LuminarTaskContext> context;
    FakeConversionCoordinator coordinator;
    LuminarTestVolumes volumes;
    TaskResultPtr lastFollowUp;
};

} // namespace quor::testing
