// The Aperture reader on libraries of our own making: creation, the checks and openings before load,
// the copy decision, what load reads, and how the package is left.

#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Dates/DateFormats.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

// A package of our own making, its databases filled by the test.
struct GeneratedLibrary {
    // Passing std::nullopt as version hands it on to createLibrary unchanged. The package path is
    // fixed before the body runs, so createLibrary already works on the final location inside the
    // test's own folder.
    explicit GeneratedLibrary(const std::string& name = "Family.aplibrary",
                              const std::optional<std::string>& version = "3.6")
        : package(folder.path() / name) {
        createLibrary(package, version);
    }
    // Builds the path without looking at the disk, so the tests also use it for files they are
    // about to remove, replace or add, such as "Library.apdb-journal".
    fs::path database(std::string_view name) const { return apdbFolder(package) / std::string(name); }
    void library(std::string_view sql) const { runScript(database("Library.apdb"), sql); }
    void properties(std::string_view sql) const { runScript(database("Properties.apdb"), sql); }
    // The schema script runs before the given one, so faces("") still leaves a Faces.db that can
    // be opened. Call it once per library, since a second call would run the schema script again.
    void faces(std::string_view sql) const {
        runScript(database("Faces.db"), kFacesDDL);
        runScript(database("Faces.db"), sql);
    }
    // Each call makes a new reader, so a test can change the databases and load again to see the
    // effect. A null reader or a false result becomes an exception, which lets callers use the
    // result without checking it. A CatalogError thrown by Load passes through unchanged. The
    // package is deleted along with this object, so a reader must not be used for longer than
    // that.
    std::shared_ptr<ApertureCatalogHelper> load(const CatalogHelperConfiguration& configuration = {}) const {
        auto reader = makeReader(package, configuration);
        if (!reader || !reader->Load())
            throw std::runtime_error("the library did not load");
        return reader;
    }

    // Must stay declared before package: members are initialised in order of declaration, and the
    // constructor builds package from folder.path().
    TestFolder folder;
    fs::path package;
};

// The default locale of ICU for one scope.
class LocaleScope {
public:
    // The old default is saved in the initialiser list, before the body replaces it. The default
    // locale belongs to the whole process, so everything run during the scope sees the new one.
    explicit LocaleScope(const icu::Locale& locale) : _old(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
    // Runs also when a failed ASSERT returns early from a test, so the changed locale can't leak
    // into the next one.
    ~LocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(_old, status);
    }

private:
    icu::Locale _old;
};

// The level has to be equal, not merely at least as high. Since rfind with position 0 can match
// only at the start, a message that holds the prefix further on is not counted.
std::vector<std::string> messagesStartingWith(const std::shared_ptr<MemoryLogDestination>& capture,
                                              std::string_view prefix, LogLevel level) {
    std::vector<std::string> found;
    for (const auto& record : capture->records())
        if (record.level == level && record.message.rfind(prefix, 0) == 0)
            found.push_back(record.message);
    return found;
}

// MARK: Creation

TEST(ApertureReaderCreation, NeedsAPackageFolder) {
    TestFolder folder;
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before makeReader looks at it.
    std::ofstream(folder.path() / "File.aplibrary") << "not a folder";
    EXPECT_FALSE(makeReader(folder.path() / "File.aplibrary"));
    EXPECT_FALSE(makeReader(folder.path() / "Missing.aplibrary"));
    EXPECT_FALSE(GRDBDatabaseCatalogHelper::make<ApertureCatalogHelper>(std::nullopt, {}));
    fs::create_directory(folder.path() / "Empty.aplibrary");
    // An empty folder is enough here: creation doesn't ask for the databases. Their absence is
    // reported later, by Load.
    EXPECT_TRUE(makeReader(folder.path() / "Empty.aplibrary"));
}

