// RAW+JPEG pairs of Photos libraries. A Photos asset keeps a pair as one photo: the JPEG is its file,
// the raw file an alternate original beside it. Read: the real 13.0 and 10.15.7 libraries' three pairs
// and a library of our own making with managed and referenced pairs, each one master of both files.
// Written: that library into a folder tree, Capture One, Luminar AI and Photos, and the legacy paired
// library into Photos in both media modes, each with the options its destination's pane starts with:
// every file is carried, and the report names each second file.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"
#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Reads in binary mode, so that no byte is translated. A file that cannot be opened gives an empty
// string, not an error, so two missing files would compare as equal; check that a file exists
// where that matters.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The contents of every regular file below a folder.
std::multiset<std::string> contentsBelow(const fs::path& folder) {
    // A multiset keeps files of equal content as separate entries, where a set would fold them
    // into one.
    std::multiset<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            contents.insert(bytesOf(entry.path()));
    return contents;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The phrases counted in this file cannot overlap themselves, so for them the
// result is the plain number of mentions.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The two phrases by which the report tells what became of a pair's second file. The tests count
// them to see how many pairs a destination kept and how many it split, so a change of the report's
// wording has to be repeated here.
constexpr const char* kKeptTogether = "as the other file of its RAW+JPEG pair";
constexpr const char* kWrittenApart = "written as a photo of its own";

// A master of another class becomes a null entry, and of two masters with one uuid the later
// replaces the earlier. Tests that rely on the map therefore check its size or the entry before
// they use it.
std::map<std::string, std::shared_ptr<NewApplePhotosMasterDefinition>>
byUuid(const HasMasters::Masters& masters) {
    std::map<std::string, std::shared_ptr<NewApplePhotosMasterDefinition>> map;
    for (const auto& master : masters)
        map[master->uuid()] = std::dynamic_pointer_cast<NewApplePhotosMasterDefinition>(master);
    return map;
}

// Returns the first master of that original name, or null. With two photos of the same name the
// result depends on the order of the list, so the library with the name twin is checked by file
// contents instead.
std::shared_ptr<MasterDefinition> namedMaster(const HasMasters::Masters& masters, const std::string& name) {
    for (const auto& master : masters)
        if (master->originalFileName() == name)
            return master;
    return nullptr;
}

// MARK: The real libraries

TEST(PhotosPairs, TheRealLibrariesThreePairsAreOneMasterOfBothFilesEach) {
    struct Pair {
        const char* uuid;
        // The master's file and the paired one: a file name in the originals folder, or a full path.
        const char* master;
        const char* paired;
        bool raw;
        const char* originalName;
    };
    const Pair pairs[] = {
        {"A92D9C26-3A50-4197-9388-CB5F7DB9FA91", "A/A92D9C26-3A50-4197-9388-CB5F7DB9FA91.jpeg",
         "A/A92D9C26-3A50-4197-9388-CB5F7DB9FA91.cr2", false, "IMG_1994.JPG"},
        // The photo shows the raw file (ZORIGINALRESOURCECHOICE 1): it is the master.
        {"4D521201-92AC-43E5-8F7C-59BC41C37A96", "4/4D521201-92AC-43E5-8F7C-59BC41C37A96.cr2",
         "4/4D521201-92AC-43E5-8F7C-59BC41C37A96.jpeg", true, "IMG_1997.CR2"},
        // Referenced: the raw file's bookmark on the volume of the JPEG's.
        {"8E1D7BC9-9321-44F9-8CFB-4083F6B9232A", "/Users/rhet/Downloads/IMG_2000.JPG",
         "/Users/rhet/Downloads/IMG_2000.CR2", false, "IMG_2000.JPG"},
    };
    // 10.15.7 names the raw type by its type row, 13.0 by its compact code.
    for (const auto& [name, photos] : {std::pair{"Test-13.0.0", 14}, std::pair{"Test-10.15.7", 25}}) {
        SCOPED_TRACE(name);
        TestFolder folder;
        const auto library = copyRealPhotosLibrary(folder, name);
        auto reader = loadPhotosReader(library);
        ASSERT_TRUE(reader);
        // Paths are compared as text, so the folder goes through standardizedPath() first; without
        // it the same file could be spelled in two ways and the comparison would fail.
        const std::string originals = standardizedPath((library / "originals").string());
        // A leading slash marks a referenced file, whose path is taken as it stands. Other names
        // are looked up below the originals folder: "4/x.cr2" becomes
        // "<library>/originals/4/x.cr2".
        const auto place = [&](const std::string& file) {
            return file.front() == '/' ? file : originals + "/" + file;
        };
        const auto masters = byUuid(reader->masters(nullptr));
        std::size_t paired = 0;
        // Counted over the whole library, because the loop below looks at the three known uuids
        // alone and would not notice a photo that was wrongly given a second file.
        for (const auto& [uuid, master] : masters)
            paired += master->pairedFilePath() ? 1 : 0;
        EXPECT_EQ(paired, 3u);
        for (const auto& pair : pairs) {
            SCOPED_TRACE(pair.uuid);
            ASSERT_TRUE(masters.count(pair.uuid));
            const auto& master = masters.at(pair.uuid);
            EXPECT_EQ(master->masterPath(), place(pair.master));
            EXPECT_EQ(master->pairedFilePath(), place(pair.paired));
            EXPECT_EQ(master->isTrulyRaw(), pair.raw);
            EXPECT_EQ(master->originalFileName(), pair.originalName);
            // A pair has one version, not one for each file, and that version shows the same file
            // as its master. The raw flag has to agree on both levels.
            const auto versions = reader->versions(*master);
            ASSERT_TRUE(versions && versions->size() == 1);
            EXPECT_EQ(versions->front()->masterPath(), master->masterPath());
            EXPECT_EQ(versions->front()->hasRawMaster(), pair.raw);
        }
        // The raw master has the raw file's size, not the JPEG's.
        EXPECT_EQ(masters.at("4D521201-92AC-43E5-8F7C-59BC41C37A96")->fileSize, 15921433u);

        // One photo each, counted as a raw and a JPEG master.
        const auto info = reader->getInfo();
        ASSERT_TRUE(info.photoCount);
        EXPECT_EQ(info.photoCount->dualFormatMasterCount, 3);
        EXPECT_EQ(info.photoCount->rawMasterCount, 3);
        EXPECT_EQ(info.photoCount->jpegMasterCount, 3);
        // A pair adds one to the raw count and one to the JPEG count, yet the total takes it once.
        // That is why the total can equal the number of masters that were read.
        EXPECT_EQ(info.photoCount->totalMasterCount(), photos);
        EXPECT_EQ(static_cast<std::int64_t>(masters.size()), photos);
        EXPECT_TRUE(reader->readIssues().empty());
    }
}

// MARK: A library of our own

// A library with a managed pair whose photo shows its JPEG (the raw type named by its compact code),
// a managed pair whose photo shows its raw file (a NEF, whose code the library leaves out: found on
// disk), a pair referenced where it lies (both files bookmarked on one volume), a plain photo, and,
// when asked, a managed pair whose raw file is neither named nor there and a photo named as the first
// pair's JPEG, before it. Every file is there, each with bytes of its own.
struct PairedPhotosLibrary {
    fs::path library;
    // Lies outside the library; the third pair's files stay here and are reached through their
    // bookmarks.
    fs::path referenced;
    // Every file by its name as the photographer knows it.
    std::map<std::string, fs::path> files;
    // Kept with the library because its volume carries the identifier the library's volume row
    // names. A reader opened without it would look at the volumes of the machine that runs the
    // test.
    FakeVolumeProvider provider;
};

// Photos go by small numbers in this file: 1 to 3 are the pairs, 4 is the plain photo, 5 the pair
// without a raw file and 6 the photo that shares the first pair's name; 90 is the volume.
std::string uuid(int n) {
    return photosTestUuid(n);
}

PairedPhotosLibrary pairedPhotosLibrary(const TestFolder& folder, bool withUnplacedPair = false,
                                        bool withNameTwin = false) {
    PairedPhotosLibrary made;
    made.referenced = folder.path() / "refs";
    // The volume is mounted at "/" and has the identifier of the volume row added below, so a
    // bookmark relative to it resolves to the real place of the file in the test folder.
    made.provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID")};
    PhotosLibraryBuilder builder(folder.path(), emptyPhotosLibrary(), PhotosNumbering::ventura, "Paired");
    made.library = builder.library();
    const fs::path originals = made.library / "originals" / "0";
    const auto volume = builder.volume(uuid(90), "System", "ROOT-UUID");
    // Adds one asset with a stored size of 48 × 32, whatever the size of its file. The creation
    // times lie a few seconds apart and so fall into one month: in the year-and-month layout the
    // photos meet in one folder, where equal names collide.
    const auto photo = [&](int n, const std::string& directory, const std::string& fileName,
                           const std::string& original, PhotosLibraryBuilder::Values attributes = {}) {
        attributes.emplace_back("ZORIGINALFILENAME", original);
        attributes.emplace_back("ZORIGINALWIDTH", 48);
        attributes.emplace_back("ZORIGINALHEIGHT", 32);
        attributes.emplace_back("ZORIGINALORIENTATION", 1);
        return photosAsset(builder, uuid(n), directory, fileName,
                           {{"ZDATECREATED", 600000000.0 + n}, {"ZWIDTH", 48}, {"ZHEIGHT", 32}},
                           std::move(attributes));
    };
    const auto file = [&](const std::string& name, const fs::path& path) {
        // Entered before the image is written, because the width is taken from the number of
        // entries. In the plain library the JPEGs become 49, 51, 53 and 55 pixels wide, the raw
        // files taking the numbers between. Different widths give different bytes, and by its
        // bytes a file is later recognised in the output.
        made.files[name] = path;
        fs::create_directories(path.parent_path());
        if (file_kind::isJPEGFile(path.string()))
            EXPECT_TRUE(writePlaceholderImage(path, 48 + static_cast<int>(made.files.size()), 32));
        else
            std::ofstream(path) << "the raw file " << name;
    };

    if (withNameTwin) {
        // Another photo of the name of the first pair's JPEG, before it.
        photo(6, "0", uuid(6) + ".jpeg", "IMG_0001.JPG");
        // The key has a longer text because "IMG_0001.JPG" belongs to the first pair's JPEG; under
        // the same key one of the two files would drop out of the map and out of the checks.
        file("IMG_0001.JPG of another camera", originals / (uuid(6) + ".jpeg"));
    }
    const auto first = photo(1, "0", uuid(1) + ".jpeg", "IMG_0001.JPG");
    // The code 11 stands for the cr2 extension, so the reader can name the raw file without
    // looking into the folder.
    builder.rawAlternate(first.key, {{"ZCOMPACTUTI", "11"}, {"ZDATALENGTH", 20}});
    file("IMG_0001.JPG", originals / (uuid(1) + ".jpeg"));
    file("IMG_0001.CR2", originals / (uuid(1) + ".cr2"));

    const auto second = photo(2, "0", uuid(2) + ".jpeg", "IMG_0002.JPG", {{"ZORIGINALRESOURCECHOICE", 1}});
    // No type is given here. The reader has to find the file that has the same uuid as the JPEG
    // and learn from it that the extension is nef.
    builder.rawAlternate(second.key, {{"ZDATALENGTH", 20}});
    file("IMG_0002.JPG", originals / (uuid(2) + ".jpeg"));
    file("IMG_0002.NEF", originals / (uuid(2) + ".nef"));

    const auto third = photo(3, made.referenced.string(), "IMG_0003.JPG", "IMG_0003.JPG");
    builder.db().execute("UPDATE ZASSET SET ZSAVEDASSETTYPE = 10 WHERE Z_PK = ?", {third.key});
    // A bookmark holds a path relative to its volume. As the volume is "/", the leading slash is
    // taken off: "/tmp/t/refs" becomes "tmp/t/refs".
    const std::string onVolume = made.referenced.relative_path().string();
    builder.bookmark(builder.primaryResource(third.key, {{"ZFILESYSTEMVOLUME", volume}}),
                     onVolume + "/IMG_0003.JPG");
    builder.bookmark(builder.rawAlternate(third.key, {{"ZCOMPACTUTI", "11"}, {"ZFILESYSTEMVOLUME", volume}}),
                     onVolume + "/IMG_0003.CR2");
    file("IMG_0003.JPG", made.referenced / "IMG_0003.JPG");
    file("IMG_0003.CR2", made.referenced / "IMG_0003.CR2");

    photo(4, "0", uuid(4) + ".jpeg", "Tulips.jpg");
    file("Tulips.jpg", originals / (uuid(4) + ".jpeg"));

    if (withUnplacedPair) {
        const auto fifth = photo(5, "0", uuid(5) + ".jpeg", "IMG_0005.JPG");
        // Neither a type in the database nor a file on disk: the two ways to the raw file both
        // fail for this pair.
        builder.rawAlternate(fifth.key);
        file("IMG_0005.JPG", originals / (uuid(5) + ".jpeg"));
    }
    // The builder has to let go of the database before a reader opens the library.
    builder.close();
    return made;
}

TEST(PhotosPairs, OurLibrarysPairsAreOneMasterEachOfTheFileItsPhotoShows) {
    setLocalizationTable({});
    TestFolder folder;
    auto source = pairedPhotosLibrary(folder, true);
    auto reader = loadPhotosReader(source.library, &source.provider);
    ASSERT_TRUE(reader);
    const auto masters = byUuid(reader->masters(nullptr));
    ASSERT_EQ(masters.size(), 5u);
    struct Expected {
        int n;
        const char* master;
        const char* paired;
        bool raw;
        const char* originalName;
        const char* pairedName;
    };
    // In the second pair the roles are swapped, as the photo shows its raw file. The library
    // stores the JPEG's name alone, so the raw file's name is derived: "IMG_0002.JPG" and a file
    // ending in .nef give "IMG_0002.NEF".
    for (const auto& c :
         {Expected{1, "IMG_0001.JPG", "IMG_0001.CR2", false, "IMG_0001.JPG", "IMG_0001.CR2"},
          Expected{2, "IMG_0002.NEF", "IMG_0002.JPG", true, "IMG_0002.NEF", "IMG_0002.JPG"},
          Expected{3, "IMG_0003.JPG", "IMG_0003.CR2", false, "IMG_0003.JPG", "IMG_0003.CR2"}}) {
        SCOPED_TRACE(c.n);
        const auto& master = masters.at(uuid(c.n));
        ASSERT_TRUE(master);
        EXPECT_EQ(master->masterPath(), standardizedPath(source.files.at(c.master).string()));
        EXPECT_EQ(master->pairedFilePath(), standardizedPath(source.files.at(c.paired).string()));
        EXPECT_EQ(master->isTrulyRaw(), c.raw);
        EXPECT_EQ(master->originalFileName(), c.originalName);
        EXPECT_EQ(master->pairedOriginalFileName(), c.pairedName);
    }
    EXPECT_EQ(masters.at(uuid(2))->fileFormat(), "RAW");
    EXPECT_FALSE(masters.at(uuid(4))->pairedFilePath());

    // A raw half whose file can be neither named nor found leaves the photo its JPEG, and says so.
    EXPECT_FALSE(masters.at(uuid(5))->pairedFilePath());
    EXPECT_EQ(masters.at(uuid(5))->masterPath(), standardizedPath(source.files.at("IMG_0005.JPG").string()));
    const auto issues = reader->readIssues();
    // Exactly one issue, so the NEF that had to be found on disk and the referenced pair give no
    // warning of their own.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_NE(issues.front().description.find("'IMG_0005.JPG'"), std::string::npos)
        << issues.front().description;
    EXPECT_NE(issues.front().description.find("is read as its JPEG alone"), std::string::npos);

    // The summary counts the asset of each pair once.
    const auto info = reader->getInfo();
    ASSERT_TRUE(info.photoCount);
    EXPECT_EQ(info.photoCount->totalMasterCount(), 5);
    // One more than the three pairs that were read: the summary goes by the library's records, and
    // the fifth photo has a raw half there although its file could not be placed.
    EXPECT_EQ(info.photoCount->dualFormatMasterCount, 4);

    ReaderConformance kit;
    // The kit gets a function and not a reader, so it can open the library afresh as it needs. Its
    // findings come back as a list of texts, and comparing that with an empty list prints them on
    // failure.
    kit.loadReader = [&] {
        return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(source.library, &source.provider));
    };
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
}

