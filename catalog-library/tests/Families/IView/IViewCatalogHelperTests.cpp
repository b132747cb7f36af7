// The iView and MediaPro reader: a catalog of ten items written by the test writer loads with its
// counts, folders, timeline, sets, keyword hierarchy and identifiers; the parsed-field table keeps
// what scripted reports of every type leave; the master, version and video listings follow the table;
// damaged and missing catalogs load what was read or fail naming the file.

#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogHelper.h"
#include "catalog-library/Catalogs/Families/IView/Services/IVApp.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Base/Logger.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "iview-parser/ByteSource.h"
#include "iview-parser/tests/support/IvcWriter.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::FakeVolumeProvider;
using testing::TestFolder;

// Sets the name alone; the caller adds files and subfolders afterwards. A folder is copied into
// its parent's list, so a tree is filled from the leaves up, and a change to the local variable
// after that copy does not reach the tree.
ivc::Folder named(std::string name) {
    ivc::Folder folder;
    folder.name = std::move(name);
    return folder;
}

// MARK: Fixtures

void writeFile(const fs::path& path, const Bytes& bytes) {
    // An output stream does not create directories. Without this step a write into a new folder
    // would fail without a word, and the test would go on with no file.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete when the function returns. Opening truncates, which lets a test overwrite a
    // catalog under the same path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The size is 1000 plus the uid, so a byte total shows which items were summed: uid 3 gives 1003.
// The width and height are not zero, which spares the reader from opening the picture for its
// size; a test that wants that read sets the width back to 0.
ivc::Item item(std::uint32_t uid) {
    ivc::Item made;
    made.uid = uid;
    made.fileSize = 1000 + uid;
    made.width = 64;
    made.height = 48;
    return made;
}

// Ten items on the volume "TestDisk": JPEG photos with and without "/Volumes", an upper-case raw file,
// a DNG, a PNG, a video in upper case and an MP4, a text file, and an item without a file; two user
// fields and a value under "UF_02"; people, events and keywords; sets A, A/B and A/C (A/B named
// twice for one item); an EXIF date and a 1904-based creation date; labels and ratings.
ivc::Catalog tenItems() {
    ivc::Catalog catalog;
    ivc::Folder root;
    root.name = "<root>";
    ivc::Folder disk = named("TestDisk");
    ivc::Folder trips = named("Trips");
    // A file entry pairs the uid of an item with its name. The path comes from the folders above
    // it, so uid 1 is stored as TestDisk/Trips/a.jpg.
    trips.files = {{1, "a.jpg"}, {8, "h.jpeg"}};
    ivc::Folder raw = named("Raw");
    raw.files = {{3, "c.NEF"}, {4, "d.dng"}};
    ivc::Folder clips = named("Clips");
    clips.files = {{5, "e.MOV"}, {9, "i.mp4"}};
    ivc::Folder other = named("Other");
    other.files = {{6, "f.txt"}, {7, "g.png"}};
    disk.folders = {trips, raw, clips, other};
    // The same volume and folder once more, this time below a folder "Volumes". Item 2 therefore
    // has the path form Volumes/TestDisk/Trips/B.JPG and has to end up in the same local folder as
    // items 1 and 8.
    ivc::Folder volumes = named("Volumes");
    ivc::Folder volumeDisk = named("TestDisk");
    ivc::Folder volumeTrips = named("Trips");
    volumeTrips.files = {{2, "B.JPG"}};
    volumeDisk.folders = {volumeTrips};
    volumes.folders = {volumeDisk};
    // No folder names uid 10, which makes it the item without a file: it has a record and a date,
    // but belongs to no photo, video or other-asset count.
    root.folders = {disk, volumes};
    catalog.root = root;
    catalog.userFields = {"Client", "Job"};

    // The uids run from 1 in list order, so the item with uid n stands at index n - 1; index 4
    // below is uid 5, the MOV.
    for (std::uint32_t uid = 1; uid <= 10; ++uid)
        catalog.items.push_back(item(uid));
    auto& a = catalog.items[0];
    a.label = 4;
    a.rating = 3;
    // The load test shows where these codes lead: the two 537 values become the keywords harbour
    // and dawn, 630 the person Ann, 534 the event Regatta, and 770 the value x under the second
    // user field, UF_02.
    a.iptc = {{537, "harbour"}, {537, "dawn"}, {630, "Ann"}, {534, "Regatta"}, {770, "x"}, {517, "Title A"}};
    a.atoms = {ivc::Atom::text(ivc::exifAtomCode(0x9003), "2004:05:06 07:08:09")};
    auto& b = catalog.items[1];
    b.label = 8;
    b.rating = 5;
    // Creation dates count seconds from 1904-01-01. The first number is the distance from there to
    // 1970-01-01 and the second is one day, so the timeline must show this item at 86400 seconds
    // after 1970.
    b.creationDate = 2082844800u + 86400u; // 1970-01-02 00:00:00 UTC
    b.iptc = {{537, "harbour"}};
    catalog.items[4].label = 2; // the MOV
    // Tenths of a second: the video test reads this 125 back as a duration of 12.5.
    catalog.items[4].duration = 125;

    ivc::SetTree sets;
    // The braces hold the name, the uids of the members and the child sets. A has items 1 and 2,
    // A/B item 1, and A/C the MOV, uid 5, together with the raw file, uid 3, so one set mixes a
    // video and a photo.
    ivc::SetNode setA{"A", {1, 2}, {}};
    setA.children = {ivc::SetNode{"B", {1}, {}}, ivc::SetNode{"C", {5, 3}, {}}};
    sets.top = {setA};
    ivc::SetTree again;
    // A second tree that names A/B for item 1 again. The reader must still list that item's
    // version once in the set, and must not make A or A/B a second time.
    again.top = {ivc::SetNode{"A", {}, {ivc::SetNode{"B", {1}, {}}}}};
    catalog.setTrees = {sets, again};
    return catalog;
}

// A folder with a catalog file and a fake machine on which "TestDisk" is mounted inside the folder.
struct CatalogOnDisk {
    // Writes the catalog into the temporary folder and prepares the fake machine, but loads
    // nothing. The extension of the file name matters to tests that go through the factory, which
    // is how a MediaPro catalog is asked for.
    explicit CatalogOnDisk(const ivc::Catalog& catalog, const std::string& name = "Catalog.ivc") {
        path = folder.path() / name;
        writeFile(path, ivc::write(catalog).bytes);
        // The volume's mount point lies inside the temporary folder. A stored path
        // TestDisk/Trips/a.jpg should thus be answered as <folder>/mnt/TestDisk/Trips/a.jpg, and
        // whatever a test places there disappears with the folder.
        disk = folder.path() / "mnt" / "TestDisk";
        fs::create_directories(disk);
        // Two volumes are known: the root of the file system and TestDisk at its mount point.
        // Stored paths carry volume names, not mount points, so the reader needs this list to turn
        // one into the other.
        volumes.volumes = {FakeVolumeProvider::volume("/", "root"),
                           FakeVolumeProvider::volume(disk.string(), "TestDisk")};
    }

    // Makes a reader that has not been loaded yet, of the iView class or of the class given as the
    // template argument. The default configuration keeps raw data from being read from the disk,
    // where the pictures of these catalogs do not exist.
    template <class Reader = IVCatalogHelper>
    std::shared_ptr<Reader> reader(CatalogHelperConfiguration configuration = {
                                       CatalogHelperConfigurationOption::skipReadRawDataFromDisk}) const {
        // On failure the error is reported and null comes back, so a caller has to test the
        // pointer first. A fatal assertion cannot be used here because it returns without a value.
        // The volume provider is set before the caller can load, so the load already sees the fake
        // volumes.
        auto made = Reader::make(path, configuration);
        EXPECT_TRUE(made) << (made ? "" : made.error().what());
        if (!made)
            return nullptr;
        (*made)->setVolumeProvider(volumes);
        return *made;
    }
    // Makes the reader and loads it from the file. A load that answers false marks the test as
    // failed but the reader is still returned, so a non-null pointer proves that the reader was
    // made, not that it loaded; an exception from the load passes through to the test.
    template <class Reader = IVCatalogHelper>
    std::shared_ptr<Reader> loaded() const {
        auto made = reader<Reader>();
        if (made) {
            EXPECT_TRUE(made->Load());
        }
        return made;
    }
    // The path on this machine of something given relative to the volume, for comparison with what
    // the reader answers.
    std::string local(const std::string& inside) const { return (disk / inside).string(); }

    // Declared first, so it is constructed before the members whose values are worked out from its
    // path and destroyed after them.
    TestFolder folder;
    fs::path path;
    fs::path disk;
    FakeVolumeProvider volumes;
};

// Reports replayed through the parser seam.
struct Report {
    std::uint32_t uid;
    std::string name;
    // The type number as the parser reports it. 0 marks a text, whose characters are in `text`;
    // for the others `value` is passed on as it stands. The number and the form of the value may
    // disagree, which some tests make use of.
    std::uint8_t type;
    IVValue value;
    std::string text; // the text a text value views
};
// Leaves the value an empty view. A view into `text` made here would point into a string that is
// about to be moved; the source builds the view when it reports.
Report textReport(std::uint32_t uid, std::string name, std::string text) {
    return {uid, std::move(name), 0, std::string_view(), std::move(text)};
}

// Stands in for the parser: it reports a fixed list in order and then returns a fixed result.
// Tests can thus produce field mixtures and open failures without having to write a catalog that
// contains them.
class ScriptedSource final : public IVFieldSource {
public:
    explicit ScriptedSource(std::vector<Report> reports, IVParseResult result)
        : _reports(std::move(reports)), _result(result) {}
    IVParseResult parse(IVFieldSink& sink) override {
        // A text is viewed from the source's own copy of the report at this moment. Reports are
        // copied and moved on their way here, and a view taken earlier could point at characters
        // that are gone.
        for (const Report& report : _reports)
            sink.parsedElement(report.uid, report.name, report.type,
                               report.type == 0 ? IVValue(std::string_view(report.text)) : report.value);
        // Returned whatever was reported, so a test can pair an empty list with a failed opening.
        return _result;
    }

private:
    std::vector<Report> _reports;
    IVParseResult _result;
};

// Both steps have to be ok for a parse to count as a success. The other members keep their
// defaults; a test that compares counts sets them itself.
IVParseResult succeeded() {
    IVParseResult result;
    result.openStatus = IVStatus::ok;
    result.readStatus = IVStatus::ok;
    return result;
}

// Builds the factory that a load calls instead of opening the file. The path is ignored, and the
// captured list is copied into the new source, so the factory can be called again and give the
// same reports.
IVParserFactory script(std::vector<Report> reports, IVParseResult result = succeeded()) {
    return [reports = std::move(reports), result](const fs::path&) -> std::unique_ptr<IVFieldSource> {
        return std::make_unique<ScriptedSource>(reports, result);
    };
}

// A reader of an empty catalog file loaded from scripted reports.
struct ScriptedCatalog {
    // Makes the reader, gives it the fake volumes and loads it in one go, so a test starts with
    // the loaded state. No volume is mounted here by the name Disk, and paths of such volumes are
    // answered below /Volumes.
    explicit ScriptedCatalog(std::vector<Report> reports, IVParseResult result = succeeded()) {
        path = folder.path() / "Scripted.ivc";
        // The file has no content but has to exist, because no reader is made for a path without a
        // regular file. Nothing is parsed from it: the reports come from the script.
        writeFile(path, Bytes{});
        auto made = IVCatalogHelper::make(path, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk,
                                                 CatalogHelperConfigurationOption::skipReadMetadataFromDisk});
        EXPECT_TRUE(made);
        reader = *made;
        reader->setVolumeProvider(volumes);
        // The second argument replaces the parser of the file. From here on the load runs as for a
        // real catalog, so the table, sets, keywords and folders are built by the code under test.
        EXPECT_TRUE(reader->Load(CatalogLoadingHint::standard, script(std::move(reports), result)));
    }
    TestFolder folder;
    fs::path path;
    FakeVolumeProvider volumes;
    std::shared_ptr<IVCatalogHelper> reader;
};

