// The integrity file (its JSON form, the rules it is read, written and removed by) and the change
// questions of the plain-folder reader against a stored record.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds small real trees below /tmp and checks two things on them: how the record is encoded,
// decoded, loaded, saved and removed, and what a reader answers when it compares the live tree
// with that record. The fixture dates its files back and saves a record with a chosen date through
// one reader; a test that needs a change makes it on disk before a second reader looks.
// Identifiers are inode numbers as decimal text, so expected sets come from lstat on the same
// files.
class Tree {
public:
    Tree() {
        // mkdtemp fills in the X's in place, so this has to be a writable array. The assignment to
        // root copies the name before the array goes out of scope.
        char pattern[] = "/tmp/quor-integrity-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    ~Tree() {
        std::error_code error;
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        fs::remove_all(root, error);
    }
    // Missing parent folders are made first. The stream is a temporary, closed at the end of its
    // statement, so the contents are written out before the path is returned.
    fs::path file(const std::string& relative, const std::string& contents = "data") const {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << contents;
        return path;
    }
    fs::path root;
};

// lstat gives the inode of the entry itself, even for a link. The entry must still exist: after a
// removal the expectation fails.
std::string inode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return std::to_string(info.st_ino);
}

// The cast drops the fraction, so 1000.7 is set as 1000. The ASSERT leaves this helper alone; the
// calling test runs on after a failure.
void setModified(const fs::path& path, Date date) {
    const double seconds = date.timeIntervalSince1970();
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Folders made with this also get the regular-file type, which does no harm here because node
// equality leaves the type out.
FinderCatalogIntegrity::File node(std::string name, std::string uuid, std::optional<std::string> parent,
                                  double seconds = 1000) {
    return {std::move(name), "NSFileTypeRegular", Date::since1970(seconds), std::move(uuid),
            std::move(parent)};
}

TEST(FinderCatalogIntegrity, RoundTripAndTheStoredForm) {
    FinderCatalogIntegrity record;
    record.rootFolderUrl = "/photos/My Trip";
    record.rootFolder = node("My Trip", "1", std::nullopt);
    record.snapshotDate = record.syncDate = Date::since1970(1680674828); // 2023-04-05T06:07:08Z
    const json empty = json::parse(record.encode());
    EXPECT_EQ(empty["files"], json::array());
    EXPECT_EQ(empty["folders"], json::array());
    EXPECT_FALSE(empty["rootFolder"].contains("parentNodeUuid"));
    EXPECT_EQ(empty["snapshotDate"], "2023-04-05T06:07:08Z");
    // The root is stored as a file URL: the space becomes %20 and a closing slash marks a folder.
    EXPECT_EQ(empty["rootFolderUrl"], "file:///photos/My%20Trip/");

    record.folders["2"] = node("A", "2", "1");
    record.folders["3"] = node("B", "3", "2");
    record.folders["4"] = node("C", "4", "3");
    // A date with a fraction: the round trip still has to compare equal, which the tolerance of
    // less than a second allows even if 1000.7 comes back as a whole second.
    record.files["5"] = node("IMG.jpg", "5", "4", 1000.7);
    record.files["6"] = node("top.jpg", "6", "1");
    record.files["7"] = node("orphan.jpg", "7", std::nullopt);
    const auto decoded = FinderCatalogIntegrity::decode(record.encode(), record.rootFolderUrl);
    EXPECT_TRUE(decoded == record);
    // The chain runs 5, 4 (C), 3 (B), 2 (A), 1. Identifier 1 is the root and not in folders, so
    // the walk ends there and the root path goes in front.
    EXPECT_EQ(decoded.url(decoded.files.at("5")), "/photos/My Trip/A/B/C/IMG.jpg");
    EXPECT_EQ(decoded.url(decoded.files.at("6")), "/photos/My Trip/top.jpg");
    // With no parent at all the node is placed directly under the root.
    EXPECT_EQ(decoded.url(decoded.files.at("7")), "/photos/My Trip/orphan.jpg");

    // Decoded under another root, URLs follow the live root and not the stored text.
    const auto moved = FinderCatalogIntegrity::decode(record.encode(), "/elsewhere");
    EXPECT_EQ(moved.url(moved.files.at("6")), "/elsewhere/top.jpg");
}

TEST(FinderCatalogIntegrity, NodeEqualityAndChange) {
    auto a = node("x.jpg", "5", "1", 1000);
    auto b = a;
    b.type = "NSFileTypeDirectory";
    b.fileModificationDate = Date::since1970(1000.9);
    EXPECT_TRUE(a == b) << "the type is not compared, dates less than a second apart are equal";
    // The node is dated 1000. Against 999.1 it is 0.9 seconds later, which is no change; against
    // 999.0 it is a full second later, which is one.
    EXPECT_FALSE(a.hasChanged(Date::since1970(999.1), &b));
    EXPECT_TRUE(a.hasChanged(Date::since1970(999.0), &b));
    // The date 2000 lies after the node's own, so it is the absent counterpart that makes this a
    // change, as the differing name does below.
    EXPECT_TRUE(a.hasChanged(Date::since1970(2000), nullptr));
    b.name = "y.jpg";
    EXPECT_TRUE(a.hasChanged(Date::since1970(2000), &b));
}

TEST(FinderCatalogIntegrity, MalformedStoredRecordsAreErrors) {
    FinderCatalogIntegrity record;
    record.rootFolderUrl = "/r";
    record.rootFolder = node("r", "1", std::nullopt);
    record.files["5"] = node("NAME", "5", "1");
    const std::string good = record.encode();
    // Swaps the name in an otherwise valid record, so a throw can come from nothing but the name.
    const auto withName = [&](const std::string& name) {
        json document = json::parse(good);
        document["files"][0]["name"] = name;
        return document.dump();
    };
    // Names become path components when a URL is built, so an empty name, a dot name or one with a
    // separator could lead away from its folder. The last entry gives its length, 3, because a
    // plain literal would end at the NUL and leave a harmless "a".
    for (const std::string& bad :
         {std::string(""), std::string("."), std::string(".."), std::string("../../etc/passwd"),
          std::string("a/b"), std::string("a\0b", 3)})
        EXPECT_THROW(FinderCatalogIntegrity::decode(withName(bad), "/r"), FinderIntegrityError) << bad;
    json fraction = json::parse(good);
    fraction["syncDate"] = "2023-04-05T06:07:08.5Z";
    EXPECT_THROW(FinderCatalogIntegrity::decode(fraction.dump(), "/r"), FinderIntegrityError);
    json missing = json::parse(good);
    // An empty list is written as an empty array, so a missing key means a malformed record and
    // not one without folders.
    missing.erase("folders");
    EXPECT_THROW(FinderCatalogIntegrity::decode(missing.dump(), "/r"), FinderIntegrityError);
    EXPECT_THROW(FinderCatalogIntegrity::decode("{not json", "/r"), FinderIntegrityError);
    json nullParent = json::parse(good);
    // An explicit null reads the same as a missing key: the node has no parent.
    nullParent["files"][0]["parentNodeUuid"] = nullptr;
    EXPECT_FALSE(FinderCatalogIntegrity::decode(nullParent.dump(), "/r").files.at("5").parentNodeUuid);
}

TEST(FinderCatalogIntegrity, ParentChainsThatLoopAreCut) {
    FinderCatalogIntegrity record;
    record.rootFolderUrl = "/r";
    record.folders["2"] = node("A", "2", "3");
    record.folders["3"] = node("B", "3", "2");
    // From x.jpg the walk meets 2 (A), then 3 (B), whose parent 2 was already visited, so it
    // stops. Reversed, that gives B/A.
    const auto url = record.url(node("x.jpg", "9", "2"));
    EXPECT_EQ(url, fs::path("/r/B/A/x.jpg")) << "each folder once, outermost first";
}

// One name is taken in turn by nothing, a link, a FIFO, a folder and a real record. Each stage
// clears the name before the next one needs it.
TEST(FinderCatalogIntegrity, StoredFileIsReadWrittenAndRemovedSafely) {
    Tree tree;
    const fs::path stored = tree.root / FinderCatalogIntegrity::fileName;
    EXPECT_FALSE(FinderCatalogIntegrity::load(tree.root)) << "no file, no record, no error";

    // This file lies beside the tree, where the destructor does not reach, hence its own removal
    // below.
    const auto outside = tree.file("../outside-integrity.json", "{}");
    fs::create_symlink(outside, stored);
    EXPECT_THROW(FinderCatalogIntegrity::load(tree.root), FinderIntegrityError) << "a link is not followed";
    EXPECT_FALSE(FinderCatalogIntegrity::removeFile(tree.root));
    fs::remove(stored);
    fs::remove(outside);

    // A blocking open of a FIFO for reading waits for a writer, so a load that simply opened it
    // would hang here instead of throwing.
    ASSERT_EQ(::mkfifo(stored.c_str(), 0600), 0);
    EXPECT_THROW(FinderCatalogIntegrity::load(tree.root), FinderIntegrityError)
        << "a FIFO is no file to read";
    fs::remove(stored);

    fs::create_directories(stored / "keep");
    EXPECT_FALSE(FinderCatalogIntegrity::removeFile(tree.root));
    EXPECT_TRUE(fs::exists(stored / "keep")) << "a folder of that name is never removed";
    fs::remove_all(stored);

    tree.file("a.jpg");
    auto reader = FinderCatalogHelper::make(tree.root.string(), {});
    ASSERT_TRUE(reader && reader->Load(CatalogLoadingHint::failable));
    EXPECT_THROW(reader->saveIntegrityFile(Date::now()), FinderIntegrityError)
        << "a hierarchy-only load has no nodes to store";
    // The same reader is loaded again, now in full, which gives it the nodes the save needs.
    ASSERT_TRUE(reader->Load());
    reader->saveIntegrityFile(Date::now());
    EXPECT_TRUE(reader->integrityFileExists());
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tree.root))
        ++entries;
    // The two entries are a.jpg and the record itself.
    EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
    const auto loaded = FinderCatalogIntegrity::load(tree.root);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == reader->integrity());
    EXPECT_TRUE(reader->removeIntegrityFile());
    EXPECT_FALSE(reader->integrityFileExists());
}

