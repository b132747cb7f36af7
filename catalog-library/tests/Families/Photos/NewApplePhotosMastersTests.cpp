// The masters of a Photos library: the real 13.0 and 10.15.7 libraries on private copies (with and
// without placeholder files at their masters' paths), and generated libraries for the rules of the
// paths, the refused rows, the orientation, the dates, the edited-IPTC row, cancellation, the caches
// and the bounded file reads.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "core/Dates/DateFormats.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/tests/FakeFileLookup.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

using Q = NewApplePhotosSQLQueries;

// The flag is atomic because a reader that spreads its work over threads may ask it from any of
// them while the test's thread sets it.
struct Flag : HasCancellation {
    std::atomic<bool> cancelled{false};
    bool isCancelled() const override { return cancelled; }
};

// Keys the masters by uuid, so a repeated uuid would leave only its last master and the map would
// be smaller than the list. A master of another type becomes a null pointer under its uuid, which
// is why the Ventura test asserts the pointer before it uses it.
std::map<std::string, std::shared_ptr<NewApplePhotosMasterDefinition>>
byUuid(const HasMasters::Masters& masters) {
    std::map<std::string, std::shared_ptr<NewApplePhotosMasterDefinition>> map;
    for (const auto& master : masters)
        map[master->uuid()] = std::dynamic_pointer_cast<NewApplePhotosMasterDefinition>(master);
    return map;
}

// Takes its own copy, so the caller's list keeps its order and a comparison does not depend on the
// order in which the reader gives its folders.
std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Runs the text that the reader's own schema holds for the query and counts the raw rows. Compared
// with the size of the masters' list, the count shows whether a row was dropped or doubled between
// the database and the result.
std::int64_t countOf(NewApplePhotosCatalogHelper& reader, Q query) {
    std::int64_t rows = 0;
    reader.dbQueue->read(
        [&](Database& db) { db.forEachRow(reader.schema()->text(query), {}, [&](const Row&) { ++rows; }); });
    return rows;
}

// Finds a master by the name it had at import, since the file inside the library is named by uuid.
// The first match wins, and no match gives null, so callers assert the result before they use it.
std::shared_ptr<NewApplePhotosMasterDefinition> named(const HasMasters::Masters& masters,
                                                      const std::string& originalName) {
    for (const auto& master : masters)
        if (master->originalFileName() == originalName)
            return std::dynamic_pointer_cast<NewApplePhotosMasterDefinition>(master);
    return nullptr;
}

} // namespace

// MARK: Real libraries

TEST(NewApplePhotosMasters, TheVenturaLibraryGivesItsVisiblePhotosWhereTheyLie) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    TestFolder folder;
    const auto library = copyRealPhotosLibrary(folder, "Test-13.0.0");
    auto reader = loadPhotosReader(library);
    ASSERT_TRUE(reader);
    EXPECT_EQ(sorted(reader->masterFolders()),
              (std::vector<std::string>{"/Users/rhet/Downloads", "/Volumes/MacBook Mojave/Users/Shared"}))
        << "before a full read the trie holds the referenced folders only";

    // A null cancellation means that nothing can stop the read. This is the first full read of
    // this reader, so the folder check above has seen the state that loading alone leaves.
    const auto masters = reader->masters(nullptr);
    EXPECT_EQ(masters.size(), 14u);
    EXPECT_EQ(static_cast<std::int64_t>(masters.size()), countOf(*reader, Q::mastersQuery));
    const auto map = byUuid(masters);
    EXPECT_FALSE(map.count("71E3E212-00EB-430D-8A63-5E294B268554")) << "trashed";
    EXPECT_FALSE(map.count("6FD38366-3BF2-407D-81FE-7153EB6125B6")) << "trashed";
    ASSERT_TRUE(map.count("A1DD1F98-2ECD-431F-9AC9-5AFEFE2D3A5C")) << "a hidden photo stays a master";

    // The loop splits the masters in two. A referenced one only adds its path to this set, which
    // is compared as a whole afterwards, so both a missing and a surplus reference fail. The
    // others go through the path checks in the loop.
    std::set<std::string> referenced;
    for (const auto& [uuid, master] : map) {
        SCOPED_TRACE(uuid);
        ASSERT_TRUE(master);
        if (master->fileIsReference()) {
            referenced.insert(*master->masterPath());
            continue;
        }
        const fs::path path = *master->masterPath();
        // A managed original lies in a folder named by the first character of its uuid:
        // A1DD1F98-2ECD-431F-9AC9-5AFEFE2D3A5C is expected in originals/A. The expected side is
        // standardized first because the reader gives standardized paths; the raw test folder
        // could be spelled differently.
        EXPECT_EQ(path.parent_path(),
                  fs::path(standardizedPath((library / "originals").string())) / uuid.substr(0, 1));
        EXPECT_EQ(path.stem().string(), uuid);
        // Derivative paths are built from the uuid and a fixed ending, not looked up on disk. The
        // small one has the extra folder "masters" between "derivatives" and the one-character
        // folder, so the two cannot share a prefix.
        EXPECT_EQ(
            *master->thumbnailPath(),
            (library / "resources" / "derivatives" / uuid.substr(0, 1) / (uuid + "_1_105_c.jpeg")).string());
        EXPECT_EQ(*master->miniThumbnailPath(), (library / "resources" / "derivatives" / "masters" /
                                                 uuid.substr(0, 1) / (uuid + "_4_5005_c.jpeg"))
                                                    .string());
    }
    EXPECT_EQ(referenced, (std::set<std::string>{"/Volumes/MacBook Mojave/Users/Shared/Pumpkins4.jpg",
                                                 "/Users/rhet/Downloads/IMG_2000.JPG"}));

    // The RAW+JPEG pair whose photo shows its raw file is the master of the raw file.
    const auto turned = named(masters, "IMG_1997.CR2");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->orientation, EXIFOrientation::RightTop);
    // The turn shows in the size: at 90 degrees width and height change places, so this landscape
    // picture is given as 3312 wide and 4416 high.
    EXPECT_EQ(turned->rotation(), 90);
    EXPECT_EQ(turned->pixelWidth(), 3312);
    EXPECT_EQ(turned->pixelHeight(), 4416);
    const auto raw = named(masters, "DSC03584.dng");
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->isTrulyRaw());
    EXPECT_EQ(raw->fileFormat(), "DNG");

    // Asked again after the full read: the managed folders must not have joined the referenced
    // ones, so the answer is the same as before.
    EXPECT_EQ(sorted(reader->masterFolders()),
              (std::vector<std::string>{"/Users/rhet/Downloads", "/Volumes/MacBook Mojave/Users/Shared"}));
    // No file lies at any master's path here: every master is delivered all the same.
    for (const auto& [uuid, master] : map) {
        EXPECT_FALSE(master->localFile()) << uuid;
        EXPECT_FALSE(master->masterIOProperties()) << uuid;
    }
    EXPECT_TRUE(reader->readIssues().empty());
}