// Reduces the root folders to their paths in the order given, so a comparison checks the order as
// well and a failure prints readable text.
std::vector<std::string> paths(const std::vector<MasterRootFolder>& roots) {
    std::vector<std::string> list;
    for (const auto& root : roots)
        list.push_back(root.path());
    return list;
}

// MARK: Loading a written catalog

TEST(IVCatalogHelperLoad, TenWrittenItemsGiveTheirCountsFoldersDatesSetsAndKeywords) {
    const CatalogOnDisk disk(tenItems());
    const auto reader = disk.loaded();
    ASSERT_TRUE(reader);

    const CatalogInfo info = reader->getInfo();
    EXPECT_EQ(info.type, CatalogType::iViewMedia);
    EXPECT_EQ(info.databaseVersion, "0");
    // The catalog's uuid is worked out from the type name and the file's path, so it can be
    // computed here again. Two catalogs with equal content but different paths have different
    // uuids.
    EXPECT_EQ(info.catalogUUID, deterministicUUIDString("iViewMedia", disk.path.string()));
    ASSERT_TRUE(info.photoCount && info.videoCount);
    EXPECT_EQ(info.photoCount->rawMasterCount, 2);   // c.NEF, d.dng
    EXPECT_EQ(info.photoCount->jpegMasterCount, 3);  // a.jpg, B.JPG, h.jpeg
    EXPECT_EQ(info.photoCount->otherMasterCount, 1); // g.png
    // One version for each photo: 2 raw, 3 JPEG and 1 other make 6. The videos are counted apart.
    EXPECT_EQ(info.photoCount->versionCount, 6);
    EXPECT_EQ(info.videoCount->supportedVideoCount, 2);
    // A, A/B and A/C; the second tree repeats two of them and adds none.
    EXPECT_EQ(info.albumCount, 3);
    EXPECT_EQ(info.sizeOnDisk, fs::file_size(disk.path));
    EXPECT_FALSE(reader->readWarning());
    EXPECT_EQ(reader->otherAssetCount(), 1); // f.txt

    // Both path forms reach the mounted volume; folders and roots are this machine's.
    EXPECT_EQ(reader->masterFolders(),
              (std::vector<std::string>{disk.local("Other"), disk.local("Raw"), disk.local("Trips")}));
    // Photos and videos have separate folder lists, so Clips appears here and not among the master
    // folders.
    EXPECT_EQ(reader->videoFolders(), (std::vector<std::string>{disk.local("Clips")}));
    // The three photo folders meet at the volume, which becomes their root. The videos lie in a
    // single folder, and that folder is its own root.
    EXPECT_EQ(paths(reader->masterRootFolders()), (std::vector<std::string>{disk.disk.string()}));
    EXPECT_EQ(paths(reader->videoRootFolders()), (std::vector<std::string>{disk.local("Clips")}));
    // The photos are uids 1, 2, 3, 4, 7 and 8, which adds up to 6025 bytes. The videos 5 and 9,
    // the text file 6 and item 10 are left out; a wrong total tells by its difference which item
    // slipped in or fell out.
    EXPECT_EQ(reader->masterFilesSize().referencedBytes, 1001 + 1002 + 1003 + 1004 + 1007 + 1008);

    // The EXIF date of a, the creation date of B, and the creation date 0 of the eight others (the
    // writer's default), which is 1904-01-01.
    const auto dates = reader->getPhotoDates();
    // The timeline covers items of every kind, the videos, the text file and the item without a
    // file included: 8 + 1 + 1 = 10 items on three dates, the earliest first.
    ASSERT_EQ(dates.size(), 3u);
    // A stored 0 is a date like any other and not a sign for "no date": 0 - 2082844800 puts it on
    // 1904-01-01.
    EXPECT_EQ(dates[0], CountOnDate(Date::since1970(-2082844800), 8));
    EXPECT_EQ(dates[1], CountOnDate(Date::since1970(86400), 1));
    EXPECT_EQ(info.startDate, dates[0].date);
    EXPECT_EQ(info.endDate, dates[2].date);

    // Sets: every level has one, the children name A as parent, the uuids follow the catalog.
    const auto& sets = reader->sets();
    ASSERT_EQ(sets.size(), 3u);
    // A set's uuid is worked out from the catalog's uuid and the set's path, so a parent can be
    // computed here and compared with what its children name.
    const std::string uuidA = deterministicUUIDString(reader->catalogUUID(), "A");
    EXPECT_EQ(sets.at("A")->uuid(), uuidA);
    EXPECT_FALSE(sets.at("A")->parentUuid());
    EXPECT_EQ(sets.at("A/B")->parentUuid(), uuidA);
    EXPECT_EQ(sets.at("A/C")->parentUuid(), uuidA);
    EXPECT_EQ(sets.at("A/C")->name(), "C");

    // Keywords: the person, the event, the two keywords, then the user fields and the value, from 10.
    const auto kwm = reader->keywordManager();
    // Looks a keyword up by uuid. For people, events and keywords the uuid is the text itself; for
    // a user field it is UF_ and the two-digit number, and for a value of that field the number, a
    // slash and the value.
    const auto keyword = [&](const std::string& uuid) { return kwm->keyword(uuid); };
    ASSERT_TRUE(keyword("Ann") && keyword("Regatta") && keyword("dawn") && keyword("harbour"));
    EXPECT_EQ(keyword("Ann")->id(), 10);
    EXPECT_EQ(keyword("Ann")->parent(), 1);
    EXPECT_EQ(keyword("Regatta")->id(), 11);
    EXPECT_EQ(keyword("Regatta")->parent(), 0);
    // The item lists harbour first, but dawn gets the lower id: within their group keywords are
    // numbered by name, not by the order in which they were met.
    EXPECT_EQ(keyword("dawn")->id(), 12);
    EXPECT_EQ(keyword("harbour")->id(), 13);
    EXPECT_EQ(keyword("harbour")->parent(), 2);
    // Client and Job are the first and second definitions and so become UF_01 and UF_02. The value
    // x came in under the second, which makes UF_02 its parent.
    ASSERT_TRUE(keyword("UF_01") && keyword("UF_02") && keyword("UF_02/x"));
    EXPECT_EQ(keyword("UF_01")->name(), "Client");
    EXPECT_EQ(keyword("UF_02")->parent(), 3);
    EXPECT_EQ(keyword("UF_02/x")->name(), "x");
    EXPECT_EQ(keyword("UF_02/x")->parent(), keyword("UF_02")->id());
    for (const std::int64_t root : {0, 1, 2, 3})
        EXPECT_TRUE(kwm->keyword(root)) << root;
    // Four roots, then Ann, Regatta, dawn and harbour, then the two user fields and the value: 11.
    // Two items carry harbour, and it is counted once.
    EXPECT_EQ(kwm->count(), 4u + 4u + 3u);

    // The signature counts nothing the load did not list.
    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->subtype(), "iViewMedia");
    // Zero, although the info already counts six photos: in this test nothing has asked for the
    // masters up to here. A call of masters() placed before this line would change what is being
    // checked.
    EXPECT_EQ(signature->masterCount(), 0);

    // Returns one text for each answer that contradicts another. Comparing with an empty list
    // makes a failure print those texts, where a bare check for emptiness would hide them.
    std::vector<std::string> problems = testing::checkReaderAnswers(*reader);
    EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST(IVCatalogHelperLoad, TheConformanceKitPassesOnTheWrittenCatalog) {
    const CatalogOnDisk disk(tenItems());
    testing::ReaderConformance kit;
    // The kit gets a way to load, not a finished reader, so it can ask for readers as it needs
    // them. The catalog is captured by reference and is declared before the kit, so it outlives
    // it.
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> { return disk.loaded(); };
    EXPECT_EQ(testing::checkReaderConformance(kit), std::vector<std::string>{});
}

