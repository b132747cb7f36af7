/*
 * Checks the model's counts and tags, the objects a report is built from, the helper that walks
 * album trees, and the queries a reader answers from what it holds. The reader tests fill fake
 * masters, versions, videos or folders with the fields a query reads, then compare the answers,
 * often as lists, so that order counts too. Expected report texts depend on the process-wide
 * localization table, which is emptied first. The offline-folder tests combine real temporary
 * directories with made-up volume states, so that a missing folder and a missing disk can be told
 * apart.
 */
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "catalog-library/Catalogs/ReaderBase/OrganizableHelper.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "platform/tests/FakeFileLookup.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace quor::testing;

TEST(CatalogCounts, totalsAndDictionaries) {
    CatalogPhotoCount photos{10, 5, 1, 3, 7};
    EXPECT_EQ(photos.totalMasterCount(), 13); // each of the 3 raw + JPEG pairs is one master
    // 1 + 1 + 0 - 3 would be -1; the total stops at zero, so a caller is not handed a negative
    // count.
    EXPECT_EQ((CatalogPhotoCount{1, 1, 0, 3, 2}).totalMasterCount(), 0) << "a damaged summary counts none";
    // The dictionary keeps the plain sum.
    EXPECT_EQ(photos.jsonDictionary()[0], (std::pair<std::string, std::int64_t>("masterCount", 16)));
    EXPECT_EQ(CatalogVideoCount{}.jsonDictionary()[0],
              (std::pair<std::string, std::int64_t>("masterVideoCount", 0)));
    // An unknown number and an unknown name are treated differently: 11 gives nothing, while the
    // name gray falls back to unset.
    EXPECT_EQ(photo_color_tag::fromRawValue(-1), PhotoColorTag::unset);
    EXPECT_EQ(photo_color_tag::fromRawValue(10), PhotoColorTag::brown);
    EXPECT_EQ(photo_color_tag::fromRawValue(11), std::nullopt);
    EXPECT_EQ(photo_color_tag::fromName(std::string("Red")), PhotoColorTag::red);
    EXPECT_EQ(photo_color_tag::fromName(std::string("gray")), PhotoColorTag::unset);
    EXPECT_EQ(photo_status_flag::fromRawValue(2), std::nullopt);
    EXPECT_EQ(color(PhotoColorTag::clear), std::nullopt);
    setLocalizationTable({});
    EXPECT_EQ(photo_metadata::ratingText(3), "\u272A\u272A\u272A");
    EXPECT_EQ(photo_metadata::ratingText(0), "");
    EXPECT_EQ(photo_metadata::ratingText(1000000), "\u272A\u272A\u272A\u272A\u272A"); // clamped to the scale
    EXPECT_EQ(photo_metadata::ratingText(std::nullopt), "Unrated");
}