// The same count check on a library of an older layout, where the query text comes from another
// schema. The ids are asked for separately and must agree with the masters in number, and a path
// is expected even though the test places no files.
TEST(NewApplePhotosMasters, TheCatalinaLibraryGivesItsVisiblePhotos) {
    // Declared before the reader, so it is destroyed after it and the reader never outlives the
    // copy it has open.
    TestFolder folder;
    auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-10.15.7"));
    ASSERT_TRUE(reader);
    const auto masters = reader->masters(nullptr);
    EXPECT_EQ(masters.size(), 25u);
    EXPECT_EQ(static_cast<std::int64_t>(masters.size()), countOf(*reader, Q::mastersQuery));
    EXPECT_EQ(reader->masterIds().size(), 25u);
    for (const auto& master : masters)
        EXPECT_TRUE(master->masterPath()) << master->uuid();
    EXPECT_TRUE(reader->readIssues().empty());
}

// Works in two passes. A first reader only tells where the masters belong, and the test writes a
// file at those paths it can reach; a second reader then reads them. A reader keeps its finished
// read, so the first one could not show the new files.
TEST(NewApplePhotosMasters, PlaceholderFilesAtTheMastersPathsAreRead) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    TestFolder folder;
    const auto library = copyRealPhotosLibrary(folder, "Test-13.0.0");
    const fs::path mojave = folder.path() / "MacBook Mojave";
    // Gives the test a volume called "MacBook Mojave" mounted at a folder of its own, so a
    // referenced path under /Volumes/MacBook Mojave can be resolved to a file that really exists
    // here.
    FakeVolumeProvider provider;
    provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT"),
                        FakeVolumeProvider::volume(mojave.string(), "MacBook Mojave", "MOJAVE")};
    // The raw file of a pair (a CR2) cannot be drawn here: it gets bytes that are no picture.
    std::set<std::string> undrawn;
    {
        auto first = loadPhotosReader(library, &provider);
        ASSERT_TRUE(first);
        for (const auto& master : first->masters(nullptr)) {
            const std::string path = *master->masterPath();
            if (master->fileIsReference() && !path.starts_with("/Volumes/MacBook Mojave/"))
                continue; // on the start-up disk of another machine: stays missing
            const fs::path local = path.starts_with("/Volumes/")
                                       ? mojave / path.substr(std::string("/Volumes/MacBook Mojave/").size())
                                       : fs::path(path);
            // The comparison is case-sensitive and looks at the file's name in the library, which
            // is lower case here although the photo's original name ends in CR2.
            if (local.extension() == ".cr2") {
                fs::create_directories(local.parent_path());
                std::ofstream(local) << "raw";
                // Remembers the path as the master reports it, not the local one, because the
                // second pass looks it up by masterPath.
                undrawn.insert(path);
                continue;
            }
            ASSERT_TRUE(writePlaceholderImage(local)) << path;
        }
    }

    auto reader = loadPhotosReader(library, &provider);
    ASSERT_TRUE(reader);
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 14u);
    for (const auto& master : masters) {
        const auto photos = std::dynamic_pointer_cast<NewApplePhotosMasterDefinition>(master);
        SCOPED_TRACE(*photos->masterPath());
        // Only the referenced photo under /Users/ got no file, so the prefix tells the two groups
        // apart. This relies on the test folder lying elsewhere, as the managed masters' paths
        // begin with it.
        const bool laid = !photos->masterPath()->starts_with("/Users/");
        EXPECT_EQ(photos->localFile().has_value(), laid);
        // A file that exists but is no picture is still found as a local file; it just yields no
        // image properties. Hence the two expectations differ for the CR2 alone.
        EXPECT_EQ(photos->masterIOProperties().has_value(), laid && !undrawn.count(*photos->masterPath()));
        // The database's geometry stands: the files only fill what it lacks.
        EXPECT_NE(photos->fileWidth(), 48);
    }
    const auto raw = named(masters, "DSC03584.dng");
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->cct()) << "the raw file's colour temperature is read";

    // Told to skip the files, with full geometry in the database, the reader opens none.
    auto skipping = loadPhotosReader(
        library, &provider, CatalogLoadingHint::standard,
        CatalogHelperConfiguration{CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                   CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    ASSERT_TRUE(skipping);
    // The files written above still exist, so empty properties can only come from the two options.
    // Both are needed: the colour temperature belongs to the raw data and has its own switch.
    for (const auto& master : skipping->masters(nullptr)) {
        const auto photos = std::dynamic_pointer_cast<NewApplePhotosMasterDefinition>(master);
        EXPECT_FALSE(photos->masterIOProperties()) << master->uuid();
        EXPECT_FALSE(photos->cct()) << master->uuid();
    }
}

// MARK: Generated libraries

class NewApplePhotosGeneratedMasters : public GeneratedPhotosLibraryTest {
protected:
    // The same number gives the same uuid, so a test can insert a row under uuid(3) and later look
    // its master up by computing uuid(3) again.
    std::string uuid(int n) const { return photosTestUuid(n); }
};

// Nine rows go in; three become masters and six become issues, so no row vanishes unreported. A
// refused row costs only itself: the good rows beside it are still read.
TEST_F(NewApplePhotosGeneratedMasters, PathsFollowTheFolderAndHostileRowsAreRefused) {
    photosAsset(*builder, uuid(1), "A", uuid(1) + ".HEIC");
    // An absolute folder with no saved type given makes a referenced file. The row with uuid 9 has
    // an absolute folder too, but its saved type says the file was copied into the library, and
    // then the same kind of folder is refused.
    photosAsset(*builder, uuid(2), "/Volumes/Disk/Photos", "p.jpg");
    photosAsset(*builder, uuid(3), "AB", "two.jpg");
    photosAsset(*builder, "../../x", "A", "evil.jpg");
    photosAsset(*builder, uuid(5), "A", "a/../../b");
    // The text ".." holds no slash, yet it is refused as a component, because joined to originals
    // it would climb out of the folder.
    photosAsset(*builder, uuid(6), "..", "up.jpg");
    photosAsset(*builder, uuid(7), "a/b", "deep.jpg");
    photosAsset(*builder, uuid(8), "L", "link.jpg");
    // Kept inside the library (saved as copied): an absolute folder would name any file here.
    photosAsset(*builder, uuid(9), "/etc", "passwd", {{"ZSAVEDASSETTYPE", std::int64_t{3}}});
    // The link must be on disk before the masters are read, as it is the file system and not the
    // row that gives this photo away.
    fs::create_directories(builder->library() / "originals" / "L");
    fs::create_symlink("/etc/passwd", builder->library() / "originals" / "L" / "link.jpg");
    auto reader = load();
    const auto masters = byUuid(reader->masters(nullptr));
    EXPECT_EQ(masters.size(), 3u);

    struct Case {
        std::string uuid;
        std::string path;
        bool reference;
        std::string format;
    };
    const auto originals = standardizedPath((builder->library() / "originals").string());
    for (const auto& [id, path, reference, format] : std::vector<Case>{
             {uuid(1), originals + "/A/" + uuid(1) + ".HEIC", false, "HEIC"},
             {uuid(2), "/Volumes/Disk/Photos/p.jpg", true, "JPEG"},
             {uuid(3), originals + "/AB/two.jpg", false, "JPEG"},
         }) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(masters.count(id));
        EXPECT_EQ(masters.at(id)->masterPath(), path);
        EXPECT_EQ(masters.at(id)->fileIsReference(), reference);
        EXPECT_EQ(masters.at(id)->fileFormat(), format);
    }
    // Of the three masters only the one with the absolute folder adds to this list; the relative
    // folders A and AB do not.
    EXPECT_EQ(reader->masterFolders(), std::vector<std::string>{"/Volumes/Disk/Photos"});

    std::vector<std::string> issues;
    // The issues are gathered while the masters are read, so they are asked for only after that
    // call.
    for (const auto& issue : reader->readIssues())
        issues.push_back(issue.description);
    EXPECT_EQ(issues.size(), 6u);
    for (const auto& [who, why] : std::vector<std::pair<std::string, std::string>>{
             {"../../x", "its uuid is no UUID"},
             {uuid(5), "its file name is not one path component"},
             {uuid(6), "its folder in the library is not one path component"},
             {uuid(7), "its folder in the library is not one path component"},
             {uuid(8), "its file is a symbolic link"},
             {uuid(9), "its folder in the library is not one path component"}}) {
        const auto expected =
            fmt::format("The photo '{}' of the Apple Photos library 'Generated' is not read: {}.", who, why);
        EXPECT_NE(std::find(issues.begin(), issues.end(), expected), issues.end()) << expected;
    }
}