// The load from the file keeps only the known fields; the listings file the others from the file.
// Everything they answer must be what a load of the same reports, all filed at once, answers.
TEST(IVCatalogHelperLoad, AFileLoadAnswersAsTheSameReportsFiledWholeAtLoad) {
    const CatalogOnDisk disk(tenItems());
    class Recorder final : public IVParserDelegate {
    public:
        // Notes a report in a form that can be replayed. A text is a view of the parser's memory,
        // so its characters are copied; the replay uses that copy for texts and the stored value
        // for the rest.
        void parsedElement(const IVField& field) override {
            const auto type = static_cast<std::uint8_t>(field.type());
            const auto* text = std::get_if<std::string_view>(&field.value);
            reports.push_back({field.uid, std::string(field.name), type, field.value,
                               text ? std::string(*text) : std::string()});
            // Names are gathered across all items, so the comparison below can also ask an item
            // for fields it does not have.
            names.emplace(field.name);
        }
        std::vector<Report> reports;
        std::set<std::string> names;
    } recorder;
    IVParser(disk.path).parseWithDelegate(recorder);
    ASSERT_FALSE(recorder.reports.empty());

    const auto fromFile = disk.loaded();
    // A second reader of the same path, which matters because the uuids of items and sets go back
    // to the path. With another file the ids could not be compared.
    const auto whole = disk.reader();
    ASSERT_TRUE(fromFile && whole);
    IVParseResult result = succeeded();
    // The script has no file to take the count from, so the number of items written is filled in
    // here, in line with the ten items of the catalog.
    result.fileCount = 10;
    ASSERT_TRUE(whole->Load(CatalogLoadingHint::standard, script(recorder.reports, result)));

    EXPECT_EQ(fromFile->getInfo().toJSON(), whole->getInfo().toJSON());
    EXPECT_EQ(fromFile->masterIds(), whole->masterIds());
    EXPECT_EQ(fromFile->videoIds(), whole->videoIds());
    const IVParsedEntities& a = *fromFile->parsedEntities();
    const IVParsedEntities& b = *whole->parsedEntities();
    ASSERT_EQ(a.itemCount(), b.itemCount());
    for (std::size_t item = 0; item < a.itemCount(); ++item) {
        ASSERT_EQ(a.uid(item), b.uid(item)) << item;
        // The reader loaded from the file holds the known fields at first and has to fetch the
        // others when asked. Comparing the number of fields also catches one that the replayed
        // table has and this one lost.
        EXPECT_EQ(a.fields(item).size(), b.fields(item).size()) << item;
        // Each name is asked of each item, so a field that an item lacks must come back as no
        // value from both tables.
        for (const std::string& name : recorder.names)
            EXPECT_EQ(a.value(item, name), b.value(item, name)) << item << " " << name;
    }
    const auto masters = fromFile->masters(nullptr);
    const auto wholeMasters = whole->masters(nullptr);
    ASSERT_EQ(masters.size(), wholeMasters.size());
    for (std::size_t i = 0; i < masters.size(); ++i) {
        EXPECT_EQ(masters[i]->uuid(), wholeMasters[i]->uuid());
        EXPECT_EQ(masters[i]->masterPath(), wholeMasters[i]->masterPath());
        EXPECT_EQ(masters[i]->fileWidth(), wholeMasters[i]->fileWidth());
    }
    EXPECT_EQ(fromFile->videos(nullptr).size(), whole->videos(nullptr).size());
    // Versions join their sets when masters and videos are listed, so the membership can be
    // compared only after both readers have listed both.
    for (const auto& [path, set] : fromFile->sets())
        EXPECT_EQ(set->versionUuids(), whole->sets().at(path)->versionUuids()) << path;
}

TEST(IVCatalogHelperLoad, TheListingsReadTheFileTheLoadReadWhenAnotherTookItsName) {
    const CatalogOnDisk disk(tenItems());
    const auto reader = disk.loaded();
    ASSERT_TRUE(reader);
    // The ids of the ten-item catalog, taken before its name goes to another file; the listing at
    // the end has to give the same ones.
    const std::set<std::string> ids = reader->masterIds();
    // A program that saves by writing a new file and renaming it over the old one.
    const fs::path replacement = disk.folder.path() / "New.ivc";
    writeFile(replacement, ivc::write(ivc::large(3, kIVFormat025)).bytes);
    // Renaming over the old name swaps the directory entry. The old content lives on for whoever
    // still has that file open, so a reader that opened the path again would read the three-item
    // catalog.
    fs::rename(replacement, disk.path);
    std::set<std::string> listed;
    // Listing the masters needs fields that the load did not keep, and this is the moment when the
    // reader goes back to its file.
    for (const auto& master : reader->masters(nullptr))
        listed.insert(master->uuid());
    EXPECT_EQ(listed, ids);
    EXPECT_EQ(reader->parsedEntities()->itemCount(), 10u);
}

TEST(IVCatalogHelperLoad, AMediaProCatalogAnswersItsKindAndOtherwiseAsIView) {
    const CatalogOnDisk iview(tenItems());
    const CatalogOnDisk mediaPro(tenItems(), "Catalog.mpcatalog");
    // The factory chooses the class by the path, and the extension is what sets this catalog apart
    // from the iView one with the same content.
    const auto made = CatalogHelperFactory::getCatalogHelper(mediaPro.path.string(), {});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getCatalogType(), CatalogType::MediaPro);
    ASSERT_TRUE(std::dynamic_pointer_cast<MediaProCatalogHelper>(made));
    const auto reader = mediaPro.loaded<MediaProCatalogHelper>();
    const auto other = iview.loaded();
    // The reader calls itself MediaPro by its catalog type, while its info and its signature name
    // the iView type. Code that tells the two apart has to ask for the catalog type.
    EXPECT_EQ(reader->getInfo().type, CatalogType::iViewMedia);
    EXPECT_EQ(reader->signature()->subtype(), "iViewMedia");
    EXPECT_EQ(reader->getCatalogName(), "Catalog");
    // Counts and sizes are compared and not ids: the two catalogs have different paths, and so
    // different uuids for the same items.
    EXPECT_EQ(reader->getInfo().photoCount, other->getInfo().photoCount);
    EXPECT_EQ(reader->sets().size(), other->sets().size());
    EXPECT_EQ(reader->masters({}).size(), other->masters({}).size());

    // The name begins with the character U+00A8, written as its two UTF-8 bytes. The letter after
    // it is no hexadecimal digit, so the escape ends where it should.
    EXPECT_EQ(catalog_type::appType(CatalogType::MediaPro)->name(), "\xC2\xA8PhaseOne MediaPro");
    EXPECT_EQ(catalog_type::appType(CatalogType::iViewMedia)->bundleIdentifier(), "com.iview.mediapro");
}

TEST(IVCatalogHelperLoad, ASecondLoadChangesNothingAndNothingIsAnsweredBeforeTheFirst) {
    CatalogOnDisk disk(tenItems());
    const auto reader = disk.reader();
    // Before the load the questions are answered with nothing: no signature, no counts, empty
    // lists. They neither throw nor start a load themselves.
    EXPECT_FALSE(reader->signature());
    EXPECT_FALSE(reader->getInfo().photoCount);
    EXPECT_TRUE(reader->masters({}).empty());
    EXPECT_TRUE(reader->masterIds().empty());
    ASSERT_TRUE(reader->Load());
    const auto first = reader->getInfo();

    ivc::Catalog smaller = tenItems();
    smaller.items.resize(2);
    // Overwrites the catalog under the reader with one of two items. The second load still answers
    // true, but it must not read again, or the photo count would change.
    writeFile(disk.path, ivc::write(smaller).bytes);
    EXPECT_TRUE(reader->Load());
    EXPECT_EQ(reader->getInfo().photoCount, first.photoCount);
}

TEST(IVCatalogHelperLoad, ReplacingTheCatalogUuidChangesLaterItemUuidsOnly) {
    const CatalogOnDisk disk(tenItems());
    const auto reader = disk.loaded();
    // The argument is the item's uid in the catalog, not its position in the table; for items 1 to
    // 10 these differ by one.
    const std::string before = reader->uuid(7);
    const std::string setUuid = reader->sets().at("A")->uuid();
    reader->setCatalogUUID("other");
    EXPECT_NE(reader->uuid(7), before);
    // An item's uuid is computed on request from the current catalog uuid and the uid as decimal
    // text, so it follows the replacement at once. The sets and the info keep what the load gave
    // them, so ids collected before the call no longer match those of the items.
    EXPECT_EQ(reader->uuid(7), deterministicUUIDString("other", "7"));
    EXPECT_EQ(reader->sets().at("A")->uuid(), setUuid);
    EXPECT_EQ(reader->getInfo().catalogUUID, deterministicUUIDString("iViewMedia", disk.path.string()));
}

TEST(IVCatalogHelperLoad, NoReaderIsMadeForAFolderOrAMissingFile) {
    TestFolder folder;
    // A folder with the right extension, so that a check of the name alone would let it through.
    fs::create_directories(folder.path() / "Folder.ivc");
    for (const fs::path& path : {folder.path() / "Folder.ivc", folder.path() / "Missing.ivc"}) {
        EXPECT_FALSE(IVCatalogHelper::make(path, {})) << path;
        // The factory may take a folder for a folder tree, never for an iView catalog.
        try {
            // Three outcomes of the factory are accepted: no helper, a helper of another class, or
            // a CatalogError. The cast gives null for the first two, so an iView helper is what
            // fails the test.
            EXPECT_FALSE(std::dynamic_pointer_cast<IVCatalogHelper>(
                CatalogHelperFactory::getCatalogHelper(path.string(), {})))
                << path;
        } catch (const CatalogError&) {
        }
    }
}

// MARK: Damaged catalogs