TEST(PhotosPairs, AReferencedRawFileIsPlacedByItsBookmark) {
    FakeVolumeProvider provider;
    provider.volumes = {FakeVolumeProvider::volume("/media/disk", "Disk", "DISK-UUID")};
    // The identifier is written in lower case here and in upper case by the provider. The volume
    // still has to count as mounted, at /media/disk.
    const NewApplePhotosFileVolume mounted(2, "V2", "Disk", "disk-uuid", provider);
    // The provider knows no volume of this identifier, so the place has to be made from the name,
    // as a Mac would mount it: /Volumes/Away.
    const NewApplePhotosFileVolume offline(3, "V3", "Away", "AWAY-UUID", provider);
    struct Case {
        const char* name;
        std::optional<std::string> bookmark;
        std::optional<std::int64_t> volume;
        std::optional<std::string> primaryBookmark;
        std::optional<std::int64_t> primaryVolume;
        std::string primaryPath;
        const NewApplePhotosFileVolume* known;
        std::optional<std::string> expected;
        std::optional<std::string> volumeName = std::nullopt;
    };
    // When both files lie on one volume, the JPEG's path tells where that volume's root is:
    // "/Users/a/IMG.JPG" without its bookmark "Users/a/IMG.JPG" leaves "/", hence
    // "/Users/a/IMG.CR2", although the volume itself is mounted at /media/disk. Otherwise the
    // mount point counts, then the Mac's usual place. A bookmark with a ".." or an empty component
    // gives no path, even where the volume is known.
    const std::vector<Case> cases{
        {"beside the JPEG on the start-up disk", "Users/a/IMG.CR2", 2, "Users/a/IMG.JPG", 2,
         "/Users/a/IMG.JPG", &mounted, "/Users/a/IMG.CR2"},
        {"beside the JPEG on a Mac volume", "b/c/IMG.CR2", 3, "b/IMG.JPG", 3, "/Volumes/Away/b/IMG.JPG",
         &offline, "/Volumes/Away/b/c/IMG.CR2"},
        {"the JPEG on another volume: at the mounted volume", "a/IMG.CR2", 2, "a/IMG.JPG", 3,
         "/Volumes/Away/a/IMG.JPG", &mounted, "/media/disk/a/IMG.CR2"},
        {"no bookmark of the JPEG: where a Mac mounts the volume", "a/IMG.CR2", 3, std::nullopt, std::nullopt,
         "/x/IMG.JPG", &offline, "/Volumes/Away/a/IMG.CR2"},
        {"a whole path of no volume", "/data/pictures/IMG.CR2", std::nullopt, std::nullopt, std::nullopt,
         "/x/IMG.JPG", nullptr, "/data/pictures/IMG.CR2"},
        {"a managed JPEG, the raw file on an unnamed start-up disk the library lists not", "data/IMG.CR2", 5,
         std::nullopt, std::nullopt, "/lib/originals/0/U.jpeg", nullptr, "/data/IMG.CR2", "/"},
        {"a path that climbs out", "a/../../etc/passwd", 2, "a/IMG.JPG", 2, "/a/IMG.JPG", &mounted,
         std::nullopt},
        {"an empty component", "a//IMG.CR2", 2, std::nullopt, std::nullopt, "/a/IMG.JPG", &mounted,
         std::nullopt},
        {"no volume known", "a/IMG.CR2", 4, std::nullopt, std::nullopt, "/a/IMG.JPG", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        new_apple_photos_reader::PairedRawResource raw;
        raw.bookmarkPath = c.bookmark;
        raw.volume = c.volume;
        raw.primaryBookmarkPath = c.primaryBookmark;
        raw.primaryVolume = c.primaryVolume;
        raw.volumeName = c.volumeName;
        EXPECT_EQ(new_apple_photos_reader::bookmarkedRawPath(raw, c.primaryPath, c.known), c.expected);
    }
}

TEST(PhotosPairs, TheRawTypeOfAManagedFileNamesItsExtension) {
    using new_apple_photos_reader::PairedRawResource;
    // Passes either the compact code or the type identifier and returns the extensions to try. An
    // empty list is an answer as well: the type names no known raw extension.
    const auto extensions = [](std::optional<std::string> code, std::optional<std::string> identifier) {
        PairedRawResource raw;
        raw.compactType = std::move(code);
        raw.typeIdentifier = std::move(identifier);
        return new_apple_photos_reader::rawExtensionsOf(raw);
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(extensions("11", std::nullopt), List{"cr2"});
    EXPECT_EQ(extensions("9", std::nullopt), List{"dng"});
    EXPECT_EQ(extensions(std::nullopt, "com.canon.cr2-raw-image"), List{"cr2"});
    EXPECT_EQ(extensions(std::nullopt, "com.nikon.raw-image"), List{"nef"});
    // A code whose type no real library showed says nothing: the file on disk tells.
    EXPECT_EQ(extensions("14", std::nullopt), List{});
    EXPECT_EQ(extensions(std::nullopt, "public.jpeg"), List{});
}

// MARK: Conversions of our library

// The options each destination's pane starts with: the masters copied (into a Photos library, the
// media embedded, nothing copied beside it), the year-and-month layout, videos kept, no sidecars or
// previews.
CatalogCreatorOptions withPaneDefaults(CatalogCreatorOptions options) {
    // Depends on catalogType, so the options must come from the destination's own make() before
    // they are passed in. This function also resets the sidecar setting; a test that wants
    // sidecars has to switch them on afterwards.
    options.copyReferencedMasterFiles = options.catalogType != CatalogType::NewApplePhotos;
    options.ignoreVideos = false;
    options.folderLayout = FolderLayoutType::YearMonth;
    options.exportSidecarXMP = false;
    options.previewImportType = PreviewImportType::Never;
    // Gives null for the options of another family, which are then left as they are.
    if (auto* photos = options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        photos->embedMediaInLibrary = true;
    return options;
}

class PhotosPairsConversion : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        imaging::initializeImagingLibraries();
        source = pairedPhotosLibrary(folder);
        reader = loadPhotosReader(source.library, &source.provider);
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use
        // `reader` without a check.
        ASSERT_TRUE(reader);
    }

    ExportRun convert(const std::shared_ptr<CatalogCreator>& creator) {
        // Declared before the coordinator and so destroyed after it: the queue is still there
        // while the coordinator shuts down. The creator belongs to the caller, who can ask it for
        // the written catalog's place once the run is over.
        ScopedMainQueue mainQueue;
        auto coordinator = ConversionCoordinator::make(reader, creator);
        return prepareAndExport(*coordinator, *mainQueue.executor);
    }

    // Every file of the source is somewhere below `out`, byte for byte.
    void expectEveryFileBelow(const fs::path& out) {
        // Files are matched by content and not by name, as a destination may rename them. This
        // works because the source's files all differ from each other.
        const auto written = contentsBelow(out);
        for (const auto& [name, path] : source.files)
            EXPECT_TRUE(written.count(bytesOf(path))) << name;
    }

    // A destination that cannot keep a pair writes each second file as a photo of its own: three
    // more masters and versions, one report row each.
    static void expectPairsWrittenApart(const ExportRun& run) {
        ASSERT_TRUE(run.result);
        // Four photos and the second files of three pairs: 4 + 3 = 7.
        EXPECT_EQ(run.result->masterCount().expected, 7);
        EXPECT_EQ(run.result->masterCount().actual, 7);
        EXPECT_EQ(run.result->versionCount().actual, 7);
        EXPECT_EQ(occurrences(run.result->csvReport(), kWrittenApart), 3u) << run.result->csvReport();
        EXPECT_EQ(occurrences(run.result->csvReport(), kKeptTogether), 0u);
    }

    // Opens the written catalog through the factory, from its path alone. When it cannot be opened
    // or has no masters, the failure is recorded and the list is empty, so the caller goes on to
    // its own checks without touching a null pointer.
    static HasMasters::Masters readBack(const fs::path& openable) {
        auto back = CatalogHelperFactory::getCatalogHelper(openable.string(), {});
        EXPECT_TRUE(back && back->Load()) << openable;
        auto* masters = dynamic_cast<HasMasters*>(back.get());
        EXPECT_TRUE(masters);
        return masters ? masters->masters(nullptr) : HasMasters::Masters{};
    }

    // Members are destroyed in reverse order: the reader goes first, then the source with the
    // volume provider the reader was given, and the folder with the files last.
    TestFolder folder;
    PairedPhotosLibrary source;
    std::shared_ptr<NewApplePhotosCatalogHelper> reader;
};

TEST_F(PhotosPairsConversion, IntoAFolderTreeEveryFileIsCopied) {
    const auto out = folder.path() / "tree";
    fs::create_directories(out);
    const auto options = withPaneDefaults(
        FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth));
    const auto run = convert(FoldersCatalogCreator::make(options));
    ASSERT_TRUE(run.completed) << run.failure;
    expectPairsWrittenApart(run);
    expectEveryFileBelow(out);
}