// A link is refused wherever it lies: among regular files of one managed folder, inside a managed
// folder that is itself a link (the folder is followed, as a path is), in a referenced folder, and in
// folders beyond the most the scan keeps open. A file whose folder is missing is no link.
TEST_F(NewApplePhotosGeneratedMasters, LinksAreRefusedInEveryKindOfFolder) {
    const auto originals = builder->library() / "originals";
    const auto outside = folder.path() / "Referenced";
    for (const auto& made : {originals / "B", originals / "real", outside})
        fs::create_directories(made);
    // C is a link to a real folder inside originals. Its regular file c.jpg is accepted and its
    // link l.jpg refused, which shows that the check concerns the file itself and not the folders
    // above it.
    fs::create_directory_symlink(originals / "real", originals / "C");
    const auto regular = [](const fs::path& path) { std::ofstream(path) << "x"; };
    regular(originals / "B" / "b1.jpg");
    fs::create_symlink("/etc/passwd", originals / "B" / "b2.jpg");
    regular(originals / "B" / "b3.jpg");
    regular(originals / "real" / "c.jpg");
    fs::create_symlink("/etc/passwd", originals / "real" / "l.jpg");
    fs::create_symlink("/etc/passwd", outside / "link.jpg");
    regular(outside / "plain.jpg");

    struct Case {
        std::string directory;
        std::string fileName;
        bool refused;
    };
    // A case's position gives its uuid, counted from one: the first is uuid(1) and C/c.jpg, at
    // index 3, is uuid(4). The path check at the end of the test relies on that, so new cases
    // belong after it.
    std::vector<Case> cases{{"B", "b1.jpg", false},
                            {"B", "b2.jpg", true},
                            {"B", "b3.jpg", false},
                            {"C", "c.jpg", false},
                            {"C", "l.jpg", true},
                            {"D", "d.jpg", false},
                            {outside.string(), "link.jpg", true},
                            {outside.string(), "plain.jpg", false}};
    // More folders than the scan keeps open: the last ones are asked after by their paths.
    for (int i = 0; i < 70; ++i) {
        const std::string name = fmt::format("F{}", i);
        fs::create_directories(originals / name);
        // Every tenth folder holds a link: F9, F19 and so on to F69, seven in all. They are spread
        // out so that links turn up both among the folders kept open and among those past the
        // limit.
        if (i % 10 == 9)
            fs::create_symlink("/etc/passwd", originals / name / "f.jpg");
        else
            regular(originals / name / "f.jpg");
        cases.push_back({name, "f.jpg", i % 10 == 9});
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        photosAsset(*builder, uuid(static_cast<int>(i) + 1), cases[i].directory, cases[i].fileName);
    auto reader = load();
    const auto masters = byUuid(reader->masters(nullptr));
    std::set<std::string> issues;
    for (const auto& issue : reader->readIssues())
        issues.insert(issue.description);
    // Checks both directions for each row: a refused photo has no master and has its issue, an
    // accepted one has its master and no issue. A photo dropped silently, or reported and still
    // delivered, fails.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto id = uuid(static_cast<int>(i) + 1);
        SCOPED_TRACE(cases[i].directory + "/" + cases[i].fileName);
        EXPECT_EQ(masters.count(id) == 0, cases[i].refused);
        EXPECT_EQ(
            issues.count(fmt::format("The photo '{}' of the Apple Photos library 'Generated' is not read: "
                                     "its file is a symbolic link.",
                                     id)) == 1,
            cases[i].refused);
    }
    EXPECT_EQ(masters.at(uuid(4))->masterPath(), standardizedPath(originals.string()) + "/C/c.jpg")
        << "the path is the library's, not the link's target";
}

