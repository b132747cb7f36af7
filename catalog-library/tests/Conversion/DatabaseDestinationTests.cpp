// The shared preparation and discard of the database writers, on a small family of its own: a file
// template (the catalog) and a folder template beside it, the masters, videos and previews folders,
// and a folder of the family's own kind.

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Every entry below `root`, relative to it.
std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> entries;
    if (!fs::exists(root))
        return entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(fs::relative(entry.path(), root).string());
    return entries;
}

// A file the run makes in its destination, as a task does: made new and written down in its claim.
void runMakes(DestinationClaim& claim, const fs::path& path, const std::string& text) {
    claim.makeFolder(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    claim.madeFile(fd);
    ::close(fd);
}

class SmallFamily final : public DatabaseDestinationCreator {
public:
    SmallFamily(fs::path templates, fs::path out)
        : DatabaseDestinationCreator(
              CatalogCreatorOptions(CatalogType::Unknown, "Converted", out.string(), {})),
          templates(std::move(templates)), out(std::move(out)) {}

    fs::path templates;
    fs::path out;
    std::optional<fs::path> chosenTemplate;
    bool withPreviews = true;
    std::function<void()> onCopies;
    // Called with the place the catalog's copy is written at, before its bytes are.
    std::function<void(const fs::path& at)> whileCopying;
    int forgotten = 0;

    void discard() { discardOutput(); }
    void finish() { finishOutput(); }

    AdjustmentConversionQuality conversionQuality(CatalogType, const ImageAdjustmentStack&) const override {
        return AdjustmentConversionQuality::unknown;
    }

protected:
    DestinationLayout destinationLayout() override {
        const fs::path catalog = findTemplate(chosenTemplate, {"Small", "db", ""}, "Small template");
        const fs::path folder = out / "Converted";
        DestinationLayout layout;
        layout.catalogFolder = folder;
        layout.copies = {{catalog, folder / "Converted.small" / "Converted.db"},
                         {templates / "Extras", folder / "Extras", true}};
        if (whileCopying)
            layout.copies.front().make = [this, catalog](const fs::path& at, std::error_code& error) {
                whileCopying(at);
                destination_files::copyIntoEmptyFile(catalog, at, error);
            };
        layout.folders = {{OutputFolderKind::masters, out / "Masters", true, std::nullopt},
                          {OutputFolderKind::videos, out / "Videos", true, std::nullopt},
                          {OutputFolderKind::own, folder / "History", false, std::nullopt}};
        if (withPreviews)
            layout.folders.push_back({OutputFolderKind::previews, out / "Previews", true, std::nullopt});
        layout.databases = {{folder / "Converted.small" / "Converted.db", "catalog", {}, {}}};
        layout.openable = folder / "Converted.small";
        return layout;
    }
    void prepareCopies(const DestinationLayout&) override {
        if (onCopies)
            onCopies();
    }
    void forgetPreparation() override { ++forgotten; }
    CreatorPasses exportPasses(CreatorRun&) override { return {}; }
};

class DatabaseDestination : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        {
            Database db(templates.path() / "Small.db");
            db.execute("CREATE TABLE item(value TEXT)");
        }
        write(templates.path() / "Extras" / "a.txt", "a");
        write(templates.path() / "Extras" / "inner" / "b.txt", "b");
        creator = std::make_shared<SmallFamily>(templates.path(), out.path());
        creator->setResourceBundle(Bundle(templates.path()));
    }

    TestFolder templates;
    TestFolder out;
    std::shared_ptr<SmallFamily> creator;
};

