/*
 * Checks how catalog snapshots are written to disk and read back. Each test runs with the data
 * folder redirected to a temporary one, builds snapshots of an invented catalog location and
 * inspects the resulting files directly. A milestone and an ordinary snapshot of the same location
 * live in separate files named after the location's signature, and only the milestone can be
 * loaded again. Saving also moves the snapshot's status, but only on success. Failures arrive as a
 * SnapshotError, which a helper flattens into one line of text for comparison.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogSnapshot.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/tests/support/TestFolder.h"

#include "core/tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Points $XDG_DATA_HOME at a private folder for the test's length.
class SnapshotTest : public ::testing::Test {
protected:
    // Must run before a snapshot is saved or loaded, as the files would otherwise go to the real
    // data folder.
    void SetUp() override { _environment.emplace("XDG_DATA_HOME", _data.path().string()); }
    void TearDown() override { _environment.reset(); }
    fs::path snapshots() const { return _data.path() / "quor" / "Snapshots"; }

    // Only the master count varies, which is enough to give snapshots of the same location
    // different contents.
    static std::shared_ptr<CatalogSignature> signature(std::int64_t masters) {
        return std::make_shared<CatalogSignature>(
            CatalogSignature::SignatureType::Catalog, "Lightroom", "13.0", masters, 12, 3, 4, 5,
            Date::sinceReferenceDate(600000000), std::nullopt, std::nullopt);
    }
    // Passing nullopt gives a location without a path, for which no snapshot file can be named.
    static CatalogLocation location(std::optional<fs::path> url = fs::path("/data/Trip.lrcat")) {
        return CatalogLocation(CatalogVolume("UUID-1", "Backup", "sdz1"), CatalogType::Lightroom, "Trip",
                               std::move(url));
    }
    static std::string text(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Catches SnapshotError alone; another exception type passes through and fails the test. A
    // call that succeeds gives "no error", so it cannot be mistaken for an expected failure.
    static std::string reasonOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const SnapshotError& error) {
            return std::string(SnapshotError::toString(error.code())) + ": " + error.reason().value_or("");
        }
        return "no error";
    }

    // Declared before the environment override and therefore destroyed after it, so the variable
    // does not outlast the folder it points to.
    TestFolder _data;
    std::optional<ScopedEnvironment> _environment;
};

} // namespace

TEST_F(SnapshotTest, AMilestoneAndAnOrdinarySnapshotAreTwoPrivateFilesAndTheMilestoneLoadsBack) {
    DefaultCatalogSnapshot snapshot(location(), 1234.5, signature(10));
    // Taken before saving, to be compared with the signature that is loaded back.
    const std::string hash = snapshot.signature()->hash();
    const auto milestone = snapshot.save(true);
    EXPECT_EQ(snapshot.status(), SnapshotStatus::Valid);
    const auto ordinary = snapshot.save(false);
    // An ordinary save resets the status that the milestone save had set, and each file holds the
    // status that belongs to its own save: 1 for the milestone, 0 for the ordinary one.
    EXPECT_EQ(snapshot.status(), SnapshotStatus::Unset);

    const std::string identity = *location().signature();
    EXPECT_EQ(milestone, snapshots() / (identity + ".milestone.csnap"));
    EXPECT_EQ(ordinary, snapshots() / (identity + ".csnap"));
    EXPECT_EQ(nlohmann::json::parse(text(milestone))["status"], 1);
    EXPECT_EQ(nlohmann::json::parse(text(ordinary))["status"], 0);
    EXPECT_NE(text(milestone).find("\n  \"catalogLocation\""), std::string::npos); // pretty-printed
    // Owner only: full access to the folder, read and write on the file. The mask leaves out the
    // set-id and sticky bits.
    EXPECT_EQ(fs::status(snapshots()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(milestone).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A temporary file left behind by saving would be a third entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(snapshots()), fs::directory_iterator()),
              2); // no leftovers

    auto loaded = DefaultCatalogSnapshot::loadMilestone(location());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, snapshot);
    // Status, signature and path are compared one by one because equality does not cover the
    // status or the signature.
    EXPECT_EQ(loaded->status(), SnapshotStatus::Valid);
    EXPECT_EQ(loaded->signature()->hash(), hash);
    EXPECT_EQ(loaded->catalogLocation().url, location().url);

    // Equality looks at the location and the time only.
    EXPECT_EQ(DefaultCatalogSnapshot(location(), 1234.5, signature(99)), snapshot);
    EXPECT_FALSE(DefaultCatalogSnapshot(location(), 1.0, signature(10)) == snapshot);
}

TEST_F(SnapshotTest, WithoutAMilestoneOrALocationNothingLoadsAndNothingIsSaved) {
    DefaultCatalogSnapshot snapshot(location(), 1.0, signature(1));
    // Writes an ordinary snapshot first, to show that loadMilestone does not fall back on it.
    snapshot.save(false);
    EXPECT_FALSE(DefaultCatalogSnapshot::loadMilestone(location()));

    DefaultCatalogSnapshot nowhere(location(std::nullopt), 1.0, signature(1));
    EXPECT_EQ(reasonOf([&] { nowhere.save(true); }),
              "snapshotSaveFailed: The catalog's location is not known.");
    // A successful save(true) would have made this Valid, so the failed one has left the status
    // alone.
    EXPECT_EQ(nowhere.status(), SnapshotStatus::Unset);
    // A location without a path is an error here, while a missing milestone file for a known
    // location simply gives an empty result.
    EXPECT_EQ(reasonOf([&] { DefaultCatalogSnapshot::loadMilestone(location(std::nullopt)); }),
              "snapshotLoadFailed: The place of the catalog's snapshot cannot be made.");
}

TEST_F(SnapshotTest, ABrokenMilestoneFailsToLoadWithTheReason) {
    DefaultCatalogSnapshot snapshot(location(), 1.0, signature(1));
    const auto file = snapshot.save(true);
    const auto good = nlohmann::json::parse(text(file));
    // The first two bad texts are valid JSON, each with one defect in an otherwise loadable
    // milestone: a status other than the 0 and 1 that saving writes, and a missing signature. The
    // third does not parse at all.
    auto statusTwo = good;
    statusTwo["status"] = 2;
    auto noSignature = good;
    noSignature.erase("signature");
    for (const auto& bad : {statusTwo.dump(), noSignature.dump(), std::string("{ not json")}) {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the load below.
        std::ofstream(file, std::ios::trunc) << bad;
        const auto reason = reasonOf([&] { DefaultCatalogSnapshot::loadMilestone(location()); });
        // Compares the beginning only, as the rest depends on which defect was met.
        EXPECT_TRUE(reason.starts_with("snapshotLoadFailed: An error occured when loading the snapshot: "))
            << reason;
    }
}

TEST_F(SnapshotTest, AFailedSaveKeepsWhatWasThereAndTheStatus) {
    DefaultCatalogSnapshot snapshot(location(), 1.0, signature(1));
    const auto milestone = snapshot.save(true);
    const auto before = text(milestone);
    // Something that cannot be replaced by a file stands where the ordinary snapshot goes.
    const auto blocked = snapshots() / (*location().signature() + ".csnap");
    // The inner folder keeps the blocking directory from being empty, and a file cannot be renamed
    // over a directory.
    fs::create_directories(blocked / "inside");
    DefaultCatalogSnapshot later(location(), 2.0, signature(2));
    // A successful ordinary save would set Unset, so starting from Valid makes an unwanted status
    // change visible.
    later.setStatus(SnapshotStatus::Valid);
    const auto reason = reasonOf([&] { later.save(false); });
    EXPECT_TRUE(reason.starts_with("snapshotSaveFailed: JSON could not be saved because of error: "))
        << reason;
    EXPECT_EQ(later.status(), SnapshotStatus::Valid);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_EQ(text(milestone), before);
    // The two entries are the milestone and the blocking directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(snapshots()), fs::directory_iterator()),
              2); // no temporary left
}
