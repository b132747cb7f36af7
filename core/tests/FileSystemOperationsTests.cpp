/*
 * Runs the file helpers against a real temporary folder and checks how they name, create and
 * classify what they find there. createUniqueDirectory claims a name by making the folder, whereas
 * uniqueFilePath hands out a reserved path that stays taken until it is written or released, so
 * tests pair it with releaseUniqueFilePath. Application and container folders hang below
 * XDG_DATA_HOME, which the tests point into the temporary folder before they call those helpers.
 * Names that come from outside are reduced to one path component before they are used.
 */
#include "core/Utils/Extensions/FileSystemOperations.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include "core/tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace quor;

namespace {

// Gives each test a folder of its own and removes it with everything in it afterwards.
class FileSystemOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string,
        // and it holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "FileSystemOperationsTests-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Set only after mkdtemp has succeeded. If that fails, the path stays empty and TearDown
        // finds nothing to remove.
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void touch(const fs::path& path) { std::ofstream(path) << "x"; }

    fs::path folder;
};

using quor::testing::ScopedEnvironment;

// Runs the body and returns the code of the QuorFileManagerErrors it throws; an exception of
// another type passes through and fails the test. When nothing is thrown the failure is recorded
// first, and the code returned then is one that no caller here expects.
template <class Body>
QuorFileManagerErrors::Code errorCodeOf(Body&& body) {
    try {
        body();
    } catch (const QuorFileManagerErrors& error) {
        return error.code();
    }
    ADD_FAILURE() << "no QuorFileManagerErrors thrown";
    return QuorFileManagerErrors::Code::malformedListOfFilesJSON;
}

} // namespace

