// The plain-folder reader over generated trees: what the walk takes and leaves, the entities and
// their parents, the lazy master reading, the entity defaults, and the factory's registration.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/RecursiveFoldersScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;

// A scratch tree on the real file system, removed with the object. The folder given to the reader
// lies one level below the temporary one, so a test can place files outside the reader's root that
// are still cleaned up.
class TempTree {
public:
    TempTree() {
        // mkdtemp writes the name it chose back into its argument, which therefore has to be a
        // writable array and not a string literal. The unique name keeps concurrent runs apart.
        char pattern[] = "/tmp/quor-finder-XXXXXX";
        _base = ::mkdtemp(pattern);
        // The name matters: the reader's catalog name is expected to be this folder's name.
        root = _base / "Photos";
        fs::create_directories(root);
    }
    ~TempTree() {
        // The error is taken and dropped, because an exception leaving a destructor would end the
        // test program.
        std::error_code error;
        fs::remove_all(_base, error);
    }
    // Creates the parent folders on the way, so a test describes a tree by its files alone. Naming
    // an existing file replaces its contents.
    fs::path file(const std::string& relative, const std::string& contents = "data") const {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << contents;
        return path;
    }
    // Writes beside the root, not under it, for files the reader must not reach except through a
    // link.
    fs::path outside(const std::string& name) const {
        const fs::path path = _base / name;
        std::ofstream(path) << "outside";
        return path;
    }
    fs::path root;

private:
    fs::path _base;
};

// Gives the id the reader is expected to use: the inode number as decimal text. lstat does not
// follow links, so a symbolic link gives its own number and not that of its target. A failed call
// is reported with the path, but the test goes on.
std::string inode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return std::to_string(info.st_ino);
}

// Keeps the progress reports of a reader in the order they arrive, so a test can count the master
// reads and check the last progress value.
struct RecordingTarget : MasterTrigger {
    std::vector<std::pair<std::string, double>> reads;
    int errors = 0;
    void trigger(const std::shared_ptr<MasterDefinition>& object, double progress) override {
        reads.emplace_back(object->uuid(), progress);
    }
    void trigger(const CatalogReadError&) override { ++errors; }
};