TEST_F(PhotosPairsConversion, IntoCaptureOneAndLuminarAIEachFileIsAPhoto) {
    for (const bool luminar : {false, true}) {
        SCOPED_TRACE(luminar ? "Luminar AI" : "Capture One");
        const auto out = folder.path() / (luminar ? "luminar" : "captureone");
        fs::create_directories(out);
        // Held by a pointer because the creators take the options by address. Declared before the
        // creator, the options are still there when the creator goes. The pane's defaults are
        // assigned into the same object, so the address does not change.
        auto options = std::make_unique<CatalogCreatorOptions>(
            luminar ? LuminarCatalogCreatorOptions::make("Converted", out.string())
                    : CaptureOneCatalogCreatorOptions::make(
                          "Converted", capture_one_library_version::defaultVersion, out.string()));
        if (luminar)
            LuminarCatalogCreatorOptions::setAppVersion(*options, LuminarAppVersion::luminarAI);
        *options = withPaneDefaults(*options);
        std::shared_ptr<DatabaseDestinationCreator> creator;
        if (luminar)
            creator = LuminarCatalogCreator::create(options.get());
        else
            creator = CaptureOneCatalogCreator::create(options.get());
        ASSERT_TRUE(creator);
        const auto run = convert(creator);
        ASSERT_TRUE(run.completed) << run.failure;
        expectPairsWrittenApart(run);
        expectEveryFileBelow(out);
        const auto openable = creator->openableURL();
        ASSERT_TRUE(openable);
        // The place is asked for first, as the creator is gone after this. Releasing it before
        // reading back lets the catalog be opened without its writer still holding it.
        creator.reset();
        const auto masters = readBack(*openable);
        EXPECT_EQ(masters.size(), 7u);
        // Each file under the name its photographer knows it by, both files of a pair with one stem,
        // not the uuids the library files them under.
        std::set<std::string> names;
        // A master without a path adds an empty name, which makes the comparison fail instead of
        // passing unseen.
        for (const auto& master : masters)
            names.insert(fs::path(master->masterPath().value_or("")).filename().string());
        EXPECT_EQ(names,
                  (std::set<std::string>{"IMG_0001.JPG", "IMG_0001.CR2", "IMG_0002.NEF", "IMG_0002.JPG",
                                         "IMG_0003.JPG", "IMG_0003.CR2", "Tulips.jpg"}));
    }
}

