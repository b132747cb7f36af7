/*
 * Runs the catalog search over real temporary folders and checks the stream of events it delivers,
 * then checks the location value those events carry. FakeVolumes maps the test volume to a folder,
 * a query created with it scans that folder, and Events gathers what arrives under a mutex so that
 * a test can wait for a condition. A scan first reports the catalogs found, then one marker, then
 * later changes. An Events object must outlive its query, because the query completes the stream
 * when it is destroyed. The tests of the suite share one folder tree, so a test that alters it has
 * to put back what the others rely on.
 */
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogBrowserQuery.h"

#include "catalog-library/tests/support/TestFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>

using namespace quor;
using namespace quor::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kVolumeName = "QuorDiscoveryTest";

// One volume, mounted at the test's folder.
class FakeVolumes : public VolumeProvider {
public:
    explicit FakeVolumes(fs::path mountPoint) : _mountPoint(std::move(mountPoint)) {}
    // Answers a root volume besides the test's own, so the query has to pick the right one of two.
    std::vector<VolumeResourceValues> mountedVolumes() const override {
        VolumeResourceValues root;
        root.mountPoint = "/";
        root.volumeName = "Root";
        root.volumeIsRootFileSystem = true;
        VolumeResourceValues test;
        test.mountPoint = _mountPoint;
        test.volumeName = kVolumeName;
        test.volumeUUIDString = "11111111-2222-3333-4444-555555555555";
        return {root, test};
    }
    // Asks the real file system, since the folders and files of these tests do exist on disk.
    bool fileExists(const fs::path& path) const override { return fs::exists(path); }

private:
    fs::path _mountPoint;
};

// The uuid and name must stay the same as those of the second volume in FakeVolumes, or the query
// could not be matched to the test's folder.
CatalogVolume testVolume() {
    return CatalogVolume("11111111-2222-3333-4444-555555555555", kVolumeName, "sdz1");
}

// Luminar3 and Luminar4 are both searched, yet the one .luminar file in the tree is expected once,
// as Luminar4.
const std::vector<CatalogType> kSearched{
    CatalogType::Lightroom,      CatalogType::CaptureOne, CatalogType::CaptureOneSession,
    CatalogType::NewApplePhotos, CatalogType::Luminar3,   CatalogType::Luminar4,
    CatalogType::MediaPro,       CatalogType::Aperture,   CatalogType::iViewMedia};

// What a scan delivered.
class Events {
public:
    // The callbacks keep a plain pointer to this object, so it must live as long as the stream can
    // deliver. Each one changes the state under the mutex and then wakes waitFor, which checks its
    // condition again.
    Observer<CatalogEvent> observer() {
        return Observer<CatalogEvent>(
            [this](const CatalogEvent& event) {
                std::lock_guard lock(mutex);
                events.push_back(event);
                condition.notify_all();
            },
            [this](std::exception_ptr e) {
                std::lock_guard lock(mutex);
                error = e;
                condition.notify_all();
            },
            [this] {
                std::lock_guard lock(mutex);
                completed = true;
                condition.notify_all();
            });
    }
    // The condition runs with the mutex held, so it may call count and of, which take no lock
    // themselves. It must not lock the mutex again, as std::mutex is not recursive. The result is
    // false if the condition still fails after five seconds.
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        return condition.wait_for(lock, 5s, done);
    }
    // Takes no lock: outside waitFor the caller holds the mutex while events can still arrive.
    std::size_t count(CatalogEventType type) const {
        std::size_t n = 0;
        for (auto& e : events)
            n += e.event == type;
        return n;
    }
    // Path → kind of the events of one type.
    std::map<std::string, CatalogType> of(CatalogEventType type) const {
        // A path reported twice leaves a single entry with the last kind, so a test that must rule
        // out duplicates also compares count. Events without a URL, such as the marker, are left
        // out.
        std::map<std::string, CatalogType> result;
        for (auto& e : events)
            if (e.event == type && e.location.url)
                result[e.location.url->string()] = e.location.type;
        return result;
    }
    // An exception_ptr can only be examined by throwing it again. No error and an error of another
    // type both give an empty result. The tests call this straight after subscribing, so they rely
    // on the error being delivered before subscribe returns.
    std::optional<CatalogBrowserError::Code> errorCode() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const CatalogBrowserError& e) {
            return e.code();
        } catch (...) {
        }
        return std::nullopt;
    }

    mutable std::mutex mutex;
    std::condition_variable condition;
    std::vector<CatalogEvent> events;
    std::exception_ptr error;
    bool completed = false;
};

} // namespace