TEST(CatalogObjectProxy, reportTexts) {
    setLocalizationTable({});
    auto master = CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "IMG_1.CR2");
    // The file keeps the master's name as its text, while the path takes part in equality: the
    // same master at /p and at /q makes two different objects.
    auto file = CatalogObjectProxy::fileOnDisk(master, "/p/IMG_1.CR2");
    EXPECT_EQ(file.objectText(), "IMG_1.CR2");
    EXPECT_EQ(file.objectTypeText(), "File on disk");
    EXPECT_FALSE(file == CatalogObjectProxy::fileOnDisk(master, "/q/IMG_1.CR2"));
    EXPECT_TRUE(file == CatalogObjectProxy::fileOnDisk(master, "/p/IMG_1.CR2"));
    // A failed step is told by what it wrote, never by the task's own name, which it keeps.
    const struct {
        CatalogObjectProxy proxy;
        std::string type, object, failure;
    } failedSteps[] = {
        {CatalogObjectProxy::taskError("Copy", "failed"), "Conversion step", "",
         "A step of the conversion failed: failed"},
        {CatalogObjectProxy::taskError("Copy", "no space", "IMG_1.CR2"), "Conversion step", "IMG_1.CR2",
         "A step of the conversion failed for 'IMG_1.CR2': no space"},
        {CatalogObjectProxy::taskError("CopyTask", "no space", "IMG_1.CR2", TaskSubject::Kind::fileCopy),
         "File", "IMG_1.CR2", "The file 'IMG_1.CR2' could not be copied: no space"},
        {CatalogObjectProxy::taskError("AlbumTask", "refused", "Lossy Conversion", TaskSubject::Kind::album),
         "Album", "Lossy Conversion", "The album 'Lossy Conversion' could not be written: refused"},
        {CatalogObjectProxy::taskError("KeywordTask", "refused", "", TaskSubject::Kind::keywords), "Keywords",
         "", "The keywords could not be written: refused"},
        {CatalogObjectProxy::taskError("KeywordTask", "refused", "a.jpg", TaskSubject::Kind::keywords),
         "Keywords", "a.jpg", "The keywords of 'a.jpg' could not be written: refused"},
        // Formats in a name or a reason are text.
        {CatalogObjectProxy::taskError("AlbumTask", "%2$@ %@", "%1$@", TaskSubject::Kind::album), "Album",
         "%1$@", "The album '%1$@' could not be written: %2$@ %@"},
        {CatalogObjectProxy::named(CatalogObjectProxy::Kind::task, "LRCollectionCreationTask"),
         "Conversion step", "", "A step of the conversion failed: the reason is not known"},
    };
    // The subject kind chooses the sentence and the object name fills it; with an empty name a
    // shorter sentence is used. Percent signs in a name or reason must come through untouched, so
    // inserted text may not be scanned again for placeholders.
    for (const auto& step : failedSteps) {
        SCOPED_TRACE(step.failure);
        EXPECT_EQ(step.proxy.objectTypeText(), step.type);
        EXPECT_EQ(step.proxy.objectText(), step.object);
        EXPECT_EQ(step.proxy.failureText(), step.failure);
    }
    EXPECT_EQ(failedSteps[2].proxy.name(), "CopyTask");
    // Row 2 is the failed file copy. Leaving out the subject kind makes an unequal object although
    // the other three arguments agree, so the kind is part of equality.
    EXPECT_FALSE(failedSteps[2].proxy == CatalogObjectProxy::taskError("CopyTask", "no space", "IMG_1.CR2"));
    EXPECT_EQ(file.failureText(), "");
    // 2021-01-01 12:00:00.250 UTC
    auto session = CatalogObjectProxy::importSession(Date::since1970(1609502400.25));
    EXPECT_EQ(session.objectText(), "Import 2021-01-01T12:00:00.250Z");
    EXPECT_EQ(catalog_object_type::key(CatalogObjectType::keyword), "CatalogObjectType.Keyword");
}

// Two photos of one name are two objects: the report's object of an entity carries its identity, its
// file on disk has it too, and an object filed by name alone is neither of them.
TEST(CatalogObjectProxy, anEntitysObjectIsKnownByItsIdentity) {
    using Proxy = CatalogObjectProxy;
    FakeMaster first("A", "IMG_0001.HEIC");
    FakeMaster second("B", "IMG_0001.HEIC");
    // The video shares the identifier A with the first master, so an identity needs the sort of
    // entity beside the identifier to keep the two apart.
    FakeVideo clip("A");
    clip._videoPath = "/Card/IMG_0001.HEIC";
    const Proxy ofFirst = Proxy::of(first);
    EXPECT_EQ(ofFirst.kind(), Proxy::Kind::master);
    EXPECT_EQ(ofFirst.name(), "IMG_0001.HEIC");
    EXPECT_EQ(ofFirst.identity(), (SourceIdentity{SourceIdentity::Of::master, "A"}));
    EXPECT_EQ(Proxy::of(clip).identity(), (SourceIdentity{SourceIdentity::Of::video, "A"}));
    EXPECT_EQ(Proxy::fileOnDisk(ofFirst, "/Card/IMG_0001.HEIC").identity(), ofFirst.identity());

    const Proxy byName = Proxy::named(Proxy::Kind::master, "IMG_0001.HEIC");
    EXPECT_EQ(byName.identity(), std::nullopt);
    // Names or paths agree within a pair. What separates the sides is, in turn, identifier A
    // against B, an identity against none, a video's A against a master's A, and, for the two
    // files at /p, the master they belong to.
    const std::pair<Proxy, Proxy> distinct[] = {
        {ofFirst, Proxy::of(second)},
        {ofFirst, byName},
        {Proxy::of(clip),
         Proxy::named(Proxy::Kind::videoMaster, "IMG_0001.HEIC", {SourceIdentity::Of::master, "A"})},
        {Proxy::fileOnDisk(ofFirst, "/p"), Proxy::fileOnDisk(Proxy::of(second), "/p")},
    };
    for (const auto& [one, other] : distinct) {
        EXPECT_FALSE(one == other) << one.name();
        // Unequal objects may in general share a hash, so this asks more than equality does: it
        // shows that the identity enters the hash for these pairs.
        EXPECT_NE(one.hash(), other.hash()) << one.name();
    }
    EXPECT_TRUE(ofFirst == Proxy::of(first));
    EXPECT_EQ(ofFirst.hash(), Proxy::of(first).hash());
}