// A tree stored an hour ago, its files and folders older than that.
class FinderChanges : public ::testing::Test {
protected:
    void SetUp() override {
        // Cut to whole seconds so later comparisons are exact. With now at 10000.6, old is 2800,
        // stored is 6400 and since() is 6410.
        old = Date::since1970(std::trunc(Date::now().timeIntervalSince1970()) - 7200);
        stored = old.addingTimeInterval(3600);
        a = tree.file("Trip/a.jpg");
        b = tree.file("Trip/b.nef");
        c = tree.file("c.jpg");
        // This has to follow the creation of the files, since adding an entry sets the folder's
        // modification date to now. Dating a file back leaves its folder's date alone.
        for (const auto& path : {a, b, c, tree.root / "Trip"})
            setModified(path, old);
        auto first = FinderCatalogHelper::make(tree.root.string(), {});
        ASSERT_TRUE(first && first->Load());
        first->saveIntegrityFile(stored);
    }
    // Each call makes a new reader that looks at the disk as it is then, so a test makes its
    // changes before calling this.
    std::shared_ptr<FinderCatalogHelper> checker() {
        auto reader = FinderCatalogHelper::make(tree.root.string(), {});
        reader->loadForChangeDetection();
        return reader;
    }
    Date since() const { return stored.addingTimeInterval(10); }