// Only a master whose file has something to add goes through the file work: with the geometry
// stored and the files' metadata skipped (or restricted to the geometry), a plain master is
// delivered as read, while one without a size, one whose orientation is unknown and a raw one (unless
// its temperature is skipped too) are read.
TEST_F(NewApplePhotosGeneratedMasters, FileWorkRunsOnlyForMastersWithSomethingToRead) {
    // With both sides stored a plain master lacks nothing. The sizeless one below has a width but
    // no height, and half a size counts as none.
    const PhotosLibraryBuilder::Values stored{{"ZORIGINALWIDTH", 4000}, {"ZORIGINALHEIGHT", 3000}};
    photosAsset(*builder, uuid(1), "A", "plain.jpg", {}, stored);
    photosAsset(*builder, uuid(2), "A", "sizeless.jpg", {}, {{"ZORIGINALWIDTH", 4000}});
    photosAsset(*builder, uuid(3), "A", "raw.NEF", {}, stored);
    auto turned = stored;
    // The value 9 lies outside the EXIF range of 1 to 8, so the orientation stays unknown and the
    // file is asked for it.
    turned.emplace_back("ZORIGINALORIENTATION", 9);
    photosAsset(*builder, uuid(4), "A", "turned.jpg", {}, turned);
    builder->close();

    using O = CatalogHelperConfigurationOption;
    struct Case {
        CatalogHelperConfiguration configuration;
        int runs;
    };
    // The counts add up from the four masters. With no option all are read: 4. Skipping the
    // metadata, or restricting it to the geometry, spares the plain one: 3. Skipping the raw data
    // as well spares the raw one, which has its size: 2, the sizeless and the turned one.
    for (const auto& [configuration, runs] : std::vector<Case>{
             {CatalogHelperConfiguration{}, 4},
             {CatalogHelperConfiguration{O::skipReadMetadataFromDisk}, 3},
             {CatalogHelperConfiguration{O::restrictMetadataFromDiskToGeometry}, 3},
             {CatalogHelperConfiguration{O::skipReadMetadataFromDisk, O::skipReadRawDataFromDisk}, 2},
         }) {
        auto reader =
            loadPhotosReader(builder->library(), nullptr, CatalogLoadingHint::standard, configuration);
        ASSERT_TRUE(reader);
        std::atomic<int> ran{0};
        // The hook takes the place of the direct call, so it must run the work itself, or the file
        // would never be read. It has to be set before the masters are asked for, and it counts
        // with an atomic because file work may run on several threads.
        reader->setFileWorkHook([&](const std::function<void()>& work) {
            ++ran;
            work();
        });
        const auto masters = byUuid(reader->masters(nullptr));
        EXPECT_EQ(masters.size(), 4u);
        EXPECT_EQ(ran, runs);
        EXPECT_EQ(masters.at(uuid(1))->fileWidth(), 4000);
        // Even where the file work ran, there was no file at the path, so nothing was found; the
        // width above comes from the database.
        EXPECT_FALSE(masters.at(uuid(1))->masterIOProperties());
    }
}