TEST(OrganizableHelper, ancestorsChildrenAndCycles) {
    OrganizableHelper helper;
    auto a = std::make_shared<FakeOrganizable>("A", std::nullopt, "a");
    auto b = std::make_shared<FakeOrganizable>("B", "A", "b");
    auto c = std::make_shared<FakeOrganizable>("C", "B", "c");
    // X and Y name each other as parent, so a walk upwards from either has no natural end.
    auto x = std::make_shared<FakeOrganizable>("X", "Y", "x");
    auto y = std::make_shared<FakeOrganizable>("Y", "X", "y");
    for (auto& item : {a, b, c, x, y})
        helper.registerItem(item);

    auto names = [](const std::vector<std::shared_ptr<Organizable>>& items) {
        std::vector<std::string> result;
        for (auto& i : items)
            result.push_back(i->uuid());
        return result;
    };
    // The list runs from the root down to the item. The flag decides whether the item itself
    // closes the list: with false, as for the path of c below, C is left off.
    EXPECT_EQ(names(helper.ancestors("C", true)), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(names(helper.ancestors("A", true)), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(helper.ancestors("nope", true).empty());
    EXPECT_EQ(names(helper.ancestors("X", false)), (std::vector<std::string>{"Y"})); // the cycle ends
    EXPECT_TRUE(helper.hasChildren(*a));
    EXPECT_FALSE(helper.hasChildren(*c));
    EXPECT_EQ(helper.root(), a);
    EXPECT_EQ(names(c->path(&helper, false)), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(c->path(nullptr, true).empty());
}

TEST(ReaderQueries, derivedFromTheCapabilities) {
    auto reader = std::make_shared<FakeFullReader>();
    auto m1 = std::make_shared<FakeMaster>("m1", "IMG_1.jpg");
    auto m2 = std::make_shared<FakeMaster>("m2");
    reader->_masters = {m1, m2};
    // Both versions of m1 are built with the same flag. The queries below settle on v1, which
    // comes first in the reader's list, and return one identifier for m1, not two.
    auto v1 = std::make_shared<FakeVersion>("v1", "m1", true);
    auto v2 = std::make_shared<FakeVersion>("v2", "m1", true);
    auto edited = std::make_shared<FakeAdjustmentStack>();
    edited->any = true;
    v1->_adjustments = edited;
    v2->_versionName = "Print";
    v2->_thumbnailPath = "/t.jpg";
    reader->_versions = {v1, v2};
    auto video = std::make_shared<FakeVideo>("vid");
    video->_fileSize = 100;
    // Sizes are summed apart by whether the file is a reference: the 100 of this video and the 7
    // of the next land in separate fields.
    video->_fileIsReference = true;
    video->_videoPath = "/v/clip.mov";
    auto managed = std::make_shared<FakeVideo>("vid2");
    managed->_fileSize = 7;
    reader->_videos = {video, managed};

    EXPECT_EQ(reader->masterVersion(*m1), v1);
    EXPECT_EQ(reader->masterVersion(*m2), nullptr);
    // The flag makes the search ignore the extension: IMG_1.png finds IMG_1.jpg with it and
    // nothing without it.
    EXPECT_EQ(reader->mastersNamed("IMG_1.png", true).size(), 1u);
    EXPECT_TRUE(reader->mastersNamed("IMG_1.png", false).empty());
    EXPECT_EQ(reader->uneditedVersions(*m1), (HasVersions::Versions{v2}));
    EXPECT_EQ(reader->versionsWithPreview(*m1), (HasVersions::Versions{v2}));
    // No master of that name gives an empty optional, while a master that is found but has no
    // version of the wanted name gives an empty list. Callers can tell the two apart.
    EXPECT_EQ(reader->versionsOfMastersNamed("nothing", false, "Print"), std::nullopt);
    EXPECT_EQ(reader->versionsOfMastersNamed("IMG_1.jpg", false, "Other")->size(), 0u);
    EXPECT_EQ(reader->videoFilesSize(), (FilesSize{100, 7, false}));
    EXPECT_EQ(reader->videosWithFileNamed("clip", true).size(), 1u);
    EXPECT_EQ(reader->masterVersionUuids(), (std::set<std::string>{"v1"}));
    EXPECT_EQ(std::make_shared<FakeFullReader>()->videoFilesSize(), (FilesSize{0, 0, false}));

    // The second album has the name of its parent: a search by name finds both, but the root set
    // holds a1 alone.
    reader->_albums = {std::make_shared<FakeOrganizable>("a1", std::nullopt, "Trips"),
                       std::make_shared<FakeOrganizable>("a2", "a1", "Trips")};
    reader->_folders = {std::make_shared<FakeOrganizable>("f1", std::nullopt, "2020")};
    EXPECT_EQ(reader->rootAlbumIds(), (std::set<std::string>{"a1"}));
    EXPECT_EQ(reader->albumsNamed("Trips").size(), 2u);
    EXPECT_EQ(reader->organizationFoldersNamed("2020").size(), 1u);
}

TEST(ReaderQueries, offlineMasterRootFolders) {
    TestFolder folder;
    auto present = folder.makeDirectory("present");
    // A plain file stands where a folder is expected, so its path is reported like a missing one.
    auto file = folder.makeFile("file");
    auto reader = std::make_shared<FakeMastersReader>();
    EXPECT_TRUE(reader->offlineMasterRootFolders(true).empty());
    const std::string onMountedVolume = (folder.path() / "deleted").string();
    const std::string onUnmountedVolume = "/media/someone/Backup/Pictures";
    reader->rootFolderPaths =
        std::vector<std::string>{present.string(), file.string(), onMountedVolume, onUnmountedVolume};

    EXPECT_EQ(reader->offlineMasterRootFolders(false),
              (std::vector<std::string>{file.string(), onMountedVolume, onUnmountedVolume}));
    // Answers whether the volume of a path is online, with an empty optional for not known. When
    // the first argument is true, a missing folder on an offline volume is left out, so the Backup
    // path drops out and the deleted folder stays.
    VolumeOnlineQuery volumes = [&](const std::filesystem::path& path) -> std::optional<bool> {
        return path.string() != onUnmountedVolume;
    };
    EXPECT_EQ(reader->offlineMasterRootFolders(true, volumes),
              (std::vector<std::string>{file.string(), onMountedVolume}));
    // A volume that cannot be told is reported.
    EXPECT_EQ(reader->offlineMasterRootFolders(true).size(), 3u);
}

TEST(ReaderQueries, offlineMasterRootFoldersOfMacVolumePaths) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    // A catalog made on a Mac names its folders "/Volumes/<name>/…"; here the disk named Photos is
    // mounted elsewhere, and the disk named Backup is not mounted at all.
    TestFolder folder;
    // The volume's name, not its mount point, links it to the Mac path: /Volumes/Photos/2020
    // corresponds to the folder 2020 beneath this directory, while /Volumes/Photos/gone has no
    // counterpart there.
    const auto mountPoint = folder.makeDirectory("Photos");
    folder.makeDirectory("Photos/2020");
    FakeVolumeProvider provider;
    provider.volumes = {FakeVolumeProvider::volume("/", "Root"),
                        FakeVolumeProvider::volume(mountPoint.string(), "Photos")};
    provider.existingFiles = {"/", mountPoint.generic_string()};
    auto reader = std::make_shared<FakeMastersReader>();
    reader->rootFolderPaths = std::vector<std::string>{"/Volumes/Photos/2020", "/Volumes/Photos/gone",
                                                       "/Volumes/Backup/2019", "/Users/ann/Pictures"};

    // The Mac's start-up disk is an offline volume here, like Backup.
    EXPECT_EQ(reader->offlineMasterRootFolders(true, provider),
              (std::vector<std::string>{"/Volumes/Photos/gone"}));
    // With false the state of the volume no longer matters: three of the four paths are listed, in
    // their Mac spelling and in the order given.
    EXPECT_EQ(
        reader->offlineMasterRootFolders(false, provider),
        (std::vector<std::string>{"/Volumes/Photos/gone", "/Volumes/Backup/2019", "/Users/ann/Pictures"}));
}

TEST(ReaderQueries, offlineMasterRootFoldersFindTheOtherUnicodeNormalForm) {
    // "Été" stored composed is found decomposed on disk, and the other way round.
    TestFolder folder;
    // E followed by U+0301 and the single character U+00C9 look alike but differ as bytes. Each
    // folder is made in one form and asked for in the other, which a byte-by-byte lookup would
    // miss.
    folder.makeDirectory("E\u0301te\u0301");
    folder.makeDirectory("\u00c9cole");
    auto reader = std::make_shared<FakeMastersReader>();
    const std::string composed = (folder.path() / "\u00c9t\u00e9").string();
    const std::string decomposed = (folder.path() / "E\u0301cole").string();
    const std::string missing = (folder.path() / "\u00c9t\u00e9s").string();
    reader->rootFolderPaths = std::vector<std::string>{composed, decomposed, missing};
    EXPECT_EQ(reader->offlineMasterRootFolders(false), (std::vector<std::string>{missing}));
}

// A photo is named by the name its photographer gave it, wherever the source keeps its file, and so
// is the second file of its pair: the first's stem with its own extension.
TEST(CatalogEntities, aPhotoAndTheOtherFileOfItsPairAreNamedAsThePhotographerKnowsThem) {
    struct PairedMaster : FakeMaster {
        using FakeMaster::FakeMaster;
        std::optional<std::string> paired;
        std::optional<std::string> pairedFilePath() const override { return paired; }
    };
    struct Case {
        const char* name;
        std::optional<std::string> fileName;
        std::optional<std::string> original;
        std::optional<std::string> paired;
        std::string description;
        std::optional<std::string> pairedName;
    };
    const std::string code = "1EB2B765-0765-43BA-A90C-0D0580E6172C";
    // The description takes the original name first, then the file name, then the identifier. The
    // paired name joins the description's stem with the extension of the second path, so
    // IMG_1994.JPG and a .cr2 file give IMG_1994.cr2. Just the last extension is cut, which keeps
    // trip.day.1 whole, and Sunset, having none, is used as it is.
    const std::vector<Case> cases{
        {"a library's own name gives way to the original", code + ".jpeg", "Pumpkins3.jpg", std::nullopt,
         "Pumpkins3.jpg", std::nullopt},
        {"the raw half of a library's pair", code + ".jpeg", "IMG_1994.JPG", "/lib/A/" + code + ".cr2",
         "IMG_1994.JPG", "IMG_1994.cr2"},
        {"a file of its own name", "IMG_5000.CR2", std::nullopt, "/Pictures/IMG_5000.JPG", "IMG_5000.CR2",
         "IMG_5000.JPG"},
        {"a stem with dots keeps them", "trip.day.1.NEF", std::nullopt, "/p/trip.day.1.jpg", "trip.day.1.NEF",
         "trip.day.1.jpg"},
        {"an original without extension", code + ".heic", "Sunset", "/lib/" + code + ".dng", "Sunset",
         "Sunset.dng"},
        {"a second file without extension keeps its name", "IMG_1.CR2", std::nullopt, "/p/IMG_1", "IMG_1.CR2",
         "IMG_1"},
        {"no name at all", std::nullopt, std::nullopt, std::nullopt, "Master(uuid:M", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PairedMaster master("M", c.fileName);
        master._originalFileName = c.original;
        master.paired = c.paired;
        EXPECT_EQ(master.defaultDescription(), c.description);
        EXPECT_EQ(master.pairedFileName(), c.pairedName);
    }
    struct NamedVideo : FakeVideo {
        using FakeVideo::FakeVideo;
        std::optional<std::string> original;
        std::optional<std::string> originalFileName() const override { return original; }
    };
    NamedVideo video("V");
    // Without an original name a video is described by the last part of its path, and with neither
    // by its identifier.
    video._videoPath = "/lib/" + code + ".mov";
    EXPECT_EQ(video.defaultDescription(), code + ".mov");
    video.original = "wedding.mov";
    EXPECT_EQ(video.defaultDescription(), "wedding.mov");
    EXPECT_EQ(NamedVideo("W").defaultDescription(), "Master(uuid:W");
}

TEST(CatalogEntities, conveniences) {
    FakeMaster noName("U");
    EXPECT_EQ(noName.defaultDescription(), "Master(uuid:U");
    FakeMaster photos("P", "IMG.HEIC");
    photos._originalFileName = "Original.HEIC";
    EXPECT_EQ(photos.preferredFileName(), "Original.HEIC");
    EXPECT_EQ(FakeMaster("L", "L.CR2").preferredFileName(), "L.CR2");
    FakeVersion version("v", "m");
    version._pixelWidth = 6000;
    EXPECT_EQ(version.longEdge(), std::nullopt);
    // 450 degrees is a full turn and 90 more, but it is not reduced to 90: it counts as no
    // rotation, while 270 is recognised.
    version._rotation = 450;
    EXPECT_EQ(version.quarterTurn(), Rotation90::noRotation);
    version._rotation = 270;
    EXPECT_EQ(version.quarterTurn(), Rotation90::rotation270);
}

} // namespace
} // namespace quor