TEST_F(FileSystemOperationsTest, UniqueFolderNamesCountUpFromTheTakenOnes) {
    fs::create_directory(folder / "Export");
    fs::create_directory(folder / "Export-1");
    // The plain name and the one with -1 are taken, so counting goes on to 2.
    EXPECT_EQ(createUniqueDirectory(folder, "Export"), folder / "Export-2");
    EXPECT_TRUE(fs::is_directory(folder / "Export-2"));
    // A file of that name counts as taken too.
    touch(folder / "Report");
    EXPECT_EQ(createUniqueDirectory(folder, "Report"), folder / "Report-1");

    // Without a name the folder is called after a random UUID in upper case. The fixed 4 and the
    // 8, 9, A or B in the pattern are the version and variant digits of a version 4 UUID.
    const fs::path unnamed = createUniqueDirectory(folder);
    EXPECT_TRUE(fs::is_directory(unnamed));
    EXPECT_TRUE(
        std::regex_match(unnamed.filename().string(),
                         std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));

    const fs::path restricted = createUniqueDirectory(folder, "Private", fs::perms::owner_all);
    // The whole mask is compared, so access for the group or for others would fail the test as
    // well.
    EXPECT_EQ(fs::status(restricted).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FileSystemOperationsTest, UniqueFolderInAMissingParentFailsAtOnce) {
    try {
        createUniqueDirectory(folder / "missing", "Export");
        FAIL() << "no error";
    } catch (const fs::filesystem_error& error) {
        // In a missing parent no numbered name could ever be created, so the error has to come out
        // instead of being taken for a used name and counted past.
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(FileSystemOperationsTest, NamesFromCatalogsStayInsideTheParent) {
    for (const char* hostile : {"..", ".", "", "../escape", "/abs", "a/../../b"}) {
        const fs::path made = createUniqueDirectory(folder, std::string(hostile));
        // A parent equal to the folder proves that the name ended up as exactly one component,
        // with no step up and no extra level.
        EXPECT_EQ(made.parent_path(), folder) << hostile;
        EXPECT_TRUE(fs::is_directory(made)) << hostile;
    }
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape"));
    // The loop above has already made a folder for this name, with the slash turned into an
    // underscore, so the second request gets -1.
    EXPECT_EQ(createUniqueDirectory(folder, "../escape").filename(), ".._escape-1");
}

TEST_F(FileSystemOperationsTest, ConcurrentCallersNeverShareAName) {
    constexpr int threads = 8;
    constexpr int perThread = 25;
    std::mutex mutex;
    std::vector<fs::path> folders;
    std::vector<fs::path> files;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // The 8 threads make 25 folders and 25 file paths each, 200 of either kind. photo.jpg
            // is never written, so only the reservations keep the file paths apart.
            for (int i = 0; i < perThread; ++i) {
                const fs::path dir = createUniqueDirectory(folder, "Export");
                const fs::path file = uniqueFilePath(folder / "photo.jpg");
                // The lock guards the two lists only. The calls under test run before it is taken,
                // so that they can really overlap.
                std::lock_guard lock(mutex);
                folders.push_back(dir);
                files.push_back(file);
            }
        });
    for (auto& worker : workers)
        worker.join();
    // A set drops repeats, so it has the size of the list only if no two callers got the same
    // name.
    EXPECT_EQ(std::set<fs::path>(folders.begin(), folders.end()).size(), folders.size());
    EXPECT_EQ(std::set<fs::path>(files.begin(), files.end()).size(), files.size());
    for (const fs::path& file : files)
        releaseUniqueFilePath(file);
}

TEST_F(FileSystemOperationsTest, FreeFilePathsNumberTheName) {
    // A free name comes back unchanged; a number is added only when the name is taken.
    EXPECT_EQ(uniqueFilePath(folder / "new.jpg"), folder / "new.jpg");
    releaseUniqueFilePath(folder / "new.jpg");

    touch(folder / "photo.jpg");
    const fs::path first = uniqueFilePath(folder / "photo.jpg");
    // For files the number goes directly before the extension, without the hyphen that folder
    // names get.
    EXPECT_EQ(first, folder / "photo1.jpg");
    // Reserved until written or released: the next caller gets the next name.
    EXPECT_EQ(uniqueFilePath(folder / "photo.jpg"), folder / "photo2.jpg");
    releaseUniqueFilePath(folder / "photo2.jpg");
    // photo1.jpg now exists on disk, so giving up its reservation does not free the name.
    // photo2.jpg was released without being written, and that is why it is handed out again next.
    touch(first);
    releaseUniqueFilePath(first);
    EXPECT_EQ(uniqueFilePath(folder / "photo.jpg"), folder / "photo2.jpg");
    releaseUniqueFilePath(folder / "photo2.jpg");

    touch(folder / "README");
    // Without an extension the number goes to the end of the name.
    EXPECT_EQ(uniqueFilePath(folder / "README"), folder / "README1");
    releaseUniqueFilePath(folder / "README1");
}

TEST_F(FileSystemOperationsTest, ApplicationFolderIsCreatedButNotItsSubfolder) {
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    const fs::path made = applicationFolderURL("Brontavel", "Snapshots");
    EXPECT_EQ(made, folder / "data" / "Brontavel" / "Snapshots");
    EXPECT_TRUE(fs::is_directory(folder / "data" / "Brontavel"));
    // Only the application folder is created. The path of the subfolder is merely returned, and a
    // caller that wants to write there has to create it.
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(applicationFolderURL("Brontavel"), folder / "data" / "Brontavel");

    // A file where the folder belongs cannot be replaced.
    touch(folder / "data" / "Blocked");
    EXPECT_EQ(errorCodeOf([] { applicationFolderURL("Blocked"); }),
              QuorFileManagerErrors::Code::failToCreateApplicationFolderInApplicationSupportDir);
}

TEST_F(FileSystemOperationsTest, GroupContainerFoldersAndTheirErrors) {
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    const fs::path snapshots = groupContainerURL("group.io.quor.shared", "Snapshots");
    // The group identifier does not appear in the path; the container is the folder quor. Unlike
    // the application subfolder above, this subfolder is created by the call.
    EXPECT_EQ(snapshots, folder / "data" / "quor" / "Snapshots");
    EXPECT_TRUE(fs::is_directory(snapshots));
    const fs::path history = groupContainerFileURL("group.io.quor.shared", std::nullopt, "history.json");
    EXPECT_EQ(history, folder / "data" / "quor" / "history.json");
    // For a file the call returns just the path and leaves creating the file to the caller.
    EXPECT_FALSE(fs::exists(history));

    EXPECT_EQ(errorCodeOf([] { groupContainerURL("", "Other"); }),
              QuorFileManagerErrors::Code::failToAccessGroupContainer);
    EXPECT_EQ(errorCodeOf([] { groupContainerURL("../x", "Other"); }),
              QuorFileManagerErrors::Code::failToAccessGroupContainer);
    // Both identifiers were refused before anything was created, so no Other folder is left
    // behind.
    EXPECT_FALSE(fs::exists(folder / "data" / "quor" / "Other"));

    // A sub-folder name from outside stays one component.
    EXPECT_EQ(groupContainerURL("group.io.quor.shared", "../up"), folder / "data" / "quor" / ".._up");

    // A file where the container belongs: the folder cannot be made.
    ScopedEnvironment blocked("XDG_DATA_HOME", (folder / "blocked").string());
    // The data folder has to exist so that a plain file can take the place of the container in it.
    fs::create_directory(folder / "blocked");
    touch(folder / "blocked" / "quor");
    EXPECT_EQ(errorCodeOf([] { groupContainerURL("group.io.quor.shared", "Snapshots"); }),
              QuorFileManagerErrors::Code::failToWriteInGroupContainer);
}

TEST_F(FileSystemOperationsTest, ParentFoldersCapacityAndResourceValues) {
    createParentDirectoryIfNeeded(folder / "a" / "b" / "file.txt");
    EXPECT_TRUE(fs::is_directory(folder / "a" / "b"));
    createParentDirectoryIfNeeded(folder / "a" / "b" / "other.txt"); // already there: nothing to do
    touch(folder / "plain");
    // plain is a regular file, so no folder can be made below it.
    EXPECT_THROW(createParentDirectoryIfNeeded(folder / "plain" / "x" / "file.txt"), fs::filesystem_error);

    const auto capacity = volumeAvailableCapacity(folder.string());
    ASSERT_TRUE(capacity);
    EXPECT_GE(*capacity, 0);
    // A missing path is reported by an exception, not by a capacity of zero.
    EXPECT_THROW(volumeAvailableCapacity((folder / "missing").string()), fs::filesystem_error);

    touch(folder / "IMG_1.JPG");
    touch(folder / "notes.unknown");
    fs::create_directory(folder / "Album");
    fs::create_directory(folder / "Library.photoslibrary");
    // The extension is matched without regard to case. An unknown one gives the general
    // public.data, and a folder with a known package extension gets that type instead of
    // public.folder.
    EXPECT_EQ(typeIdentifier(folder / "IMG_1.JPG"), "public.jpeg");
    EXPECT_EQ(typeIdentifier(folder / "notes.unknown"), "public.data");
    EXPECT_EQ(typeIdentifier(folder / "Album"), "public.folder");
    EXPECT_EQ(typeIdentifier(folder / "Library.photoslibrary"), "com.apple.photos.library");
    // The item has to exist: the extension alone would be enough to say JPEG, yet the answer is
    // absent.
    EXPECT_EQ(typeIdentifier(folder / "missing.jpg"), std::nullopt);
    EXPECT_EQ(localizedName(folder / "IMG_1.JPG"), "IMG_1.JPG");
    EXPECT_EQ(localizedName(folder / "missing.jpg"), std::nullopt);
}

TEST(QuorFileManagerErrorsTest, CodesFollowTheCaseOrder) {
    using Code = QuorFileManagerErrors::Code;
    // The number is the position of the case in the enumeration, so inserting or moving a case
    // changes the codes after it.
    EXPECT_EQ(QuorFileManagerErrors(Code::failToGetApplicationSupportDir).errorCode(), 0);
    EXPECT_EQ(QuorFileManagerErrors(Code::failToCreateApplicationFolderInApplicationSupportDir).errorCode(),
              3);
    EXPECT_EQ(QuorFileManagerErrors(Code::malformedListOfFilesJSON).errorCode(), 7);
    EXPECT_EQ(QuorFileManagerErrors(Code::emptyAccountID), QuorFileManagerErrors(Code::emptyAccountID));
    EXPECT_FALSE(QuorFileManagerErrors(Code::emptyAccountID) ==
                 QuorFileManagerErrors(Code::emptyApplicationKey));
    EXPECT_EQ(toString(Code::bucketIsNotInitialized), "bucketIsNotInitialized");
}

TEST(SafeComponent, CatalogNamesBecomeOneHarmlessComponent) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // Slashes, control characters and bytes that are not valid UTF-8 each become one underscore.
    // An empty name and the two special names for this folder and its parent give the fallback,
    // while three dots are an ordinary name. The string with the null byte needs its length
    // spelled out, or it would end after "nul".
    const Case cases[] = {
        {"Holiday 2020", "Holiday 2020"},
        {"a/b", "a_b"},
        {"..", "fallback"},
        {".", "fallback"},
        {"", "fallback"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"tab\there", "tab_here"},
        {"bad\xff utf8", "bad_ utf8"},
        {"Caf\u00e9", "Caf\u00e9"},
        {"...", "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeComponent(c.name, "fallback"), c.expected) << c.name;
    // The fallback is checked too, so a fallback that is itself unusable ends as an underscore.
    EXPECT_EQ(safeComponent("..", ".."), "_");

    // Long names are cut on a character boundary and keep their extension.
    const std::string longName = std::string(300, 'a') + "\u00e9.jpg";
    // 300 letters, a two-byte character and .jpg make 306 bytes. The ending a.jpg shows that the
    // accented letter was dropped whole and the extension put back after the cut.
    const std::string cut = safeComponent(longName);
    EXPECT_LE(cut.size(), maximumComponentBytes);
    EXPECT_TRUE(cut.ends_with("a.jpg"));
    // The letter a takes one byte and the accented e two, so a limit of 2 falls inside the second
    // character, which is left out.
    EXPECT_EQ(truncatedUTF8("a\u00e9", 2), "a");

    // A folder counts as inside itself, with or without a trailing slash. Parent steps are
    // resolved before comparing, and whole components are compared, so /a/bc is not inside /a/b
    // although the text begins the same.
    EXPECT_TRUE(isPathInside("/a/b/c", "/a/b"));
    EXPECT_TRUE(isPathInside("/a/b", "/a/b/"));
    EXPECT_FALSE(isPathInside("/a/b/../c", "/a/b"));
    EXPECT_FALSE(isPathInside("/a/bc", "/a/b"));
    EXPECT_EQ(appendingSafeComponent("/a", "../x"), fs::path("/a/.._x"));
}