// A photo of the name of a pair's JPEG comes first: where the destination numbers the pair's copy, or
// puts it into another folder of its place, its raw file follows it, so that the two files of each
// pair still lie side by side under one stem, apart from the other photo.
TEST_F(PhotosPairsConversion, APairWhoseNameIsTakenKeepsItsTwoFilesSideBySideUnderOneStem) {
    TestFolder twins;
    // The second flag adds the photo of the same name, so this library has five photos in eight
    // files.
    const auto library = pairedPhotosLibrary(twins, false, true);
    const auto twinReader = loadPhotosReader(library.library, &library.provider);
    ASSERT_TRUE(twinReader);
    struct Destination {
        const char* name;
        // The options come back through the reference because the creator may be given just their
        // address; the caller keeps them until the creator is gone, and later reads from them
        // whether sidecars were asked for.
        std::function<std::shared_ptr<CatalogCreator>(const fs::path&,
                                                      std::unique_ptr<CatalogCreatorOptions>&)>
            make;
    };
    const std::vector<Destination> destinations{
        {"folder tree",
         [](const fs::path& out,
            std::unique_ptr<CatalogCreatorOptions>& options) -> std::shared_ptr<CatalogCreator> {
             options = std::make_unique<CatalogCreatorOptions>(withPaneDefaults(
                 FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth)));
             return FoldersCatalogCreator::make(*options);
         }},
        {"Capture One",
         [](const fs::path& out,
            std::unique_ptr<CatalogCreatorOptions>& options) -> std::shared_ptr<CatalogCreator> {
             options = std::make_unique<CatalogCreatorOptions>(
                 withPaneDefaults(CaptureOneCatalogCreatorOptions::make(
                     "Converted", capture_one_library_version::defaultVersion, out.string())));
             return CaptureOneCatalogCreator::create(options.get());
         }},
        {"Luminar AI",
         [](const fs::path& out,
            std::unique_ptr<CatalogCreatorOptions>& options) -> std::shared_ptr<CatalogCreator> {
             options = std::make_unique<CatalogCreatorOptions>(
                 LuminarCatalogCreatorOptions::make("Converted", out.string()));
             LuminarCatalogCreatorOptions::setAppVersion(*options, LuminarAppVersion::luminarAI);
             *options = withPaneDefaults(*options);
             return LuminarCatalogCreator::create(options.get());
         }},
        {"Lightroom",
         [](const fs::path& out,
            std::unique_ptr<CatalogCreatorOptions>& options) -> std::shared_ptr<CatalogCreator> {
             options = std::make_unique<CatalogCreatorOptions>(withPaneDefaults(
                 LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string())));
             return LightroomCatalogCreator::create(options.get());
         }},
        {"Lightroom with XMP sidecars",
         [](const fs::path& out,
            std::unique_ptr<CatalogCreatorOptions>& options) -> std::shared_ptr<CatalogCreator> {
             options = std::make_unique<CatalogCreatorOptions>(withPaneDefaults(
                 LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string())));
             // Set after withPaneDefaults(), which switches sidecars off.
             options->exportSidecarXMP = true;
             return LightroomCatalogCreator::create(options.get());
         }},
    };
    for (const auto& destination : destinations) {
        SCOPED_TRACE(destination.name);
        const auto out = twins.path() / destination.name;
        fs::create_directories(out);
        std::unique_ptr<CatalogCreatorOptions> options;
        const auto creator = destination.make(out, options);
        ASSERT_TRUE(creator);
        // Declared outside the block, so that the result outlives the coordinator and the queue,
        // which are both gone before the output is examined.
        ExportRun run;
        {
            ScopedMainQueue mainQueue;
            auto coordinator = ConversionCoordinator::make(twinReader, creator);
            run = prepareAndExport(*coordinator, *mainQueue.executor);
        }
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        EXPECT_TRUE(run.result->masterCount().reconciles()) << run.result->csvReport();
        // Where each file of the source went, found by its bytes.
        std::map<std::string, fs::path> copies;
        // The source lies beside this folder and not in it, so its own files cannot be taken for
        // copies. A copy is known by its bytes alone, which holds whatever name or folder the
        // destination chose.
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file())
                for (const auto& [name, path] : library.files)
                    if (bytesOf(entry.path()) == bytesOf(path))
                        copies[name] = entry.path();
        // Needed before the lookups below, as at() would throw for a file that was not copied.
        ASSERT_EQ(copies.size(), library.files.size()) << "every file is copied";
        for (const auto& [jpeg, raw] :
             {std::pair{"IMG_0001.JPG", "IMG_0001.CR2"}, std::pair{"IMG_0002.JPG", "IMG_0002.NEF"},
              std::pair{"IMG_0003.JPG", "IMG_0003.CR2"}}) {
            SCOPED_TRACE(jpeg);
            EXPECT_EQ(copies.at(jpeg).parent_path(), copies.at(raw).parent_path());
            EXPECT_EQ(copies.at(jpeg).stem(), copies.at(raw).stem());
        }
        const auto& twin = copies.at("IMG_0001.JPG of another camera");
        // The twin may share the folder or the stem with the pair's raw file, but not both, since
        // an application that pairs files by folder and stem would then join the wrong two.
        EXPECT_FALSE(twin.parent_path() == copies.at("IMG_0001.CR2").parent_path() &&
                     twin.stem() == copies.at("IMG_0001.CR2").stem())
            << twin << " would pass for the raw file's JPEG";
        if (options->exportSidecarXMP) {
            // One sidecar for each base name of a folder: a pair's two files share theirs, and the
            // other camera's photo of the same name has one of its own.
            std::map<fs::path, std::set<std::string>> stems, sidecars;
            // Sets fold the two files of a pair into one stem. The eight files thus give five
            // entries, one for each photo, and five sidecars are expected.
            for (const auto& [name, copy] : copies)
                stems[copy.parent_path()].insert(copy.stem().string());
            for (const auto& entry : fs::recursive_directory_iterator(out)) {
                if (entry.path().extension() == ".xmp") {
                    EXPECT_TRUE(
                        sidecars[entry.path().parent_path()].insert(entry.path().stem().string()).second);
                }
            }
            EXPECT_EQ(sidecars, stems);
        }
    }
}