TEST_F(DatabaseDestination, preparesTheLayoutAndDiscardsExactlyWhatTheRunMade) {
    // What was there before stays: a file in the catalog folder, and in the family's own folder.
    write(out.path() / "Converted" / "History" / "old.state", "old");
    write(out.path() / "Converted" / "notes.txt", "mine");
    const auto before = listing(out.path());

    creator->prepare();
    ASSERT_TRUE(creator->isPrepared());
    EXPECT_TRUE(fs::is_regular_file(out.path() / "Converted" / "Converted.small" / "Converted.db"));
    EXPECT_TRUE(fs::is_regular_file(out.path() / "Converted" / "Extras" / "inner" / "b.txt"));
    // The media folders are made new at the preparation: no second run can copy into them.
    for (const char* media : {"Masters", "Videos", "Previews"})
        EXPECT_TRUE(fs::is_directory(out.path() / media)) << media;
    EXPECT_EQ(creator->masterFolderURL(), out.path() / "Masters");
    EXPECT_EQ(creator->openableURL(), out.path() / "Converted" / "Converted.small");
    creator->prepare(); // once prepared, nothing more
    EXPECT_EQ(creator->forgotten, 0);

    // The run writes rows, copies into its folders and adds a state beside the old one; the user puts
    // a photo of theirs into the run's masters folder meanwhile.
    const auto databases = creator->openDatabases();
    ASSERT_TRUE(databases.main);
    databases.main->inDatabase([](Database& db) { db.execute("INSERT INTO item(value) VALUES ('x')"); });
    auto& claim = *creator->destinationClaim();
    runMakes(claim, out.path() / "Masters" / "2024" / "a.jpg", "jpg");
    runMakes(claim, out.path() / "Videos" / "v.mov", "mov");
    runMakes(claim, out.path() / "Converted" / "History" / "new.state", "new");
    write(out.path() / "Masters" / "2024" / "mine.jpg", "the user's");

    creator->discard();
    auto expected = before;
    expected.insert({"Masters", "Masters/2024", "Masters/2024/mine.jpg"});
    EXPECT_EQ(listing(out.path()), expected) << "what the user put there keeps its folders, unstamped";
    EXPECT_FALSE(creator->isPrepared());
    EXPECT_EQ(creator->forgotten, 1);
    EXPECT_FALSE(creator->openableURL());
    EXPECT_FALSE(unfinished_output::unfinishedPlaceOf(out.path() / "Masters" / "2024" / "mine.jpg"));
}

TEST_F(DatabaseDestination, refusesAnOutputFolderThatIsTakenBeforeMakingAnything) {
    struct Case {
        const char* taken;
        const char* message;
    };
    for (const auto& c : {Case{"Masters", "folder for masters"}, Case{"Videos", "folder for videos"},
                          Case{"Previews", "folder for previews"}}) {
        SCOPED_TRACE(c.taken);
        TestFolder caseOut;
        write(caseOut.path() / c.taken / "mine.jpg", "mine");
        const auto before = listing(caseOut.path());
        SmallFamily family(templates.path(), caseOut.path());
        family.setResourceBundle(Bundle(templates.path()));
        try {
            family.prepare();
            FAIL() << "prepared over a taken folder";
        } catch (const CatalogCreatorError& error) {
            EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotCreateDestination);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(listing(caseOut.path()), before);
    }
}

TEST_F(DatabaseDestination, aCopyNeverReplacesAnythingAndAStoppedCopyIsNotTakenForOne) {
    // A partial file that no run of ours named is somebody else's: the copy goes beside it and leaves it.
    write(out.path() / "Converted" / "Converted.small" / "Converted.db.partial", "half");
    creator->prepare();
    EXPECT_TRUE(fs::exists(out.path() / "Converted" / "Converted.small" / "Converted.db.partial"));
    Database copied(out.path() / "Converted" / "Converted.small" / "Converted.db");
    EXPECT_EQ(copied.fetchValue<std::int64_t>("SELECT count(*) FROM item"), 0);
    creator->discard();
    EXPECT_TRUE(fs::exists(out.path() / "Converted" / "Converted.small" / "Converted.db.partial"));
    fs::remove_all(out.path() / "Converted" / "Converted.small");

    // Something at the catalog's place is never replaced, and is never the run's to remove.
    write(out.path() / "Converted" / "Converted.small" / "Converted.db", "someone else's");
    EXPECT_THROW(creator->prepare(), CatalogCreatorError);
    std::ifstream kept(out.path() / "Converted" / "Converted.small" / "Converted.db");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
    EXPECT_FALSE(fs::exists(out.path() / "Masters"));
}

// A template is written through the folder's own descriptor: the folder swapped for a link to one of
// the user's while the copy is written leaves nothing in the link's target, and the preparation fails.
TEST_F(DatabaseDestination, aTemplateIsWrittenIntoItsFolderWhateverItsPathLeadsToMeanwhile) {
    const fs::path theirs = out.path() / "Theirs";
    write(theirs / "mine.txt", "the user's");
    const fs::path folder = out.path() / "Converted" / "Converted.small";
    creator->whileCopying = [&](const fs::path&) {
        fs::rename(folder, out.path() / "Converted" / "moved.small");
        fs::create_directory_symlink(theirs, folder);
    };
    EXPECT_THROW(creator->prepare(), CatalogCreatorError);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(theirs))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"mine.txt"}) << "nothing of the copy in the link's target";
}