TEST(IVCatalogHelperDamage, ACatalogReadInPartLoadsWhatWasReadWithAWarning) {
    // A damage done to a good catalog, the number of JPEG photos that must still be counted, and
    // the words the warning has to contain.
    struct Case {
        const char* name;
        std::function<void(ivc::Catalog&)> damage;
        std::int64_t photos;
        const char* counted;
    };
    const auto thousand = [] {
        ivc::Catalog catalog = ivc::large(1000, kIVFormat025);
        return catalog;
    };
    // Index 499 is the 500th item. Its block is said to lie close to 4 GB, far past the end of
    // this file, so reading stops there with 499 items done.
    const std::vector<Case> cases{
        {"500th block damaged", [](ivc::Catalog& c) { c.items[499].infoPosition = 0xFFFFFF00u; }, 1000,
         "499 of 1000 items read"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ivc::Catalog catalog = thousand();
        test.damage(catalog);
        const CatalogOnDisk disk(catalog);
        const auto reader = disk.loaded();
        ASSERT_TRUE(reader);
        const CatalogInfo info = reader->getInfo();
        // The folder tree comes before the cells: every file stays known.
        EXPECT_EQ(info.photoCount->jpegMasterCount, test.photos);
        const auto warning = reader->readWarning();
        ASSERT_TRUE(warning);
        EXPECT_NE(warning->find(test.counted), std::string::npos) << *warning;
        // The damage gives one issue, with the same text as the warning. Reporting each unread
        // item by itself would give 501 of them.
        ASSERT_EQ(reader->readIssues().size(), 1u);
        EXPECT_EQ(reader->readIssues()[0].description, *warning);
    }
    // A trailer that differs from the header stops the parse before any item: nothing was read, and the
    // load is refused with the cause rather than answering an empty catalog.
    ivc::Catalog mismatched = thousand();
    mismatched.faults.trailerMismatch = true;
    const CatalogOnDisk disk(mismatched);
    // The reader is made without loading, because the load is expected to throw and has to run
    // inside the check below.
    const auto reader = disk.reader();
    ASSERT_TRUE(reader);
    EXPECT_THROW(reader->Load(), CatalogError);
}

TEST(IVCatalogHelperDamage, AFileThatCannotBeOpenedIsCannotLoadNamingIt) {
    TestFolder folder;
    const fs::path path = folder.path() / "Locked.ivc";
    writeFile(path, ivc::write(tenItems()).bytes);
    const auto reader = IVCatalogHelper::make(path, {});
    ASSERT_TRUE(reader);
    // The file itself can be read; the failure to open is scripted through the status. The test
    // therefore does not depend on file permissions, which a privileged user would pass.
    IVParseResult closed;
    closed.openStatus = IVStatus::cannotOpen;
    try {
        (*reader)->Load(CatalogLoadingHint::standard, script({}, closed));
        // Reached when the load returns although the opening failed. The macro marks the failure
        // and leaves the test, so the second load below is not tried.
        FAIL() << "loaded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
    // Not remembered as loaded: the real parser reads it afterwards.
    EXPECT_TRUE((*reader)->Load());
    // The first load failed before it read anything and must leave the reader as it was. The three
    // sets come from the real file, which the second call parses because no script is given.
    EXPECT_EQ((*reader)->getInfo().albumCount, 3);
}

TEST(IVCatalogHelperDamage, APathClimbingOutOfItsVolumeReadsNothingOutsideIt) {
    ivc::Catalog catalog;
    ivc::Folder root;
    root.name = "<root>";
    ivc::Folder disk = named("TestDisk");
    // Two folders named ".." below the volume give the stored path TestDisk/../../secret.jpg. With
    // the volume at <folder>/mnt/TestDisk, following it literally would lead to
    // <folder>/secret.jpg.
    ivc::Folder up = named("..");
    ivc::Folder upAgain = named("..");
    upAgain.files = {{1, "secret.jpg"}};
    up.folders = {upAgain};
    disk.folders = {up};
    root.folders = {disk};
    catalog.root = root;
    catalog.items = {item(1)};
    catalog.items[0].width = 0; // the reader would read the file for its size
    const CatalogOnDisk onDisk(catalog);
    // A file where the climb would lead, beside the mounted volume.
    writeFile(onDisk.folder.path() / "secret.jpg", Bytes{0xFF, 0xD8, 0xFF});
    // One level up from the volume, for a reader that would follow a single "..". The file above
    // lies two levels up; both start like a JPEG, so opening either would leave traces on the
    // master.
    writeFile(onDisk.disk.parent_path() / "secret.jpg", Bytes{0xFF, 0xD8, 0xFF});

    // The empty configuration allows reading from the disk. With the default of this helper
    // nothing would be read in any case, and the checks below would prove nothing.
    const auto reader = onDisk.reader({});
    ASSERT_TRUE(reader->Load());
    const auto masters = reader->masters({});
    ASSERT_EQ(masters.size(), 1u);
    // The climbing components are dropped, so the name lands directly in the volume. No file
    // exists there.
    EXPECT_EQ(masters[0]->masterPath(), onDisk.local("secret.jpg"));
    const auto* master = dynamic_cast<const IVMasterDefinition*>(masters[0].get());
    // Neither value is set, which shows that no file was opened or examined for this master: the
    // two planted ones would have supplied a modification date.
    EXPECT_FALSE(master->_signature);
    EXPECT_FALSE(master->_lastEditedDate);
    // The item is not placed there silently: a read issue names its stored path.
    const auto issues = reader->readIssues();
    ASSERT_EQ(issues.size(), 1u);
    // The issue gives the path as it is stored, with its dots, and not the shortened one above, so
    // the user can find the entry in the catalog.
    EXPECT_NE(issues[0].description.find("TestDisk/../../secret.jpg"), std::string::npos)
        << issues[0].description;
}

// Files that are no catalog, or too damaged for a single item to be read, are refused at load with the
// cause and the path; a catalog cut at its very end either still lists its items with a read issue, or
// is refused the same way. None loads as an empty catalog.
TEST(IVCatalogHelperDamage, ACatalogOfWhichNothingCanBeReadIsRefusedWithItsCause) {
    const Bytes whole = ivc::write(tenItems()).bytes;
    // The "header only" case keeps 16 bytes, so the whole has to be clearly longer for that to be
    // a cut.
    ASSERT_GT(whole.size(), 64u);
    struct Case {
        const char* name;
        Bytes bytes;
        // Whether a load that returns is acceptable. Where this is false the load has to throw;
        // where it is true both outcomes are allowed, each with its own checks.
        bool mayReadInPart;
    };
    // The bytes come from a formula, so a failure can be repeated: they begin 7, 138, 18. The size
    // is large enough that the case fails for its content and not for being short.
    Bytes garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>((i * 131 + 7) % 251);
    const std::vector<Case> cases = {
        {"empty", Bytes{}, false},
        {"garbage", garbage, false},
        {"header only", Bytes(whole.begin(), whole.begin() + 16), false},
        {"cut by one byte", Bytes(whole.begin(), whole.end() - 1), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestFolder folder;
        const fs::path path = folder.path() / "Damaged.ivc";
        writeFile(path, test.bytes);
        const auto made =
            IVCatalogHelper::make(path, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        ASSERT_TRUE(made);
        // The two outcomes are checked in the two branches: a load that returns must have items
        // and a read issue, and one that throws must give the code, the path and the cause.
        try {
            ASSERT_TRUE((*made)->Load());
            // Turns a load that returns into a failure for the cases that have to be refused, so
            // an empty catalog cannot pass for a success.
            EXPECT_TRUE(test.mayReadInPart) << "loaded";
            EXPECT_FALSE((*made)->readIssues().empty());
            EXPECT_GT((*made)->masterIds().size(), 0u);
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("cannot be read"), std::string::npos) << error.what();
        }
    }
}

// A FIFO in the catalog's place is refused at once, when the reader is made and when the file is
// swapped for one after it was made; nothing waits for a writer on the other end.
TEST(IVCatalogHelperDamage, AFifoInPlaceOfTheCatalogIsRefusedAtOnce) {
    TestFolder folder;
    const fs::path fifo = folder.path() / "Pipe.ivc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Taken before the first attempt, so the limit at the end covers making the reader, opening
    // the source and loading together.
    const auto started = std::chrono::steady_clock::now();
    // Opening a FIFO for reading normally blocks until someone opens the other end for writing.
    // Nobody does so here, so an ordinary open would stop the test at this line.
    const auto refused = IVCatalogHelper::make(fifo, {});
    ASSERT_FALSE(refused);
    EXPECT_NE(std::string(refused.error().what()).find("not a regular file"), std::string::npos)
        << refused.error().what();
    // The byte source refuses a FIFO by itself, without the check that the reader makes first. The
    // swapped file below depends on this, since its reader already exists when the FIFO appears.
    const auto source = FileByteSource::open(fifo);
    ASSERT_FALSE(source);
    EXPECT_EQ(source.error(), EINVAL);

    // A regular file at first, so that the reader can be made. Replacing it afterwards leaves the
    // load as the point where the FIFO has to be noticed.
    const fs::path swapped = folder.path() / "Swapped.ivc";
    writeFile(swapped, ivc::write(tenItems()).bytes);
    const auto reader = IVCatalogHelper::make(swapped, {});
    ASSERT_TRUE(reader);
    fs::remove(swapped);
    ASSERT_EQ(::mkfifo(swapped.c_str(), 0644), 0);
    // Loaded on a thread of its own, so that a load that waits fails the test instead of hanging it.
    auto refusedLoad = std::make_shared<std::promise<bool>>();
    // A future taken from a promise does not wait in its destructor, unlike one from std::async.
    // If the load hangs, the test can therefore end after the time limit.
    auto answer = refusedLoad->get_future();
    // The thread is detached and may outlive the test, so it holds its own references to the
    // reader and the promise and nothing of the local variables.
    std::thread([reader = *reader, refusedLoad] {
        try {
            reader->Load();
            refusedLoad->set_value(false);
        } catch (const CatalogError&) {
            // True stands for a refusal with the expected kind of error. The general handler below
            // answers false, and it has to be there: an exception that leaves a thread ends the
            // whole process, and the promise would stay without a value.
            refusedLoad->set_value(true);
        } catch (...) {
            refusedLoad->set_value(false);
        }
    }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(answer.get());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// MARK: The parsed-field table

TEST(IVParsedEntities, ScriptedReportsOfEveryTypeLeaveTheirValues) {
    // The byte 0xFF does not occur in UTF-8, so this is no valid field name. Its reports are to be
    // dropped, for item 1 as well as for item 3, which has no other report.
    const std::string invalidName = "INFO_\xFF";
    std::vector<Report> reports{
        textReport(1, "IPTC_Title", "first"),
        textReport(1, "IPTC_Title", "second"),
        textReport(1, "IPTC_Keyword", "a"),
        textReport(1, "IPTC_Keyword", "b"),
        textReport(1, "IPTC_Keyword", "c"),
        textReport(1, "PATH_SetTree", "/A"),
        textReport(1, "PATH_SetTree", "/A"),
        textReport(0, "UF_Definition", "Client"),
        textReport(0, "UF_Definition", "Job"),
        {2, "INFO_Preview", 7, std::span<const std::uint8_t>(), {}},
        {1, "INFO_Odd", 6, std::int32_t(3), {}},
        {1, "EXIF_Bias", 4, IVRational{1, 0}, {}},
        {1, "GPS_Latitude", 5, IVRationalTriple{IVRational{10, 1}, IVRational{20, 1}, IVRational{30, 1}}, {}},
        {1, "INFO_Short", 2, std::uint16_t(65535), {}},
        {1, "INFO_Width", 1, std::int32_t(-4), {}},
        {1, invalidName, 3, std::uint32_t(9), {}},
        {3, invalidName, 3, std::uint32_t(9), {}},
        textReport(1, "IPTC_Caption", "bad \xC3 text"),
    };
    const ScriptedCatalog scripted(reports);
    const IVParsedEntities& table = *scripted.reader->parsedEntities();
    ASSERT_EQ(table.itemCount(), 2u); // no record for the definitions' 0, none for the bad name's 3
    // A record is found by its uid, which gives its position in the table. The other questions to
    // the table take that position.
    const std::size_t one = *table.itemOf(1);
    // IPTC_Title holds a single value, so the last report wins. The keywords and set paths below
    // gather their reports in a list instead, and equal entries are not merged there.
    EXPECT_EQ(table.value(one, "IPTC_Title"), IVFieldValue(std::string("second")));
    EXPECT_EQ(table.value(one, "IPTC_Keyword"), IVFieldValue(std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(table.value(one, "PATH_SetTree"), IVFieldValue(std::vector<std::string>{"/A", "/A"}));
    // The declared type decides, not the value that came with it: the 3 is lost and the fixed text
    // for other fields stands in its place.
    EXPECT_EQ(table.value(one, "INFO_Odd"), IVFieldValue(std::string(kIVOtherFieldText)));
    // A rational is stored as its quotient. The denominator 0 is not refused and gives infinity
    // for 1/0, so whoever reads such a field must expect a value that is not finite.
    EXPECT_EQ(table.value(one, "EXIF_Bias"), IVFieldValue(std::numeric_limits<double>::infinity()));
    // A triple keeps its numerators and denominators as six integers instead of dividing them, so
    // nothing is rounded.
    EXPECT_EQ(table.value(one, "GPS_Latitude"), IVFieldValue(IVSixIntegers{10, 1, 20, 1, 30, 1}));
    EXPECT_EQ(table.value(one, "INFO_Short"), IVFieldValue(std::uint16_t(65535)));
    EXPECT_EQ(table.value(one, "INFO_Width"), IVFieldValue(std::int32_t(-4)));
    // 0xC3 opens a two-byte character, but a space follows. The lone byte is replaced by U+FFFD,
    // three bytes in UTF-8, and the text around it stays.
    EXPECT_EQ(table.value(one, "IPTC_Caption"), IVFieldValue(std::string("bad \xEF\xBF\xBD text")));
    // The preview gave item 2 its place in the table, but its bytes are not kept as a field.
    EXPECT_EQ(table.fields(*table.itemOf(2)).size(), 0u);
    EXPECT_EQ(table.userFieldDefinitions(), (std::vector<std::string>{"Client", "Job"}));
    // The decoded record agrees with the table.
    const IVFieldDictionary fields = table.fields(one);
    ASSERT_TRUE(fields.list("IPTC_Keyword"));
    EXPECT_EQ(fields.list("IPTC_Keyword")->size(), 3u);
    EXPECT_EQ(*fields.text("IPTC_Title"), "second");
}

TEST(IVParsedEntities, ARepeatingFieldStartsAgainAfterAValueOfAnotherForm) {
    // The list begins with Ann, the number 5 replaces it, and Bob starts a new one. Ann does not
    // come back, so one value of another form costs an item what was gathered before it.
    const ScriptedCatalog scripted({textReport(1, "IPTC_People", "Ann"),
                                    {1, "IPTC_People", 1, std::int32_t(5), {}},
                                    textReport(1, "IPTC_People", "Bob")});
    const IVParsedEntities& table = *scripted.reader->parsedEntities();
    EXPECT_EQ(table.value(0, "IPTC_People"), IVFieldValue(std::vector<std::string>{"Bob"}));
    EXPECT_EQ(table.fields(0).list("IPTC_People")->size(), 1u);
}

TEST(IVParsedEntities, AReportPastTheByteLimitIsLeftOutWithEveryLaterOne) {
    // A number takes 11 bytes (7 of header), a text 11 and its bytes: the first three take 49.
    struct Case {
        std::size_t limit;
        bool full;
    };
    // The path has 16 characters, so the three reports take 11 + 27 + 11 = 49 bytes. A limit of 49
    // is filled to the last byte and does not count as exceeded; 48 is one short, and the third
    // report is left out.
    for (const Case c : {Case{49, false}, Case{48, true}}) {
        IVParsedEntities table(c.limit);
        table.add(1, "INFO_FileSize", 3, std::uint32_t(10));
        table.add(1, "PATH_FileTree", 0, std::string_view("Disk/a/b/c/d.jpg"));
        table.add(2, "INFO_FileSize", 3, std::uint32_t(20));
        EXPECT_EQ(table.full(), c.full) << c.limit;
        EXPECT_EQ(table.value(0, "INFO_FileSize"), IVFieldValue(std::uint32_t(10)));
        EXPECT_EQ(table.value(0, "PATH_FileTree"), IVFieldValue(std::string("Disk/a/b/c/d.jpg")));
        // Item 2 had no other report, so leaving this one out leaves no empty record behind.
        EXPECT_EQ(table.itemOf(2).has_value(), !c.full) << c.limit;
        // Once full, even a report that would fit is left out.
        table.add(3, "INFO_FileSize", 3, std::uint32_t(30));
        // With the limit of 49 this is the report that exceeds it, since 49 + 11 = 60. What was
        // filed before stays readable, as the next lines show.
        EXPECT_TRUE(table.full());
        EXPECT_FALSE(table.itemOf(3)) << c.limit;
        EXPECT_EQ(table.uint32(0, iv_field::fileSize), 10u);
    }
}

TEST(IVParsedEntities, AKnownFieldsTableMakesTheItemsAndKnownValuesOfAWholeOne) {
    // The parser's reports (fixed names) and a scripted source's, mixed: an item with no known field
    // comes first, a preview makes a record, a bad name makes none, and texts to mend.
    const auto fill = [](IVParsedEntities& table) {
        // Files through the overload that takes a field as the parser delivers it. The direct
        // calls of add below take the type number apart from the value, as a scripted source
        // reports it, and both must reach the same records.
        const auto parsed = [&](std::uint32_t uid, std::string_view name, IVValue value) {
            table.add(IVField{uid, name, value, {}});
        };
        // INFO_Width is not among the known fields, yet this item has to get its record. Without
        // it the positions of the items after it would differ between the two tables.
        parsed(5, "INFO_Width", std::int32_t(640));
        parsed(1, "PATH_FileTree", std::string_view("Disk/a.jpg"));
        parsed(1, "INFO_Width", std::int32_t(640));
        parsed(0, "UF_Definition", std::string_view("Client"));
        parsed(1, "IPTC_Keyword", std::string_view("k\xFF\xFF"));
        parsed(1, "IPTC_Title", std::string_view("t\xFF\xFF\xFF"));
        parsed(1, "EXIF_Aperture", IVRational{28, 10});
        parsed(1, "GPS_Latitude", IVRationalTriple{});
        table.add(7, "INFO_Preview", 7, std::span<const std::uint8_t>());
        table.add(2, "INFO_\xFF", 3, std::uint32_t(9));
        table.add(2, "IPTC_Caption", 0, std::string_view("c"));
        table.add(1, "IPTC_Keyword", 0, std::string_view("l"));
        table.add(3, "INFO_Short", 2, std::uint16_t(1));
        parsed(3, "INFO_FileSize", std::uint32_t(30));
        // Known names met before, from the same texts: a text to mend, a number of another type
        // than the field's, a second path and a second size.
        static constexpr std::string_view keyword = "IPTC_Keyword";
        static constexpr std::string_view size = "INFO_FileSize";
        static constexpr std::string_view path = "PATH_FileTree";
        parsed(3, keyword, std::string_view("k"));
        parsed(3, keyword, std::string_view("m\xFF"));
        // The size arrives as a signed number, then further below as an unsigned one. The later
        // report has to win, so the final size is 31.
        parsed(3, size, std::int32_t(-1));
        parsed(3, path, std::string_view("Disk/c.jpg"));
        parsed(3, path, std::string_view("Disk/d\xC3.jpg"));
        parsed(3, size, std::uint32_t(31));
        // Back to item 1 after reports for item 3: the table has to find the earlier record and
        // not open a second one.
        parsed(1, size, std::uint32_t(11));
    };
    IVParsedEntities whole;
    IVParsedEntities known(IVParsedEntities::kMaxByteLimit, IVParsedEntities::Scope::known);
    fill(whole);
    fill(known);
    EXPECT_FALSE(known.mightBeFull());
    ASSERT_EQ(known.itemCount(), whole.itemCount());
    for (std::size_t item = 0; item < whole.itemCount(); ++item) {
        EXPECT_EQ(known.uid(item), whole.uid(item));
        // The answers are compared through knownFields because the narrower table cannot give the
        // rest; the next check shows that the width was not kept there.
        EXPECT_EQ(known.knownFields(item), whole.knownFields(item)) << item;
        EXPECT_FALSE(known.value(item, "INFO_Width")) << item;
    }
    EXPECT_EQ(whole.uid(0), 5u);
    EXPECT_EQ(known.userFieldDefinitions(), whole.userFieldDefinitions());
    EXPECT_TRUE(whole.value(*whole.itemOf(1), "IPTC_Title"));
    const std::size_t three = *known.itemOf(3);
    EXPECT_EQ(known.list(three, iv_field::keyword), (std::vector<std::string>{"k", "m\xEF\xBF\xBD"}));
    EXPECT_EQ(known.text(three, iv_field::fileTree), "Disk/d\xEF\xBF\xBD.jpg");
    EXPECT_EQ(known.uint32(three, iv_field::fileSize), 31u);
    EXPECT_EQ(known.uint32(*known.itemOf(1), iv_field::fileSize), 11u);

    // Whenever a whole table of these reports is full, the known one cannot be sure it is not.
    bool sawFull = false;
    // The implication goes one way. The narrower table may say "perhaps full" when the whole one
    // still fits, which costs extra work, but it must not call itself certain when the whole one
    // would have dropped reports.
    for (std::size_t limit = 0; limit < 600; ++limit) {
        IVParsedEntities wholeUpTo(limit);
        IVParsedEntities knownUpTo(limit, IVParsedEntities::Scope::known);
        fill(wholeUpTo);
        fill(knownUpTo);
        sawFull = sawFull || wholeUpTo.full();
        if (wholeUpTo.full()) {
            EXPECT_TRUE(knownUpTo.mightBeFull()) << limit;
        }
    }
    EXPECT_TRUE(sawFull);
    // The counterpart to the loop: a table that answered "perhaps full" for each limit would pass
    // there, but with 600 bytes these reports fit and it has to be certain.
    IVParsedEntities roomy(600, IVParsedEntities::Scope::known);
    fill(roomy);
    EXPECT_FALSE(roomy.mightBeFull());
}

// Files a parse's reports into a table, as the load does; `selective` lets the parse leave out the
// fields the table does not take.
class TableFiler final : public IVParserDelegate {
public:
    // Holds the table by reference, so the table has to outlive the parse. Without `selective` the
    // filer accepts all names, and the table itself sorts out what it does not keep.
    TableFiler(IVParsedEntities& table, bool selective) : _table(table), _selective(selective) {}
    void parsedElement(const IVField& field) override { _table.add(field); }
    // Lets the parser ask before it reports a field, so unneeded ones need not be delivered. The
    // answer goes by the name alone, not by the item.
    bool takes(std::string_view name) const override { return !_selective || _table.takes(name); }
    // The parser tells here what it skipped. The table needs it for two things: to keep the place
    // of an item with no delivered field, and to judge whether a whole table would have been full.
    void leftOut(const IVLeftOutFields& fields) override { _table.leftOut(fields); }

private:
    IVParsedEntities& _table;
    bool _selective;
};

TEST(IVParsedEntities, AKnownFieldsTableOfASelectiveParseHoldsWhatOneOfEveryReportHolds) {
    std::vector<std::pair<std::string, Bytes>> catalogs = {
        {"ten items", ivc::write(tenItems()).bytes},
        {"large", ivc::write(ivc::large(300, kIVFormat030)).bytes}};
    // Generated catalogs from fixed seeds, so a failure names its seed and can be repeated. The
    // flag passed last is true for every third one, 3, 6 and so on up to 24.
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        ivc::SeededChoices choices(seed);
        catalogs.emplace_back("seed " + std::to_string(seed),
                              ivc::write(ivc::generate(choices, kIVFormat025, seed % 3 == 0)).bytes);
    }
    const auto fill = [](const IVParser& parser, IVParsedEntities& table, bool selective) {
        TableFiler filer(table, selective);
        parser.parseWithDelegate(filer);
    };
    for (const auto& [name, bytes] : catalogs) {
        SCOPED_TRACE(name);
        // The bytes stay in memory and the same parser is run many times below, once for each
        // table to be filled.
        const IVParser parser(std::make_shared<MemoryByteSource>(bytes), name);
        // Three tables from one source: everything kept, the known fields from all reports, and
        // the known fields from a parse that left the others out. The last two have to agree item
        // by item.
        IVParsedEntities whole;
        IVParsedEntities every(IVParsedEntities::kMaxByteLimit, IVParsedEntities::Scope::known);
        IVParsedEntities selected(IVParsedEntities::kMaxByteLimit, IVParsedEntities::Scope::known);
        fill(parser, whole, false);
        fill(parser, every, false);
        fill(parser, selected, true);
        EXPECT_FALSE(selected.mightBeFull());
        ASSERT_EQ(selected.itemCount(), every.itemCount());
        for (std::size_t item = 0; item < every.itemCount(); ++item) {
            ASSERT_EQ(selected.uid(item), every.uid(item)) << item;
            ASSERT_EQ(selected.knownFields(item), every.knownFields(item)) << item;
        }
        EXPECT_EQ(selected.userFieldDefinitions(), every.userFieldDefinitions());

        // Below the smallest limit a whole table of these reports fits in, a selective one is never
        // sure it would have fitted.
        std::size_t fits = 1;
        while (true) {
            IVParsedEntities wholeUpTo(fits);
            fill(parser, wholeUpTo, false);
            if (!wholeUpTo.full())
                break;
            fits *= 2;
        }
        std::size_t low = fits / 2;
        // A binary search that keeps one rule: a table of `low` bytes is full and one of `fits` is
        // not. If 49 bytes were needed, doubling ends at 64 and the search goes 48, 56, 52, 50,
        // 49. It stops when the two are neighbours, and `fits` is then the smallest limit.
        while (low + 1 < fits) {
            const std::size_t middle = low + (fits - low) / 2;
            IVParsedEntities wholeUpTo(middle);
            fill(parser, wholeUpTo, false);
            (wholeUpTo.full() ? low : fits) = middle;
        }
        // One byte too few is the hardest case, because a small error in accounting for skipped
        // fields would already show there. The other two stop much earlier in the catalog.
        for (const std::size_t limit : {fits - 1, fits / 2, fits / 10}) {
            IVParsedEntities wholeUpTo(limit);
            IVParsedEntities selectedUpTo(limit, IVParsedEntities::Scope::known);
            fill(parser, wholeUpTo, false);
            fill(parser, selectedUpTo, true);
            if (wholeUpTo.full()) {
                EXPECT_TRUE(selectedUpTo.mightBeFull()) << limit;
            }
        }
    }

    // An item whose every field was left out (a cell's label, its block unreadable) keeps its place.
    IVParsedEntities table(IVParsedEntities::kMaxByteLimit, IVParsedEntities::Scope::known);
    IVLeftOutFields label{9};
    // One skipped report of a 32-bit number, counted under its type. The counts by type stand in
    // for the values that were not delivered.
    label.reports[static_cast<std::size_t>(IVFieldType::int32)] = 1;
    table.leftOut(label);
    table.add(IVField{4, "INFO_FileSize", std::uint32_t(1), {}});
    ASSERT_EQ(table.itemCount(), 2u);
    // The item nobody delivered a field for comes first, as it did in the file. If it were left
    // out, uid 4 would move to its place.
    EXPECT_EQ(table.uid(0), 9u);
}

TEST(IVParsedEntities, ANameBufferReusedForAnotherNameGetsThatNamesNumber) {
    // Names are told apart by where their text lies first: a source that writes every name into one
    // buffer must still file each report under its own name.
    class OneBuffer final : public IVFieldSource {
    public:
        IVParseResult parse(IVFieldSink& sink) override {
            // The two names have ten characters each, so the replacements below stay in the same
            // memory. Address and length are then equal for different names, and comparing the
            // characters is what tells them apart.
            std::string buffer = "IPTC_Title";
            sink.parsedElement(1, buffer, 0, std::string_view("a title"));
            buffer.replace(0, buffer.size(), "IPTC_Event");
            sink.parsedElement(1, buffer, 0, std::string_view("an event"));
            // Back to the first name for another item, so a number remembered for this address has
            // to be corrected twice.
            buffer.replace(0, buffer.size(), "IPTC_Title");
            sink.parsedElement(2, buffer, 0, std::string_view("another title"));
            return succeeded();
        }
    };
    TestFolder folder;
    const fs::path path = folder.path() / "Buffer.ivc";
    writeFile(path, Bytes{});
    const auto reader = *IVCatalogHelper::make(path, {});
    ASSERT_TRUE(reader->Load(CatalogLoadingHint::standard,
                             [](const fs::path&) { return std::make_unique<OneBuffer>(); }));
    const IVParsedEntities& table = *reader->parsedEntities();
    EXPECT_EQ(table.value(0, "IPTC_Title"), IVFieldValue(std::string("a title")));
    // Events are gathered in a list even when there is a single one, while the title is a plain
    // text.
    EXPECT_EQ(table.value(0, "IPTC_Event"), IVFieldValue(std::vector<std::string>{"an event"}));
    EXPECT_EQ(table.value(1, "IPTC_Title"), IVFieldValue(std::string("another title")));
    EXPECT_FALSE(table.value(1, "IPTC_Event"));
}

TEST(IVParsedEntities, TheKnownFieldsReadAsViewsAgreeWithTheirDecodedValues) {
    const ScriptedCatalog scripted({
        textReport(1, "PATH_FileTree", "/Volumes/Disk/old.jpg"),
        textReport(1, "PATH_FileTree", "/Volumes/Disk/a.jpg"),
        textReport(1, "IPTC_People", "Ann"),
        {1, "IPTC_People", 1, std::int32_t(5), {}},
        textReport(1, "IPTC_People", "Bob"),
        textReport(1, "IPTC_People", "Cy"),
        textReport(1, "IPTC_Keyword", "sea"),
        {1, "IPTC_Event", 2, std::uint16_t(7), {}},
        {1, "INFO_FileSize", 3, std::uint32_t(1234), {}},
        {1, "INFO_CreationDate", 6, std::int32_t(0), {}},
        {1, "EXIF_CaptureDate", 4, IVRational{1, 2}, {}},
        textReport(1, "UF_02", "value"),
        textReport(1, "PATH_SetTree", "/A"),
        {1, "PATH_SetTree", 3, std::uint32_t(1), {}},
        textReport(2, "IPTC_Title", "nothing known"),
    });
    const IVParsedEntities& table = *scripted.reader->parsedEntities();
    // One object is used for all items on purpose of the check: item 2 has no known field, so
    // views left over from item 1 would show up there.
    IVKnownViews views;
    for (std::size_t item = 0; item < table.itemCount(); ++item) {
        const IVKnownFields decoded = table.knownFields(item);
        table.knownViews(item, views);
        // The decoded values serve as the yardstick. A view of a given form has to exist exactly
        // when the decoded value has that form, so a number in a text field must not be answered
        // as text.
        for (IVKnownField field = 0; field < iv_field::knownCount; ++field) {
            SCOPED_TRACE(::testing::Message() << "item " << item << ", field " << field);
            const auto& value = decoded[field];
            const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
            const auto* list = value ? std::get_if<std::vector<std::string>>(&*value) : nullptr;
            const auto* number = value ? std::get_if<std::uint32_t>(&*value) : nullptr;
            EXPECT_EQ(views.text(field), text ? std::optional<std::string_view>(*text) : std::nullopt);
            // Stops the test on a mismatch, since the lines below follow the pointer.
            ASSERT_EQ(views.list(field) != nullptr, list != nullptr);
            if (list) {
                EXPECT_EQ(std::vector<std::string>(views.list(field)->begin(), views.list(field)->end()),
                          *list);
            }
            EXPECT_EQ(views.uint32(field), number ? std::optional<std::uint32_t>(*number) : std::nullopt);
        }
    }
    // The cases above, by what they leave.
    table.knownViews(0, views);
    EXPECT_EQ(views.text(iv_field::fileTree), "/Volumes/Disk/a.jpg");
    // Reported with type 6, so the fixed text is stored and the date reads as a text. Code that
    // expects a number gets none from uint32.
    EXPECT_EQ(views.text(iv_field::creationDate), kIVOtherFieldText);
    EXPECT_FALSE(views.text(iv_field::captureDate));
    // The event came as a 16-bit number. The view does not widen it to 32 bits, nor is it a list.
    EXPECT_FALSE(views.uint32(iv_field::event));
    EXPECT_EQ(views.uint32(iv_field::fileSize), 1234u);
    // The number reported after "/A" replaced the list and no further path followed, so nothing is
    // left to list.
    EXPECT_FALSE(views.list(iv_field::setTree));
    ASSERT_TRUE(views.list(iv_field::people));
    // Bob and Cy; Ann was given up when the number came between.
    EXPECT_EQ(views.list(iv_field::people)->size(), 2u);
}

// MARK: The entity pass

TEST(IVCatalogHelperEntities, CatalogPathsAreClassedAndFiledUnderVolumes) {
    struct Case {
        const char* path;
        const char* folder; // "" for none
        int kind;           // 0 raw, 1 jpeg, 2 video, 3 other photo, 4 other asset
    };
    // The first component is taken as the volume unless it is "Volumes" as a whole, so VolumesX is
    // a volume of that name. Empty, "." and ".." components are dropped and not followed:
    // Disk/./sub//../r.jpg stays in sub, where resolving it would give Disk.
    const std::vector<Case> cases{
        {"Macintosh HD/Photos/a.JPG", "/Volumes/Macintosh HD/Photos", 1},
        {"/Macintosh HD/Photos/b.jpg", "/Volumes/Macintosh HD/Photos", 1},
        {"/Volumes/Disk/Clips/a.mov", "/Volumes/Disk/Clips", 2},
        {"Disk/x.DNG", "/Volumes/Disk", 0},
        {"Disk/y.cr2", "/Volumes/Disk", 0},
        {"Disk/n.txt", "", 4},
        {"Disk/noextension", "", 4},
        {"Disk/p.tif", "/Volumes/Disk", 3},
        {"VolumesX/q.jpg", "/Volumes/VolumesX", 1},
        {"Disk/./sub//../r.jpg", "/Volumes/Disk/sub", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        const ScriptedCatalog scripted(
            {textReport(1, "PATH_FileTree", test.path), {1, "INFO_FileSize", 3, std::uint32_t(10), {}}});
        auto& reader = *scripted.reader;
        const auto info = reader.getInfo();
        const std::array<std::int64_t, 5> counts{info.photoCount->rawMasterCount,
                                                 info.photoCount->jpegMasterCount,
                                                 info.videoCount->supportedVideoCount,
                                                 info.photoCount->otherMasterCount, reader.otherAssetCount()};
        // Checks the four other counters for zero as well, so an item filed under two kinds is
        // noticed.
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(counts[kind], kind == test.kind ? 1 : 0) << kind;
        const auto folders = test.kind == 2 ? reader.videoFolders() : reader.masterFolders();
        if (*test.folder)
            EXPECT_EQ(folders, std::vector<std::string>{test.folder});
        else
            EXPECT_TRUE(reader.masterFolders().empty() && reader.videoFolders().empty());
    }
}

TEST(IVCatalogHelperEntities, ItemsOfOneFolderAreClassedEachByItsOwnPath) {
    // The pass works a folder out once for a run of its items: the runs here change kind, end in
    // names that are no file names, and come back to a folder after another.
    const std::vector<std::string> paths{
        "Disk/F/a.jpg",  "Disk/F/b.MOV", "Disk/F/c.txt", "Disk/F/d.nef",  "Disk/F/..",     "Disk/F/e.png",
        "Disk/F2/g.jpg", "Disk/F",       "Disk/h.jpg",   "Volumes/i.jpg", "Volumes/j.jpg", "Disk/F/k.JPG",
    };
    std::vector<Report> reports;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto uid = static_cast<std::uint32_t>(i + 1);
        reports.push_back(textReport(uid, "PATH_FileTree", paths[i]));
        // The size equals the uid, so the total of 60 at the end stands for the eight photos and
        // shows if an item of another kind was added.
        reports.push_back({uid, "INFO_FileSize", 3, uid, {}});
    }
    const ScriptedCatalog scripted(reports);
    auto& reader = *scripted.reader;
    const auto info = reader.getInfo();
    EXPECT_EQ(info.photoCount->rawMasterCount, 1);
    EXPECT_EQ(info.photoCount->jpegMasterCount, 6);
    EXPECT_EQ(info.videoCount->supportedVideoCount, 1);
    EXPECT_EQ(info.photoCount->otherMasterCount, 1);
    EXPECT_EQ(reader.otherAssetCount(), 3);
    EXPECT_EQ(reader.masterFolders(),
              (std::vector<std::string>{"/Volumes", "/Volumes/Disk", "/Volumes/Disk/F", "/Volumes/Disk/F2"}));
    EXPECT_EQ(reader.videoFolders(), std::vector<std::string>{"/Volumes/Disk/F"});
    EXPECT_EQ(reader.masterFilesSize().referencedBytes, 1 + 4 + 6 + 7 + 9 + 10 + 11 + 12);
}

TEST(IVCatalogHelperEntities, DatesFallBackAndShareTheirTimelineEntries) {
    // Item 2 has an unreadable EXIF date and falls back to its creation date, the same second as
    // item 1, so they share an entry. Item 3 has a readable one. Item 4 has neither and does not
    // appear, which leaves two entries for four items.
    const ScriptedCatalog scripted({
        {1, "INFO_CreationDate", 3, std::uint32_t(2082844800), {}},
        textReport(2, "EXIF_CaptureDate", "not a date"),
        {2, "INFO_CreationDate", 3, std::uint32_t(2082844800), {}},
        textReport(3, "EXIF_CaptureDate", "2001:01:01 00:00:00"),
        textReport(4, "EXIF_CaptureDate", "bad"),
    });
    const auto dates = scripted.reader->getPhotoDates();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], CountOnDate(Date::since1970(0), 2));
    EXPECT_EQ(dates[1].count, 1);
    EXPECT_EQ(scripted.reader->getInfo().startDate, Date::since1970(0));
}

TEST(IVCatalogHelperEntities, ExifDatesReadByTheHourAgreeWithTheFormatter) {
    // Each text twice in a row (a burst's items share their second), and texts that differ from the
    // one before in their last digit or only in a character outside the digits.
    IVExifDateCache cache;
    // The minutes and seconds near 7 o'clock test reuse within an hour. In much of Europe, 02:30
    // does not exist on the March date and occurs twice on the October one. Minute 60, a one-digit
    // hour, a missing second and an empty text must give exactly what the formatter gives, whether
    // that is a date or nothing.
    for (const char* text :
         {"2004:05:06 07:08:09", "2004:05:06 07:08:09", "2004:05:06 07:08:08", "2004:05:06 07:59:59",
          "2004:05:06 07:00:00", "2021:03:28 02:30:00", "2021:10:31 02:30:00", "2004:05:06 7:08:09",
          "2004:05:06 07:60:00", "2004:05:06 07:60:00", "2004:05:06 07:08", "not a date", "", "",
          "1999:12:31 23:59:59", "1999:12:31x23:59:59"})
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(cache.read(text), meta_utilities::exifDate(text)) << text << " read " << again + 1;
}

TEST(IVCatalogHelperEntities, SetPathsMakeEveryLevelOnce) {
    const ScriptedCatalog scripted(
        {textReport(1, "PATH_SetTree", "/A/B"), textReport(2, "PATH_SetTree", "A/C"),
         textReport(3, "PATH_SetTree", "/Trips/2004/Paris/"), textReport(4, "PATH_SetTree", "///")});
    // The sets come in the order of their paths. Slashes at either end do not count, so
    // /Trips/2004/Paris/ makes three levels and "///" none; A is shared by the paths of items 1
    // and 2.
    const auto& sets = scripted.reader->sets();
    std::vector<std::string> keys;
    for (const auto& [key, set] : sets)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "A/B", "A/C", "Trips", "Trips/2004", "Trips/2004/Paris"}));
    EXPECT_EQ(sets.at("A/B")->parentUuid(), sets.at("A")->uuid());
    EXPECT_EQ(sets.at("Trips/2004/Paris")->parentUuid(), sets.at("Trips/2004")->uuid());
}

TEST(IVCatalogHelperEntities, OnlyRootsWithChildrenAndSixteenUserFieldsAreMade) {
    std::vector<Report> reports{textReport(1, "IPTC_People", "Ann")};
    // Definitions carry uid 0 because they belong to the catalog and not to an item. Twenty are
    // given, four more than are taken over.
    for (int i = 1; i <= 20; ++i)
        reports.push_back(textReport(0, "UF_Definition", "Field " + std::to_string(i)));
    // A value for the last field that is still made, to show that the limit includes number 16.
    reports.push_back(textReport(1, "UF_16", "last"));

    const auto memory = testing::catalogLogCapture();
    // Emptied before the catalog is loaded, so the lines counted below come from this load and not
    // from an earlier test.
    memory->clear();
    const ScriptedCatalog scripted(reports);

    const auto kwm = scripted.reader->keywordManager();
    EXPECT_TRUE(kwm->keyword(std::int64_t{1}));  // People
    EXPECT_TRUE(kwm->keyword(std::int64_t{3}));  // UserDefined
    EXPECT_FALSE(kwm->keyword(std::int64_t{0})); // no events
    EXPECT_FALSE(kwm->keyword(std::int64_t{2})); // no keywords
    // The names are numbered from 10 even though two of the four roots are not there, so ids do
    // not shift with the content of the catalog.
    EXPECT_EQ(kwm->keyword("Ann")->id(), 10);
    EXPECT_EQ(scripted.reader->customFields().size(), 16u);
    EXPECT_TRUE(kwm->keyword("UF_16") && kwm->keyword("UF_16/last"));
    EXPECT_FALSE(kwm->keyword("UF_17"));
    std::size_t lines = 0;
    for (const std::string& line : memory->messages())
        lines += line.find("defines 20 user fields") != std::string::npos;
    // Logged once for the catalog, with the number it defines, and not once for each field that is
    // passed over.
    EXPECT_EQ(lines, 1u);
}

TEST(IVCatalogHelperEntities, VersionsJoinTheirSetsByThePathWithoutLeadingSlashes) {
    const auto memory = testing::catalogLogCapture();
    memory->clear();
    // The first three paths differ in their leading slashes alone and mean one set, so the version
    // is to join it once. The fourth keeps its trailing slash when the set is looked up, finds
    // none under that name and is logged.
    const ScriptedCatalog scripted(
        {textReport(1, "PATH_FileTree", "Disk/a.jpg"), textReport(1, "PATH_SetTree", "Trips/2004"),
         textReport(1, "PATH_SetTree", "/Trips/2004"), textReport(1, "PATH_SetTree", "///Trips/2004"),
         textReport(1, "PATH_SetTree", "Trips/2004/")});
    // Building the masters is what makes the versions join their sets; before this call the set
    // has no members.
    const auto masters = scripted.reader->masters({});
    ASSERT_EQ(masters.size(), 1u);
    // A version's uuid is the MD5 of its master's uuid, so the member can be computed without
    // building the version.
    EXPECT_EQ(scripted.reader->sets().at("Trips/2004")->versionUuids(),
              std::vector<std::string>{md5Hex(masters[0]->uuid())});
    // An item joins the set its path names and not the levels above it.
    EXPECT_TRUE(scripted.reader->sets().at("Trips")->versionUuids().empty());
    std::size_t logged = 0;
    for (const std::string& line : memory->messages())
        logged +=
            line.find("iView Set='Trips/2004/' should exist for registering version.") != std::string::npos;
    EXPECT_EQ(logged, 1u);
    // Sets are albums and folders by their uuid, not by their path.
    const auto& set = *scripted.reader->sets().at("Trips/2004");
    // Compared as addresses: the album and the folder are the same object as the set, not copies
    // of it.
    EXPECT_EQ(scripted.reader->album(set.uuid()).get(), &set);
    EXPECT_EQ(scripted.reader->folder(set.uuid()).get(), &set);
    EXPECT_FALSE(scripted.reader->album("Trips/2004"));
    EXPECT_EQ(scripted.reader->isRootAlbum(set.uuid()), false);
    EXPECT_EQ(set.description(), "IView Media Set 2004");
}

// MARK: Masters

class RecordingTarget : public MasterTrigger {
public:
    // Notes the file name and the progress cut to one decimal, so 0.4 becomes "0.400000" and then
    // "0.4". The cut drops digits and does not round.
    void trigger(const std::shared_ptr<MasterDefinition>& object, double progress) override {
        events.push_back(object->fileName().value_or("?") + " " + std::to_string(progress).substr(0, 3));
    }
    void trigger(const CatalogReadError& error) override {
        events.push_back(error.code() == CatalogReadError::Code::inconsistentData ? "error" : "other error");
    }
    std::vector<std::string> events;
};

TEST(IVCatalogHelperMasters, TheTargetHearsErrorsAndMastersInTableOrderOnce) {
    // Five records, so the progress is the position divided by 5: 2/5 for a.jpg and 4/5 for b.png.
    // The text file and the item without a path give an error each; the video is passed over in
    // silence, because the video listing takes care of it.
    const ScriptedCatalog scripted({
        textReport(1, "PATH_FileTree", "Disk/n.txt"),
        textReport(2, "PATH_FileTree", "Disk/a.jpg"),
        {3, "INFO_FileSize", 3, std::uint32_t(1), {}}, // no path
        textReport(4, "PATH_FileTree", "Disk/b.png"),
        textReport(5, "PATH_FileTree", "Disk/clip.mov"), // a video: no error
    });
    auto target = std::make_shared<RecordingTarget>();
    // Has to come before the first listing. The events are sent while the masters are built, and a
    // target set later would hear nothing of it.
    scripted.reader->setTarget(target);
    const auto ids = scripted.reader->masterIds();
    EXPECT_FALSE(scripted.reader->master(*ids.begin())); // not built by the ids
    EXPECT_EQ(scripted.reader->masters({}).size(), 2u);
    EXPECT_EQ(target->events, (std::vector<std::string>{"error", "a.jpg 0.4", "error", "b.png 0.8"}));
    EXPECT_EQ(scripted.reader->masters({}).size(), 2u);
    // The second listing answers from what was built and sends nothing again.
    EXPECT_EQ(target->events.size(), 4u);
    std::set<std::string> built;
    for (const auto& master : scripted.reader->masters({}))
        built.insert(master->uuid());
    // The ids can be asked for before the masters exist, so they have to name exactly those that
    // are built later, without the text file and the item that has no path.
    EXPECT_EQ(built, ids);
    EXPECT_EQ(*ids.begin() == scripted.reader->uuid(2) || *ids.begin() == scripted.reader->uuid(4), true);
}

TEST(IVCatalogHelperMasters, RootFoldersMatchWholeComponents) {
    const ScriptedCatalog scripted({});
    // A catalog without items has no roots, so no path belongs to one.
    EXPECT_FALSE(scripted.reader->masterRootFolder("/Volumes/AB/x.jpg"));
    // The roots of a catalog with two folders on each of two volumes.
    const ScriptedCatalog two(
        {textReport(1, "PATH_FileTree", "A/x/1.jpg"), textReport(2, "PATH_FileTree", "A/y/2.jpg"),
         textReport(3, "PATH_FileTree", "AB/x/3.jpg"), textReport(4, "PATH_FileTree", "AB/y/4.jpg")});
    EXPECT_EQ(paths(two.reader->masterRootFolders()),
              (std::vector<std::string>{"/Volumes/A", "/Volumes/AB"}));
    EXPECT_EQ(two.reader->masterRootFolder("/Volumes/AB/x.jpg"), "/Volumes/AB");
    EXPECT_EQ(two.reader->masterRootFolder("/Volumes/A/x.jpg"), "/Volumes/A");
    EXPECT_FALSE(two.reader->masterRootFolder("/Volumes/ABC/x.jpg"));
}

TEST(IVCatalogHelperMasters, MastersJoinTheirSetsOnceAndVersionsAreTheirHashes) {
    const CatalogOnDisk disk(tenItems());
    const auto reader = disk.loaded();
    const auto masters = reader->masters({});
    ASSERT_EQ(masters.size(), 6u);
    const auto a = reader->master(reader->uuid(1));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->masterPath(), disk.local("Trips/a.jpg"));
    // Stored with the "/Volumes" prefix, yet it ends in the same local folder as a.jpg.
    EXPECT_EQ(reader->master(reader->uuid(2))->masterPath(), disk.local("Trips/B.JPG"));
    const std::string versionOfA = md5Hex(reader->uuid(1));
    // Two trees name this set for item 1, and the version is in it once.
    EXPECT_EQ(reader->sets().at("A/B")->versionUuids(), std::vector<std::string>{versionOfA});
    // The video of A/C joins by its version's uuid (its own) once the videos are listed.
    reader->videos({});
    const std::vector<std::string> members = reader->sets().at("A/C")->versionUuids();
    // The photo is entered by the hash of its uuid, the video by its uuid itself. They are
    // compared as sets because the order of joining is not what is tested.
    EXPECT_EQ(std::set<std::string>(members.begin(), members.end()),
              (std::set<std::string>{md5Hex(reader->uuid(3)), reader->uuid(5)}));

    // Versions: one per master, keyed and identified by the master's hash.
    const auto before = reader->versions(*a);
    ASSERT_TRUE(before && before->size() == 1u);
    EXPECT_EQ((*before)[0]->uuid(), versionOfA);
    EXPECT_FALSE(reader->version(versionOfA)); // made, not stored
    // This question builds the table of versions, so from here on lookups by id succeed.
    const auto ids = reader->versionIds();
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_TRUE(ids.count(versionOfA));
    EXPECT_TRUE(reader->hasVersion(versionOfA));
    EXPECT_FALSE(reader->hasVersion("not a version"));
    const auto version = reader->version(versionOfA);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->masterUuid(), a->uuid());
    const auto* flags = dynamic_cast<const HasFlags*>(version.get());
    ASSERT_TRUE(flags);
    // The item's label 4 comes back as brown.
    EXPECT_EQ(flags->colorTag(), PhotoColorTag::brown);

    // Keywords of the version: keywords, events, people, then the user-field value.
    const auto keywords = reader->keywords(*version);
    ASSERT_TRUE(keywords);
    std::vector<std::string> uuids;
    for (const auto& keyword : *keywords)
        uuids.push_back(keyword.uuid());
    // Within a group the order is that of the item, harbour before dawn, unlike the numbering of
    // the keywords by name.
    EXPECT_EQ(uuids, (std::vector<std::string>{"harbour", "dawn", "Regatta", "Ann", "UF_02/x"}));
}