// The format and the raw flag come from the name's last extension; a name whose only dot leads it
// has none, and a raw file is known whatever the letter case of its extension.
TEST_F(NewApplePhotosGeneratedMasters, TheFormatAndRawFlagFollowTheLastExtension) {
    struct Case {
        std::string fileName;
        std::string format;
        bool raw;
    };
    // In b.tar.CR2 only the part after the last dot counts. The name ..d.jpg starts with dots but
    // has a later one, so it is a JPEG, while .NEF has just its leading dot and c. has nothing
    // after its dot; both stay unknown.
    const std::vector<Case> cases{
        {"a.nef", "RAW", true},     {"b.tar.CR2", "RAW", true},
        {".NEF", "Unknown", false}, {"noextension", "Unknown", false},
        {"c.", "Unknown", false},   {"..d.jpg", "JPEG", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        photosAsset(*builder, uuid(static_cast<int>(i) + 1), "A", cases[i].fileName);
    auto reader = load();
    const auto masters = byUuid(reader->masters(nullptr));
    ASSERT_EQ(masters.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].fileName);
        const auto& master = masters.at(uuid(static_cast<int>(i) + 1));
        EXPECT_EQ(master->fileFormat(), cases[i].format);
        EXPECT_EQ(master->isTrulyRaw(), cases[i].raw);
    }
}