// A file of the user's at a name SQLite keeps the catalog's journal under (an earlier catalog's): the
// preparation is refused naming it, and it is never opened, written or removed.
TEST_F(DatabaseDestination, aUsersFileAtTheCatalogsJournalNameRefusesThePreparation) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        const fs::path side =
            out.path() / "Converted" / "Converted.small" / (std::string("Converted.db") + suffix);
        write(side, "the user's earlier catalog's");
        try {
            creator->prepare();
            ADD_FAILURE() << "prepared beside it";
        } catch (const CatalogCreatorError& error) {
            EXPECT_NE(std::string(error.what()).find(side.string() + " is not this conversion's"),
                      std::string::npos)
                << error.what();
        }
        std::ifstream kept(side);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's earlier catalog's");
        EXPECT_FALSE(fs::exists(out.path() / "Converted" / "Converted.small" / "Converted.db"));
        EXPECT_FALSE(fs::exists(out.path() / "Masters"));
        fs::remove(side);
    }
}

TEST_F(DatabaseDestination, aTemplateThatIsMissingOrUnreadableFailsThePreparationAndLeavesNothing) {
    creator->chosenTemplate = templates.path() / "nowhere.db";
    EXPECT_THROW(
        {
            try {
                creator->prepare();
            } catch (const CatalogCreatorError& error) {
                EXPECT_NE(std::string(error.what()).find("could not be located on disk (Small template)"),
                          std::string::npos);
                throw;
            }
        },
        CatalogCreatorError);
    creator->chosenTemplate.reset();
    creator->setResourceBundle(Bundle(out.path() / "no resources"));
    try {
        creator->prepare();
        FAIL() << "prepared without a template";
    } catch (const CatalogCreatorError& error) {
        EXPECT_NE(std::string(error.what()).find("missing from your distribution (Small template)"),
                  std::string::npos)
            << error.what();
    }

    // The family's reading of its copies fails: what the preparation made goes again.
    creator->setResourceBundle(Bundle(templates.path()));
    creator->onCopies = [] { throw std::runtime_error("not a template of ours"); };
    try {
        creator->prepare();
        FAIL() << "prepared";
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotInitialize);
    }
    EXPECT_EQ(listing(out.path()), std::set<std::string>{});
    EXPECT_FALSE(creator->isPrepared());
}

// A run stopped without its discard (killed, or its disk gone) leaves its output marked as unfinished:
// every folder it made holds its stamp, the catalog there is refused by the readers' factory, and the
// next run into the same folder removes nothing of it: it refuses the places it needs, naming what is
// there, and proceeds once the user removed them. A run that ends well leaves no marker and no stamp.
TEST_F(DatabaseDestination, aKilledRunsOutputStaysRefusedAndTheNextRunTakesNothingOfIt) {
    write(out.path() / "Converted" / "notes.txt", "mine");
    const fs::path catalogFolder = out.path() / "Converted";
    const fs::path marker = unfinished_output::markerIn(catalogFolder);
    creator->prepare();
    ASSERT_TRUE(fs::is_regular_file(marker));
    {
        const auto databases = creator->openDatabases();
        databases.main->inDatabase([](Database& db) { db.execute("INSERT INTO item(value) VALUES ('x')"); });
    }
    runMakes(*creator->destinationClaim(), out.path() / "Masters" / "a.jpg", "jpg");
    creator->close();
    creator.reset(); // what a kill leaves: no discard

    for (const auto& folder :
         {catalogFolder / "Converted.small", catalogFolder / "Extras", catalogFolder / "History",
          out.path() / "Masters", out.path() / "Videos", out.path() / "Previews"})
        EXPECT_TRUE(fs::is_regular_file(folder / unfinished_output::stampName)) << folder;
    for (const auto& path :
         {catalogFolder / "Converted.small", catalogFolder / "Converted.small" / "Converted.db",
          out.path() / "Masters" / "a.jpg"}) {
        try {
            CatalogHelperFactory::getCatalogHelper(path.string(), {});
            ADD_FAILURE() << "the unfinished output was taken for a catalog: " << path;
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
        }
    }

    const auto left = listing(out.path());
    auto retry = std::make_shared<SmallFamily>(templates.path(), out.path());
    retry->setResourceBundle(Bundle(templates.path()));
    try {
        retry->prepare();
        ADD_FAILURE() << "prepared into what a killed run left";
    } catch (const CatalogCreatorError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find((catalogFolder / "Converted.small").string() + " holds what "), std::string::npos)
            << text;
        // It holds only what the killed run made, each file as that run left it: it may go.
        EXPECT_NE(text.find("it may be removed"), std::string::npos) << text;
        EXPECT_NE(text.find("hoose another folder."), std::string::npos) << text;
    }
    EXPECT_EQ(listing(out.path()), left);

    // The user removes what the killed run left, once they know nothing in it is theirs: the retry proceeds.
    for (const auto& folder :
         {catalogFolder / "Converted.small", catalogFolder / "Extras", catalogFolder / "History",
          out.path() / "Masters", out.path() / "Videos", out.path() / "Previews"})
        fs::remove_all(folder);
    retry->prepare();
    {
        Database fresh(catalogFolder / "Converted.small" / "Converted.db");
        EXPECT_EQ(fresh.fetchValue<std::int64_t>("SELECT count(*) FROM item"), 0);
    }
    EXPECT_TRUE(fs::exists(catalogFolder / "notes.txt"));
    EXPECT_TRUE(fs::is_regular_file(marker)) << "the new run is unfinished until it ends well";
    retry->finish();
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(out.path() / "Masters")) << "an empty masters folder of its own goes";
    EXPECT_FALSE(fs::exists(catalogFolder / "Extras" / unfinished_output::stampName));
    retry->close();
    // The discard of a later failed run takes its marker with the rest.
    TestFolder other;
    SmallFamily failed(templates.path(), other.path());
    failed.setResourceBundle(Bundle(templates.path()));
    failed.prepare();
    failed.discard();
    EXPECT_EQ(listing(other.path()), std::set<std::string>{});
}