TEST(FinderCatalogHelper, GeneratedTreeLoadsInodeKeyedEntitiesAndReadsNothingOutside) {
    TempTree tree;
    const auto top = tree.file("top.JPG");
    const auto nef = tree.file("2019/a/shot.NEF");
    const auto dng = tree.file("2019/a/shot.dng");
    const auto heic = tree.file("2019/b/phone.heic");
    const auto mov = tree.file("2019/b/clip.final.mov");
    tree.file("2019/notes.txt");
    tree.file(".hidden.jpg");
    tree.file(".cache/inside-hidden.jpg");
    tree.file("Old.lrdata/preview.jpg");
    // Two names for one inode, and so for one id: the reader has to merge them into a single
    // master.
    fs::create_hard_link(top, tree.root / "2019/top-again.jpg");
    const auto secret = tree.outside("secret.jpg");
    fs::create_symlink(secret, tree.root / "2019/escape.jpg");
    // The target is the folder that holds the root itself, so a walk that followed this link would
    // leave the tree and then come into it again.
    fs::create_directory_symlink(secret.parent_path(), tree.root / "2019/outside-folder");
    fs::create_symlink(tree.root / ".cache/inside-hidden.jpg", tree.root / "2019/b/linked.jpg");
    // The extension is that of a photo, but opening a FIFO for reading blocks until a writer
    // appears. The walk has to go by the file type, not by the name alone.
    ASSERT_EQ(::mkfifo((tree.root / "2019/x.jpg").c_str(), 0600), 0);

    // The files hold the word "data" and no image, so reading metadata is switched off and only
    // the walk and its entities are tested.
    auto reader = FinderCatalogHelper::make(tree.root.string(),
                                            {CatalogHelperConfigurationOption::skipReadMetadataFromDisk});
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Load());
    EXPECT_EQ(reader->getCatalogName(), "Photos");

    // The hard link and the original share an inode: one master, at the first position, later path.
    // The link to a hidden file under the root stands for that file, at its own place.
    const std::vector<std::string> expectedMasters = {
        inode(nef), inode(dng), inode(tree.root / ".cache/inside-hidden.jpg"), inode(heic), inode(top)};
    std::vector<std::string> masterIds;
    // The expected order follows byte values: "shot.NEF" comes before "shot.dng" because capitals
    // sort before small letters, "linked.jpg" before "phone.heic", and everything in "2019" before
    // "top.JPG". The pair of hard links stands last, where "2019/top-again.jpg" is met. The video
    // is not in this list.
    for (const auto& master : reader->masters(nullptr))
        masterIds.push_back(master->uuid());
    EXPECT_EQ(masterIds, expectedMasters)
        << "bytewise order, hidden items, the package, the FIFO and the links out "
           "of the root are left out";
    for (const auto& path : reader->masterPaths("/"))
        EXPECT_TRUE(isPathInsideFolder(path, tree.root.string())) << path;

    const auto videos = reader->videos(nullptr);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]->uuid(), inode(mov));
    // Only the last extension is taken off, so a dot inside the name survives.
    EXPECT_EQ(videos[0]->name(), "clip.final");
    ASSERT_EQ(reader->videoVersions(nullptr).size(), 1u);

    const auto year = reader->folder(inode(tree.root / "2019"));
    // The cast gives null both for a folder that is not found and for one of another type; the
    // assertion below stops the test before either is dereferenced.
    const auto folderA =
        std::dynamic_pointer_cast<FSOrganizationFolder>(reader->folder(inode(tree.root / "2019/a")));
    const auto folderB =
        std::dynamic_pointer_cast<FSOrganizationFolder>(reader->folder(inode(tree.root / "2019/b")));
    ASSERT_TRUE(year && folderA && folderB);
    EXPECT_EQ(year->parentUuid(), std::nullopt) << "a folder in the root is at the top level";
    EXPECT_EQ(folderA->parentUuid(), inode(tree.root / "2019"));
    EXPECT_EQ(folderA->versionsUuids(), (std::set<std::string>{inode(nef), inode(dng)}));
    // The versions carry the ids of their files, the video's among them. The hidden file reached
    // through "linked.jpg" is a master above, yet it is not expected in this folder's set.
    EXPECT_EQ(folderB->versionsUuids(), (std::set<std::string>{inode(heic), inode(mov)}));
    EXPECT_EQ(reader->folderIds().size(), 3u) << "the linked folder is not entered, the package not reported";

    // Master and version share one id, the inode, so the same text finds either of them.
    const auto version = reader->version(inode(nef));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->masterUuid(), inode(nef));
    EXPECT_TRUE(std::dynamic_pointer_cast<HasMasterFileProperties>(reader->master(inode(nef)))->isTrulyRaw());

    const auto info = reader->getInfo();
    ASSERT_TRUE(info.photoCount);
    // The NEF and the DNG both count as raw.
    EXPECT_EQ(info.photoCount->rawMasterCount, 2);
    // This counts files and not distinct masters: the hard-linked pair counts twice here, although
    // masters() lists it once.
    EXPECT_EQ(info.photoCount->jpegMasterCount, 3) << "top.JPG, its hard link and the linked hidden file";
    EXPECT_EQ(info.type, CatalogType::FileSystem);
}