TEST(IVCatalogHelperMasters, IncrementalVersionsAreStoredAndOtherReadersMastersGetNone) {
    const ScriptedCatalog scripted({textReport(1, "PATH_FileTree", "Disk/a.jpg")});
    auto& reader = *scripted.reader;
    const auto master = reader.masters({}).front();
    // Unlike versions() for a master, this call stores what it makes. Asking again gives the same
    // object, and the count of masters handled stays at 1.
    const auto made = reader.incrementalVersion(*master);
    ASSERT_TRUE(made);
    EXPECT_EQ(reader.version(made->uuid()), made);
    EXPECT_EQ(reader.incrementalVersion(*master), made);
    EXPECT_EQ(reader.incrementalMasterCount(), 1);

    const ScriptedCatalog other({textReport(1, "PATH_FileTree", "Disk/b.jpg")});
    const auto foreign = other.reader->masters({}).front();
    // A master of a foreign class. The reader needs its own kind to make a version, and answers
    // this one with nothing instead of failing.
    struct Plain : MasterDefinition {
        std::string uuid() const override { return "p"; }
        std::optional<std::string> fileName() const override { return "p.jpg"; }
        std::optional<std::string> masterPath() const override { return "/p.jpg"; }
        bool isTrulyRaw() const override { return false; }
    } plain;
    EXPECT_FALSE(reader.incrementalVersion(plain));
    EXPECT_FALSE(reader.versions(plain));
    EXPECT_TRUE(reader.incrementalVersion(*foreign)); // an iView master of another catalog is still one
}

