// What a conversion that did not end well leaves meets the next one as a user's disk would: stale
// markers, two writers aiming at one folder, links, odd files at the marker's name. Each case has a
// tree of the user's own files around it, recorded before (path, kind, size, bytes) and compared
// after: no run may remove, replace or write through anything it did not make, none may hang, what a
// killed run left must never read as finished, and the user's catalogs beside it must read.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DestinationClaim.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotoCatalogKit.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace std::chrono_literals;

// Every entry below a folder of the user's: kind, size and bytes (or a link's target).
using UserTree = std::map<std::string, std::string>;

UserTree record(const fs::path& root) {
    UserTree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto status = it->symlink_status();
        const std::string name = it->path().lexically_relative(root).string();
        if (fs::is_symlink(status)) {
            tree[name] = "link " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            tree[name] = "folder";
        } else if (fs::is_regular_file(status)) {
            std::ifstream in(it->path(), std::ios::binary);
            tree[name] = "file " + std::to_string(fs::file_size(it->path())) + " " +
                         std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            tree[name] = "other";
        }
    }
    return tree;
}

// Every entry recorded is still there, as it was (a run may add beside them).
void expectKept(const UserTree& before, const fs::path& root) {
    const UserTree after = record(root);
    for (const auto& [name, what] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            ADD_FAILURE() << "removed: " << (root / name);
        else if (found->second != what)
            ADD_FAILURE() << "changed: " << (root / name);
    }
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Whether the readers' factory refuses `path` as what a conversion that did not finish left.
bool refusedAsUnfinished(const fs::path& path) {
    try {
        CatalogHelperFactory::getCatalogHelper(path.string(), {});
    } catch (const CatalogError& error) {
        return std::string(error.what()).find("a conversion that did not finish left") != std::string::npos;
    }
    return false;
}

bool loads(const fs::path& catalog) {
    try {
        const auto reader = CatalogHelperFactory::getCatalogHelper(catalog.string(), {});
        return reader && reader->Load();
    } catch (const std::exception&) {
        return false;
    }
}

std::shared_ptr<CatalogCreator> lightroom(const std::string& name, const fs::path& out, bool copy) {
    auto options = LightroomCatalogCreatorOptions::make(name, LRLibraryVersion::v10, out.string());
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = copy;
    return LightroomCatalogCreator::create(&options);
}

std::shared_ptr<CatalogCreator> captureOne(const std::string& name, const fs::path& out) {
    auto options = CaptureOneCatalogCreatorOptions::make(name, CaptureOneLibraryVersion::v16, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    return CaptureOneCatalogCreator::create(&options);
}

std::shared_ptr<CatalogCreator> folderTree(const std::string& name, const fs::path& out) {
    auto options = FoldersCatalogCreatorOptions::make(name, out.string(), FolderLayoutType::Flat);
    options.copyReferencedMasterFiles = true;
    return FoldersCatalogCreator::make(options);
}

ExportRun convert(const fs::path& source, const std::shared_ptr<CatalogCreator>& creator,
                  const std::function<void(const CatalogCreationState&)>& onState = {}) {
    ScopedMainQueue main;
    ExportRun run;
    const auto reader = lightroom_test::makeReader(source);
    if (!reader || !reader->Load()) {
        run.failure = "the source does not load";
        return run;
    }
    auto coordinator = ConversionCoordinator::make(reader, creator);
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {},
                                     [&](std::exception_ptr error) { run.failure = describe(error); },
                                     [&] { run.prepared = true; });
    coordinator->exportCatalog([&](const CatalogCreatorResult& result) { run.result = result; })
        .subscribe(
            [&](const CatalogCreationState& state) {
                if (onState)
                    onState(state);
            },
            [&](std::exception_ptr error) { run.failure += describe(error); }, [&] { run.completed = true; });
    main.executor->drain();
    return run;
}

// What a run killed once its preparation is over leaves: its creator goes without a discard.
void killAfterPreparation(const std::shared_ptr<CatalogCreator>& creator) {
    creator->prepare();
    ASSERT_TRUE(creator->isPrepared());
}

// Rewrites the marker of `folder` through `change` (what a stale or edited marker holds).
void editMarker(const fs::path& folder, const std::function<void(unfinished_output::Marker&)>& change) {
    auto reading = unfinished_output::readMarker(folder);
    ASSERT_EQ(reading.state, unfinished_output::MarkerReading::State::marker);
    change(reading.marker);
    std::ofstream(unfinished_output::markerIn(folder), std::ios::trunc)
        << unfinished_output::encode(reading.marker);
}

std::optional<unfinished_output::FileIdentity> identityOf(const fs::path& path) {
    const int parent = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    auto identity = unfinished_output::identityAt(parent, path.filename().string());
    ::close(parent);
    return identity;
}

constexpr const char* killedTreeVariable = "QUOR_TEST_UNFINISHED_KILLED_TREE";

class UnfinishedOutput : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }

    // The user's own catalog with its pictures, in `folder` (made when missing).
    static fs::path usersCatalog(const fs::path& folder) {
        fs::create_directories(folder);
        return makePhotoCatalog(folder, 3, 700).catalog;
    }
};