// The raw halves of a written library: file name, compact code, length, availability, bookmark path,
// and the asset's resource choice and badge.
struct RawHalfRow {
    // The name stored for the asset, which is the JPEG's even where the photo shows its raw file:
    // the second pair is found under "IMG_0002.JPG".
    std::string originalName;
    std::optional<std::string> compactType;
    std::optional<std::int64_t> length;
    std::int64_t availability = 0;
    // Empty for a file embedded in the library, which has no bookmark.
    std::optional<std::string> bookmark;
    std::int64_t choice = 0;
    std::int64_t badge = 0;
};

std::map<std::string, RawHalfRow> rawHalves(const fs::path& library) {
    std::map<std::string, RawHalfRow> rows;
    Database db(library / "database" / "Photos.sqlite");
    // Resource type 4 picks the raw halves. The bookmark is joined from the left because an
    // embedded raw file has none; an inner join would drop such rows, and the pair would look as
    // if it were missing.
    db.forEachRow("SELECT aa.ZORIGINALFILENAME, r.ZCOMPACTUTI, r.ZDATALENGTH, r.ZLOCALAVAILABILITY, "
                  "b.ZPATHRELATIVETOVOLUME, aa.ZORIGINALRESOURCECHOICE, a.ZPACKEDBADGEATTRIBUTES, "
                  "r.ZDATASTORESUBTYPE, r.ZVERSION, r.ZRECIPEID "
                  "FROM ZINTERNALRESOURCE r JOIN ZASSET a ON a.Z_PK = r.ZASSET "
                  "JOIN ZADDITIONALASSETATTRIBUTES aa ON aa.Z_PK = a.ZADDITIONALATTRIBUTES "
                  "LEFT JOIN ZFILESYSTEMBOOKMARK b ON b.ZRESOURCE = r.Z_PK WHERE r.ZRESOURCETYPE = 4",
                  {}, [&](const Row& row) {
                      // Columns 7 to 9 have to be the same in each raw half, whatever the media
                      // mode, so they are checked here for each row and not handed to the callers.
                      EXPECT_EQ(row.get<std::int64_t>(7), 17);
                      EXPECT_EQ(row.get<std::int64_t>(8), 0);
                      EXPECT_EQ(row.get<std::int64_t>(9), 0);
                      RawHalfRow half;
                      half.originalName = row.get<std::string>(0);
                      half.compactType = row.get<std::optional<std::string>>(1);
                      half.length = row.get<std::optional<std::int64_t>>(2);
                      half.availability = row.get<std::int64_t>(3);
                      half.bookmark = row.get<std::optional<std::string>>(4);
                      half.choice = row.get<std::int64_t>(5);
                      half.badge = row.get<std::int64_t>(6);
                      rows[half.originalName] = half;
                  });
    return rows;
}