// The library files its originals under their asset's uuid; a photo and a video are named by the name
// their photographer gave them, the one they were imported under, else their title with the file's
// extension, always one path component.
TEST_F(NewApplePhotosGeneratedMasters, APhotoIsNamedByItsOriginalNameElseItsTitle) {
    struct Case {
        std::optional<std::string> original;
        std::optional<std::string> title;
        std::string fileName;
        std::optional<std::string> expected;
    };
    // An empty original name counts as missing, so the title is used. The extension is added to a
    // title only: "Pumpkin heads" with a .heic file becomes "Pumpkin heads.heic", and a file
    // without extension adds nothing. Slashes become underscores, as in "Trip 1_2.jpeg". With
    // neither name nor title the result is empty.
    const std::vector<Case> cases{
        {"Pumpkins3.jpg", "Harvest", "U.jpeg", "Pumpkins3.jpg"},
        {std::nullopt, "Pumpkin heads", "U.jpeg", "Pumpkin heads.jpeg"},
        {"", "Pumpkin heads", "U.heic", "Pumpkin heads.heic"},
        {std::nullopt, "Trip 1/2", "U.jpeg", "Trip 1_2.jpeg"},
        {"../../etc/passwd", std::nullopt, "U.jpeg", ".._.._etc_passwd"},
        {std::nullopt, "Untitled scan", "U", "Untitled scan"},
        {std::nullopt, std::nullopt, "U.jpeg", std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        PhotosLibraryBuilder::Values attributes;
        // A column is written only when the case has a value, which keeps a missing name apart
        // from an empty one.
        if (cases[i].original)
            attributes.emplace_back("ZORIGINALFILENAME", *cases[i].original);
        if (cases[i].title)
            attributes.emplace_back("ZTITLE", *cases[i].title);
        // Puts the uuid in place of the leading U: "U.jpeg" is stored as the uuid followed by
        // .jpeg, and "U" as the uuid alone, without extension.
        const std::string stored = uuid(static_cast<int>(i) + 1) + cases[i].fileName.substr(1);
        photosAsset(*builder, uuid(static_cast<int>(i) + 1), "A", stored, {}, std::move(attributes));
    }
    auto reader = load();
    const auto masters = byUuid(reader->masters(nullptr));
    ASSERT_EQ(masters.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& master = masters.at(uuid(static_cast<int>(i) + 1));
        SCOPED_TRACE(*master->fileName());
        EXPECT_EQ(master->originalFileName(), cases[i].expected);
        // The description is never empty: without an original name or title it falls back to the
        // stored file name.
        EXPECT_EQ(master->defaultDescription(), cases[i].expected.value_or(*master->fileName()));
    }
}

// The stored size is 400 by 300. A quarter turn (6 or 8) makes the shown width 300, while a half
// turn (3) keeps 400. A null means the upright orientation with rotation 0, whereas 0 and 9 are no
// EXIF orientations: they leave orientation and rotation empty and the size unturned.
TEST_F(NewApplePhotosGeneratedMasters, TheOrientationTurnsTheSizes) {
    struct Case {
        std::optional<std::int64_t> stored;
        std::optional<EXIFOrientation> orientation;
        std::optional<std::int64_t> rotation;
        std::optional<double> pixelWidth;
    };
    const std::vector<Case> cases{{std::nullopt, EXIFOrientation::TopLeft, 0, 400},
                                  {6, EXIFOrientation::RightTop, 90, 300},
                                  {3, EXIFOrientation::BottomRight, 180, 400},
                                  {8, EXIFOrientation::LeftBottom, 270, 300},
                                  {0, std::nullopt, std::nullopt, 400},
                                  {9, std::nullopt, std::nullopt, 400}};
    for (std::size_t i = 0; i < cases.size(); ++i)
        photosAsset(
            *builder, uuid(static_cast<int>(i)), "A", "f.jpg", {},
            {{"ZORIGINALORIENTATION", cases[i].stored ? DatabaseValue(*cases[i].stored) : DatabaseValue()},
             {"ZORIGINALWIDTH", 400},
             {"ZORIGINALHEIGHT", 300}});
    auto reader = load();
    const auto masters = byUuid(reader->masters(nullptr));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& master = masters.at(uuid(static_cast<int>(i)));
        EXPECT_EQ(master->orientation, cases[i].orientation);
        EXPECT_EQ(master->rotation(), cases[i].rotation);
        EXPECT_EQ(master->pixelWidth(), cases[i].pixelWidth);
        EXPECT_EQ(master->metadata->pixelWidth(), cases[i].pixelWidth) << "the metadata gets the shown size";
    }
}