    Tree tree;
    Date old, stored;
    fs::path a, b, c;
};

TEST_F(FinderChanges, UnchangedTree) {
    auto reader = checker();
    EXPECT_FALSE(reader->needsSync(since(), nullptr));
    EXPECT_EQ(reader->addedMasters(since(), nullptr), IdentifierSet{});
    // exact({}) says that nothing was deleted, while nullopt says that the question cannot be
    // answered; the two must not be mixed up.
    EXPECT_EQ(reader->deletedMasters(since(), nullptr), ChangedEntities::exact({}));
    EXPECT_EQ(reader->mastersWithModifiedVersions(since(), nullptr), IdentifierSet{});
    EXPECT_EQ(reader->addedAlbums(since(), nullptr), ChangedEntities::exact({}));
    EXPECT_EQ(reader->deletedAlbums(since(), nullptr), ChangedEntities::exact({}));
    EXPECT_EQ(reader->modifiedAlbums(since(), nullptr), ChangedEntities::exact({}));
    EXPECT_FALSE(reader->hasModifiedStructure(since(), nullptr));
    EXPECT_EQ(reader->deletedVersions(since()), std::nullopt);
    EXPECT_EQ(reader->fingerPrint(), nullptr);
    EXPECT_EQ(reader->changeDetectionCapabilities().rawValue, 191u);
}