void expectWholeLibrary(const fs::path& library) {
    // Opened for this check alone and closed on return, so the caller must have released the
    // creator before. The violations come back as texts, which a failed comparison prints.
    Database db(library / "database" / "Photos.sqlite");
    EXPECT_EQ(photosLibraryInvariantViolations(db, photosTriggerNames(db)), std::vector<std::string>{});
}

TEST_F(PhotosPairsConversion, IntoPhotosEachPairIsOneAssetOfBothFilesAndReadsBackAsAPair) {
    const auto out = folder.path() / "photos";
    auto options = std::make_unique<CatalogCreatorOptions>(
        withPaneDefaults(NewApplePhotosCatalogCreatorOptions::make("Converted", out.string())));
    auto creator = NewApplePhotosCatalogCreator::create(options.get());
    ASSERT_TRUE(creator);
    const auto run = convert(creator);
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    // Photos can hold both files in one asset, so the pairs add nothing here: four photos stay
    // four, where the other destinations count seven.
    EXPECT_EQ(run.result->masterCount().expected, 4);
    EXPECT_EQ(run.result->masterCount().actual, 4);
    EXPECT_EQ(run.result->versionCount().actual, 4);
    const auto report = run.result->csvReport();
    EXPECT_EQ(occurrences(report, kKeptTogether), 3u) << report;
    EXPECT_EQ(occurrences(report, kWrittenApart), 0u) << report;
    // The second file is the one the photo does not show, so for the second pair it is the JPEG.
    for (const char* second : {"IMG_0001.CR2", "IMG_0002.JPG", "IMG_0003.CR2"})
        EXPECT_NE(report.find(second), std::string::npos) << second << " in\n" << report;
    // Copied out of the creator, which is released before the library's database is opened for the
    // checks.
    const fs::path written = *creator->bundleURL();
    creator.reset();
    expectWholeLibrary(written);

    // The asset is the JPEG; its raw file the alternate original, as a real library keeps it.
    const auto halves = rawHalves(written);
    ASSERT_EQ(halves.size(), 3u);
    EXPECT_EQ(halves.at("IMG_0001.JPG").compactType, "11");
    EXPECT_FALSE(halves.at("IMG_0002.JPG").compactType) << "no code known for a NEF";
    // Choice and badge go together: 1 and 2 where the photo shows its raw file, 0 and 4 where it
    // shows the JPEG.
    EXPECT_EQ(halves.at("IMG_0002.JPG").choice, 1);
    EXPECT_EQ(halves.at("IMG_0002.JPG").badge, 2);
    for (const char* name : {"IMG_0001.JPG", "IMG_0003.JPG"}) {
        EXPECT_EQ(halves.at(name).choice, 0) << name;
        EXPECT_EQ(halves.at(name).badge, 4) << name;
    }
    for (const auto& [name, half] : halves) {
        SCOPED_TRACE(name);
        EXPECT_EQ(half.availability, 1);
        EXPECT_TRUE(half.length && *half.length > 0);
        EXPECT_FALSE(half.bookmark) << "embedded";
    }
    // Each file of a pair keeps its own size: the JPEG of the pair that shows its NEF is as wide as
    // it is, not as the raw file the source's size is of.
    {
        // This JPEG is the third file entered in the source, so it is 48 + 3 = 51 pixels wide,
        // while the photo's stored width is 48. The two numbers tell which size was written for
        // which file: 51 is expected for the JPEG's resource and 48 for the raw one, whose
        // placeholder text has no image size to read.
        const auto jpegSize = imageFileSize(source.files.at("IMG_0002.JPG").string());
        ASSERT_TRUE(jpegSize.first);
        ASSERT_NE(*jpegSize.first, 48.0) << "the fixture's JPEG differs from the master's stored size";
        std::map<std::int64_t, std::optional<std::int64_t>> widths; // by resource type
        Database db(written / "database" / "Photos.sqlite");
        // The recipe and version conditions leave the original files. The map keeps one width for
        // each resource type, so a further row of the same type would overwrite the value that is
        // checked.
        db.forEachRow("SELECT r.ZRESOURCETYPE, r.ZUNORIENTEDWIDTH FROM ZINTERNALRESOURCE r "
                      "JOIN ZASSET a ON a.Z_PK = r.ZASSET "
                      "JOIN ZADDITIONALASSETATTRIBUTES aa ON aa.Z_PK = a.ZADDITIONALATTRIBUTES "
                      "WHERE aa.ZORIGINALFILENAME = 'IMG_0002.JPG' AND r.ZRECIPEID = 0 AND r.ZVERSION = 0",
                      {}, [&](const Row& row) {
                          widths[row.get<std::int64_t>(0)] = row.get<std::optional<std::int64_t>>(1);
                      });
        EXPECT_EQ(widths, (std::map<std::int64_t, std::optional<std::int64_t>>{
                              {0, static_cast<std::int64_t>(*jpegSize.first)}, {4, 48}}));
    }

    // No volume provider is needed here, as both files of each pair lie inside the written
    // library.
    auto back = loadPhotosReader(written);
    ASSERT_TRUE(back);
    const auto masters = back->masters(nullptr);
    ASSERT_EQ(masters.size(), 4u);
    struct Pair {
        const char* master;
        const char* paired;
    };
    for (const auto& pair : {Pair{"IMG_0001.JPG", "IMG_0001.CR2"}, Pair{"IMG_0002.NEF", "IMG_0002.JPG"},
                             Pair{"IMG_0003.JPG", "IMG_0003.CR2"}}) {
        SCOPED_TRACE(pair.master);
        const auto master = namedMaster(masters, pair.master);
        ASSERT_TRUE(master);
        ASSERT_TRUE(master->masterPath() && master->pairedFilePath());
        EXPECT_EQ(bytesOf(*master->masterPath()), bytesOf(source.files.at(pair.master)));
        EXPECT_EQ(bytesOf(*master->pairedFilePath()), bytesOf(source.files.at(pair.paired)));
        EXPECT_EQ(master->pairedFilePath()->rfind(standardizedPath(written.string()), 0), 0u)
            << "in the library";
    }
    EXPECT_FALSE(namedMaster(masters, "Tulips.jpg")->pairedFilePath());
    EXPECT_TRUE(back->readIssues().empty());
    ReaderConformance kit;
    kit.loadReader = [&] { return std::static_pointer_cast<CatalogHelper>(loadPhotosReader(written)); };
    EXPECT_EQ(checkReaderConformance(kit), std::vector<std::string>{});
}