TEST(IVCatalogHelperMasters, ACancelledFirstVersionBuildLeavesTheTableUnset) {
    const ScriptedCatalog scripted({textReport(1, "PATH_FileTree", "Disk/a.jpg")});
    struct Cancelled : HasCancellation {
        bool isCancelled() const override { return true; }
    };
    // Cancelled from the start, so the build is given up and an empty list comes back. That list
    // must not be remembered as the finished table.
    EXPECT_TRUE(scripted.reader->versions(std::make_shared<Cancelled>()).empty());
    // The second request has no cancellation and has to build from the beginning; the one version
    // shows that it did.
    EXPECT_TRUE(scripted.reader->versions(CancellationRef()).size() == 1u);
}

// MARK: Videos

TEST(IVCatalogHelperVideos, VideoVersionsShareTheVideosUuidAndAreKeyedByItsHash) {
    const CatalogOnDisk disk(tenItems());
    const auto reader = disk.loaded();
    const auto videos = reader->videos({});
    ASSERT_EQ(videos.size(), 2u);
    const auto video = reader->video(reader->uuid(5));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->videoPath(), disk.local("Clips/e.MOV"));
    // The stored 125 counts tenths of a second.
    EXPECT_EQ(*video->duration(), 12.5);

    // Made for this one video and not stored, as with the versions of a master.
    const auto unstored = reader->videoVersions(*video);
    ASSERT_TRUE(unstored && unstored->size() == 1u);
    EXPECT_EQ((*unstored)[0]->uuid(), video->uuid());

    // The table of video versions is keyed by the hash of the video's uuid, while the version
    // itself carries the plain uuid. The two lookups below show the difference: the hash finds the
    // version, the version's own uuid does not.
    const auto keys = reader->videoVersionIds();
    EXPECT_EQ(keys, (std::set<std::string>{md5Hex(reader->uuid(5)), md5Hex(reader->uuid(9))}));
    const auto version = reader->videoVersion(md5Hex(video->uuid()));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->uuid(), video->uuid());
    EXPECT_FALSE(reader->videoVersion(video->uuid()));
    EXPECT_EQ(dynamic_cast<const HasFlags&>(*version).colorTag(), PhotoColorTag::green);
    EXPECT_EQ(reader->videoIds(), (std::set<std::string>{reader->uuid(5), reader->uuid(9)}));
}