TEST(ApertureReaderCreation, NamesAndFilesComeFromThePackage) {
    struct Case {
        const char* folder;
        const char* name;
    };
    // Just the last extension is taken off: "Old.Trip.migratedaplibrary" gives "Old.Trip", not
    // "Old". A folder without an extension keeps its full name.
    const Case cases[] = {{"Family.aplibrary", "Family"},
                          {"My Library.aplibrary", "My Library"},
                          {"Old.Trip.migratedaplibrary", "Old.Trip"},
                          {"NoExtension", "NoExtension"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        TestFolder folder;
        // The folder stays empty, so the paths checked below must be worked out from the package
        // path alone, without the files being there.
        fs::create_directory(folder.path() / c.folder);
        const auto reader = makeReader(folder.path() / c.folder);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->getCatalogName(), c.name);
        EXPECT_EQ(reader->getCatalogType(), CatalogType::Aperture);
        EXPECT_TRUE(reader->catalogIsAPackage());
        const fs::path apdb = folder.path() / c.folder / "Database" / "apdb";
        EXPECT_EQ(reader->mainDatabaseUrl(), apdb / "Library.apdb");
        EXPECT_EQ(reader->walDatabaseUrl(), apdb / "Library.apdb-wal");
        // A name never leaves the folder, whatever it begins with.
        EXPECT_EQ(reader->libraryDatabaseUrl("/History.apdb"), apdb / "History.apdb");
        // Both leading steps are dropped and the last component is kept, so "../../Faces.db" ends
        // as "Faces.db" inside the apdb folder.
        EXPECT_EQ(reader->libraryDatabaseUrl("../../Faces.db"), apdb / "Faces.db");
        const std::string& previews = reader->previewFolderPath();
        EXPECT_EQ(previews, (folder.path() / c.folder / "Previews").string());
        // Compares addresses, not text: a second call has to return the same string object, so a
        // reference taken earlier still refers to the current value.
        EXPECT_EQ(&reader->previewFolderPath(), &previews);
        EXPECT_EQ(reader->thumbnailsFolderPath(), (folder.path() / c.folder / "Thumbnails").string());
        EXPECT_EQ(reader->mastersFolderPath(), (folder.path() / c.folder / "Masters").string());
    }
    // A package given with a trailing separator has the same name.
    TestFolder folder;
    // For std::filesystem a path that ends in a separator has an empty filename(), so taking the
    // name directly from it would give an empty catalog name.
    fs::create_directory(folder.path() / "Family.aplibrary");
    EXPECT_EQ(makeReader(fs::path((folder.path() / "Family.aplibrary").string() + "/"))->getCatalogName(),
              "Family");
}

TEST(ApertureReaderCreation, ProgressQueueExistsUnlessProgressIsNotMonitored) {
    TestFolder folder;
    fs::create_directory(folder.path() / "Family.aplibrary");
    EXPECT_TRUE(makeReader(folder.path() / "Family.aplibrary")->progressQueueIfAny());
    // The second option shows that skipProgressMonitoring is honoured when it is one of several.
    EXPECT_FALSE(makeReader(folder.path() / "Family.aplibrary",
                            {CatalogHelperConfigurationOption::skipReadAdjustments,
                             CatalogHelperConfigurationOption::skipProgressMonitoring})
                     ->progressQueueIfAny());
}

// MARK: Before load

// The library's string table in force for one scope.
class StringTableScope {
public:
    // The destructor passes a default value instead of the table that was set before, so these
    // scopes must not be nested: the end of the inner one would also end the outer one.
    StringTableScope() {
        setLocalizationTable(fs::path(QUOR_TEST_DATA_DIR).parent_path().parent_path() / "Resources" /
                             "en.strings.json");
    }
    ~StringTableScope() { setLocalizationTable({}); }
};