// A volume of 10,000 folders with catalogs of several kinds, built once for the suite.
class CatalogBrowserQueryTree : public ::testing::Test {
protected:
    // 100 outer folders with 99 inner ones each give 9,900, and with the outer ones 10,000. Making
    // that many is slow, so the tests share the tree.
    static void SetUpTestSuite() {
        folder = new TestFolder();
        const auto& r = folder->path();
        for (int a = 0; a < 100; ++a)
            for (int b = 0; b < 99; ++b)
                fs::create_directories(r / ("a" + std::to_string(a)) / ("b" + std::to_string(b)));
        folder->makeFile("a17/b42/Trip.lrcat");
        // Sits beside a catalog and contains its full name, but must not be reported: the name has
        // to end in the extension.
        folder->makeFile("a17/b42/Trip.lrcat-wal");
        folder->makeDirectory("a17/b42/Trip Previews.lrdata/0/A");
        // A real catalog name inside a previews folder, which must not be reported.
        folder->makeFile("a17/b42/Trip Previews.lrdata/0/A/Other.lrcat");
        // The package folder is what gets reported, not the database inside it.
        folder->makeFile("a3/b7/Studio.cocatalog/Studio.cocatalogdb");
        folder->makeFile("a3/b7/Studio.cocatalog/Cache/Inner.lrcat"); // inside a package
        folder->makeFile("a50/Family.photoslibrary/database/Photos.sqlite");
        // A library nested in another one: only the outer library is expected.
        folder->makeFile("a50/Family.photoslibrary/resources/Nested.aplibrary/Database/apdb/Library.apdb");
        folder->makeFile("a60/b1/Edits.luminar");
        folder->makeFile("a70/Session/Session.cosessiondb");
        folder->makeFile("a80/b80/Old.mpcatalog");
        folder->makeFile("a90/Library.aplibrary/Database/apdb/Library.apdb");
        folder->makeFile("a91/b2/Legacy.ivc"); // found by name, but no kind is recognised for it
        folder->makeFile("a92/NoDotlrcat");    // a name ending in the letters only: a plain file
        folder->makeFile("a93/Upper.LRCAT");   // the name test is case-sensitive
        folder->makeDirectory("Trash/lost+found");
        volumes = new FakeVolumes(r);
    }
    static void TearDownTestSuite() {
        delete volumes;
        delete folder;
    }

    // Gives the absolute path as text, the form of the keys in the map that Events::of returns.
    std::string path(const std::string& relative) const { return (folder->path() / relative).string(); }

    static TestFolder* folder;
    static FakeVolumes* volumes;
};

TestFolder* CatalogBrowserQueryTree::folder = nullptr;
FakeVolumes* CatalogBrowserQueryTree::volumes = nullptr;