// A raw file deleted from the library while its JPEG stays: the asset is the JPEG alone, with no raw
// half pointing at nothing, and the report names the missing file once, where it was looked for.
TEST_F(PhotosPairsConversion, ARawFileThatIsGoneLeavesTheAssetItsJPEGAloneAndIsNamedOnce) {
    // Removed after SetUp() has loaded the reader. This pair's raw type is given by its code, so
    // the path of the file can be named although nothing is there any more.
    fs::remove(source.files.at("IMG_0001.CR2"));
    const auto out = folder.path() / "photos";
    auto options = std::make_unique<CatalogCreatorOptions>(
        withPaneDefaults(NewApplePhotosCatalogCreatorOptions::make("Converted", out.string())));
    auto creator = NewApplePhotosCatalogCreator::create(options.get());
    ASSERT_TRUE(creator);
    const auto run = convert(creator);
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->masterCount().expected, 4);
    EXPECT_EQ(run.result->masterCount().actual, 4);
    const auto report = run.result->csvReport();
    // The file on disk is named by its uuid, so this path does not contain "IMG_0001.CR2". The
    // name and the path can therefore be counted separately, each once.
    const std::string missing = standardizedPath(source.files.at("IMG_0001.CR2").string());
    EXPECT_EQ(occurrences(report, "IMG_0001.CR2"), 1u) << report;
    EXPECT_EQ(occurrences(report, "Not found at " + missing + ": "), 1u) << report;
    EXPECT_EQ(occurrences(report, "Not copied"), 0u) << report;
    // The two pairs that are still whole.
    EXPECT_EQ(occurrences(report, kKeptTogether), 2u) << report;
    const fs::path written = *creator->bundleURL();
    creator.reset();
    expectWholeLibrary(written);

    const auto halves = rawHalves(written);
    EXPECT_EQ(halves.count("IMG_0001.JPG"), 0u);
    EXPECT_EQ(halves.size(), 2u);

    auto back = loadPhotosReader(written);
    ASSERT_TRUE(back);
    const auto master = namedMaster(back->masters(nullptr), "IMG_0001.JPG");
    ASSERT_TRUE(master);
    EXPECT_FALSE(master->pairedFilePath());
    EXPECT_EQ(bytesOf(*master->masterPath()), bytesOf(source.files.at("IMG_0001.JPG")));
}