TEST(ApertureReaderPreparation, RefusesWhatIsNoApertureLibrary) {
    const auto capture = testing::catalogLogCapture();
    StringTableScope table;
    struct Case {
        const char* name;
        std::function<void(const GeneratedLibrary&)> damage;
        CatalogError::Code code;
        std::string text; // contained in the error's description
    };
    const std::string notAperture = localized("Aperture.Error.Reason.NotAnApertureDatabase", "");
    // Guards the cases below. They search for these texts inside the error description, and an
    // empty text is found in every string, so without a loaded table a wrong reason could go
    // unnoticed.
    ASSERT_EQ(notAperture, "The library database is not an Aperture database.");
    // A missing file is expected as corrupted, while a file that is present but can't serve as an
    // Aperture library is cannotLoad. For the last two cases it is enough that the description
    // names the file.
    const Case cases[] = {
        {"no Library.apdb", [](const GeneratedLibrary& l) { fs::remove(l.database("Library.apdb")); },
         CatalogError::Code::corrupted, localized("Aperture.Error.Reason.MissingMainDatabase", "")},
        {"no RKVersion", [](const GeneratedLibrary& l) { l.library("DROP TABLE RKVersion"); },
         CatalogError::Code::cannotLoad, notAperture},
        {"no RKAlbum", [](const GeneratedLibrary& l) { l.library("DROP TABLE RKAlbum"); },
         CatalogError::Code::cannotLoad, notAperture},
        {"no Properties.apdb", [](const GeneratedLibrary& l) { fs::remove(l.database("Properties.apdb")); },
         CatalogError::Code::corrupted, localized("Aperture.Error.Reason.MissingPropertiesDatabase", "")},
        {"Library.apdb not a database",
         [](const GeneratedLibrary& l) {
             fs::remove(l.database("Library.apdb"));
             std::ofstream(l.database("Library.apdb")) << "plain text, no database";
         },
         CatalogError::Code::cannotLoad, "Library.apdb"},
        {"Library.apdb empty",
         [](const GeneratedLibrary& l) {
             // SQLite opens a file of zero length as a valid database without tables, so this case
             // can't count on the opening itself to fail, as the plain text above can.
             fs::remove(l.database("Library.apdb"));
             std::ofstream(l.database("Library.apdb"));
         },
         CatalogError::Code::cannotLoad, "Library.apdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratedLibrary library;
        c.damage(library);
        // Taken after the damage, so the comparison at the end shows what the reader did and not
        // what the test did.
        const auto before = packagePicture(library.package);
        const auto reader = makeReader(library.package);
        // The damage doesn't prevent creation; the refusal has to come from Load.
        ASSERT_TRUE(reader);
        try {
            // Load must throw. Returning at all counts as a failure here, even when it returns
            // false.
            reader->Load();
            ADD_FAILURE() << "loaded";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_NE(error.errorDescription().find(c.text), std::string::npos) << error.errorDescription();
        }
        // Nothing stays open, even what opened before the refusal.
        EXPECT_FALSE(reader->isLoaded());
        EXPECT_FALSE(reader->metadataDatabase());
        // Unloading a reader that failed to load has to be harmless. The picture is compared after
        // this call, so it also covers changes made while closing.
        reader->unLoad();
        EXPECT_EQ(packagePicture(library.package), before);
    }
}

TEST(ApertureReaderPreparation, TheSideDatabasesAreOpenedWhereTheyArePresent) {
    const auto capture = testing::catalogLogCapture();
    {
        // Without ImageProxies.apdb and Faces.db: loaded, both absent.
        GeneratedLibrary library;
        const auto reader = library.load();
        EXPECT_TRUE(reader->metadataDatabase());
        EXPECT_FALSE(reader->imageFileDatabase());
        EXPECT_FALSE(reader->facesDatabase());
        EXPECT_EQ(reader->metadataDatabase()->configuration().label,
                  "Apple Aperture - Family.aplibrary - Properties.apdb");
    }
    {
        // Both present: opened; the missing Properties.apdb fails after them.
        GeneratedLibrary library;
        runScript(library.database("ImageProxies.apdb"),
                  "CREATE TABLE RKImageProxyState (versionUuid varchar)");
        library.faces("");
        fs::remove(library.database("Properties.apdb"));
        const auto reader = makeReader(library.package);
        // After the exception the two side databases are still set and the metadata database is
        // not, which reveals the order of opening: ImageProxies.apdb and Faces.db come before
        // Properties.apdb.
        EXPECT_THROW(reader->Load(), CatalogError);
        EXPECT_TRUE(reader->imageFileDatabase());
        EXPECT_TRUE(reader->facesDatabase());
        EXPECT_FALSE(reader->metadataDatabase());
    }
    {
        // A Properties.apdb that is no database: the library loads without places, and says so.
        GeneratedLibrary library;
        // The file is replaced and not just removed, because the two cases differ: without
        // Properties.apdb the load is refused, while an unreadable one costs the places and a
        // single severe message.
        fs::remove(library.database("Properties.apdb"));
        std::ofstream(library.database("Properties.apdb")) << "not a database";
        capture->clear();
        const auto reader = library.load();
        EXPECT_FALSE(reader->metadataDatabase());
        EXPECT_EQ(
            messagesStartingWith(capture,
                                 "Failed to access the metadata database for reading places of the Aperture "
                                 "catalog 'Family'",
                                 LogLevel::severe)
                .size(),
            1u);
    }
}

TEST(ApertureReaderPreparation, StatementsOfTheSideDatabasesGoToTheLogAtVerboseOnly) {
    const auto capture = testing::catalogLogCapture();
    GeneratedLibrary library;
    library.properties("INSERT INTO RKPlaceName (placeId, language, description) VALUES (1, NULL, 'Paris')");
    capture->clear();
    {
        const auto reader = library.load();
        ASSERT_TRUE(reader->metadataDatabase()->configuration().traceStatement);
        bool traced = false;
        // A record counts only if it is verbose, holds this part of the places query and contains
        // a question mark. The last condition shows that the statement is logged with its
        // placeholder for a parameter.
        for (const auto& record : capture->records())
            traced = traced || (record.level == LogLevel::verbose &&
                                record.message.find("FROM RKPlaceName pn") != std::string::npos &&
                                record.message.find('?') != std::string::npos);
        EXPECT_TRUE(traced);
    }
    const LogLevel old = capture->outputLevel;
    // The level is lowered before the load because the reader decides at that time whether to
    // install the trace. Raising it again before the check therefore doesn't change the answer.
    capture->outputLevel = LogLevel::debug;
    const auto reader = library.load();
    capture->outputLevel = old;
    EXPECT_FALSE(reader->metadataDatabase()->configuration().traceStatement);
}

// MARK: Copies

TEST(ApertureReaderCopies, TheCopyDecisionFollowsWhatApertureHasOpen) {
    // This path need not exist, since both decisions are static functions that work on the values
    // passed to them.
    const fs::path library = "/Users/me/Pictures/Family.aplibrary";
    const std::set<std::string> thisOne{library.string()};
    const std::set<std::string> another{"/Users/me/Pictures/Other.aplibrary"};
    using H = CatalogLoadingHint;
    struct Case {
        H hint;
        bool running;
        // No value and an empty set are different inputs, yet with the application running and the
        // standard hint both lead to a copy. The library is not reported as open in either case.
        std::optional<std::set<std::string>> open;
        bool copy;
        bool isOpen;
    };
    // The hint comes first: forceCopy copies although nothing is running, and failable reads in
    // place although the library is open. With the standard hint a stopped application means no
    // copy, even if the set still lists this library. While it runs, only a set that names other
    // libraries but not this one avoids the copy. A library counts as open when the application
    // runs and the set contains it, whatever the hint.
    const Case cases[] = {
        {H::forceCopy, false, std::nullopt, true, false},
        {H::failable, true, thisOne, false, true},
        {H::standard, false, thisOne, false, false},
        {H::standard, true, another, false, false},
        {H::standard, true, thisOne, true, true},
        {H::standard, true, std::nullopt, true, false},
        {H::standard, true, std::set<std::string>{}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.hint) << " running " << c.running);
        EXPECT_EQ(ApertureCatalogHelper::copyDecision(c.hint, c.running, c.open, library), c.copy);
        EXPECT_EQ(ApertureCatalogHelper::openDecision(c.running, c.open, library), c.isOpen);
    }
}