// Follows one scan through its three phases: the catalogs found, the marker, then the changes made
// on disk while the subscription is still active.
TEST_F(CatalogBrowserQueryTree, ReportsEachCatalogOnceThenOneMarkerThenTheChanges) {
    Events events; // outlives the query, which completes the stream when it goes
    auto query = CatalogBrowserQuery::create(CatalogQuery(testVolume(), kSearched), *volumes);
    // Changes are delivered in batches. A short interval keeps them well within the five seconds
    // that waitFor allows.
    query->setNotificationBatchingInterval(20ms);
    // The volume is already resolved to its mount point before a scan starts.
    EXPECT_EQ(query->searchScope(), folder->path());
    auto subscription = query->scan().subscribe(events.observer());
    ASSERT_TRUE(
        events.waitFor([&] { return events.count(CatalogEventType::CatalogFirstQueryPhaseEnded) > 0; }));

    // Packages appear by their folder, and whatever lies inside them is absent. Legacy.ivc and
    // Upper.LRCAT are absent too, while NoDotlrcat is listed as a plain file. Comparing the whole
    // map makes any extra find fail the test.
    const std::map<std::string, CatalogType> expected{
        {path("a17/b42/Trip.lrcat"), CatalogType::Lightroom},
        {path("a3/b7/Studio.cocatalog"), CatalogType::CaptureOne},
        {path("a50/Family.photoslibrary"), CatalogType::NewApplePhotos},
        {path("a60/b1/Edits.luminar"), CatalogType::Luminar4},
        {path("a70/Session/Session.cosessiondb"), CatalogType::CaptureOneSession},
        {path("a80/b80/Old.mpcatalog"), CatalogType::MediaPro},
        {path("a90/Library.aplibrary"), CatalogType::Aperture},
        {path("a92/NoDotlrcat"), CatalogType::FileSystem},
    };
    {
        std::lock_guard lock(events.mutex);
        EXPECT_EQ(events.of(CatalogEventType::CatalogAdded), expected);
        EXPECT_EQ(events.count(CatalogEventType::CatalogAdded), expected.size()); // none twice
        EXPECT_EQ(events.count(CatalogEventType::CatalogFirstQueryPhaseEnded), 1u);
        // Nothing on disk has changed yet, so the marker must be the last event.
        const auto& marker = events.events.back();
        EXPECT_EQ(marker.event, CatalogEventType::CatalogFirstQueryPhaseEnded);
        EXPECT_FALSE(marker.location.url);
        EXPECT_EQ(marker.location.type, CatalogType::Unknown);
        EXPECT_EQ(marker.location.volume, testVolume());
        auto trip = std::find_if(events.events.begin(), events.events.end(),
                                 [](auto& e) { return e.location.name == "Trip.lrcat"; });
        // Stops here if the event is missing, since the end iterator must not be dereferenced.
        ASSERT_NE(trip, events.events.end());
        EXPECT_EQ(trip->location.volume, testVolume());
        // From here on, only events of the change phase are counted, so a second marker would show
        // up below.
        events.events.clear();
    }

    // The new name has no catalog extension, so the move counts as a removal and not as an
    // addition elsewhere.
    fs::rename(path("a17/b42/Trip.lrcat"), path("a17/Trip.moved"));
    std::ofstream(path("a60/b1/Edits.luminar"), std::ios::app) << "edit";
    // The write is to a file inside the package, but the change is expected for the package
    // folder.
    std::ofstream(path("a3/b7/Studio.cocatalog/Studio.cocatalogdb"), std::ios::app) << "edit";
    folder->makeFile("a5/b5/New.lrcat");
    // The four changes may arrive in any order and in several batches, so the wait ends only when
    // all of them are there.
    ASSERT_TRUE(events.waitFor([&] {
        return events.of(CatalogEventType::CatalogRemoved).contains(path("a17/b42/Trip.lrcat")) &&
               events.of(CatalogEventType::CatalogChanged).contains(path("a60/b1/Edits.luminar")) &&
               events.of(CatalogEventType::CatalogChanged).contains(path("a3/b7/Studio.cocatalog")) &&
               events.of(CatalogEventType::CatalogAdded).contains(path("a5/b5/New.lrcat"));
    }));
    {
        std::lock_guard lock(events.mutex);
        EXPECT_EQ(events.count(CatalogEventType::CatalogFirstQueryPhaseEnded), 0u);
    }
    // Disposed before the tree is restored, so the restoring moves are not observed as further
    // changes.
    subscription.dispose();
    // The next test expects Trip.lrcat as the only .lrcat catalog of the shared tree, so the move
    // and the new file are undone. The appended text can stay, as no test reads it.
    fs::rename(path("a17/Trip.moved"), path("a17/b42/Trip.lrcat"));
    fs::remove(path("a5/b5/New.lrcat"));
}

// A query serves one scan at a time. Disposing the subscription frees it for another, and
// destroying the query completes the running scan and fails streams that are subscribed to later.
TEST_F(CatalogBrowserQueryTree, ASecondScanFailsUntilTheFirstIsDisposedAndReleasingCompletes) {
    Events first, second, third; // outlive the query, which completes the stream when it goes
    auto query = CatalogBrowserQuery::create({CatalogType::Lightroom}, testVolume(), *volumes);
    auto subscription = query->scan().subscribe(first.observer());
    // The refusal arrives as an error on the second stream, and the first scan goes on
    // undisturbed.
    query->scan().subscribe(second.observer());
    EXPECT_EQ(second.errorCode(), CatalogBrowserError::Code::scanInProgress);
    ASSERT_TRUE(
        first.waitFor([&] { return first.count(CatalogEventType::CatalogFirstQueryPhaseEnded) == 1; }));
    subscription.dispose();

    // The returned subscription is dropped, yet events keep coming: only an explicit dispose ends
    // the scan.
    query->scan().subscribe(third.observer());
    ASSERT_TRUE(
        third.waitFor([&] { return third.count(CatalogEventType::CatalogFirstQueryPhaseEnded) == 1; }));
    {
        std::lock_guard lock(third.mutex);
        // Searching for Lightroom alone still brings up NoDotlrcat, because the search matches the
        // ending letters. The kind is worked out afterwards and is FileSystem for want of a dot.
        EXPECT_EQ(third.of(CatalogEventType::CatalogAdded),
                  (std::map<std::string, CatalogType>{{path("a17/b42/Trip.lrcat"), CatalogType::Lightroom},
                                                      {path("a92/NoDotlrcat"), CatalogType::FileSystem}}));
    }
    // Taken while the query lives but subscribed after it is gone, to show that a stream does not
    // keep its query alive and reports this as an error.
    auto stream = query->scan();
    query.reset();
    EXPECT_TRUE(third.waitFor([&] { return third.completed; }));
    Events late;
    stream.subscribe(late.observer());
    EXPECT_EQ(late.errorCode(), CatalogBrowserError::Code::destroyed);
}