struct Case {
    const char* name;
    std::function<void(const fs::path& home, const fs::path& source)> run;
};

TEST_F(UnfinishedOutput, noRunRemovesWhatItDidNotMakeOrTakesAKilledRunsLeftoversForFinished) {
    if (const char* paths = std::getenv(killedTreeVariable)) {
        // The folder tree run to kill, in a process of its own, at its eighth copy of ten.
        const std::string both(paths);
        const auto tab = both.find('\t');
        const fs::path source = both.substr(0, tab), out = both.substr(tab + 1);
        convert(source, folderTree("Z", out), [](const CatalogCreationState& state) {
            if (state.message && state.message->rfind("Copying files 8/", 0) == 0)
                std::raise(SIGKILL);
        });
        std::_Exit(3); // not killed: the parent sees it
    }

    const std::vector<Case> cases{
        {"a folder tree into a user's folder where another writer's killed run left its catalog",
         [](const fs::path& home, const fs::path& source) {
             const fs::path mine = home / "Lightroom";
             const fs::path catalog = usersCatalog(mine);
             write(mine / "Source Previews.lrdata" / "a.lrprev", "preview");
             write(mine / "Imports" / "IMG_1.jpg", "\xFF\xD8\xFF\xE0 mine");
             const UserTree before = record(mine);
             killAfterPreparation(captureOne("Lightroom", home));
             const fs::path leftover = mine / "Lightroom.cocatalog";
             ASSERT_TRUE(fs::exists(leftover));

             const auto tree = convert(source, folderTree("Lightroom", home));
             EXPECT_TRUE(tree.completed) << tree.failure;
             expectKept(before, mine);
             EXPECT_TRUE(refusedAsUnfinished(leftover))
                 << "the killed run's catalog still reads as unfinished";
             EXPECT_TRUE(loads(catalog));
             // The killed writer's retry takes back its own and completes.
             const auto retry = convert(source, captureOne("Lightroom", home));
             EXPECT_TRUE(retry.completed) << retry.failure;
             expectKept(before, mine);
             EXPECT_TRUE(loads(leftover));
         }},
        {"a stale marker with another catalog's masters and a user's folder at places it names",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             // A reference run (its masters stay where they are) is killed: it never makes a masters
             // folder, and its marker says so.
             killAfterPreparation(lightroom("A", out, false));
             for (const auto& place : unfinished_output::readMarker(out / "A").marker.places)
                 EXPECT_NE(place.path.filename(), "Masters") << place.path;
             // Another catalog finishes into the same folder, its masters in Masters; the stale marker
             // is edited to name that folder, and a user's folder, as the killed run's.
             const auto other = convert(source, lightroom("B", out, true));
             ASSERT_TRUE(other.completed) << other.failure;
             write(out / "Mine" / "IMG_1.jpg", "\xFF\xD8\xFF\xE0 mine");
             editMarker(out / "A", [&](unfinished_output::Marker& marker) {
                 const auto run = marker.runs.front().run;
                 marker.places.push_back(
                     {run, unfinished_output::PlaceKind::folder, out / "Masters", std::nullopt});
                 marker.places.push_back(
                     {run, unfinished_output::PlaceKind::folder, out / "Mine", std::nullopt});
             });
             const UserTree masters = record(out / "Masters"), mine = record(out / "Mine");
             // The retry takes back what the killed run made, nothing else; it then finds the masters
             // folder taken, and says so.
             const auto retry = convert(source, lightroom("A", out, false));
             EXPECT_FALSE(retry.completed);
             EXPECT_NE(retry.failure.find((out / "Masters").string() + ": a folder holding"),
                       std::string::npos)
                 << retry.failure;
             EXPECT_FALSE(fs::exists(out / "A" / "A.lrcat")) << "the killed run's catalog was taken back";
             expectKept(masters, out / "Masters");
             expectKept(mine, out / "Mine");
             EXPECT_TRUE(loads(out / "B" / "B.lrcat"));
             EXPECT_FALSE(refusedAsUnfinished(out / "Masters"));
         }},
        {"a link where the killed run's package was",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out", elsewhere = home / "Elsewhere" / "X.cocatalog";
             write(elsewhere / "X.cocatalogdb", "the user's own catalog");
             const UserTree before = record(home / "Elsewhere");
             killAfterPreparation(captureOne("X", out));
             const fs::path package = out / "X" / "X.cocatalog", database = package / "X.cocatalogdb";
             fs::remove_all(package);
             fs::create_directory_symlink(elsewhere, package);
             // Even a marker that names the user's file as the killed run's is never followed there.
             editMarker(out / "X", [&](unfinished_output::Marker& marker) {
                 for (auto& place : marker.places)
                     if (place.path == database)
                         place.made = identityOf(elsewhere / "X.cocatalogdb");
             });
             const auto retry = convert(source, captureOne("X", out));
             EXPECT_FALSE(retry.completed);
             EXPECT_NE(retry.failure.find(package.string() + " is a link"), std::string::npos)
                 << retry.failure;
             expectKept(before, home / "Elsewhere");
         }},
        {"a killed run in the folder of the user's catalog, and the retry from that catalog",
         [](const fs::path& home, const fs::path& source) {
             const fs::path mine = home / "Lightroom";
             const fs::path catalog = usersCatalog(mine);
             const UserTree before = record(mine);
             killAfterPreparation(lightroom("Lightroom", home, false));
             EXPECT_TRUE(refusedAsUnfinished(mine / "Lightroom.lrcat"));
             EXPECT_TRUE(loads(catalog)) << "the user's catalog beside the leftovers reads";
             const auto retry = convert(catalog, lightroom("Lightroom", home, false));
             EXPECT_TRUE(retry.completed) << retry.failure;
             expectKept(before, mine);
             EXPECT_TRUE(loads(mine / "Lightroom.lrcat"));
             (void)source;
         }},
        {"another writer into a folder a killed run marked, that was there or that it made",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             write(out / "X" / "notes.txt", "mine");
             const UserTree before = record(out / "X");
             killAfterPreparation(lightroom("X", out, true));
             const auto other = convert(source, captureOne("X", out));
             EXPECT_TRUE(other.completed) << other.failure;
             expectKept(before, out / "X");
             EXPECT_TRUE(refusedAsUnfinished(out / "X" / "X.lrcat")) << "no empty catalog that reads";
             EXPECT_TRUE(loads(out / "X" / "X.cocatalog"));

             const fs::path second = home / "Second";
             killAfterPreparation(lightroom("Y", second, true));
             const auto refused = convert(source, captureOne("Y", second));
             EXPECT_FALSE(refused.completed);
             EXPECT_NE(refused.failure.find((second / "Y").string() +
                                            " holds what an unfinished conversion into Lightroom left there"),
                       std::string::npos)
                 << refused.failure;
             EXPECT_TRUE(refusedAsUnfinished(second / "Y" / "Y.lrcat"));
         }},
        {"a catalog run into the folder a folder tree was killed in",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             fs::create_directories(out);
             const pid_t child = spawnThisTest(
                 {std::string(killedTreeVariable) + "=" + source.string() + "\t" + out.string()});
             ASSERT_GT(child, 0);
             int status = 0;
             ASSERT_EQ(::waitpid(child, &status, 0), child);
             ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
             EXPECT_TRUE(refusedAsUnfinished(out / "Z"));
             const auto refused = convert(source, lightroom("Z", out, true));
             EXPECT_FALSE(refused.completed);
             EXPECT_NE(refused.failure.find(" holds what an unfinished conversion into"), std::string::npos)
                 << refused.failure;
             EXPECT_TRUE(refusedAsUnfinished(out / "Z"));
             // No copy under its final name was cut.
             for (const auto& entry : fs::recursive_directory_iterator(out / "Z")) {
                 if (entry.is_regular_file() && entry.path().extension() == ".jpg") {
                     EXPECT_EQ(fs::file_size(entry.path()), 900u) << entry.path();
                 }
             }
             const auto retry = convert(source, folderTree("Z", out));
             EXPECT_TRUE(retry.completed) << retry.failure;
             EXPECT_FALSE(refusedAsUnfinished(out / "Z"));
         }},
        {"a user's partial copy beside the catalog's places",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             write(out / "P" / "P Previews.lrdata.partial" / "IMG_1.jpg", "\xFF\xD8\xFF\xE0 one");
             write(out / "P" / "P Previews.lrdata.partial" / "IMG_2.jpg", "\xFF\xD8\xFF\xE0 two");
             write(out / "P" / "P.lrcat.partial", "a file of the user's");
             const UserTree before = record(out / "P");
             const auto run = convert(source, lightroom("P", out, true));
             EXPECT_TRUE(run.completed) << run.failure;
             expectKept(before, out / "P");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder{"unfinished"};
        const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 10, 900).catalog;
        const fs::path home = folder.makeDirectory("home");
        c.run(home, source);
    }
}