// The records are built beside the walk, handed over in batches: a tree of several batches keeps the
// walk's order, every file in its own folder (the folders of a batch boundary among them) and every
// node of the record under its parent, load after load.
TEST(FinderCatalogHelper, ATreeOfManyBatchesKeepsItsOrderFoldersAndParents) {
    // Four folders of 700 files make 2800 in all. The expected order and the files of each folder
    // are kept separately, so a file in the right order but under the wrong folder is still
    // noticed.
    TempTree tree;
    std::vector<fs::path> files;
    std::map<std::string, std::set<std::string>> filesOfFolder;
    for (const std::string folder : {"a", "b", "b/deeper", "c"}) {
        for (int i = 0; i < 700; ++i) {
            // Every seventh file is a video, starting with the first: i = 0, 7, ... 693 gives 100
            // videos and 600 photos per folder. Counting from 1000 keeps the numbers at four
            // digits, so sorting the names also sorts the numbers.
            const auto file =
                tree.file(folder + "/IMG_" + std::to_string(1000 + i) + (i % 7 ? ".jpg" : ".mov"));
            files.push_back(file);
            filesOfFolder[inode(tree.root / folder)].insert(inode(file));
        }
    }
    // Left out of the expected files on purpose: the file count checked below would be one too
    // high if the reader reported it.
    tree.file("b/notes.txt");
    // Paths compare part by part, and "IMG_" sorts before "deeper", so the files directly in "b"
    // come before those of its subfolder.
    std::sort(files.begin(), files.end());

    auto reader = FinderCatalogHelper::make(tree.root.string(),
                                            {CatalogHelperConfigurationOption::skipReadMetadataFromDisk});
    ASSERT_TRUE(reader);
    // The same reader is loaded twice. The second load has to replace the first, or the counts
    // below would double.
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(reader->Load());
        std::vector<std::string> expected;
        // Videos come through their own list, so only the photos belong in the expected masters.
        for (const auto& file : files)
            if (file.extension() == ".jpg")
                expected.push_back(inode(file));
        std::vector<std::string> masterIds;
        for (const auto& master : reader->masters(nullptr))
            masterIds.push_back(master->uuid());
        EXPECT_EQ(masterIds, expected) << "bytewise order, load " << load;
        EXPECT_EQ(reader->videos(nullptr).size(), 4u * 100u);

        // The root is not counted among the folders, only the four below it.
        ASSERT_EQ(reader->folderIds().size(), 4u);
        for (const auto& [folderId, versionIds] : filesOfFolder) {
            const auto folder = std::dynamic_pointer_cast<FSOrganizationFolder>(reader->folder(folderId));
            ASSERT_TRUE(folder) << folderId;
            EXPECT_EQ(folder->versionsUuids(), versionIds) << folder->name();
        }
        // The loop above has already found this folder, so the result can be dereferenced.
        EXPECT_EQ(reader->folder(inode(tree.root / "b/deeper"))->parentUuid(), inode(tree.root / "b"));

        const auto& integrity = reader->integrity();
        EXPECT_EQ(integrity.files.size(), files.size());
        EXPECT_EQ(integrity.folders.size(), 4u);
        for (const auto& [folderId, fileIds] : filesOfFolder)
            for (const auto& fileId : fileIds) {
                // The lookup is asserted before the node is used, since a missing file gives the
                // end iterator.
                const auto node = integrity.files.find(fileId);
                ASSERT_NE(node, integrity.files.end());
                EXPECT_EQ(node->second.parentNodeUuid, folderId);
            }
        // In this record a top-level folder hangs under the root node, whereas the folder entity
        // itself reports no parent at all.
        EXPECT_EQ(integrity.folders.at(inode(tree.root / "a")).parentNodeUuid, integrity.rootFolder.nodeUuid);
    }
}