TEST(CatalogBrowserQuery, KindsWithoutExtensionGiveASetUpErrorAndLeaveTheScanTaken) {
    TestFolder folder;
    FakeVolumes volumes(folder.path());
    auto query = CatalogBrowserQuery::create({CatalogType::FileSystem, CatalogType::GooglePhotos,
                                              CatalogType::Instagram, CatalogType::DXO, CatalogType::ACDSee,
                                              CatalogType::Luminar2018, CatalogType::Unknown},
                                             testVolume(), volumes);
    // None of these kinds has an extension to search for, so there is nothing to start.
    EXPECT_FALSE(query->startQuery());
    Events first, second;
    query->scan().subscribe(first.observer());
    EXPECT_EQ(first.errorCode(), CatalogBrowserError::Code::searchSetupError);
    // The failed scan still holds the query's single place, so the second one is told that a scan
    // is in progress rather than getting the set-up error again.
    query->scan().subscribe(second.observer());
    EXPECT_EQ(second.errorCode(), CatalogBrowserError::Code::scanInProgress);
}

// Both Photos layouts share the extension; each library is reported with the kind its version file
// gives, as the factory would create its reader. A library without a readable version keeps the
// extension's kind.
TEST(CatalogBrowserQuery, PhotosLibrariesAreReportedWithTheKindOfTheirVersion) {
    TestFolder folder;
    // The value is passed with its plist tags, so that a case can vary the type as well as the
    // number.
    const auto versionFile = [&](const std::string& library, const std::string& value) {
        folder.makeFile(library + "/database/DataModelVersion.plist",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\"><dict><key>LibrarySchemaVersion</key>" +
                            value + "</dict></plist>\n");
    };
    versionFile("Current.photoslibrary", "<integer>5001</integer>");
    versionFile("Legacy.photoslibrary", "<integer>4025</integer>");
    // The same digits as in Legacy, but as text: this does not count as a version, so the kind
    // stays that of the extension.
    versionFile("Text.photoslibrary", "<string>4025</string>");
    // No version file at all, which also keeps the extension's kind.
    folder.makeFile("Bare.photoslibrary/database/Photos.sqlite", "");
    FakeVolumes volumes(folder.path());
    // Declared before the query: the query completes its stream when it goes, and the observer must
    // still be there to hear it.
    Events events;
    // Only NewApplePhotos is asked for, yet Legacy is still expected, as ApplePhotos: the version
    // changes the reported kind but does not filter the library out.
    auto query = CatalogBrowserQuery::create({CatalogType::NewApplePhotos}, testVolume(), volumes);
    auto subscription = query->scan().subscribe(events.observer());
    ASSERT_TRUE(
        events.waitFor([&] { return events.count(CatalogEventType::CatalogFirstQueryPhaseEnded) == 1; }));
    {
        std::lock_guard lock(events.mutex);
        const auto path = [&](const std::string& name) { return (folder.path() / name).string(); };
        EXPECT_EQ(
            events.of(CatalogEventType::CatalogAdded),
            (std::map<std::string, CatalogType>{{path("Current.photoslibrary"), CatalogType::NewApplePhotos},
                                                {path("Legacy.photoslibrary"), CatalogType::ApplePhotos},
                                                {path("Text.photoslibrary"), CatalogType::NewApplePhotos},
                                                {path("Bare.photoslibrary"), CatalogType::NewApplePhotos}}));
    }
    subscription.dispose();
}