// A run that ended well leaves no empty media folder of its own beside the catalog; one it copied into,
// and one the user had, stay.
TEST_F(DatabaseDestination, aFinishedRunLeavesNoEmptyMediaFolderOfItsOwn) {
    write(out.path() / "Converted" / "History" / "old.state", "old");
    creator->prepare();
    write(out.path() / "Masters" / "a.jpg", "jpg");
    creator->finish();
    creator->close();
    EXPECT_TRUE(fs::exists(out.path() / "Masters" / "a.jpg"));
    EXPECT_FALSE(fs::exists(out.path() / "Masters" / unfinished_output::stampName));
    EXPECT_FALSE(fs::exists(out.path() / "Previews")) << "nothing was copied into it";
    EXPECT_FALSE(fs::exists(out.path() / "Videos"));
    EXPECT_TRUE(fs::exists(out.path() / "Converted" / "History" / "old.state"));
}

// A folder that must be free names where it is and what is there: an empty folder is not called
// "not empty", and a file is no folder.
TEST_F(DatabaseDestination, aTakenOutputFolderIsNamedWithWhatIsThere) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> arrange;
        const char* what;
    };
    const std::vector<Case> cases{
        {"empty", [](const fs::path& masters) { fs::create_directories(masters); },
         "an empty folder is already there"},
        {"two items",
         [](const fs::path& masters) {
             write(masters / "a.jpg", "a");
             write(masters / "b.jpg", "b");
         },
         "a folder holding 2 item(s) is already there"},
        {"a file", [](const fs::path& masters) { write(masters, "x"); }, "a file is already there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder caseOut;
        c.arrange(caseOut.path() / "Masters");
        SmallFamily family(templates.path(), caseOut.path());
        family.setResourceBundle(Bundle(templates.path()));
        try {
            family.prepare();
            ADD_FAILURE() << "prepared over a taken folder";
        } catch (const CatalogCreatorError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find((caseOut.path() / "Masters").string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.what), std::string::npos) << text;
        }
    }
    // A copy's place taken by someone else's file: the message says which file.
    write(out.path() / "Converted" / "Converted.small" / "Converted.db", "someone else's");
    try {
        creator->prepare();
        ADD_FAILURE() << "prepared over a file";
    } catch (const CatalogCreatorError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find((out.path() / "Converted" / "Converted.small" / "Converted.db").string() +
                            " is already there: "),
                  std::string::npos)
            << text;
    }
}

// A template the options name that is a pipe is refused at once (not waited on), and leaves nothing.
TEST_F(DatabaseDestination, aTemplateThatIsAPipeIsRefusedAtOnce) {
    const fs::path pipe = templates.path() / "pipe.db";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    creator->chosenTemplate = pipe;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(creator->prepare(), CatalogCreatorError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(listing(out.path()), std::set<std::string>{});
}

} // namespace
} // namespace quor