// Uses the scanner directly: a mounted file system under the root has to be left out, both its
// files and the folder it is mounted on. The test is skipped where mounting is not possible.
TEST(FinderCatalogHelper, WalkStopsAtAMountBoundary) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs privileges";
    TempTree tree;
    tree.file("here.jpg");
    const fs::path mountPoint = tree.root / "mounted";
    fs::create_directories(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // Declared after the tree and so destroyed before it: the mount is gone by the time the tree
    // is deleted, even if an assertion ends the test early. A detaching unmount succeeds even
    // while something still uses the mount.
    struct Unmount {
        fs::path point;
        ~Unmount() { ::umount2(point.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    // Written after mounting, so the file lies on the mounted file system and not in the folder
    // underneath.
    std::ofstream(mountPoint / "there.jpg") << "x";

    RecursiveFoldersScanner scanner(tree.root);
    scanner.scan();
    EXPECT_EQ(scanner.files, std::vector<fs::path>{tree.root / "here.jpg"});
    EXPECT_TRUE(scanner.folders.empty());
}

// make() answers with null instead of a reader for a path that does not exist and for a regular
// file; an existing directory is enough for success.
TEST(FinderCatalogHelper, ConstructionNeedsAnExistingDirectory) {
    TempTree tree;
    EXPECT_FALSE(FinderCatalogHelper::make((tree.root / "missing").string(), {}));
    EXPECT_FALSE(FinderCatalogHelper::make(tree.file("a.jpg").string(), {}));
    EXPECT_TRUE(FinderCatalogHelper::make(tree.root.string(), {}));
}

TEST(FinderCatalogHelper, FilteredFirstReadLeavesTheOtherMastersToALaterRead) {
    TempTree tree;
    const auto a = tree.file("a.jpg");
    const auto b = tree.file("b.jpg");
    // Metadata reading stays on here, unlike in the tests above, because this test is about when
    // the reader does that work.
    auto reader = FinderCatalogHelper::make(tree.root.string(),
                                            {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    ASSERT_TRUE(reader && reader->Load());
    // The target is set after the load, so it records only what the queries cause.
    auto target = std::make_shared<RecordingTarget>();
    reader->setTarget(target);

    const auto first = reader->masters(nullptr, std::set<std::string>{inode(a)});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(reader->masterFullyLoaded());
    // A last edited date serves as the sign that a master has been read. Looking a master up by id
    // must not read it, or the check on "b" would fail.
    const auto readLater = [&](const fs::path& file) {
        return std::dynamic_pointer_cast<FSMasterDefinition>(reader->master(inode(file)))
            ->lastEditedDate()
            .has_value();
    };
    EXPECT_TRUE(readLater(a));
    EXPECT_FALSE(readLater(b));

    // The query without a filter has to complete what the filtered one left open, and only then
    // may the reader call its masters fully loaded.
    const auto all = reader->masters(nullptr);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_TRUE(readLater(b)) << "the master the filter skipped is read by the next query";
    EXPECT_TRUE(reader->masterFullyLoaded());
    // Two masters give three reports over both queries, so the count is of reports and not of
    // distinct masters. The last one has to announce completion with 1.0.
    ASSERT_EQ(target->reads.size(), 3u);
    EXPECT_DOUBLE_EQ(target->reads.back().second, 1.0);
    const auto version = std::dynamic_pointer_cast<FSVersionDefinition>(reader->version(inode(b)));
    // The version has to show the date its master gained from the later read, although both
    // entities existed since the load.
    EXPECT_EQ(version->lastEditedDate(),
              std::dynamic_pointer_cast<FSMasterDefinition>(reader->master(inode(b)))->lastEditedDate());
}

// The master bytes come from the load's own walk: a file removed after the load still counts as the
// walk saw it, no video counts, and a hard link to a master counts once.
TEST(FinderCatalogHelper, MasterFilesSizeIsTheWalksOwnSizes) {
    // The sizes are chosen so that each mistake gives its own sum: counting the hard link twice
    // would give 4100, and counting the video 52100.
    TempTree tree;
    tree.file("a.jpg", std::string(100, 'a'));
    const auto b = tree.file("roll/b.cr2", std::string(2000, 'b'));
    tree.file("roll/c.mov", std::string(50000, 'c'));
    fs::create_hard_link(b, tree.root / "roll/b-link.cr2");
    auto reader = FinderCatalogHelper::make(tree.root.string(),
                                            {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    ASSERT_TRUE(reader && reader->Load());
    // Both names of the file are removed, so a size taken from the disk now would miss its 2000
    // bytes.
    fs::remove(b);
    fs::remove(tree.root / "roll/b-link.cr2");
    const FilesSize size = reader->masterFilesSize();
    // 100 for "a.jpg" and 2000 once for the linked pair. All of it counts as referenced and none
    // as managed.
    EXPECT_EQ(size.referencedBytes, 2100);
    EXPECT_EQ(size.managedBytes, 0);
}

// The test registers no maker itself, so it passes only if the plain-folder reader is already
// known to the factory.
TEST(FinderCatalogHelper, FactoryMakesThePlainFolderReader) {
    TempTree tree;
    tree.file("a.jpg");
    auto reader = CatalogHelperFactory::getCatalogHelper(tree.root.string(), {});
    // The cast also gives null when the factory returns another reader type, so the type is
    // settled before the kind is asked for.
    ASSERT_TRUE(std::dynamic_pointer_cast<FinderCatalogHelper>(reader));
    EXPECT_EQ(reader->getCatalogType(), CatalogType::FileSystem);
}

// Makes metadata as if read from a file, with just these three values set. A value passed as
// nullopt stays absent, which lets a test tell "missing" from "zero".
std::shared_ptr<FinderPhotoMetadata> metadataWith(std::optional<EXIFOrientation> orientation,
                                                  std::optional<std::int64_t> width,
                                                  std::optional<std::int64_t> height) {
    auto metadata = std::make_shared<FinderPhotoMetadata>();
    EXIF exif;
    exif.image.orientation = orientation;
    exif.image.pixelWidth = width;
    exif.image.pixelHeight = height;
    metadata->_exif = exif;
    return metadata;
}

// The records are indexed by the value of a decimal key and by the text of any other key: no two
// spellings may meet in one slot, and a replaced value keeps its place.
TEST(FSOrderedMap, DecimalAndTextKeysNeverMeet) {
    FSOrderedMap<int> map;
    // "12" and "012" have the same numeric value but must stay two keys. 18446744073709551615 is
    // the largest unsigned 64-bit number; the next one would wrap to 0 and meet the key "0" if
    // overflow went unnoticed. Signs and a trailing space must not be parsed away either.
    const std::vector<std::string> keys = {"12",
                                           "012",
                                           "0",
                                           "00",
                                           "abc",
                                           "-12",
                                           "+12",
                                           "9999999999999999999",
                                           "18446744073709551615",
                                           "18446744073709551616",
                                           "12 ",
                                           ""};
    // Each value is the key's own index, so a mix-up of two keys shows in the value as well as in
    // the position.
    for (std::size_t i = 0; i < keys.size(); ++i)
        map.set(keys[i], static_cast<int>(i));
    ASSERT_EQ(map.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        // Asserted first, because the result of find() is dereferenced next.
        ASSERT_TRUE(map.contains(keys[i]));
        EXPECT_EQ(*map.find(keys[i]), static_cast<int>(i));
        EXPECT_EQ(map.position(keys[i]), i);
        EXPECT_EQ(map.at(i).first, keys[i]);
    }
    EXPECT_FALSE(map.contains("13"));
    EXPECT_FALSE(map.contains("0012"));
    // The two are replaced in the opposite order to their insertion; "12" still has to be at
    // position 0 and "012" at position 1.
    map.set("012", 100);
    map.set("12", 200);
    EXPECT_EQ(map.size(), keys.size());
    EXPECT_EQ(map.at(0), (std::pair<std::string, int>("12", 200)));
    EXPECT_EQ(map.at(1), (std::pair<std::string, int>("012", 100)));
    // One decimal and one text key are checked afterwards, since both ways of indexing have to be
    // emptied.
    map.clear();
    EXPECT_FALSE(map.contains("12"));
    EXPECT_FALSE(map.contains("abc"));
}

// The entities are made directly and given their metadata by hand, so the paths need not exist and
// no file is read.
TEST(FinderEntities, GeometryRulesOfMastersAndVersions) {
    struct Case {
        std::optional<EXIFOrientation> orientation;
        std::optional<std::int64_t> width, height;
        std::optional<std::int64_t> rotation;
        std::optional<double> pixelWidth, pixelHeight;
        double ratio;
    };
    // A quarter turn swaps the sides: 4000 by 3000 turned by 90 becomes 3000 by 4000, ratio 0.75,
    // while a half turn leaves them. A missing side is swapped too, so an absent width with height
    // 10 becomes width 10 and no height. The ratio is 0 whenever a side is zero or missing, never
    // a division by zero.
    const Case cases[] = {
        {EXIFOrientation::RightTop, 4000, 3000, 90, 3000, 4000, 0.75},
        {EXIFOrientation::BottomLeft, 4000, 3000, 180, 4000, 3000, 4000.0 / 3000},
        {std::nullopt, 4000, 3000, std::nullopt, 4000, 3000, 4000.0 / 3000},
        {EXIFOrientation::TopLeft, 4000, 0, 0, 4000, 0, 0},
        {EXIFOrientation::LeftBottom, std::nullopt, 10, 270, 10, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        FinderMasterDefinition master("/p/IMG.jpg", ImageType::JPG, "12345");
        master._fsMetadata = metadataWith(c.orientation, c.width, c.height);
        EXPECT_EQ(master.rotation(), c.rotation);
        EXPECT_EQ(master.pixelWidth(), c.pixelWidth);
        EXPECT_EQ(master.pixelHeight(), c.pixelHeight);
        EXPECT_DOUBLE_EQ(master.aspectRatio(), c.ratio);
        // A version has no measurements of its own here; it has to give the same width and ratio
        // as its master.
        FinderVersionDefinition version(master);
        EXPECT_EQ(version.pixelWidth(), c.pixelWidth);
        EXPECT_DOUBLE_EQ(version.aspectRatio(), c.ratio);
    }
    // Without metadata the optional answers are absent and the ratio is 0, while path, digest and
    // description still work.
    FinderMasterDefinition bare("/p/IMG.JPG", ImageType::JPG, "12345");
    EXPECT_FALSE(bare.fileWidth() || bare.rotation() || bare.caption() || bare.colorSpaceName() ||
                 bare.captureDate());
    EXPECT_EQ(bare.aspectRatio(), 0);
    EXPECT_EQ(bare.previewPath(), "/p/IMG.JPG");
    // The digest is made from a fixed prefix and the id, so moving or renaming the file does not
    // change it as long as the id stays.
    EXPECT_EQ(bare.digest(), CatalogVolume::md5Text("FSMasterDigest12345"));
    EXPECT_EQ(bare.description(), "FinderMasterDefinition IMG.JPG");
    FinderVersionDefinition bareVersion(bare);
    // Master and version share an id, so their digests have to differ by some other means.
    EXPECT_NE(bareVersion.digest(), bare.digest());
    EXPECT_EQ(bareVersion.description(), "FSVersionDefinition IMG.JPG");
    EXPECT_EQ(bareVersion.versionName(), "IMG.JPG");

    // A JPG serves as its own preview, but a raw file has none, and neither has its version. DNG
    // counts as truly raw alongside RAW; HEIC does not.
    FinderMasterDefinition raw("/p/x.NEF", ImageType::RAW, "1");
    EXPECT_TRUE(raw.isTrulyRaw());
    EXPECT_FALSE(raw.previewPath());
    EXPECT_FALSE(FinderVersionDefinition(raw).fullSizePreviewPath());
    EXPECT_FALSE(FinderVersionDefinition(raw).hasRawMaster());
    EXPECT_TRUE(FinderMasterDefinition("/p/x.dng", ImageType::DNG, "1").isTrulyRaw());
    EXPECT_FALSE(FinderMasterDefinition("/p/x.heic", ImageType::HEIC, "1").isTrulyRaw());

    auto adobe = std::make_shared<FinderPhotoMetadata>();
    adobe->_exif = EXIF{};
    adobe->_exif->photo.colorSpace = EXIFColorSpace::AdobeRGB;
    bare._fsMetadata = adobe;
    // The comparison holds only for an optional that has a value, so the name is present here,
    // whereas the same master without metadata gave none.
    EXPECT_EQ(bare.colorSpaceName(), "");
}

// Master and version answer differently from the same metadata: the video ignores the orientation
// and keeps its width of 1920, while the version turns it by 90, giving a width of 1080 and a
// ratio of 1080 / 1920 = 0.5625.
TEST(FinderEntities, VideoVersionTurnsWhereItsVideoDoesNot) {
    FinderVideoMasterDefinition video("/p/clip.mov", VideoType::MOV, "7");
    auto metadata = std::make_shared<FinderPhotoMetadata>();
    metadata->_exif = EXIF{};
    // A video's size is kept in the video part of the EXIF data, not in the image part that photos
    // use; the orientation still comes from the image part.
    metadata->_exif->video.pixelWidth = 1920;
    metadata->_exif->video.pixelHeight = 1080;
    metadata->_exif->image.orientation = EXIFOrientation::RightTop;
    video._fsMetadata = metadata;
    EXPECT_EQ(video.rotation(), std::nullopt);
    EXPECT_EQ(video.pixelWidth(), 1920);
    FinderVideoVersionDefinition version(video);
    EXPECT_EQ(version.masterRotation(), 90);
    EXPECT_EQ(version.masterPixelWidth(), 1080);
    EXPECT_DOUBLE_EQ(version.aspectRatio(), 0.5625);
    EXPECT_NE(version.digest(), video.digest());
    EXPECT_EQ(version.description(), "FSVideoVersionDefinition clip.mov");
    EXPECT_EQ(*video.isSupportedFormat, true);
}

} // namespace
} // namespace quor