// What a run that did not finish left is not offered, but the user's catalog beside it is: the
// browser skips exactly the places a marker lists.
TEST(CatalogBrowserQuery, LeavesOutWhatARunLeftUnfinishedButNotTheCatalogBesideIt) {
    using namespace unfinished_output;
    TestFolder folder;
    folder.makeFile("Pictures/Converted.lrcat");
    folder.makeFile("Pictures/Mine.lrcat");
    Marker marker;
    marker.runs.push_back({"R1", "Lightroom"});
    // The place is tied to its run by the id "R1" and named relative to the folder that holds the
    // marker, so it means Pictures/Converted.lrcat.
    marker.places.push_back({"R1", PlaceKind::database, "Converted.lrcat"});
    // The marker must be on disk before the scan starts. The temporary stream closes at the end of
    // this statement.
    std::ofstream(markerIn(folder.path() / "Pictures")) << encode(marker);
    FakeVolumes volumes(folder.path());
    Events events;
    auto query = CatalogBrowserQuery::create({CatalogType::Lightroom}, testVolume(), volumes);
    auto subscription = query->scan().subscribe(events.observer());
    ASSERT_TRUE(
        events.waitFor([&] { return events.count(CatalogEventType::CatalogFirstQueryPhaseEnded) == 1; }));
    {
        std::lock_guard lock(events.mutex);
        EXPECT_EQ(events.of(CatalogEventType::CatalogAdded),
                  (std::map<std::string, CatalogType>{
                      {(folder.path() / "Pictures" / "Mine.lrcat").string(), CatalogType::Lightroom}}));
    }
    subscription.dispose();
}

// Equality looks at the path alone, while the signature also includes the kind. The two are
// therefore not interchangeable as a key.
TEST(CatalogLocation, IdentityEqualityHashingAndFiltering) {
    const CatalogVolume volume = testVolume();
    CatalogLocation lightroom(volume, CatalogType::Lightroom, "Trip", fs::path("/data/Trip.lrcat"));
    // MD5 of "/data/Trip.lrcat".
    EXPECT_EQ(lightroom.signature(), "Lightroom-" + CatalogVolume::md5Text("/data/Trip.lrcat"));
    // An MD5 digest written in hex has 32 digits, so this signature has 10 + 32 = 42 characters.
    EXPECT_EQ(lightroom.signature()->size(), std::string("Lightroom-").size() + 32);
    CatalogLocation folderKind(volume, CatalogType::FileSystem, "Pictures", fs::path("/data/Pictures"));
    EXPECT_EQ(folderKind.signature(),
              "File System-" + CatalogVolume::md5Text("/data/Pictures")); // untranslated

    CatalogLocation dotted(volume, CatalogType::Aperture, "Other", fs::path("/data/x/../Trip.lrcat"));
    // The ".." is resolved before comparing, and the differing kind and name are ignored.
    EXPECT_EQ(dotted, lightroom);
    EXPECT_NE(dotted.signature(), lightroom.signature());
    CatalogLocation none(volume, CatalogType::Lightroom, "A", std::nullopt);
    CatalogLocation none2(volume, CatalogType::MediaPro, "B", std::nullopt);
    // Two locations without a URL are equal whatever their kind and name.
    EXPECT_EQ(none, none2);
    EXPECT_FALSE(none == lightroom);
    EXPECT_FALSE(none.signature());
    // Equal values must have equal hashes, or unordered containers would hold both.
    EXPECT_EQ(std::hash<CatalogLocation>()(none), std::hash<CatalogLocation>()(none2));

    CatalogLocation named(volume, CatalogType::Lightroom, "Été Photos", fs::path("/x.lrcat"));
    EXPECT_TRUE(named.matches(std::nullopt));
    // An empty filter matches just as a missing one does.
    EXPECT_TRUE(named.matches(""));
    // Case is ignored for accented letters too, and a part of the name is enough.
    EXPECT_TRUE(named.matches("ÉTÉ PH"));
    EXPECT_FALSE(named.matches("winter"));
}

TEST(CatalogLocation, CodingKeepsTheURLOptionalAndTheOtherKeysRequired) {
    CatalogLocation located(testVolume(), CatalogType::Luminar4, "Edits", fs::path("/data/My Edits.luminar"));
    auto json = located.toJSON();
    // The path is written as a file URL, so the space is percent-encoded and has to be decoded on
    // reading.
    EXPECT_EQ(json["url"], "file:///data/My%20Edits.luminar");
    // The kind is stored as its number. Renumbering the enum would change the meaning of JSON
    // already written.
    EXPECT_EQ(json["type"], 11);
    auto back = CatalogLocation::fromJSON(json);
    // This compares only the path, so name, kind and volume are checked one by one below.
    EXPECT_EQ(back, located);
    EXPECT_EQ(back.name, "Edits");
    EXPECT_EQ(back.type, CatalogType::Luminar4);
    EXPECT_EQ(back.volume, located.volume);

    CatalogLocation unlocated(testVolume(), CatalogType::Lightroom, "A", std::nullopt);
    auto noURL = unlocated.toJSON();
    // A missing URL leaves the key out altogether instead of writing null.
    EXPECT_FALSE(noURL.contains("url"));
    EXPECT_FALSE(CatalogLocation::fromJSON(noURL).url);
    noURL.erase("name");
    EXPECT_THROW(CatalogLocation::fromJSON(noURL), nlohmann::json::exception);
}