TEST_F(FinderChanges, AddDeleteRenameAndEditInPlace) {
    // Created before c.jpg is removed: a file system may hand a freed inode to the next new file,
    // and then the added and deleted identifiers would coincide.
    const auto added = tree.file("Trip/new.jpg");
    const auto deletedId = inode(c);
    fs::remove(c);
    const auto renamedId = inode(b);
    // A rename keeps the inode and the file's old date. The file is therefore neither added nor
    // deleted, and the newer date of Trip is what gives it away.
    fs::rename(b, tree.root / "Trip/renamed.nef");
    std::ofstream(a, std::ios::trunc) << "edited in place";
    setModified(a, since().addingTimeInterval(60));

    auto reader = checker();
    EXPECT_TRUE(reader->hasModifiedHierarchy());
    EXPECT_TRUE(reader->needsSync(since(), nullptr));
    EXPECT_EQ(reader->addedMasters(since(), nullptr), IdentifierSet{inode(added)});
    EXPECT_EQ(reader->deletedMasters(since(), nullptr), ChangedEntities::exact({deletedId}));
    const auto modified = reader->mastersWithModifiedVersions(since(), nullptr);
    ASSERT_TRUE(modified);
    EXPECT_TRUE(modified->count(inode(a))) << "edited in place";
    EXPECT_TRUE(modified->count(inode(added))) << "new to the record";
    EXPECT_TRUE(modified->count(renamedId)) << "renamed in a folder modified since";
    // Removing c.jpg changed the root folder too, yet Trip alone is expected here.
    EXPECT_EQ(reader->modifiedAlbums(since(), nullptr), ChangedEntities::exact({inode(tree.root / "Trip")}));
    EXPECT_TRUE(reader->hasModifiedStructure(since(), nullptr));
}

TEST_F(FinderChanges, EditInPlaceAloneIsAFileChangeNotAHierarchyChange) {
    // Rewriting contents keeps the inode and leaves the folder's date untouched, so the hierarchy
    // counts as unchanged.
    std::ofstream(a, std::ios::trunc) << "edited";
    setModified(a, since().addingTimeInterval(60));
    auto reader = checker();
    EXPECT_FALSE(reader->hasModifiedHierarchy());
    EXPECT_TRUE(reader->hasModifiedFiles());
    EXPECT_TRUE(reader->needsSync(since(), nullptr));
    EXPECT_EQ(reader->mastersWithModifiedVersions(since(), nullptr), IdentifierSet{inode(a)});

    // Half a second later than stored is no change.
    setModified(a, old);
    // setModified cuts fractions, so the half second is set directly as 500000000 nanoseconds. The
    // contents are still the edited ones, which shows that the date decides here.
    timespec times[2] = {{static_cast<time_t>(old.timeIntervalSince1970()), 500000000},
                         {static_cast<time_t>(old.timeIntervalSince1970()), 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    EXPECT_FALSE(checker()->hasModifiedFiles());
}

TEST_F(FinderChanges, DatesOutsideTheWindowCannotBeAnswered) {
    auto reader = checker();
    // One date lies a second before the record, the other an hour ahead of now. Outside that
    // window yes-or-no questions answer true, and questions for a set answer nullopt.
    for (const Date date : {stored.addingTimeInterval(-1), Date::now().addingTimeInterval(3600)}) {
        EXPECT_TRUE(reader->needsSync(date, nullptr)) << "cannot tell: read again";
        EXPECT_TRUE(reader->hasModifiedStructure(date, nullptr));
        EXPECT_EQ(reader->addedMasters(date, nullptr), std::nullopt);
        EXPECT_EQ(reader->deletedMasters(date, nullptr), std::nullopt);
        EXPECT_EQ(reader->mastersWithModifiedVersions(date, nullptr), std::nullopt);
        EXPECT_EQ(reader->addedAlbums(date, nullptr), std::nullopt);
        EXPECT_EQ(reader->modifiedAlbums(date, nullptr), std::nullopt);
        EXPECT_EQ(reader->deletedAlbums(date, nullptr), std::nullopt);
    }
    EXPECT_FALSE(reader->needsSync(stored.addingTimeInterval(0.7), nullptr)) << "cut to the second, inside";
}

TEST(FinderChangesWithoutRecord, EverythingCountsAsNew) {
    Tree tree;
    const auto a = tree.file("F/a.jpg");
    auto reader = FinderCatalogHelper::make(tree.root.string(), {});
    reader->loadForChangeDetection();
    // Taken after the file was made, so the file counts as new for lack of a record and not
    // because of its date. Deletions stay unanswered, with nothing to compare against.
    const Date since = Date::now();
    EXPECT_TRUE(reader->needsSync(since, nullptr));
    EXPECT_EQ(reader->addedMasters(since, nullptr), IdentifierSet{inode(a)});
    EXPECT_EQ(reader->mastersWithModifiedVersions(since, nullptr), IdentifierSet{inode(a)});
    EXPECT_EQ(reader->addedAlbums(since, nullptr), ChangedEntities::exact({inode(tree.root / "F")}));
    EXPECT_EQ(reader->deletedMasters(since, nullptr), std::nullopt);
    EXPECT_EQ(reader->deletedAlbums(since, nullptr), std::nullopt);
    EXPECT_TRUE(reader->hasModifiedStructure(since, nullptr));
    EXPECT_EQ(reader->mastersForVersions({"1", "2"}), (IdentifierSet{"1", "2"}));
}

} // namespace
} // namespace quor