// The order is creation date, camera stamp, date added. A value that cannot be used is passed over
// like a missing one, so a damaged creation date gives way to the stamp and an unreadable stamp to
// the date added. When nothing usable is left, the date is empty and not some default.
TEST_F(NewApplePhotosGeneratedMasters, TheCaptureDateTakesTheFirstDateTheRowGives) {
    // Seconds since 2001 of 2020-01-02 03:04:05 UTC.
    constexpr double created = 599627045;
    struct Case {
        std::string name;
        PhotosLibraryBuilder::Values asset;
        PhotosLibraryBuilder::Values attributes;
        std::optional<Date> expected;
    };
    // The camera's stamp, its wall clock read in UTC.
    const auto stamp = Date::since1970(1557126489);
    const std::vector<Case> cases{
        {"the library's date wins over the camera's stamp",
         {{"ZDATECREATED", created}},
         {{"ZEXIFTIMESTAMPSTRING", "2019:05:06 07:08:09"}},
         Date::sinceReferenceDate(created)},
        {"the stamp stands in for no creation date",
         {},
         {{"ZEXIFTIMESTAMPSTRING", "2019:05:06 07:08:09"}},
         stamp},
        {"the stamp stands in for a damaged creation date",
         {{"ZDATECREATED", 123456789012345.0}},
         {{"ZEXIFTIMESTAMPSTRING", "2019:05:06 07:08:09"}},
         stamp},
        {"an unreadable stamp, then the date added",
         {{"ZADDEDDATE", created}},
         {{"ZEXIFTIMESTAMPSTRING", "not a date"}},
         Date::sinceReferenceDate(created)},
        {"then the date added", {{"ZADDEDDATE", created}}, {}, Date::sinceReferenceDate(created)},
        {"nothing", {}, {}, std::nullopt},
        {"an absurd creation date is none", {{"ZDATECREATED", 123456789012345.0}}, {}, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        photosAsset(*builder, uuid(static_cast<int>(i)), "A", "f.jpg", cases[i].asset, cases[i].attributes);
    auto reader = load();
    const auto masters = byUuid(reader->masters(nullptr));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(masters.at(uuid(static_cast<int>(i)))->captureDate(), cases[i].expected) << cases[i].name;
}

// Two tables point at the asset through different keys: the edited IPTC row through the key of the
// additional attributes, the extended attributes through the asset's own key.
TEST_F(NewApplePhotosGeneratedMasters, TheEditedIptcRowIsFoundByTheAdditionalAttributes) {
    // A spare attributes row first, so that the asset's attributes key differs from its own key.
    builder->insert("ZADDITIONALASSETATTRIBUTES", {});
    const auto asset = photosAsset(*builder, uuid(1), "A", "f.jpg");
    // The test proves something only while the two keys differ. If they were equal, a join on the
    // wrong key would find the right row too, so the test stops here.
    ASSERT_NE(asset.attributes, asset.key);
    builder->insert("ZEDITEDIPTCATTRIBUTES",
                    {{"ZASSETATTRIBUTES", asset.key}, {"ZCOPYRIGHTNOTICE", "not mine"}});
    builder->insert(
        "ZEDITEDIPTCATTRIBUTES",
        {{"ZASSETATTRIBUTES", asset.attributes}, {"ZCOPYRIGHTNOTICE", "mine"}, {"ZCAPTION", "edited"}});
    builder->insert("ZEXTENDEDATTRIBUTES", {{"ZASSET", asset.key}, {"ZCAMERAMAKE", "Make"}, {"ZISO", 200}});
    auto reader = load();
    const auto master = byUuid(reader->masters(nullptr)).at(uuid(1));
    EXPECT_EQ(master->copyright(), "mine");
    EXPECT_EQ(master->metadata->caption(), "edited");
    EXPECT_EQ(master->metadata->exif().photo.make, "Make");
    EXPECT_EQ(master->metadata->exif().exposure.ISO, 200);
}

// The order of the calls is the test. A cancelled read, one limited to two uuids and one whose
// filter turns down all rows come first; the full read after them must still give all five, so
// none of the partial results may have been kept as the library's masters.
TEST_F(NewApplePhotosGeneratedMasters, AReadThatIsCancelledOrFilteredKeepsNothing) {
    for (int i = 0; i < 5; ++i)
        photosAsset(*builder, uuid(i), "A", "f.jpg");
    auto reader = load();
    auto flag = std::make_shared<Flag>();
    // Set before the read starts, so the outcome does not depend on timing.
    flag->cancelled = true;
    EXPECT_TRUE(reader->masters(flag).empty());
    EXPECT_EQ(reader->masters(nullptr, std::set<std::string>{uuid(1), uuid(3)}).size(), 2u);
    EXPECT_TRUE(reader->masters(nullptr, [](const Row&) { return false; }).empty());
    EXPECT_EQ(reader->masters(nullptr).size(), 5u) << "a later call reads again";
    // From the kept read now: the uuids are picked from it.
    EXPECT_EQ(reader->masters(nullptr, std::set<std::string>{uuid(1)}).size(), 1u);
    // An unknown uuid gives null and no error, so callers of master have to test the result.
    EXPECT_EQ(reader->master("unknown"), nullptr);
    EXPECT_EQ(reader->master(uuid(2))->uuid(), uuid(2));
}

TEST_F(NewApplePhotosGeneratedMasters, AtMostThePoolsWidthOfFileReadsRunAtOnce) {
    // Three times the width and two more: enough work to fill the pool several times over, with a
    // remainder that does not divide evenly for any width above two.
    const int count = static_cast<int>(NewApplePhotosCatalogHelper::fileReadWidth()) * 3 + 2;
    for (int i = 0; i < count; ++i)
        photosAsset(*builder, uuid(i), "A", "f.jpg");
    auto reader = load();
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> runs{0};
    reader->setFileWorkHook([&](const std::function<void()>& work) {
        const int now = ++running;
        int seen = most;
        // Raises the maximum without a lock. If another thread changes the value first, the
        // exchange fails and loads that newer value into seen; the loop then tries again, or ends
        // when the stored maximum is already as high as this thread's count.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Holds the slot for a moment so that runs overlap; with instant work, too many at once
        // could pass unnoticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        work();
        --running;
        ++runs;
    });
    EXPECT_EQ(reader->masters(nullptr).size(), static_cast<std::size_t>(count));
    // The count is complete as soon as masters returns, so the call waits for its file work. That
    // also keeps the counters, which the hook holds by reference, alive long enough.
    EXPECT_EQ(runs, count);
    EXPECT_LE(most, static_cast<int>(NewApplePhotosCatalogHelper::fileReadWidth()));
    // Only one is required as the lower bound, since how many threads really overlap is up to the
    // scheduler.
    EXPECT_GE(most, 1);
}

// The first number is the referenced total, the second the managed one: 3 for the absolute folder,
// 100 + 20 = 120 for the folders A and AB. The sizes are the stored ones, as no files exist here
// and the masters are not read first.
TEST_F(NewApplePhotosGeneratedMasters, FileSizesCountAbsoluteFoldersAsReferenced) {
    photosAsset(*builder, uuid(1), "A", "a.jpg", {}, {{"ZORIGINALFILESIZE", 100}});
    photosAsset(*builder, uuid(2), "AB", "b.jpg", {}, {{"ZORIGINALFILESIZE", 20}});
    photosAsset(*builder, uuid(3), "/Volumes/Disk", "c.jpg", {}, {{"ZORIGINALFILESIZE", 3}});
    auto reader = load();
    EXPECT_EQ(reader->masterFileSizes(), (std::pair<std::uint64_t, std::uint64_t>{3, 120}));
}

// MARK: Timeline

TEST(NewApplePhotosTimeline, TheVenturaLibraryCountsTenDaysOfItsWallClocks) {
    TestFolder folder;
    auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-13.0.0"));
    ASSERT_TRUE(reader);
    const auto days = reader->getPhotoDates();
    EXPECT_EQ(days.size(), 10u);
    std::int64_t counted = 0;
    for (const auto& day : days)
        counted += day.count;
    // 14 visible assets, each on the day of the date it is read with: the one whose creation date no
    // day holds counts on its time stamp's day (2020-05-12).
    EXPECT_EQ(counted, 14);
    EXPECT_NE(std::find_if(days.begin(), days.end(),
                           [](const CountOnDate& day) { return day.date == Date::since1970(1589241600); }),
              days.end());
}

// Days begin at multiples of 86400 seconds since the reference date. The first photo lies 84600
// seconds (23:30) after 599616000 and is alone on that day. The second and the video lie 1800 and
// 1900 seconds after 599702400 and share the next. The trashed photo is left out, and the one
// without a date falls on no day, so three of five are counted.
TEST_F(NewApplePhotosGeneratedMasters, TimelineDaysAreUtcDaysOfVisibleAssets) {
    // 2020-01-01 23:30 and 2020-01-02 00:30 UTC, a video the same day, a trashed photo.
    constexpr double lateEvening = 599700600;
    photosAsset(*builder, uuid(1), "A", "a.jpg", {{"ZDATECREATED", lateEvening}});
    photosAsset(*builder, uuid(2), "A", "b.jpg", {{"ZDATECREATED", lateEvening + 3600}});
    photosAsset(*builder, uuid(3), "A", "c.mov", {{"ZDATECREATED", lateEvening + 3700}}, {}, 1);
    photosAsset(*builder, uuid(4), "A", "d.jpg", {{"ZDATECREATED", lateEvening}, {"ZTRASHEDSTATE", 1}});
    photosAsset(*builder, uuid(5), "A", "e.jpg");
    auto reader = load();
    const auto days = reader->getPhotoDates();
    ASSERT_EQ(days.size(), 2u);
    std::map<double, std::int64_t> counts;
    // Days can be matched exactly as doubles because they are whole seconds, which a double holds
    // without rounding at this size.
    for (const auto& day : days)
        counts[day.date.timeIntervalSinceReferenceDate()] = day.count;
    EXPECT_EQ(counts, (std::map<double, std::int64_t>{{599616000, 1}, {599702400, 2}}));
}

// Twelve threads share one reader on which nothing has been read yet, so the first reads of
// masters, faces and sessions compete with each other. A wrong size in any thread raises the
// shared counter, which is judged once all have ended.
TEST(NewApplePhotosMasters, MastersFacesAndSessionsMayBeAskedFromSeveralThreads) {
    TestFolder folder;
    auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-13.0.0"));
    ASSERT_TRUE(reader);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            if (reader->masters(nullptr).size() != 14u)
                ++wrong;
        });
        threads.emplace_back([&] {
            if (reader->faces().size() != 4u)
                ++wrong;
        });
        threads.emplace_back([&] {
            if (reader->importSessions().size() != 11u)
                ++wrong;
        });
    }
    // The threads use the reader and the counter by reference, so they must be joined before
    // either goes out of scope; destroying a thread that is still joinable would also end the
    // program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}