TEST(IVCatalogHelperVideos, VersionsAndVideoVersionsMayBeAskedForFromSeveralThreads) {
    const CatalogOnDisk disk(tenItems());
    const auto reader = disk.loaded();
    // Holds the four threads back until the last one has arrived, so that their first calls, which
    // build the tables, fall together.
    std::latch start(4);
    std::vector<std::thread> threads;
    // A place for each thread, so they write without a lock. The results are read after the joins,
    // which make the writes visible.
    std::array<std::size_t, 4> counts{};
    for (std::size_t i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Threads 0 and 2 ask for versions, 1 and 3 for video versions, so each table is built
            // under competition from its own kind and from the other.
            if (i % 2 == 0) {
                counts[i] = reader->versions(CancellationRef()).size();
                reader->albums();
            } else {
                counts[i] = reader->videoVersions(CancellationRef()).size();
                // Reads the members of the set that photos and videos both join, while another
                // thread may be adding to it. The result depends on timing and is not checked; the
                // point is that the access itself holds up.
                reader->sets().at("A/C")->versionUuids();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Whichever thread built a table, the two that asked for it see it complete: six versions and
    // two video versions.
    EXPECT_EQ(counts, (std::array<std::size_t, 4>{6, 2, 6, 2}));
}

} // namespace
} // namespace quor