// The package's databases are read in place, or from private copies when something lies beside
// them; either way nothing in the package changes and the copies go with the reader.
TEST(ApertureReaderCopies, ReadsInPlaceOrFromCopiesAndNeverChangesThePackage) {
    struct Case {
        const char* name;
        const char* companion; // a file put in Database/apdb
        CatalogLoadingHint hint;
        bool mainInPlace;
    };
    // Each database is judged by its own companions. A journal beside Library.apdb makes the main
    // database a copy, whereas a journal or log beside Properties.apdb leaves the main one in
    // place. Copies matter because SQLite may alter or remove a journal or log next to a database
    // it opens, which would change the package.
    const Case cases[] = {
        {"plain", nullptr, CatalogLoadingHint::standard, true},
        {"forced copy", nullptr, CatalogLoadingHint::forceCopy, false},
        {"main database journal", "Library.apdb-journal", CatalogLoadingHint::standard, false},
        {"properties journal", "Properties.apdb-journal", CatalogLoadingHint::standard, true},
        {"properties log", "Properties.apdb-wal", CatalogLoadingHint::standard, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratedLibrary library;
        library.library(
            "INSERT INTO RKFolder (uuid, name, folderType, parentFolderUuid, isMagic, isInTrash) VALUES "
            "('F', 'Folder', 1, 'TopLevelAlbums', 0, 0)");
        library.properties(
            "INSERT INTO RKPlaceName (placeId, language, description) VALUES (1, NULL, 'Paris');"
            "INSERT INTO RKPlace (modelId, type) VALUES (1, 16)");
        // The companion is left empty: its presence alone is enough to bring about the copy.
        if (c.companion)
            std::ofstream(library.database(c.companion)) << "";
        const auto before = packagePicture(library.package);
        std::set<std::string> copies;
        fs::path copyFolder;
        {
            // The reader lives in this inner block, so the checks after it see what its
            // destruction leaves behind. The folder and the list of copies are fetched inside,
            // while there is still a reader to ask.
            const auto reader = makeReader(library.package);
            copyFolder = reader->temporaryFolder();
            ASSERT_TRUE(reader->Load(c.hint));
            EXPECT_EQ(reader->isReadingInPlace(), c.mainInPlace);
            // This is false even in the case with a journal beside Library.apdb, where the main
            // database was copied all the same. The answer therefore doesn't take companion files
            // into account.
            EXPECT_FALSE(reader->shouldCopyDatabase(CatalogLoadingHint::standard));
            EXPECT_TRUE(reader->shouldCopyDatabase(CatalogLoadingHint::forceCopy));
            EXPECT_FALSE(reader->isCurrentlyOpenInApp());
            EXPECT_EQ(reader->loadedOrganizationFolders().size(), 1u);
            EXPECT_EQ(reader->loadedPlaces().size(), 1u);
            // Called for what they may touch, not for their results: the comparison of the package
            // below then covers these reads as well.
            reader->getInfo();
            reader->signature();
            copies = reader->pathsOfTemporaryFiles();
            // True for the last two cases only. The null test has to stand first, because a
            // std::string can't be built from a null pointer. In the forced copy case there is no
            // companion, so the metadata database is expected under its own name although the main
            // one is a copy.
            const bool propertiesCopied = c.companion && std::string(c.companion).rfind("Properties", 0) == 0;
            EXPECT_EQ(reader->metadataDatabase()->path().filename() == "Properties.apdb", !propertiesCopied);
        }
        EXPECT_EQ(packagePicture(library.package), before);
        for (const auto& copy : copies)
            EXPECT_FALSE(fs::exists(copy)) << copy;
        // The reader's own folder goes too, also when only a side database was copied into it.
        EXPECT_FALSE(fs::exists(copyFolder)) << copyFolder;
    }
}

// MARK: Load

TEST(ApertureReaderLoad, OrderNumbersComeFromTheCustomOrderTheDefaultOrderOrAfterTheLargest) {
    GeneratedLibrary library;
    library.library(R"sql(
        INSERT INTO RKFolder (uuid, name, folderType, parentFolderUuid, sortKeyPath, isMagic, isInTrash) VALUES
          ('F1', 'First', 1, 'TopLevelAlbums', 'custom.default', 0, 0),
          ('F2', 'Second', 3, 'AllProjectsItem', 'custom.default', 0, 0),
          ('F3', 'Inner', 1, 'F1', 'custom.kind', 0, 0),
          ('MAGIC', 'Magic', 1, NULL, NULL, 1, 0),
          ('TRASHED', 'Trashed', 1, 'TopLevelAlbums', NULL, 0, 1);
        INSERT INTO RKFolder (uuid, name, folderType, parentFolderUuid, isMagic, isInTrash) VALUES
          ('P1', 'Project one', 2, 'AllProjectsItem', 0, 0),
          ('P2', 'Project two', 2, 'F2', 0, 0);
        INSERT INTO RKMaster (uuid, projectUuid) VALUES ('M1', 'P1'), ('M2', 'P2');
    )sql");
    {
        // Nothing stored: numbers in row order, the projects after the folders.
        const auto reader = library.load();
        const auto folders = reader->loadedOrganizationFolders();
        // Five folders of type 1 or 3 are inserted. The magic one and the one in the trash are
        // left out, which leaves F1, F2 and F3.
        ASSERT_EQ(folders.size(), 3u);
        EXPECT_EQ(folders.at("F1")->orderNumber(), 1);
        EXPECT_EQ(folders.at("F2")->orderNumber(), 2);
        EXPECT_EQ(folders.at("F3")->orderNumber(), 3);
        EXPECT_EQ(folders.at("F1")->typeOfRoot(), OrganizableRootType::albums);
        EXPECT_EQ(folders.at("F2")->typeOfRoot(), OrganizableRootType::projects);
        // Only an item directly below a root gets that root's type. F3 lies in F1, and P2 further
        // down lies in F2, so both stay unset.
        EXPECT_EQ(folders.at("F3")->typeOfRoot(), OrganizableRootType::unset);
        const auto projects = reader->loadedProjects();
        // Folders and projects share one count: the three folders take 1 to 3, so the two projects
        // continue with 4 and 5.
        EXPECT_EQ(projects.at("P1")->orderNumber(), 4);
        EXPECT_EQ(projects.at("P2")->orderNumber(), 5);
        EXPECT_EQ(projects.at("P2")->typeOfRoot(), OrganizableRootType::unset);
        // The walk up from every item ends at a root the look-up answers.
        EXPECT_EQ(reader->folder("TopLevelAlbums")->typeOfRoot(), OrganizableRootType::albums);
        EXPECT_EQ(reader->folder("AllProjectsItem")->typeOfRoot(), OrganizableRootType::projects);
        EXPECT_FALSE(reader->folder("MAGIC"));
        // The two roots can be looked up by their ids, but they are not counted among the folder
        // ids.
        EXPECT_EQ(reader->folderIds().size(), 3u);
    }
    // The first reader is gone by now, and these rows are seen by the new one below. F3 has two
    // rows, 7 for "default" and 9 for "kind". Its own sort key is custom.kind while that of its
    // container F1 is custom.default, so the expected 9 shows that the item's own key decides.
    library.library(R"sql(
        INSERT INTO RKCustomSortOrder (containerUuid, purpose, objectUuid, orderNumber) VALUES
          ('TopLevelAlbums', 'default', 'F1', 40),
          ('F1', 'default', 'F3', 7),
          ('F1', 'kind', 'F3', 9),
          ('AllProjectsItem', 'default', 'F2', 12);
    )sql");
    const auto reader = library.load();
    const auto folders = reader->loadedOrganizationFolders();
    EXPECT_EQ(folders.at("F1")->orderNumber(), 40); // custom.default: the default row is its custom one
    EXPECT_EQ(folders.at("F3")->orderNumber(), 9);  // custom.kind: the "kind" row wins over the default
    EXPECT_EQ(folders.at("F2")->orderNumber(), 12);
    // The projects have no stored order: after the largest stored number.
    EXPECT_EQ(reader->loadedProjects().at("P1")->orderNumber(), 41);
    EXPECT_EQ(reader->loadedProjects().at("P2")->orderNumber(), 42);
}

TEST(ApertureReaderLoad, UnnamedProjectsAreNamedOrDroppedByWhatTheyHold) {
    // 2020-01-01 00:00:00 UTC as seconds since 2001.
    constexpr double created = 599616000;
    // An unnamed project is kept if it holds something: a child folder, an album with a name, or a
    // master. An album without a name doesn't count, so UNNAMEDALBUM goes the way of EMPTY. A
    // project with a name needs no content, as NAMEDEMPTY shows, but it does need the right
    // parent: PUBLISHED and NOPARENT are dropped despite their names.
    GeneratedLibrary library;
    library.library(R"sql(
        INSERT INTO RKFolder (uuid, name, folderType, parentFolderUuid, createDate, isMagic, isInTrash) VALUES
          ('EMPTY', '', 2, 'AllProjectsItem', 599616000, 0, 0),
          ('WITHFOLDER', '', 2, 'AllProjectsItem', 599616000, 0, 0),
          ('WITHALBUM', NULL, 2, 'AllProjectsItem', 599616000, 0, 0),
          ('UNNAMEDALBUM', '', 2, 'AllProjectsItem', 599616000, 0, 0),
          ('WITHMASTER', '', 2, 'AllProjectsItem', 599616000, 0, 0),
          ('NODATE', '', 2, 'AllProjectsItem', NULL, 0, 0),
          ('TEXTDATE', '', 2, 'AllProjectsItem', 'yesterday', 0, 0),
          ('NAMEDEMPTY', 'Kept', 2, 'AllProjectsItem', NULL, 0, 0),
          ('PUBLISHED', 'Published', 2, 'PublishedProjects', NULL, 0, 0),
          ('NOPARENT', 'No parent', 2, NULL, NULL, 0, 0),
          ('CHILD', 'Child', 1, 'WITHFOLDER', NULL, 0, 0);
        INSERT INTO RKAlbum (uuid, name, folderUuid) VALUES ('A1', 'Album', 'WITHALBUM'), ('A2', '', 'UNNAMEDALBUM');
        INSERT INTO RKMaster (uuid, projectUuid) VALUES ('M1', 'WITHMASTER'), ('M2', 'NODATE'), ('M3', 'TEXTDATE');
    )sql");
    const auto reader = library.load();
    const auto projects = reader->loadedProjects();
    // Built with the same formatter and the same text key as the reader's result should be, so the
    // expectation holds in whatever locale the test runs.
    const std::string byDate =
        formatLocalized(localized("Aperture.Project.NamedByDate", ""),
                        displayDateFormatter().string(Date::sinceReferenceDate(created)));
    // Expected for a kept project whose creation date is NULL or is text instead of a number, as
    // with NODATE and TEXTDATE.
    const std::string empty = localized("Aperture.Project.EmptyName", "");
    const std::vector<std::pair<std::string, std::optional<std::string>>> expected{
        {"EMPTY", std::nullopt},     {"WITHFOLDER", byDate},
        {"WITHALBUM", byDate},       {"UNNAMEDALBUM", std::nullopt},
        {"WITHMASTER", byDate},      {"NODATE", empty},
        {"TEXTDATE", empty},         {"NAMEDEMPTY", "Kept"},
        {"PUBLISHED", std::nullopt}, {"NOPARENT", std::nullopt},
    };
    for (const auto& [uuid, name] : expected) {
        SCOPED_TRACE(uuid);
        const auto found = projects.find(uuid);
        // Checks presence and absence alike, and stops the test on a mismatch, so found is not
        // dereferenced when the project is missing.
        ASSERT_EQ(found != projects.end(), name.has_value());
        if (name) {
            EXPECT_EQ(found->second->name(), *name);
        }
    }
}

TEST(ApertureReaderLoad, PlacesAreReadInTheLocalesLanguageElseInEnglish) {
    GeneratedLibrary library;
    // Three rows test the edges. Place 3 has a name without a language and is expected in every
    // locale. Place 4 has a name but no row in RKPlace, so it is left out. The second English row
    // of place 1 has no description and must not displace 'Paris'.
    library.properties(R"sql(
        INSERT INTO RKPlace (modelId, type) VALUES (1, 16), (2, 8), (3, 4);
        INSERT INTO RKPlaceName (placeId, language, description) VALUES
          (1, 'en', 'Paris'), (1, 'fr', 'Paris FR'), (2, 'en', 'France'), (2, 'fr', 'La France'),
          (3, NULL, 'Everywhere'), (4, 'en', 'No place row'), (1, 'en', NULL);
    )sql");
    using Places = ApertureCatalogHelper::TypedPlaces;
    struct Case {
        icu::Locale locale;
        Places places;
    };
    // Only the language part of the locale matters: "fr_FR" finds the rows marked 'fr' and "en_GB"
    // those marked 'en'.
    const Case cases[] = {
        {icu::Locale("fr", "FR"),
         Places{{1, {"Paris FR", 16}}, {2, {"La France", 8}}, {3, {"Everywhere", 4}}}},
        {icu::Locale("en", "GB"), Places{{1, {"Paris", 16}}, {2, {"France", 8}}, {3, {"Everywhere", 4}}}},
        // No names in German: English ones.
        {icu::Locale("de", "DE"), Places{{1, {"Paris", 16}}, {2, {"France", 8}}, {3, {"Everywhere", 4}}}},
        // A locale without language reads English.
        {icu::Locale::getRoot(), Places{{1, {"Paris", 16}}, {2, {"France", 8}}, {3, {"Everywhere", 4}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.getName());
        // Must be in force before load, because the names are chosen from the default locale while
        // the library is being read.
        LocaleScope scope(c.locale);
        EXPECT_EQ(library.load()->loadedPlaces(), c.places);
    }
    LocaleScope scope(icu::Locale::getRoot());
    EXPECT_EQ(ApertureCatalogHelper::currentPlaceLanguage(), "en");
}

TEST(ApertureReaderLoad, VolumesKeepTheirNamesAndOfflineState) {
    GeneratedLibrary library;
    library.library(R"sql(
        INSERT INTO RKVolume (uuid, name, diskUuid, isOffline) VALUES
          ('V1', 'Photos Disk', 'D1', 0), ('V2', 'Archive', NULL, 1), ('V3', 'a/b', 'D3', NULL),
          (NULL, 'No uuid', NULL, 0);
    )sql");
    const auto volumes = library.load()->loadedFileVolumes();
    // Four rows go in and three come out: the volume without a uuid has no key to be stored under.
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_TRUE(volumes.at("V1")->isOnline());
    EXPECT_EQ(volumes.at("V1")->diskUuid, "D1");
    // The location is put together from the volume's name, not looked up, so the disk doesn't have
    // to be mounted for this test.
    EXPECT_EQ(volumes.at("V1")->fileUrl(), "/Volumes/Photos Disk");
    EXPECT_FALSE(volumes.at("V2")->isOnline());
    EXPECT_FALSE(volumes.at("V2")->diskUuid);
    // A name that is not one path component stays as the library's data; no location is built.
    EXPECT_EQ(volumes.at("V3")->name, "a/b");
    EXPECT_FALSE(volumes.at("V3")->fileUrl());
    // V3 has NULL for isOffline, which counts as online; V2 with 1 is the offline one.
    EXPECT_TRUE(volumes.at("V3")->isOnline());
}

TEST(ApertureReaderLoad, KeywordsAreReferencedWhenUsedAndSearchedByTheirLowerCasedName) {
    GeneratedLibrary library;
    library.library(R"sql(
        INSERT INTO RKKeyword (modelId, uuid, name, searchName, parentId) VALUES
          (1, 'K1', 'Places', 'places', NULL), (2, 'K2', 'Ärger', NULL, 1), (3, 'K3', NULL, NULL, NULL),
          (4, NULL, 'No uuid', NULL, NULL);
        INSERT INTO RKKeywordForVersion (versionId, keywordId) VALUES (10, 2), (11, 2);
    )sql");
    const auto manager = library.load()->keywordManager();
    // Of the four rows, the one without a name and the one without a uuid are left out.
    ASSERT_EQ(manager->count(), 2u);
    // The type of the argument selects the look-up: an integer is matched against modelId, a
    // string against the uuid, as in the last check.
    const auto places = manager->keyword(std::int64_t{1});
    const auto anger = manager->keyword(std::int64_t{2});
    ASSERT_TRUE(places && anger);
    // Being the parent of a used keyword is not a use. Versions 10 and 11 both refer to keyword 2,
    // and none refers to keyword 1.
    EXPECT_FALSE(places->isReferenced());
    EXPECT_TRUE(anger->isReferenced());
    // The row has no searchName, so it is derived from the name. SQLite's built-in lower() changes
    // ASCII letters only and would leave the "Ä" as it is, so the conversion has to know Unicode.
    EXPECT_EQ(anger->searchName(), "ärger");
    EXPECT_EQ(anger->parent(), 1);
    EXPECT_EQ(anger->uuid(), "K2");
    EXPECT_EQ(manager->keyword(std::string("K1"))->name(), "Places");
}

TEST(ApertureReaderLoad, AFailedStepIsLoggedAndTheOthersAreStillRead) {
    const auto capture = testing::catalogLogCapture();
    GeneratedLibrary library;
    // RKVolume is not one of the tables whose absence makes the library be refused, unlike
    // RKVersion and RKAlbum, so only the reading of volumes fails. The keyword and the master with
    // a streamAssetId give two other steps something to find.
    library.library(R"sql(
        DROP TABLE RKVolume;
        INSERT INTO RKKeyword (modelId, uuid, name) VALUES (1, 'K1', 'Kept');
        INSERT INTO RKMaster (uuid, streamAssetId) VALUES ('M1', 'S1');
    )sql");
    capture->clear();
    const auto reader = library.load();
    EXPECT_TRUE(reader->loadedFileVolumes().empty());
    EXPECT_EQ(reader->keywordManager()->count(), 1u);
    EXPECT_TRUE(reader->usesCloud());
    // The searched text ends at the colon because the error's own wording follows it. Exactly one
    // match means that the failure is reported once.
    EXPECT_EQ(messagesStartingWith(
                  capture,
                  "Error while retrieving the Volumes of the Aperture catalog 'Family' : ", LogLevel::severe)
                  .size(),
              1u);
}

TEST(ApertureReaderLoad, GeneratedLibrariesPassTheConformanceKit) {
    GeneratedLibrary library;
    library.library(R"sql(
        INSERT INTO RKFolder (uuid, name, folderType, parentFolderUuid, isMagic, isInTrash) VALUES
          ('F1', 'Folder', 1, 'TopLevelAlbums', 0, 0), ('F2', 'Inner', 1, 'F1', 0, 0),
          ('P1', 'Project', 2, 'AllProjectsItem', 0, 0);
        INSERT INTO RKKeyword (modelId, uuid, name) VALUES (1, 'K1', 'Kept');
    )sql");
    testing::ReaderConformance kit;
    // The kit gets a way to load, not a finished reader, so each call gives it a fresh one. The
    // lambda holds library by reference, which is fine as the kit is used within this test.
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> { return library.load(); };
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // kit's findings.
    EXPECT_EQ(testing::checkReaderConformance(kit), std::vector<std::string>{});
}

} // namespace
} // namespace quor