// MARK: The legacy paired library into Photos

class LegacyPairsIntoPhotos : public ::testing::TestWithParam<bool> {};

TEST_P(LegacyPairsIntoPhotos, EveryFileIsCarriedAndReported) {
    // True puts the media into the library, false leaves them where they are.
    const bool embed = GetParam();
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const auto library = pairedLegacyLibrary(folder);
    FakeVolumeProvider provider;
    // The second volume is an ordinary folder that plays the part of an external disk, so files
    // referenced on it can be created and read in the test.
    provider.volumes = {
        FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
        FakeVolumeProvider::volume((folder.path() / "Photo Disk").string(), "Photo Disk", "V")};
    auto reader = loadLegacyReader(library, &provider);
    ASSERT_TRUE(reader);
    std::map<std::string, std::string> files; // the file names of the pairs' files, by path
    for (const auto& master : reader->masters(nullptr))
        for (const auto& file : {master->masterPath(), master->pairedFilePath()}) {
            if (!file)
                continue;
            // The legacy library comes without its files, so they are made where the reader says
            // they are. Each holds its own path as text, which makes the contents distinct and
            // lets a copy be traced back to its source.
            fs::create_directories(fs::path(*file).parent_path());
            std::ofstream(*file) << "placeholder of " << *file;
            files[*file] = fs::path(*file).filename().string();
        }

    ScopedMainQueue mainQueue;
    const auto out = folder.path() / "photos";
    auto options = std::make_unique<CatalogCreatorOptions>(
        withPaneDefaults(NewApplePhotosCatalogCreatorOptions::make("Converted", out.string())));
    // The pane's other media mode: kept where they are (what the library holds inside is copied beside).
    options->familyOptions<NewApplePhotosCatalogCreatorOptions>()->embedMediaInLibrary = embed;
    auto creator = NewApplePhotosCatalogCreator::create(options.get());
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->masterCount().expected, 5);
    EXPECT_EQ(run.result->masterCount().actual, 5);
    // One more version than masters, because the plain photo has two. Photos has no versions below
    // a photo, so reading back gives six masters where the source had five.
    EXPECT_EQ(run.result->versionCount().actual, 6);
    const auto report = run.result->csvReport();
    EXPECT_EQ(occurrences(report, kKeptTogether), 3u) << report;
    for (const char* second : {"IMG_2000.CR2", "IMG_1994.CR2", "IMG_3000.JPG"})
        EXPECT_NE(report.find(second), std::string::npos) << second << " in\n" << report;
    EXPECT_EQ(report.find("Not copied"), std::string::npos) << report;
    const fs::path written = *creator->bundleURL();
    // The coordinator was given the creator, so both have to go before the written database is
    // opened.
    coordinator.reset();
    creator.reset();
    expectWholeLibrary(written);
    const auto halves = rawHalves(written);
    ASSERT_EQ(halves.size(), 3u);
    // A bookmark is there exactly when the file stayed outside the library.
    for (const auto& [name, half] : halves)
        EXPECT_EQ(half.bookmark.has_value(), !embed) << name;
    EXPECT_EQ(halves.at("IMG_3000.JPG").choice, 1) << "the version showed the raw file";

    auto back = loadPhotosReader(written);
    ASSERT_TRUE(back);
    const auto masters = back->masters(nullptr);
    // An asset per version: the plain photo's two versions are two.
    ASSERT_EQ(masters.size(), 6u);
    std::set<std::string> carried;
    for (const auto& master : masters)
        for (const auto& file : {master->masterPath(), master->pairedFilePath()}) {
            if (!file)
                continue;
            const auto contents = bytesOf(*file);
            // Finds the source file by the text it was filled with. A file with other contents is
            // passed over here; the count after the loop tells whether a source file was lost.
            const auto found = std::find_if(files.begin(), files.end(), [&](const auto& entry) {
                return contents == "placeholder of " + entry.first;
            });
            if (found == files.end())
                continue;
            carried.insert(found->first);
            // The path starts with the library's own when the media were embedded, and must not
            // when they were kept outside.
            EXPECT_EQ(file->rfind(standardizedPath(written.string()), 0) == 0, embed) << *file;
        }
    // Paths are collected in a set, so the plain photo's file counts once although two assets
    // carry it.
    EXPECT_EQ(carried.size(), files.size()) << "every file of the source";
    const auto shown = namedMaster(masters, "IMG_3000.CR2");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isTrulyRaw());
    EXPECT_TRUE(shown->pairedFilePath());
}

INSTANTIATE_TEST_SUITE_P(MediaModes, LegacyPairsIntoPhotos, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // These names become part of the test names, where GoogleTest allows
                             // letters, digits and underscores but no blanks.
                             return info.param ? "embedded" : "keptWhereTheyAre";
                         });

} // namespace