// What is at the marker's name and was written by no run: it is refused at once, naming it and saying
// what it is, without being opened for reading in a way that blocks or reading more than a marker;
// nothing beside it changes, and a catalog of the user's beside it still reads.
TEST_F(UnfinishedOutput, aMarkerThatIsNoneOfOursIsRefusedAtOnceAndNeverRead) {
    struct Odd {
        const char* name;
        std::function<void(const fs::path& marker)> make;
        const char* what;
    };
    const std::vector<Odd> odds{
        {"a pipe", [](const fs::path& marker) { ASSERT_EQ(::mkfifo(marker.c_str(), 0644), 0); },
         "a folder, a link, a pipe or a device"},
        {"a link to an endless device",
         [](const fs::path& marker) { fs::create_symlink("/dev/urandom", marker); },
         "a folder, a link, a pipe or a device"},
        {"a link to a device of zeros",
         [](const fs::path& marker) { fs::create_symlink("/dev/zero", marker); },
         "a folder, a link, a pipe or a device"},
        {"twenty megabytes of text",
         [](const fs::path& marker) {
             std::ofstream out(marker);
             const std::string line(1023, 'x');
             for (int i = 0; i < 20 * 1024; ++i)
                 out << line << '\n';
         },
         "larger than any marker of a conversion"},
        {"binary bytes",
         [](const fs::path& marker) { write(marker, std::string("\x00\x01\xFF\xFE\n\x7F", 6)); },
         "its text is no marker of a conversion"},
        {"a folder", [](const fs::path& marker) { fs::create_directory(marker); },
         "a folder, a link, a pipe or a device"},
    };
    for (const auto& odd : odds) {
        SCOPED_TRACE(odd.name);
        TemporaryFolder folder{"odd-marker"};
        const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 2, 300).catalog;
        const fs::path out = folder.makeDirectory("out"), catalogFolder = out / "W";
        const fs::path mine = usersCatalog(catalogFolder);
        odd.make(unfinished_output::markerIn(catalogFolder));
        const UserTree before = record(catalogFolder);
        const auto start = std::chrono::steady_clock::now();
        const auto run = convert(source, lightroom("W", out, true));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        EXPECT_FALSE(run.completed);
        EXPECT_NE(run.failure.find(unfinished_output::markerIn(catalogFolder).string() +
                                   " is not a file this program wrote (" + odd.what + ")"),
                  std::string::npos)
            << run.failure;
        expectKept(before, catalogFolder);
        EXPECT_TRUE(loads(mine));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
}

// A second run aiming at the folder a run holds is refused at once, and takes nothing of it.
TEST_F(UnfinishedOutput, aRunNeverClearsWhatARunStillWritingHolds) {
    TemporaryFolder folder{"held"};
    const fs::path out = folder.makeDirectory("out");
    auto first = lightroom("H", out, true);
    first->prepare();
    const UserTree before = record(out / "H");
    auto second = lightroom("H", out, true);
    try {
        second->prepare();
        ADD_FAILURE() << "prepared into a folder another run holds";
    } catch (const CatalogCreatorError& error) {
        EXPECT_NE(
            std::string(error.what()).find("Another conversion is writing into " + (out / "H").string()),
            std::string::npos)
            << error.what();
    }
    expectKept(before, out / "H");
    EXPECT_THROW(DestinationClaim::checkMergeable(out / "H"), DestinationClaimError);
}

} // namespace
} // namespace quor
