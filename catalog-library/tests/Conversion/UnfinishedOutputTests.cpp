// What a conversion that did not end well leaves meets the next one as a user's disk would: runs into
// one folder at once, kills, the user's own files put among what a killed run left, markers edited by
// hand, links, renamed, copied and remounted leftovers, full disks. Each case has a tree of the user's
// own files around it, recorded before (path, kind, size, digest) and compared after: no run may
// remove, replace or write through anything it did not make, no later run removes anything a marker
// lists, none may hang, what a killed run left must never read as finished, and the user's catalogs
// beside it must read.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotoCatalogKit.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/Base/FileDescriptor.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/tests/support/Commands.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"
#include "database/OwnSideFiles.h"
#include "metadata-bridge/ExifToolLib.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace std::chrono_literals;

// Every entry below a folder of the user's: kind, size and digest (or a link's target).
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
            tree[name] = "file " + std::to_string(fs::file_size(it->path())) + " " +
                         meta_utilities::fileDigest(it->path());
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

// A few photos of the user's in `folder`.
void usersPhotos(const fs::path& folder, int count) {
    for (int n = 0; n < count; ++n)
        write(folder / ("IMG_" + std::to_string(9000 + n) + ".jpg"),
              "\xFF\xD8\xFF\xE0 the user's " + std::to_string(n));
}

// Whether the readers' factory refuses `path` as what a conversion that did not finish left (or, for a
// stamp a power cut left empty, as a folder holding a stamp that names no conversion).
bool refusedAsUnfinished(const fs::path& path) {
    try {
        CatalogHelperFactory::getCatalogHelper(path.string(), {});
    } catch (const CatalogError& error) {
        const std::string text = error.what();
        return text.find("a conversion that did not finish left") != std::string::npos ||
               text.find("names no conversion") != std::string::npos;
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

std::shared_ptr<CatalogCreator> lightroom(const std::string& name, const fs::path& out, bool copy,
                                          bool sidecars = false) {
    auto options = LightroomCatalogCreatorOptions::make(name, LRLibraryVersion::v10, out.string());
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = copy;
    options.exportSidecarXMP = sidecars;
    return LightroomCatalogCreator::create(&options);
}

std::shared_ptr<CatalogCreator> captureOne(const std::string& name, const fs::path& out,
                                           bool burnGPS = false) {
    auto options = CaptureOneCatalogCreatorOptions::make(name, CaptureOneLibraryVersion::v16, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    if (burnGPS)
        options.familyOptions<CaptureOneCatalogCreatorOptions>()->writeExifGPSInMaster =
            ExifBurnOption::InCopiedMastersAndPreviews;
    return CaptureOneCatalogCreator::create(&options);
}

std::shared_ptr<CatalogCreator> folderTree(const std::string& name, const fs::path& out,
                                           bool sidecars = false,
                                           FolderLayoutType layout = FolderLayoutType::Flat) {
    auto options = FoldersCatalogCreatorOptions::make(name, out.string(), layout);
    options.copyReferencedMasterFiles = true;
    options.exportSidecarXMP = sidecars;
    return FoldersCatalogCreator::make(options);
}

std::shared_ptr<CatalogCreator> luminar(const std::string& name, const fs::path& out,
                                        LuminarAppVersion version) {
    static RootVolume volumes;
    auto options = LuminarCatalogCreatorOptions::make(name, out.string());
    LuminarCatalogCreatorOptions::setAppVersion(options, version);
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = LuminarCatalogCreator::create(&options);
    if (creator)
        creator->setVolumeProvider(volumes);
    return creator;
}

// The pane's defaults: the media copied into the library.
std::shared_ptr<CatalogCreator> photos(const std::string& name, const fs::path& out) {
    auto options = NewApplePhotosCatalogCreatorOptions::make(name, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    options.familyOptions<NewApplePhotosCatalogCreatorOptions>()->embedMediaInLibrary = true;
    return NewApplePhotosCatalogCreator::create(&options);
}

// A catalog of `count` real JPEG photos, each with a position the Lightroom catalog harvested.
fs::path photosWithPositions(const fs::path& folder, int count) {
    fs::create_directories(folder);
    const auto made = makePhotoCatalog(folder, count, 64);
    const fs::path picture = folder / "picture.jpg";
    EXPECT_EQ(commandOutput("ffmpeg -loglevel error -f lavfi -i testsrc=size=32x32 -frames:v 1 '" +
                            picture.string() + "' 2>&1"),
              "");
    Database db(made.catalog);
    for (int n = 0; n < count; ++n) {
        fs::copy_file(picture, made.pictures / "0" / ("IMG_" + std::to_string(10000 + n) + ".jpg"),
                      fs::copy_options::overwrite_existing);
        db.execute("INSERT INTO AgHarvestedExifMetadata (image, gpsLatitude, gpsLongitude, hasGPS) VALUES (" +
                   std::to_string(100000 + n) + ", 48.858093, 2.294113, 1)");
    }
    return made.catalog;
}

// Fills the disk `file` lies on: writes until it is full.
void fillTheDisk(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    const std::string block(1 << 16, 'f');
    while (out.write(block.data(), block.size()))
        ;
}

// Whether a text asks the user to remove something.
bool asksToRemove(const std::string& text) {
    return text.find("Remove it") != std::string::npos;
}

// What the readers' factory says of `path`; empty when it reads it.
std::string readerRefusal(const fs::path& path) {
    try {
        CatalogHelperFactory::getCatalogHelper(path.string(), {});
    } catch (const CatalogError& error) {
        return error.what();
    }
    return {};
}

// Each place a run's failure names as what a killed run left, as the user finds it named: the
// place, then "holds what".
std::optional<fs::path> placeNamed(const std::string& failure) {
    const auto end = failure.find(" holds what ");
    const auto start = failure.rfind(": ", end);
    if (end == std::string::npos || start == std::string::npos)
        return std::nullopt;
    return fs::path(failure.substr(start + 2, end - start - 2));
}

ExportRun convert(const fs::path& source, const std::shared_ptr<CatalogCreator>& creator,
                  const OnExportState& onState = {}) {
    ScopedMainQueue main;
    ExportRun run;
    const auto reader = lightroom_test::makeReader(source);
    if (!reader || !reader->Load()) {
        run.failure = "the source does not load";
        return run;
    }
    auto coordinator = ConversionCoordinator::make(reader, creator);
    return prepareAndExport(*coordinator, *main.executor, onState);
}

// What a run killed once its preparation is over leaves: its creator goes without a discard.
void killAfterPreparation(const std::shared_ptr<CatalogCreator>& creator) {
    creator->prepare();
    ASSERT_TRUE(creator->isPrepared());
}

// Why preparing `creator` was refused; empty when it was not.
std::string refusal(const std::shared_ptr<CatalogCreator>& creator) {
    try {
        creator->prepare();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

std::string markerText(const fs::path& folder) {
    std::ifstream in(unfinished_output::markerIn(folder), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs this test again in a process of its own with `assignment` in its environment: the run it starts
// there kills that process (SIGKILL) where it is to stop.
void runKilledChild(const std::string& assignment) {
    const pid_t child = spawnThisTest({assignment});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

constexpr const char* killedTreeVariable = "QUOR_TEST_UNFINISHED_KILLED_TREE";

// Runs the folder tree `name` into `out` in a process of its own, killed at its copy `killAt` (the
// eighth of ten, unless asked).
void killFolderTreeRun(const fs::path& source, const fs::path& out, const std::string& name,
                       FolderLayoutType layout = FolderLayoutType::Flat, int killAt = 8) {
    ASSERT_NO_FATAL_FAILURE(runKilledChild(
        std::string(killedTreeVariable) + "=" + source.string() + "\t" + out.string() + "\t" + name + "\t" +
        std::to_string(static_cast<int>(layout)) + "\t" + std::to_string(killAt)));
}

// The folder tree run a killFolderTreeRun() starts, when this process is it.
void runKilledFolderTreeIfAsked() {
    const char* paths = std::getenv(killedTreeVariable);
    if (!paths)
        return;
    const std::string all(paths);
    const auto first = all.find('\t'), second = all.find('\t', first + 1), third = all.find('\t', second + 1),
               fourth = all.find('\t', third + 1);
    const fs::path source = all.substr(0, first), out = all.substr(first + 1, second - first - 1);
    const auto layout = static_cast<FolderLayoutType>(std::stoi(all.substr(third + 1, fourth - third - 1)));
    const std::string killAt = "Copying files " + all.substr(fourth + 1) + "/";
    convert(source, folderTree(all.substr(second + 1, third - second - 1), out, false, layout),
            [&](ConversionCoordinator&, const CatalogCreationState& state) {
                if (state.message && state.message->rfind(killAt, 0) == 0)
                    std::raise(SIGKILL);
            });
    std::_Exit(3); // not killed: the parent sees it
}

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

// Whether a run's failure names `place` as what a killed run left, and says what the user can do.
::testing::AssertionResult refusedAt(const std::string& failure, const fs::path& place) {
    const auto at = failure.find(place.string() + " holds what ");
    if (at != std::string::npos && failure.find("hoose another folder.", at) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << place << " is not named as left unfinished in: " << failure;
}

TEST_F(UnfinishedOutput, noRunRemovesWhatItDidNotMakeOrTakesAKilledRunsLeftoversForFinished) {
    runKilledFolderTreeIfAsked();
    const std::vector<Case> cases{
        {"two Lightroom catalogs copying into one folder at once: the second is refused, the first cancelled",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             write(out / "notes.txt", "the user's");
             const UserTree before = record(out);
             auto second = lightroom("B", out, true);
             std::string refused;
             const auto first = convert(source, lightroom("A", out, true),
                                        [&](ConversionCoordinator& coordinator, const CatalogCreationState&) {
                                            if (!refused.empty())
                                                return;
                                            refused = refusal(second);
                                            coordinator.cancel({});
                                        });
             EXPECT_FALSE(first.completed);
             EXPECT_NE(refused.find((out / "Masters").string()), std::string::npos) << refused;
             EXPECT_FALSE(second->isPrepared());
             EXPECT_EQ(record(out), before) << "the cancelled run took back all it made, and only that";
             const auto again = convert(source, lightroom("B", out, true));
             ASSERT_TRUE(again.completed) << again.failure;
             EXPECT_EQ(fs::file_size(out / "Masters" / "IMG_10001.jpg"), 900u);
             expectKept(before, out);
             EXPECT_TRUE(loads(out / "B" / "B.lrcat"));
         }},
        {"two Lightroom catalogs into one folder, the first killed: the second refuses what it left",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             killAfterPreparation(lightroom("A", out, true));
             usersPhotos(out / "Masters", 4); // the user puts photos into the killed run's masters folder
             const UserTree before = record(out);
             const auto second = convert(source, lightroom("B", out, true));
             EXPECT_FALSE(second.completed);
             EXPECT_TRUE(refusedAt(second.failure, out / "Masters"));
             EXPECT_FALSE(asksToRemove(second.failure)) << "the user's photos are in it";
             EXPECT_FALSE(asksToRemove(readerRefusal(out / "Masters"))) << readerRefusal(out / "Masters");
             EXPECT_EQ(record(out), before);
             EXPECT_TRUE(refusedAsUnfinished(out / "A" / "A.lrcat"));
         }},
        {"the user's files put into each kind of place a killed run made, then the retries",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             killAfterPreparation(lightroom("A", out, true));
             killFolderTreeRun(source, out, "Z");
             usersPhotos(out / "Masters", 4);
             usersPhotos(out / "A" / "Holiday", 3);
             write(out / "A" / "notes.txt", "the user's");
             usersPhotos(out / "Z", 2);
             const UserTree before = record(out);
             const auto lightroomRetry = convert(source, lightroom("A", out, true));
             EXPECT_FALSE(lightroomRetry.completed);
             EXPECT_TRUE(refusedAt(lightroomRetry.failure, out / "A"));
             const auto treeRetry = convert(source, folderTree("Z", out));
             EXPECT_FALSE(treeRetry.completed);
             EXPECT_TRUE(refusedAt(treeRetry.failure, out / "Z"));
             EXPECT_EQ(record(out), before);
             // Another name is written beside them, in folders of its own.
             const auto beside = convert(source, folderTree("Y", out));
             EXPECT_TRUE(beside.completed) << beside.failure;
             expectKept(before, out);
             EXPECT_TRUE(refusedAsUnfinished(out / "Z"));
         }},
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
             // The killed writer's retry takes nothing of it: it names what is there.
             const UserTree after = record(mine);
             const auto retry = convert(source, captureOne("Lightroom", home));
             EXPECT_FALSE(retry.completed);
             EXPECT_TRUE(refusedAt(retry.failure, leftover));
             EXPECT_NE(retry.failure.find("an unfinished conversion into Capture One left there"),
                       std::string::npos)
                 << "the writer by the name a person knows it by: " << retry.failure;
             EXPECT_EQ(record(mine), after);
         }},
        {"a marker edited by hand to name the user's folders and files",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             const fs::path victim = home / "Victim";
             usersPhotos(victim, 6);
             write(out / "A" / "Mine" / "IMG_1.jpg", "\xFF\xD8\xFF\xE0 mine");
             killAfterPreparation(lightroom("A", out, false));
             const UserTree victims = record(victim), mine = record(out / "A" / "Mine");
             const auto run = unfinished_output::readMarker(out / "A").marker.runs.back().run;
             const std::string original = markerText(out / "A");
             for (const std::string& line :
                  {"place " + run + " folder Mine\n", "place " + run + " folder " + victim.string() + "\n",
                   "place " + run + " folder ..%2FVictim\n", "place " + run + " file ..%2F..%2FVictim%00x\n",
                   "place " + run + " folder %2e%2e\n", "gone " + run + " A.lrcat\n"}) {
                 SCOPED_TRACE(line);
                 std::ofstream(unfinished_output::markerIn(out / "A"), std::ios::trunc) << original << line;
                 const auto retry = convert(source, lightroom("A", out, false));
                 EXPECT_FALSE(retry.completed);
                 expectKept(victims, victim);
                 expectKept(mine, out / "A" / "Mine");
                 EXPECT_FALSE(refusedAsUnfinished(victim / "IMG_9000.jpg"));
                 EXPECT_TRUE(loads(source));
             }
         }},
        {"a link where the killed run's package was",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out", elsewhere = home / "Elsewhere" / "X.cocatalog";
             write(elsewhere / "X.cocatalogdb", "the user's own catalog");
             const UserTree before = record(home / "Elsewhere");
             killAfterPreparation(captureOne("X", out));
             const fs::path package = out / "X" / "X.cocatalog";
             fs::remove_all(package);
             fs::create_directory_symlink(elsewhere, package);
             const auto retry = convert(source, captureOne("X", out));
             EXPECT_FALSE(retry.completed);
             EXPECT_NE(retry.failure.find((out / "X").string()), std::string::npos) << retry.failure;
             expectKept(before, home / "Elsewhere");
             EXPECT_FALSE(refusedAsUnfinished(elsewhere / "X.cocatalogdb"));
         }},
        {"a killed run in the folder of the user's catalog, and the retry from that catalog",
         [](const fs::path& home, const fs::path& source) {
             (void)source;
             const fs::path mine = home / "Lightroom";
             const fs::path catalog = usersCatalog(mine);
             const UserTree before = record(mine);
             killAfterPreparation(lightroom("Lightroom", home, false));
             EXPECT_TRUE(refusedAsUnfinished(mine / "Lightroom.lrcat"));
             EXPECT_TRUE(loads(catalog)) << "the user's catalog beside the leftovers reads";
             const auto retry = convert(catalog, lightroom("Lightroom", home, false));
             EXPECT_FALSE(retry.completed);
             EXPECT_TRUE(refusedAt(retry.failure, mine / "Lightroom.lrcat"));
             expectKept(before, mine);
             EXPECT_TRUE(loads(catalog));
             // Once the user removed what it left, as each refusal names it, the retry writes beside the
             // user's catalog.
             ExportRun again = retry;
             for (int tries = 0; tries < 10 && !again.completed; ++tries) {
                 const auto named = placeNamed(again.failure);
                 ASSERT_TRUE(named) << again.failure;
                 ASSERT_FALSE(before.count(named->lexically_relative(mine).string())) << *named;
                 fs::remove_all(*named);
                 again = convert(catalog, lightroom("Lightroom", home, false));
             }
             EXPECT_TRUE(again.completed) << again.failure;
             expectKept(before, mine);
             EXPECT_TRUE(loads(mine / "Lightroom.lrcat"));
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
             killFolderTreeRun(source, out, "Z");
             EXPECT_TRUE(refusedAsUnfinished(out / "Z"));
             const UserTree left = record(out);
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
             EXPECT_FALSE(retry.completed);
             EXPECT_EQ(record(out), left) << "the retry takes nothing of what the killed run left";
             EXPECT_TRUE(refusedAsUnfinished(out / "Z"));
         }},
        {"a renamed, a copied, a linked and a remounted leftover",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             killAfterPreparation(lightroom("R", out, true));
             const fs::path failed = out / "R (failed)";
             fs::rename(out / "R", failed);
             EXPECT_TRUE(refusedAsUnfinished(failed / "R.lrcat"));
             EXPECT_TRUE(refusedAsUnfinished(out / "Masters"));
             const fs::path copy = home / "Copy";
             fs::copy(out, copy, fs::copy_options::recursive);
             EXPECT_TRUE(refusedAsUnfinished(copy / "R (failed)" / "R.lrcat"));
             EXPECT_TRUE(refusedAsUnfinished(copy / "Masters"));
             fs::create_directory_symlink(out, home / "Link");
             EXPECT_TRUE(refusedAsUnfinished(home / "Link" / "R (failed)" / "R.lrcat"));
             // A retry where it went leaves it as it is and as refused.
             const std::string before = markerText(failed);
             const auto retry = convert(source, lightroom("R (failed)", out, true));
             EXPECT_FALSE(retry.completed);
             EXPECT_EQ(markerText(failed), before);
             EXPECT_TRUE(refusedAsUnfinished(failed / "R.lrcat"));
             EXPECT_TRUE(refusedAsUnfinished(copy / "R (failed)" / "R.lrcat"));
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
        {"a user's sidecars and photo put into the live run's masters folder, the run completed or cancelled",
         [](const fs::path& home, const fs::path& source) {
             for (const bool cancel : {false, true}) {
                 SCOPED_TRACE(cancel ? "cancelled" : "completed");
                 const fs::path out = home / (cancel ? "Cancelled" : "Completed");
                 UserTree mine;
                 const auto run = convert(
                     source, lightroom("A", out, true, true),
                     [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                         if (mine.empty()) {
                             // The masters folder is there from the preparation on: the user saves into it.
                             for (int n = 0; n < 10; ++n)
                                 write(out / "Masters" / ("IMG_" + std::to_string(10000 + n) + ".xmp"),
                                       "the user's sidecar " + std::to_string(n));
                             write(out / "Masters" / "IMG_10001.jpg", "\xFF\xD8\xFF\xE0 the user's photo");
                             mine = record(out / "Masters");
                             mine.erase(std::string(unfinished_output::stampName)); // the run's
                         }
                         if (cancel && state.mainProgress && *state.mainProgress >= 0.9)
                             coordinator.cancel({});
                     });
                 ASSERT_FALSE(mine.empty());
                 EXPECT_EQ(run.completed, !cancel) << run.failure;
                 expectKept(mine, out / "Masters");
                 if (cancel) {
                     EXPECT_EQ(record(out / "Masters"), mine) << "only what the run made went";
                 } else {
                     EXPECT_TRUE(loads(out / "A" / "A.lrcat"));
                     ASSERT_TRUE(run.result);
                     // Every copy whose name or sidecar's name the user took took the next free stem,
                     // with its sidecar beside it, and the report says so.
                     for (int n = 0; n < 10; ++n) {
                         const std::string stem = "IMG_" + std::to_string(10000 + n);
                         EXPECT_TRUE(fs::is_regular_file(out / "Masters" / (stem + "1.jpg"))) << stem;
                         EXPECT_TRUE(fs::is_regular_file(out / "Masters" / (stem + "1.xmp"))) << stem;
                         EXPECT_NE(run.result->csvReport().find("\t" + stem + ".jpg\tCopied as " + stem +
                                                                "1.jpg: "),
                                   std::string::npos)
                             << run.result->csvReport();
                     }
                 }
             }
         }},
        {"two masters of one base name in one folder, each with an XMP sidecar of its own",
         [](const fs::path& home, const fs::path&) {
             const fs::path pictures = home / "Pictures";
             write(pictures / "0" / "IMG_0001.CR2", std::string("II*\0 the first body's raw file", 31));
             write(pictures / "0" / "IMG_0001.CR3", std::string("\0\0\0\x18"
                                                                "ftypcrx  the second body's",
                                                                30));
             {
                 LightroomClassicCatalog catalog(home / "Two.lrcat");
                 catalog.addRootFolder(1, pictures.string() + "/", "Pictures", std::nullopt);
                 catalog.addFolder(1, 1, "0/");
                 int n = 0;
                 for (const char* extension : {"CR2", "CR3"}) {
                     catalog.addFile(1 + n, 1, "IMG_0001", extension);
                     LightroomImageRow row;
                     row.id = 100 + n;
                     row.uuid = std::string("TWO-") + extension;
                     row.rootFile = 1 + n;
                     row.fileFormat = "RAW";
                     row.captureTime = "2020-06-01T10:00:00";
                     catalog.addImage(row);
                     ++n;
                 }
                 catalog.close();
             }
             const fs::path out = home / "Out";
             const auto run = convert(home / "Two.lrcat", lightroom("T", out, true, true));
             ASSERT_TRUE(run.completed) << run.failure;
             std::set<std::string> masters, sidecars;
             for (const auto& entry : fs::directory_iterator(out / "Masters")) {
                 const auto name = entry.path().filename();
                 if (name.string().front() == '.')
                     continue;
                 (name.extension() == ".xmp" ? sidecars : masters).insert(name.stem().string());
             }
             EXPECT_EQ(masters.size(), 2u) << "each copy under a base name of its own";
             EXPECT_EQ(sidecars, masters) << "each sidecar beside its own master";
             EXPECT_TRUE(loads(out / "T" / "T.lrcat"));
         }},
        {"a Capture One run burning positions into its copies, completed and cancelled once a copy is burnt",
         [](const fs::path& home, const fs::path&) {
             if (::access("/usr/bin/ffmpeg", X_OK) != 0 || !ExifToolLib::exifToolPath())
                 return; // nothing to burn with here
             const fs::path source = photosWithPositions(home / "Positions", 6);
             const fs::path done = home / "Done";
             const auto completed = convert(source, captureOne("G", done, true));
             ASSERT_TRUE(completed.completed) << completed.failure;
             std::vector<fs::path> copies;
             for (const auto& entry : fs::recursive_directory_iterator(done / "G"))
                 if (entry.path().extension() == ".jpg")
                     copies.push_back(entry.path());
             ASSERT_FALSE(copies.empty());
             EXPECT_NE(commandOutput("exiftool -n -s3 -GPSLatitude '" + copies.front().string() + "'"), "");
             EXPECT_TRUE(loads(done / "G" / "G.cocatalog"));

             const fs::path out = home / "Out";
             write(out / "notes.txt", "the user's");
             const UserTree before = record(out);
             // A copy is written with its position burnt in: the first one at its name is a burnt copy.
             bool burnt = false;
             const auto cancelled =
                 convert(source, captureOne("G", out, true),
                         [&](ConversionCoordinator& coordinator, const CatalogCreationState&) {
                             std::error_code error;
                             for (fs::recursive_directory_iterator it(out / "G", error), end;
                                  !burnt && !error && it != end; it.increment(error))
                                 burnt = it->path().extension() == ".jpg" &&
                                         commandOutput("exiftool -n -s3 -GPSLatitude '" +
                                                       it->path().string() + "'") != "";
                             if (burnt)
                                 coordinator.cancel({});
                         });
             EXPECT_TRUE(burnt) << "no copy was burnt before the end";
             EXPECT_FALSE(cancelled.completed);
             EXPECT_EQ(record(out), before) << "the burnt copies went with the rest of the run";
         }},
        {"a killed run of the application's shape whose catalog folder is moved, copied and linked out",
         [](const fs::path& home, const fs::path& source) {
             struct Kind {
                 const char* name;
                 CatalogType type;
                 std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
                 const char* catalog;
             };
             const std::vector<Kind> kinds{
                 {"Lightroom", CatalogType::Lightroom,
                  [](const fs::path& out) { return lightroom("A [Converted]", out, true); },
                  "A [Converted].lrcat"},
                 {"Capture One", CatalogType::CaptureOne,
                  [](const fs::path& out) { return captureOne("A [Converted]", out); },
                  "A [Converted].cocatalog"},
                 {"Luminar 4", CatalogType::Luminar4,
                  [](const fs::path& out) {
                      return luminar("A [Converted]", out, LuminarAppVersion::luminar4);
                  },
                  "A [Converted].luminar"},
             };
             for (const auto& kind : kinds) {
                 SCOPED_TRACE(kind.name);
                 const fs::path chosen = home / kind.name;
                 fs::create_directories(chosen);
                 const auto claim = DestinationClaim::claimNewFolder(
                     chosen, "Brontavel Export",
                     std::string(catalog_type::untranslatedDescription(kind.type)));
                 auto creator = kind.make(claim->folder());
                 creator->setDestinationClaim(claim);
                 // Killed halfway through its copies: nothing is taken back.
                 convert(source, creator,
                         [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                             if (state.mainProgress && *state.mainProgress > 0.7 && !claim->isOver()) {
                                 claim->abandon();
                                 coordinator.cancel({});
                             }
                         });
                 ASSERT_TRUE(claim->isOver());
                 const fs::path catalogFolder = claim->folder() / "A [Converted]";
                 ASSERT_TRUE(fs::exists(catalogFolder));
                 const fs::path moved = home / "Moved" / kind.name;
                 fs::create_directories(moved.parent_path());
                 fs::rename(catalogFolder, moved);
                 const fs::path copied = home / "Copied" / kind.name;
                 fs::create_directories(copied.parent_path());
                 fs::copy(moved, copied, fs::copy_options::recursive);
                 const fs::path linked = home / (std::string("Linked ") + kind.name);
                 fs::create_directory_symlink(moved, linked);
                 for (const fs::path& place : {moved, copied, linked}) {
                     EXPECT_TRUE(refusedAsUnfinished(place)) << place;
                     EXPECT_TRUE(refusedAsUnfinished(place / kind.catalog)) << place;
                 }
             }
         }},
        {"a link to a catalog file a killed run listed, and to a folder it made",
         [](const fs::path& home, const fs::path&) {
             const fs::path mine = home / "Mine";
             const fs::path catalog = usersCatalog(mine);
             killAfterPreparation(lightroom("Mine", home, false));
             fs::create_symlink(mine / "Mine.lrcat", home / "Shortcut.lrcat");
             fs::create_directory_symlink(mine / "Mine Previews.lrdata", home / "Previews");
             EXPECT_TRUE(refusedAsUnfinished(home / "Shortcut.lrcat"));
             EXPECT_TRUE(refusedAsUnfinished(home / "Previews"));
             EXPECT_TRUE(loads(catalog)) << "the user's catalog beside it reads";
         }},
        {"a marker whose last line a kill cut, then another run into its folder",
         [](const fs::path& home, const fs::path& source) {
             const fs::path mine = home / "Mine";
             write(mine / "notes.txt", "the user's");
             killAfterPreparation(lightroom("Mine", home, false));
             const auto killed = unfinished_output::readMarker(mine).marker.runs.back().run;
             // The kill cut the line it was appending.
             std::ofstream(unfinished_output::markerIn(mine), std::ios::app)
                 << "place " << killed << " file Mine.lr";
             EXPECT_TRUE(refusedAsUnfinished(mine / "Mine.lrcat"));
             UserTree before = record(mine);
             before.erase(std::string(unfinished_output::markerName)); // the next run's lines follow
             const auto other = convert(source, captureOne("Mine", home));
             EXPECT_TRUE(other.completed) << other.failure;
             expectKept(before, mine);
             const auto reading = unfinished_output::readMarker(mine);
             EXPECT_EQ(reading.state, unfinished_output::MarkerReading::State::marker) << markerText(mine);
             EXPECT_TRUE(refusedAsUnfinished(mine / "Mine.lrcat"))
                 << "the killed run's catalog stays refused";
             EXPECT_TRUE(loads(mine / "Mine.cocatalog"));
         }},
        {"the user's own catalog put back where a killed run's catalog was",
         [](const fs::path& home, const fs::path&) {
             const fs::path mine = home / "Lightroom";
             const fs::path catalog = usersCatalog(mine);
             killAfterPreparation(lightroom("Lightroom", home, false));
             // A file manager shows no hidden marker: the user removes what the killed run left and puts
             // their own catalog of that name back from a backup.
             fs::remove(mine / "Lightroom.lrcat");
             fs::remove_all(mine / "Lightroom Previews.lrdata");
             fs::copy_file(catalog, mine / "Lightroom.lrcat");
             const UserTree before = record(mine);
             const std::string said = readerRefusal(mine / "Lightroom.lrcat");
             EXPECT_NE(said.find(unfinished_output::markerIn(mine).string()), std::string::npos) << said;
             EXPECT_FALSE(asksToRemove(said)) << said;
             const auto retry = convert(catalog, lightroom("Lightroom", home, false));
             EXPECT_FALSE(retry.completed);
             EXPECT_NE(retry.failure.find((mine / "Lightroom.lrcat").string() + " is listed in " +
                                          unfinished_output::markerIn(mine).string()),
                       std::string::npos)
                 << retry.failure;
             EXPECT_FALSE(asksToRemove(retry.failure)) << retry.failure;
             EXPECT_EQ(record(mine), before);
             // The way out the texts give: once the user removed the hidden file, their catalog reads.
             fs::remove(unfinished_output::markerIn(mine));
             EXPECT_TRUE(loads(mine / "Lightroom.lrcat"));
         }},
        {"a folder tree merged again into the tree a killed merge left folders in",
         [](const fs::path& home, const fs::path& source) {
             const fs::path out = home / "Out";
             write(out / "Tree" / "notes.txt", "the user's");
             killFolderTreeRun(source, out, "Tree", FolderLayoutType::YearMonthDay);
             // What the killed merge left, but the marker of the folder merged into, which the retry adds
             // its own lines to.
             const auto withoutMarker = [&] {
                 UserTree tree = record(out);
                 tree.erase("Tree/" + std::string(unfinished_output::markerName));
                 return tree;
             };
             const UserTree left = withoutMarker();
             const auto retry =
                 convert(source, folderTree("Tree", out, false, FolderLayoutType::YearMonthDay));
             EXPECT_FALSE(retry.completed) << "a merge that leaves photos out is no finished tree";
             EXPECT_NE(retry.failure.find(" holds what an unfinished conversion into "), std::string::npos)
                 << retry.failure;
             EXPECT_EQ(withoutMarker(), left);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder{"unfinished"};
        const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 10, 900).catalog;
        const fs::path home = folder.makeDirectory("home");
        const auto start = std::chrono::steady_clock::now();
        c.run(home, source);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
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

// A second run aiming at the folder a run holds is refused at once, and takes nothing of it: a
// catalog into it, and a folder tree merged into it. What the run holds is said to be being written.
TEST_F(UnfinishedOutput, aRunNeverWritesIntoWhatARunStillWritingHolds) {
    TemporaryFolder folder{"held"};
    const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 2, 300).catalog;
    const fs::path out = folder.makeDirectory("out");
    auto first = lightroom("H", out, true);
    first->prepare();
    const UserTree before = record(out);
    const std::string held = "Another conversion is writing into " + (out / "H").string();
    EXPECT_NE(refusal(lightroom("H", out, true)).find(held), std::string::npos);
    const auto merged = convert(source, folderTree("H", out));
    EXPECT_FALSE(merged.completed);
    EXPECT_NE(merged.failure.find(held), std::string::npos) << merged.failure;
    EXPECT_EQ(record(out), before);
    try {
        CatalogHelperFactory::getCatalogHelper((out / "H" / "H.lrcat").string(), {});
        ADD_FAILURE() << "read while it is written";
    } catch (const CatalogError& error) {
        EXPECT_NE(std::string(error.what()).find("is being written by a conversion that is still running"),
                  std::string::npos)
            << error.what();
    }
}

// A kill at any step of a finish or of a take-back leaves either what stays refused or a finished
// output, never a finished output that a later run takes back, nor half a folder that reads as
// finished; and the next run into the same folder removes nothing of it.
TEST_F(UnfinishedOutput, aKillAtEveryStepOfAFinishOrATakeBackLeavesARefusedWholeOrAFinishedOutput) {
    struct Killed {};
    for (const bool finishing : {true, false}) {
        for (int cut = 0;; ++cut) {
            SCOPED_TRACE((finishing ? "finish, cut at step " : "take-back, cut at step ") +
                         std::to_string(cut));
            TemporaryFolder folder{"cut"};
            const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 10, 300).catalog;
            const fs::path out = folder.makeDirectory("out");
            write(out / "K" / "notes.txt", "the user's");
            int steps = 0;
            bool reached = false;
            DestinationClaim::setStepHook([&](std::string_view step) {
                if ((finishing && step == "remove") || (!finishing && step != "remove"))
                    return;
                if (steps++ == cut) {
                    reached = true;
                    throw Killed{};
                }
            });
            bool cancelled = false;
            const auto run = convert(
                source, lightroom("K", out, true),
                [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                    // A take-back once copies are being made: the run is cancelled.
                    if (!finishing && !cancelled && state.mainProgress && *state.mainProgress >= 0.85) {
                        cancelled = true;
                        coordinator.cancel({});
                    }
                });
            DestinationClaim::setStepHook({});
            const UserTree left = record(out);
            ASSERT_TRUE(left.count("K/notes.txt"));
            const bool catalogThere = fs::exists(out / "K" / "K.lrcat");
            if (catalogThere && !refusedAsUnfinished(out / "K" / "K.lrcat")) {
                // Finished: it reads, with every master it references.
                EXPECT_TRUE(loads(out / "K" / "K.lrcat"));
                for (const auto& entry : fs::directory_iterator(out / "Masters")) {
                    if (entry.path().extension() == ".jpg") {
                        EXPECT_EQ(fs::file_size(entry.path()), 300u) << entry.path();
                    }
                }
            }
            for (const auto& entry : fs::recursive_directory_iterator(out)) {
                if (entry.path().extension() == ".jpg" && !refusedAsUnfinished(entry.path())) {
                    EXPECT_TRUE(catalogThere && !refusedAsUnfinished(out / "K" / "K.lrcat"))
                        << "a copy reads as finished beside no finished catalog: " << entry.path();
                }
            }
            // The retry takes nothing.
            const auto retry = convert(source, lightroom("K", out, true));
            if (!retry.completed) {
                EXPECT_EQ(record(out), left) << retry.failure;
            }
            expectKept(left, out);
            if (!reached) {
                EXPECT_TRUE(finishing ? run.completed : !run.completed) << run.failure;
                EXPECT_GT(cut, finishing ? 1 : 5) << "the steps were not reached";
                break;
            }
        }
    }
}

// Every writer, writing into a folder of the user's and into the application's export folder, killed
// at every step of its finish: before the commit point the whole output is refused where it lies, and
// so is a copy of it; after it, every part reads as finished, a copy of it too (a kill between the
// commit and the stamps' removal, then `cp -a`), and no later conversion into that folder is told that
// any of it is unfinished. A later run removes nothing, and the user's own file beside it stays as it was.
TEST_F(UnfinishedOutput, aKillAtEveryStepOfEveryWritersFinishLeavesARefusedWholeOrAFinishedOutput) {
    struct Killed {};
    struct Writer {
        const char* name;
        CatalogType type;
        std::function<std::shared_ptr<CatalogCreator>(const std::string& name, const fs::path& out)> make;
    };
    const std::vector<Writer> writers{
        {"Lightroom", CatalogType::Lightroom,
         [](const std::string& name, const fs::path& out) { return lightroom(name, out, true); }},
        {"Capture One", CatalogType::CaptureOne,
         [](const std::string& name, const fs::path& out) { return captureOne(name, out); }},
        {"Luminar 4", CatalogType::Luminar4,
         [](const std::string& name, const fs::path& out) {
             return luminar(name, out, LuminarAppVersion::luminar4);
         }},
        {"Luminar AI", CatalogType::LuminarAI,
         [](const std::string& name, const fs::path& out) {
             return luminar(name, out, LuminarAppVersion::luminarAI);
         }},
        {"Photos", CatalogType::NewApplePhotos,
         [](const std::string& name, const fs::path& out) { return photos(name, out); }},
        {"a folder tree", CatalogType::FileSystem,
         [](const std::string& name, const fs::path& out) {
             return folderTree(name, out, false, FolderLayoutType::YearMonthDay);
         }},
    };
    TemporaryFolder shared{"every-finish"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 4, 300).catalog;
    for (const auto& writer : writers) {
        for (const bool application : {false, true}) {
            for (int cut = 0;; ++cut) {
                SCOPED_TRACE(std::string(writer.name) +
                             (application ? ", export folder" : ", user's folder") + ", killed at step " +
                             std::to_string(cut));
                TemporaryFolder folder{"finish"};
                const fs::path out = folder.makeDirectory("Out");
                write(out / "notes.txt", "the user's");
                const UserTree mine = record(out);
                int steps = 0;
                bool reached = false;
                DestinationClaim::setStepHook([&](std::string_view step) {
                    if (step == "remove")
                        return;
                    if (steps++ == cut) {
                        reached = true;
                        throw Killed{};
                    }
                });
                std::shared_ptr<DestinationClaim> claim;
                fs::path into = out;
                if (application) {
                    claim = DestinationClaim::claimNewFolder(
                        out, "Brontavel Export",
                        std::string(catalog_type::untranslatedDescription(writer.type)));
                    into = claim->folder();
                }
                auto creator = writer.make("K", into);
                if (claim)
                    creator->setDestinationClaim(claim);
                std::optional<fs::path> openable;
                const auto run =
                    convert(source, creator, [&](ConversionCoordinator&, const CatalogCreationState&) {
                        if (!openable)
                            openable =
                                writer.type == CatalogType::FileSystem ? into / "K" : creator->openableURL();
                    });
                if (claim && run.completed) {
                    // The application writes its report into its folder, then lets go of it.
                    EXPECT_FALSE(claim->writeFile("report.txt", "the run's report"));
                    try {
                        claim->finish();
                    } catch (const Killed&) {
                    }
                }
                DestinationClaim::setStepHook({});
                ASSERT_TRUE(openable);
                expectKept(mine, out);
                const UserTree left = record(out);
                std::vector<fs::path> made;
                for (const auto& [name, what] : left)
                    if (!mine.count(name))
                        made.push_back(out / name);
                const bool finished = fs::exists(*openable) && !refusedAsUnfinished(*openable);
                // The photographer's backup of the folder as it is now (`cp -a`): finished where the output
                // is, refused where it is not.
                const fs::path backup = folder.path() / "Backup";
                ASSERT_EQ(std::system(("cp -a '" + out.string() + "' '" + backup.string() + "'").c_str()), 0);
                for (const auto& place : made) {
                    const fs::path copied = backup / place.lexically_relative(out);
                    if (place.filename() != unfinished_output::markerName &&
                        place.filename() != unfinished_output::stampName) {
                        EXPECT_EQ(refusedAsUnfinished(copied), !finished) << "its copy: " << copied;
                    }
                }
                if (finished) {
                    EXPECT_TRUE(loads(*openable));
                    for (const auto& place : made) {
                        EXPECT_FALSE(refusedAsUnfinished(place)) << "a finished output refused: " << place;
                    }
                    // The next conversion beside it is told nothing of anything unfinished.
                    const auto next = convert(source, writer.make("N", into));
                    EXPECT_EQ(next.failure.find(" holds what "), std::string::npos) << next.failure;
                    EXPECT_FALSE(asksToRemove(next.failure)) << next.failure;
                } else {
                    for (const auto& place : made) {
                        if (place.filename() != unfinished_output::markerName &&
                            place.filename() != unfinished_output::stampName) {
                            EXPECT_TRUE(refusedAsUnfinished(place))
                                << "a part of an unfinished output reads: " << place;
                        }
                    }
                    const auto retry = convert(source, writer.make("K", into));
                    EXPECT_FALSE(retry.completed);
                    EXPECT_EQ(record(out), left) << retry.failure;
                }
                expectKept(mine, out);
                if (!reached) {
                    EXPECT_TRUE(run.completed) << run.failure;
                    EXPECT_TRUE(finished);
                    EXPECT_GT(cut, 0) << "the steps were not reached";
                    break;
                }
            }
        }
    }
}

// A disk that turns read-only as a run lets go of its marker: the run fails saying that the disk
// became read-only (not that a folder cannot be created), its output stays refused, and once the disk
// is writable again the next run into the folder takes nothing of it.
TEST_F(UnfinishedOutput, aDiskTurningReadOnlyAtTheCommitFailsTheRunSayingSo) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"read-only-commit"};
    const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 4, 300).catalog;
    const fs::path disk = folder.makeDirectory("disk");
    ASSERT_TRUE(mountTmpfs(disk, "size=16m"));
    const fs::path out = disk / "Out";
    write(out / "notes.txt", "the user's");
    const UserTree mine = record(out);
    bool turned = false;
    DestinationClaim::setStepHook([&](std::string_view step) {
        if (step == "commit" && !turned)
            turned = remountTmpfs(disk, "size=16m", MS_RDONLY);
    });
    const auto run = convert(source, lightroom("R", out, true));
    DestinationClaim::setStepHook({});
    ASSERT_TRUE(turned);
    EXPECT_FALSE(run.completed);
    EXPECT_NE(run.failure.find("the disk became read-only"), std::string::npos) << run.failure;
    EXPECT_EQ(run.failure.find("folder cannot be created"), std::string::npos) << run.failure;
    EXPECT_TRUE(refusedAsUnfinished(out / "R" / "R.lrcat"));
    expectKept(mine, out);
    ASSERT_TRUE(remountTmpfs(disk, "size=16m"));
    const UserTree left = record(out);
    const auto retry = convert(source, lightroom("R", out, true));
    EXPECT_FALSE(retry.completed);
    EXPECT_EQ(record(out), left) << retry.failure;
    ::umount2(disk.c_str(), MNT_DETACH);
}

// A Photos library whose run meets a full disk while it copies the media into it: the run fails and
// takes back everything it made, SQLite's files beside the library's database too, and a run into
// the same folder once there is room again writes its library at the same place.
TEST_F(UnfinishedOutput, aPhotosLibraryThatMeetsAFullDiskIsTakenBackWholeAndTheNextRunSucceeds) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"photos-full"};
    const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 40, 64 * 1024).catalog;
    const fs::path disk = folder.makeDirectory("disk");
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16m"), 0) << std::strerror(errno);
    const fs::path out = disk / "Out";
    write(out / "notes.txt", "the user's");
    const UserTree mine = record(out);
    bool filled = false;
    const auto failed = convert(
        source, photos("Converted", out), [&](ConversionCoordinator&, const CatalogCreationState& state) {
            if (!filled && state.mainProgress &&
                *state.mainProgress >=
                    database_writer_phase::step(DatabaseWriterPhase::fileOperations).start + 0.1) {
                fillTheDisk(disk / "filler");
                filled = true;
            }
        });
    ASSERT_TRUE(filled);
    EXPECT_FALSE(failed.completed);
    EXPECT_EQ(record(out), mine) << failed.failure;
    fs::remove(disk / "filler");
    const auto again = convert(source, photos("Converted", out));
    EXPECT_TRUE(again.completed) << again.failure;
    EXPECT_TRUE(loads(out / "Converted" / "Converted.photoslibrary"));
    expectKept(mine, out);
    ::umount2(disk.c_str(), MNT_DETACH);
}

// On a disk that keeps no birth times, what the live run holds tells its copy from a file someone
// made since at the same inode, and from someone's bytes copied over its copy: a run cancelled after
// the user removed one of its copies and saved a photo of theirs in that folder, and copied another
// photo over a second copy, removes neither.
TEST_F(UnfinishedOutput, aDiskWithoutBirthTimesNeverTakesTheUsersFileForTheRunsCopy) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"no-birth-live"};
    const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 10, 300).catalog;
    const fs::path image = folder.path() / "disk.img", disk = folder.makeDirectory("disk");
    if (std::system(("mkfs.ext4 -q -F -I 128 '" + image.string() + "' 32M >/dev/null 2>&1").c_str()) != 0 ||
        std::system(("mount -o loop '" + image.string() + "' '" + disk.string() + "' 2>/dev/null").c_str()) !=
            0)
        GTEST_SKIP() << "no ext4 file system on a loop device here";
    const fs::path out = disk / "out";
    write(out / "theirs.jpg", "\xFF\xD8\xFF\xE0 the user's other photo, of another length");
    const fs::path masters = out / "Z" / "Masters";
    fs::path saved, copiedOver;
    bool sameInode = false;
    const auto run = convert(
        source, folderTree("Z", out),
        [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
            if (!saved.empty() || !state.message || state.message->rfind("Copying files 6/", 0) != 0)
                return;
            std::vector<fs::path> copies;
            for (const auto& entry : fs::directory_iterator(masters))
                if (entry.path().extension() == ".jpg")
                    copies.push_back(entry.path());
            ASSERT_GE(copies.size(), 2u);
            std::sort(copies.begin(), copies.end());
            // The user removes a copy and saves a photo of theirs beside the others: the freed inode.
            struct stat removed {};
            ::stat(copies[0].c_str(), &removed);
            fs::remove(copies[0]);
            saved = masters / "mine.jpg";
            write(saved, "\xFF\xD8\xFF\xE0 the user's photo, saved during the run");
            struct stat made {};
            ::stat(saved.c_str(), &made);
            sameInode = made.st_ino == removed.st_ino;
            // And copies a photo of theirs over another copy: cp keeps the copy's inode.
            copiedOver = copies[1];
            ASSERT_EQ(
                std::system(
                    ("cp '" + (out / "theirs.jpg").string() + "' '" + copiedOver.string() + "'").c_str()),
                0);
            coordinator.cancel({});
        });
    EXPECT_FALSE(run.completed);
    ASSERT_FALSE(saved.empty()) << "the run ended before its sixth copy";
    RecordProperty("freed inode given to the user's photo", sameInode ? "yes" : "no");
    const UserTree left = record(out);
    ASSERT_TRUE(left.count("Z/Masters/mine.jpg")) << "the user's photo at the freed inode stays";
    std::ifstream kept(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
              "\xFF\xD8\xFF\xE0 the user's photo, saved during the run");
    EXPECT_EQ(left.at(copiedOver.lexically_relative(out).string()), left.at("theirs.jpg"))
        << "the user's bytes copied over the run's copy stay";
    std::set<std::string> inMasters;
    for (const auto& entry : fs::directory_iterator(masters))
        inMasters.insert(entry.path().filename().string());
    // The copy the user copied over is the run's no more as it left it: it stays with its folder's
    // stamp, and the output stays refused.
    EXPECT_EQ(inMasters, (std::set<std::string>{"mine.jpg", copiedOver.filename().string(),
                                                std::string(unfinished_output::stampName)}))
        << "the run's own copies went, and only they";
    EXPECT_TRUE(refusedAsUnfinished(copiedOver));
    ::umount2(disk.c_str(), MNT_DETACH);
}

// On a disk that keeps no birth times a file made at the inode a removed one had cannot be told apart
// from it: the user's own catalog put where the killed run's was, and a file copied over a leftover
// (cp keeps the inode), are never removed by a later run.
TEST_F(UnfinishedOutput, aDiskWithoutBirthTimesLosesNothingToARetry) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"no-birth"};
    const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 4, 300).catalog;
    const fs::path image = folder.path() / "disk.img", disk = folder.makeDirectory("disk");
    if (std::system(("mkfs.ext4 -q -F -I 128 '" + image.string() + "' 32M >/dev/null 2>&1").c_str()) != 0 ||
        std::system(("mount -o loop '" + image.string() + "' '" + disk.string() + "' 2>/dev/null").c_str()) !=
            0)
        GTEST_SKIP() << "no ext4 file system on a loop device here";
    const fs::path out = disk / "out";
    fs::create_directories(out);
    killAfterPreparation(lightroom("A", out, false));
    // The user removes the leftover catalog and puts their own at its name; and copies a photo of
    // theirs over a leftover file.
    fs::remove(out / "A" / "A.lrcat");
    fs::copy_file(source, out / "A" / "A.lrcat");
    write(out / "A" / "A Previews.lrdata" / "mine.jpg", "\xFF\xD8\xFF\xE0 mine");
    ASSERT_EQ(std::system(("cp '" + (out / "A" / "A Previews.lrdata" / "mine.jpg").string() + "' '" +
                           (out / "A" / "A Previews.lrdata" / "previews.db").string() + "'")
                              .c_str()),
              0);
    const UserTree before = record(out);
    // The catalog at the freed inode cannot be told from the killed run's: no text asks to remove it.
    const std::string said = readerRefusal(out / "A" / "A.lrcat");
    EXPECT_NE(said.find("may be yours"), std::string::npos) << said;
    EXPECT_FALSE(asksToRemove(said)) << said;
    const auto retry = convert(source, lightroom("A", out, false));
    EXPECT_FALSE(retry.completed);
    EXPECT_TRUE(refusedAt(retry.failure, out / "A"));
    EXPECT_FALSE(asksToRemove(retry.failure)) << retry.failure;
    EXPECT_EQ(record(out), before);
    const auto beside = convert(source, folderTree("B", out));
    EXPECT_TRUE(beside.completed) << beside.failure;
    expectKept(before, out);
    // The disk mounted again elsewhere: what the killed run left is still refused there.
    const fs::path elsewhere = folder.makeDirectory("elsewhere");
    ASSERT_EQ(::mount(disk.c_str(), elsewhere.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    EXPECT_TRUE(refusedAsUnfinished(elsewhere / "out" / "A" / "A Previews.lrdata"));
    EXPECT_TRUE(refusedAsUnfinished(elsewhere / "out" / "Masters"));
    const auto there = convert(source, lightroom("A", elsewhere / "out", false));
    EXPECT_FALSE(there.completed);
    EXPECT_EQ(record(elsewhere / "out"), record(out));
    ::umount2(elsewhere.c_str(), MNT_DETACH);
    ::umount2(disk.c_str(), MNT_DETACH);
}

// A folder tree merged into a folder of the user's that fails on a full disk removes every file it
// wrote, its sidecars too, and nothing else; the same merge that succeeds leaves no marker.
TEST_F(UnfinishedOutput, aMergeThatFailsOnAFullDiskRemovesEveryFileItWroteAndNothingElse) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder folder{"merge"};
    const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 10, 200 * 1024).catalog;
    const fs::path disk = folder.makeDirectory("disk");
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1600k"), 0) << std::strerror(errno);
    const fs::path out = disk / "Photos";
    usersPhotos(out / "Tree" / "Masters", 5);
    write(out / "Tree" / "Masters" / "IMG_0001.xmp", "the user's sidecar");
    const UserTree before = record(out);
    const auto failed = convert(source, folderTree("Tree", out, true));
    EXPECT_FALSE(failed.completed);
    EXPECT_NE(failed.failure.find(std::strerror(ENOSPC)), std::string::npos) << failed.failure;
    EXPECT_EQ(record(out), before) << failed.failure;
    EXPECT_FALSE(fs::exists(unfinished_output::markerIn(out / "Tree")));
    ::umount2(disk.c_str(), MNT_DETACH);
}

// Every entry below `root` that `before` does not hold: what a run left there.
std::vector<fs::path> madeSince(const UserTree& before, const fs::path& root) {
    std::vector<fs::path> made;
    for (const auto& [name, what] : record(root))
        if (!before.count(name))
            made.push_back(root / name);
    return made;
}

// The photo copies below `root` (by extension), with their sizes.
std::map<fs::path, std::uintmax_t> copiesIn(const fs::path& root) {
    std::map<fs::path, std::uintmax_t> copies;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg" &&
            entry.path().filename().string().front() != '.')
            copies.emplace(entry.path(), entry.file_size());
    return copies;
}

// A journal that is hot: the rollback journal of another database, copied while its transaction was
// open. SQLite opening a database beside it would play it back into that database and remove it.
void hotJournal(const fs::path& at, const fs::path& scratch) {
    fs::create_directories(scratch);
    fs::create_directories(at.parent_path());
    const fs::path other = scratch / "other.db";
    ASSERT_EQ(
        commandOutput("sqlite3 '" + other.string() +
                      "' 'PRAGMA journal_mode=DELETE; CREATE TABLE t(x); INSERT INTO t VALUES(1);' 2>&1"),
        "delete\n");
    const std::string script =
        "PRAGMA cache_size=1;\nBEGIN;\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
        "i+1 FROM n WHERE i<3000) INSERT INTO t SELECT randomblob(200) FROM n;\nUPDATE t "
        "SET x=x;\n.shell cp '" +
        other.string() + "-journal' '" + at.string() + "'\nROLLBACK;\n";
    write(scratch / "hot.sql", script);
    EXPECT_EQ(
        commandOutput("sqlite3 '" + other.string() + "' < '" + (scratch / "hot.sql").string() + "' 2>&1"),
        "");
    ASSERT_GT(fs::file_size(at), 512u);
}

// A power cut, the disk stopping and dropping what it had not flushed, then checked and mounted again.
// Just after "completed", the output is whole where it lies: every copy its photo's size, the catalog
// loads, nothing of it refused, whether the disk flushes all at once or file by file. In the middle of
// the run, all that the run left is refused, and so is a folder of it moved out afterwards (its stamp
// may have reached the disk empty).
TEST_F(UnfinishedOutput, aPowerCutLeavesAFinishedOutputWholeOrAllOfItRefused) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    using Made = std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)>;
    struct Cut {
        const char* name;
        Made make;
        // What opens the finished output.
        std::function<fs::path(const fs::path& out)> openable;
        // When the power goes during the run; never for a cut just after it completed.
        std::function<bool(const CatalogCreationState&)> during;
        DestinationClaim::FlushWay flush = DestinationClaim::FlushWay::chosen;
    };
    const Made lightroomRun = [](const fs::path& out) { return lightroom("L", out, true); };
    const Made treeRun = [](const fs::path& out) {
        return folderTree("T", out, false, FolderLayoutType::YearMonthDay);
    };
    const auto catalogOf = [](const fs::path& out) { return out / "L" / "L.lrcat"; };
    const auto treeOf = [](const fs::path& out) { return out / "T"; };
    const auto copying = [](const CatalogCreationState& state) {
        return state.mainProgress &&
               *state.mainProgress >=
                   database_writer_phase::step(DatabaseWriterPhase::fileOperations).start + 0.1;
    };
    const auto copyingFiles = [](const CatalogCreationState& state) {
        return state.message && state.message->rfind("Copying files 5/", 0) == 0;
    };
    const std::vector<Cut> cuts{
        {"Lightroom, just after completed", lightroomRun, catalogOf, {}},
        {"Lightroom flushed as a whole disk, just after completed",
         lightroomRun,
         catalogOf,
         {},
         DestinationClaim::FlushWay::wholeDisk},
        {"a folder tree, just after completed", treeRun, treeOf, {}},
        {"a folder tree flushed as a whole disk, just after completed",
         treeRun,
         treeOf,
         {},
         DestinationClaim::FlushWay::wholeDisk},
        {"a folder tree flushed file by file, just after completed",
         treeRun,
         treeOf,
         {},
         DestinationClaim::FlushWay::fileByFile},
        {"Lightroom, in the middle of its copies", lightroomRun, catalogOf, copying},
        {"a folder tree, in the middle of its copies", treeRun, treeOf, copyingFiles},
    };
    TemporaryFolder shared{"power"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 10, 900).catalog;
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        TemporaryFolder folder{"cut"};
        LoopDisk disk;
        std::string why;
        if (!disk.make(folder.path() / "disk.img", folder.makeDirectory("disk"), "64M", {}, &why))
            GTEST_SKIP() << why;
        const fs::path out = folder.path() / "disk" / "out";
        write(out / "notes.txt", "the user's");
        usersPhotos(out / "Mine", 3);
        // The user's own files were on the disk long before.
        ::sync();
        const UserTree before = record(out);
        DestinationClaim::setFlushWay(cut.flush);
        bool cutDuring = false;
        const auto run =
            convert(source, cut.make(out), [&](ConversionCoordinator&, const CatalogCreationState& state) {
                if (cut.during && !cutDuring && cut.during(state))
                    cutDuring = disk.cutPower(&why);
            });
        DestinationClaim::setFlushWay(DestinationClaim::FlushWay::chosen);
        if (cut.during) {
            ASSERT_TRUE(cutDuring) << why;
            EXPECT_FALSE(run.completed);
        } else {
            ASSERT_TRUE(run.completed) << run.failure;
            ASSERT_TRUE(disk.cutPower(&why)) << why;
        }
        ASSERT_TRUE(disk.restart(&why)) << why;
        expectKept(before, out);
        const auto made = madeSince(before, out);
        if (!cut.during) {
            EXPECT_TRUE(loads(cut.openable(out)));
            std::size_t copies = 0;
            for (const auto& [copy, size] : copiesIn(out)) {
                if (before.count(copy.lexically_relative(out).string()))
                    continue;
                ++copies;
                EXPECT_EQ(size, 900u) << copy;
            }
            EXPECT_EQ(copies, 10u);
            for (const auto& place : made)
                EXPECT_FALSE(refusedAsUnfinished(place)) << "a finished output refused: " << place;
            // A backup of the finished output, made once the power is back, reads as finished too.
            const fs::path openable = cut.openable(out);
            const fs::path output = fs::is_directory(openable) ? openable : openable.parent_path();
            const fs::path backup = folder.path() / "disk" / "backup";
            EXPECT_EQ(commandOutput("cp -a '" + output.string() + "' '" + backup.string() + "' 2>&1"), "");
            EXPECT_FALSE(refusedAsUnfinished(backup / openable.lexically_relative(output)))
                << readerRefusal(backup / openable.lexically_relative(output));
            for (auto it = fs::recursive_directory_iterator(backup); it != fs::recursive_directory_iterator();
                 ++it)
                EXPECT_FALSE(refusedAsUnfinished(it->path()))
                    << "a backup of a finished output refused: " << it->path();
            continue;
        }
        ASSERT_FALSE(made.empty());
        fs::path deepest;
        for (const auto& place : made) {
            EXPECT_TRUE(refusedAsUnfinished(place)) << "a part of an unfinished output reads: " << place;
            if (fs::is_directory(fs::symlink_status(place)) &&
                place.string().size() > deepest.string().size())
                deepest = place;
        }
        ASSERT_FALSE(deepest.empty());
        const fs::path moved = folder.path() / "disk" / "moved";
        fs::rename(deepest, moved);
        EXPECT_TRUE(refusedAsUnfinished(moved)) << deepest << " moved out reads";
    }
}

// The user's own files at the names SQLite keeps a database's journals under (an earlier catalog's
// -wal, and its -journal, hot), where a run would put its catalog, or put beside the live run's
// database (inside its library, for Photos): none is ever opened, written, removed or replaced. A run
// that would write beside them is refused naming them; one that meets them at its end fails naming
// them; a cancelled one takes back all of its own and leaves them.
TEST_F(UnfinishedOutput, aUsersFilesAtADatabasesJournalNamesAreNeverTakenForItsOwn) {
    struct Writer {
        const char* name;
        std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
        // The database beside which the journals go.
        std::function<fs::path(const fs::path& out)> database;
        // Whether its database may go into a folder of the user's (not only a new folder of the run's).
        bool inUsersFolder;
    };
    const std::vector<Writer> writers{
        {"Lightroom", [](const fs::path& out) { return lightroom("X", out, true); },
         [](const fs::path& out) { return out / "X" / "X.lrcat"; }, true},
        {"Luminar 4", [](const fs::path& out) { return luminar("X", out, LuminarAppVersion::luminar4); },
         [](const fs::path& out) { return out / "X" / "X.luminar"; }, true},
        {"Photos", [](const fs::path& out) { return photos("X", out); },
         [](const fs::path& out) { return out / "X" / "X.photoslibrary" / "database" / "Photos.sqlite"; },
         false},
    };
    enum class When { before, completed, cancelled };
    for (const auto& writer : writers) {
        for (const When when : {When::before, When::completed, When::cancelled}) {
            if (when == When::before && !writer.inUsersFolder)
                continue;
            SCOPED_TRACE(std::string(writer.name) + (when == When::before ? ", there before the run"
                                                     : when == When::completed
                                                         ? ", put there during the run, which goes on"
                                                         : ", put there during the run, which is cancelled"));
            TemporaryFolder folder{"journals"};
            const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 4, 300).catalog;
            const fs::path out = folder.makeDirectory("out");
            write(out / "notes.txt", "the user's");
            const fs::path database = writer.database(out);
            const fs::path journal = database.string() + "-journal", wal = database.string() + "-wal";
            UserTree before;
            if (when == When::before) {
                hotJournal(journal, folder.path() / "scratch");
                write(wal, "the -wal of the user's earlier catalog of that name");
                before = record(out);
            }
            bool placed = false;
            // Put there while the run's connection has the database open.
            const auto run = convert(
                source, writer.make(out),
                [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                    if (when == When::before || placed || !fs::exists(database) || !state.mainProgress ||
                        *state.mainProgress <
                            database_writer_phase::step(DatabaseWriterPhase::databaseOperations).start)
                        return;
                    hotJournal(journal, folder.path() / "scratch");
                    before = record(out);
                    for (auto it = before.begin(); it != before.end();)
                        it =
                            fs::path(it->first) == journal.lexically_relative(out) || it->first == "notes.txt"
                                ? std::next(it)
                                : before.erase(it);
                    placed = true;
                    if (when == When::cancelled)
                        coordinator.cancel({});
                });
            ASSERT_TRUE(when == When::before || placed);
            EXPECT_FALSE(run.completed);
            expectKept(before, out);
            if (when == When::before) {
                EXPECT_NE(run.failure.find(" is not this conversion's"), std::string::npos) << run.failure;
                EXPECT_NE(run.failure.find(database.string() + "-"), std::string::npos) << run.failure;
                EXPECT_EQ(record(out), before) << "nothing was made beside them";
                continue;
            }
            if (when == When::completed) {
                EXPECT_NE(run.failure.find(journal.string() + " is not this conversion's"), std::string::npos)
                    << run.failure;
            }
            // What stays of the run's is refused: but the folders on the way to the user's journal, which
            // keeps them, nothing is left.
            for (const auto& place : madeSince(before, out)) {
                if (!isPathInside(journal, place)) {
                    EXPECT_TRUE(refusedAsUnfinished(place)) << place;
                }
            }
            EXPECT_FALSE(fs::exists(database)) << "the run's own database went";
            EXPECT_FALSE(fs::exists(wal));
        }
    }
}

// A file another program moves over the live run's -wal or -shm (a sync client or a backup restoring a
// file of that name into the folder the photographer chose): SQLite's close would remove it by its
// name. It stays byte for byte whether the run goes on (and fails at its close, naming it), is
// cancelled or fails for another reason (its disk full), and the run's own database and side files go.
TEST_F(UnfinishedOutput, aUsersFileMovedOverTheLiveRunsLogIsNeverRemoved) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    struct Writer {
        const char* name;
        std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
        std::function<fs::path(const fs::path& out)> database;
    };
    const std::vector<Writer> writers{
        {"Lightroom", [](const fs::path& out) { return lightroom("X", out, true); },
         [](const fs::path& out) { return out / "X" / "X.lrcat"; }},
        {"Luminar 4", [](const fs::path& out) { return luminar("X", out, LuminarAppVersion::luminar4); },
         [](const fs::path& out) { return out / "X" / "X.luminar"; }},
        {"Capture One", [](const fs::path& out) { return captureOne("X", out); },
         [](const fs::path& out) { return out / "X" / "X.cocatalog" / "X.cocatalogdb"; }},
        {"Photos", [](const fs::path& out) { return photos("X", out); },
         [](const fs::path& out) { return out / "X" / "X.photoslibrary" / "database" / "Photos.sqlite"; }},
    };
    TemporaryFolder shared{"moved-over"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 4, 300).catalog;
    // Each writer on this machine's disk; Lightroom also on the disks a photographer carries, where
    // SQLite's files are known by the descriptors held on them.
    const std::vector<std::optional<CarriedFormat>> disks{std::nullopt, CarriedFormat::exfat,
                                                          CarriedFormat::ntfs};
    for (const auto& carried : disks) {
        for (const auto& writer : writers) {
            if (carried && std::string(writer.name) != "Lightroom")
                continue;
            for (const char* side : {"-wal", "-shm"}) {
                // How the run ends once the user's file is there: the run goes on (and fails over it),
                // it is cancelled, or it fails for another reason (its disk fills up).
                for (const char* ending : {"the run goes on", "cancelled", "the disk fills up"}) {
                    const bool cancelled = std::string(ending) == "cancelled";
                    const bool fills = std::string(ending) == "the disk fills up";
                    SCOPED_TRACE(
                        std::string(writer.name) +
                        (carried ? std::string(" on ") + carriedFormatName(*carried) : std::string()) +
                        ", over its " + side + ", " + ending);
                    TemporaryFolder folder{"moved"};
                    CarriedDisk disk;
                    fs::path out = folder.makeDirectory("out");
                    if (carried) {
                        std::string why;
                        if (!disk.make(*carried, folder.path() / "disk.img", out, "64M", &why))
                            GTEST_SKIP() << why;
                    } else if (fills) {
                        ASSERT_EQ(::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=32m"), 0)
                            << std::strerror(errno);
                    }
                    const fs::path database = writer.database(out);
                    const fs::path users = database.string() + side;
                    const std::string bytes = std::string("the user's file restored at ") + side;
                    bool placed = false;
                    const auto run =
                        convert(source, writer.make(out),
                                [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                                    if (placed || !fs::exists(users) || !state.mainProgress ||
                                        *state.mainProgress < database_writer_phase::step(
                                                                  DatabaseWriterPhase::databaseOperations)
                                                                  .start)
                                        return;
                                    // Written beside it on its disk and moved over it, as a sync client does.
                                    const fs::path restored = users.parent_path() / ".restored";
                                    write(restored, bytes);
                                    fs::rename(restored, users);
                                    placed = true;
                                    if (cancelled)
                                        coordinator.cancel({});
                                    if (fills)
                                        fillTheDisk(out / "filler");
                                });
                    ASSERT_TRUE(placed) << run.failure << (run.completed ? " completed" : "");
                    EXPECT_FALSE(run.completed);
                    std::ifstream in(users, std::ios::binary);
                    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes)
                        << "the user's file was removed or changed";
                    if (!cancelled && !fills) {
                        EXPECT_NE(run.failure.find(users.string() + " is not this conversion's"),
                                  std::string::npos)
                            << run.failure;
                    }
                    EXPECT_FALSE(fs::exists(database)) << "the run's own database went";
                    for (const char* other : {"-journal", "-wal", "-shm"})
                        if (std::string(other) != side) {
                            EXPECT_FALSE(fs::exists(database.string() + other)) << other;
                        }
                    if (fills && !carried)
                        ::umount2(out.c_str(), MNT_DETACH);
                }
            }
        }
    }
}

// Sets the side-file layer's hook for the life of the value.
struct ScopedConnectionHook {
    explicit ScopedConnectionHook(
        std::function<void(own_side_files::ConnectionEvent, const std::string&)> hook) {
        own_side_files::setConnectionHook(std::move(hook));
    }
    ~ScopedConnectionHook() { own_side_files::setConnectionHook(nullptr); }
};

// A file of the user's put at each name SQLite keeps a journal of the run's database under, at each
// moment a connection of the run to it opens or closes (the writer's preparation, its write connection
// and its closing checkpoint, a check once it closed), moved there as a sync client restores a file:
// it is kept byte for byte and never taken for the database's own (a hot journal of another database
// is never played back into it), the run fails naming it, and nothing of the run's side files stays.
TEST_F(UnfinishedOutput, aUsersFileAtASideNameAtEachOpeningAndClosingOfEveryConnectionIsKeptAndNamed) {
    using Event = own_side_files::ConnectionEvent;
    struct Writer {
        const char* name;
        std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
        std::function<fs::path(const fs::path& out)> database;
    };
    const std::vector<Writer> writers{
        {"Lightroom", [](const fs::path& out) { return lightroom("X", out, true); },
         [](const fs::path& out) { return out / "X" / "X.lrcat"; }},
        {"Luminar 4", [](const fs::path& out) { return luminar("X", out, LuminarAppVersion::luminar4); },
         [](const fs::path& out) { return out / "X" / "X.luminar"; }},
        {"Capture One", [](const fs::path& out) { return captureOne("X", out); },
         [](const fs::path& out) { return out / "X" / "X.cocatalog" / "X.cocatalogdb"; }},
        {"Photos", [](const fs::path& out) { return photos("X", out); },
         [](const fs::path& out) { return out / "X" / "X.photoslibrary" / "database" / "Photos.sqlite"; }},
    };
    TemporaryFolder shared{"each-connection"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 3, 300).catalog;
    for (const auto& writer : writers) {
        // The moments of the run's connections to its database, as a run that meets nothing has them.
        std::vector<Event> moments;
        {
            TemporaryFolder folder{"moments"};
            const fs::path out = folder.makeDirectory("out");
            const fs::path database = writer.database(out);
            ScopedConnectionHook hook([&](Event event, const std::string& at) {
                if (at == database.string())
                    moments.push_back(event);
            });
            const auto run = convert(source, writer.make(out));
            ASSERT_TRUE(run.completed) << writer.name << ": " << run.failure;
            for (const char* side : {"-journal", "-wal", "-shm"})
                EXPECT_FALSE(fs::exists(database.string() + side)) << writer.name << side;
        }
        ASSERT_GE(moments.size(), 4u) << writer.name << ": a preparation's and a write connection's";
        for (std::size_t moment = 0; moment < moments.size(); ++moment) {
            for (const char* side : {"-journal", "-wal", "-shm"}) {
                SCOPED_TRACE(std::string(writer.name) + ", at the " +
                             (moments[moment] == Event::opening ? "opening" : "closing") + " of moment " +
                             std::to_string(moment) + ", " + side);
                TemporaryFolder folder{"connection"};
                const fs::path out = folder.makeDirectory("out");
                write(out / "notes.txt", "the user's");
                const fs::path database = writer.database(out);
                const fs::path users = database.string() + side;
                std::size_t seen = 0;
                bool placed = false;
                UserTree before;
                ScopedConnectionHook hook([&](Event, const std::string& at) {
                    if (at != database.string() || seen++ != moment)
                        return;
                    // Written beside it and moved over the name, as a sync client restores a file.
                    const fs::path restored = out / ".restored";
                    if (std::string(side) == "-journal")
                        hotJournal(restored, folder.path() / "scratch");
                    else
                        write(restored, std::string("the user's file restored at ") + side);
                    fs::rename(restored, users);
                    before = record(out);
                    for (auto it = before.begin(); it != before.end();)
                        it = fs::path(it->first) == users.lexically_relative(out) || it->first == "notes.txt"
                                 ? std::next(it)
                                 : before.erase(it);
                    placed = true;
                });
                const auto run = convert(source, writer.make(out));
                ASSERT_TRUE(placed);
                expectKept(before, out);
                EXPECT_FALSE(run.completed);
                EXPECT_NE(run.failure.find(users.string()), std::string::npos) << run.failure;
                for (const char* other : {"-journal", "-wal", "-shm"})
                    if (std::string(other) != side) {
                        EXPECT_FALSE(fs::exists(database.string() + other)) << other;
                    }
            }
        }
    }
}

// Fills the disk `file` lies on to its last byte: large writes until one fails, then ever smaller ones.
void fillToTheLastByte(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string block(1 << 20, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size))
            ;
    ::fsync(fd);
    ::close(fd);
}

// The disk fills up just as a database writer's write connection opens its catalog, or just before its
// closing checkpoint moves the catalog's last changes out of its log: the run fails saying the disk is
// full (never that the database could not be opened, nor SQLite's own words), and takes back its side
// files as its own (none is kept as changed by another program). On this machine's disk and on exFAT.
TEST_F(UnfinishedOutput, aDiskThatFillsAsTheCatalogOpensOrAtItsCheckpointIsSaidToBeFull) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    using Event = own_side_files::ConnectionEvent;
    struct Writer {
        const char* name;
        std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
        std::function<fs::path(const fs::path& out)> database;
        // Whether the closing checkpoint grows the catalog (Luminar's rows fit its template's free pages).
        bool checkpointGrows;
    };
    const std::vector<Writer> writers{
        {"Lightroom", [](const fs::path& out) { return lightroom("X", out, true); },
         [](const fs::path& out) { return out / "X" / "X.lrcat"; }, true},
        {"Luminar 4", [](const fs::path& out) { return luminar("X", out, LuminarAppVersion::luminar4); },
         [](const fs::path& out) { return out / "X" / "X.luminar"; }, false},
        {"Luminar AI", [](const fs::path& out) { return luminar("X", out, LuminarAppVersion::luminarAI); },
         [](const fs::path& out) { return out / "X" / "X.luminarai"; }, false},
        {"Capture One", [](const fs::path& out) { return captureOne("X", out); },
         [](const fs::path& out) { return out / "X" / "X.cocatalog" / "X.cocatalogdb"; }, true},
        {"Photos", [](const fs::path& out) { return photos("X", out); },
         [](const fs::path& out) { return out / "X" / "X.photoslibrary" / "database" / "Photos.sqlite"; },
         true},
    };
    TemporaryFolder shared{"full-catalog"};
    // Enough photos that each catalog grows past its template's room as its checkpoint moves them in.
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 40, 300).catalog;
    for (const std::optional<CarriedFormat> carried :
         {std::optional<CarriedFormat>(), std::optional(CarriedFormat::exfat)}) {
        for (const auto& writer : writers) {
            // The write connection's opening, then its closing (its checkpoint): the second opening and the
            // second closing of a connection to the catalog, the first being the writer's preparation's.
            for (const Event moment : {Event::opening, Event::closing}) {
                SCOPED_TRACE(std::string(writer.name) +
                             (carried ? std::string(" on ") + carriedFormatName(*carried) : std::string()) +
                             (moment == Event::opening ? ", as the catalog opens" : ", at its checkpoint"));
                TemporaryFolder folder{"full"};
                CarriedDisk disk;
                const fs::path out = folder.makeDirectory("out");
                if (carried) {
                    std::string why;
                    if (!disk.make(*carried, folder.path() / "disk.img", out, "64M", &why))
                        GTEST_SKIP() << why;
                } else {
                    ASSERT_EQ(::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=32m"), 0)
                        << std::strerror(errno);
                }
                const fs::path database = writer.database(out);
                int seen = 0;
                bool filled = false;
                ScopedConnectionHook hook([&](Event event, const std::string& at) {
                    if (filled || event != moment || at != database.string() || ++seen < 2)
                        return;
                    fillToTheLastByte(out / "filler");
                    filled = true;
                });
                const auto run = convert(source, writer.make(out));
                EXPECT_TRUE(filled);
                ASSERT_TRUE(run.result) << run.failure;
                if (moment == Event::closing && !writer.checkpointGrows && run.completed) {
                    // What its log holds fits the pages its catalog has: nothing needed room.
                    EXPECT_TRUE(loads(writer.database(out).parent_path()) || loads(database));
                    continue;
                }
                EXPECT_FALSE(run.completed);
                ASSERT_TRUE(run.result->failure()) << run.failure;
                const std::string failure = *run.result->failure();
                EXPECT_TRUE(run.result->failureFacts().diskFull) << failure;
                EXPECT_NE(failure.find("the disk is full"), std::string::npos) << failure;
                EXPECT_EQ(failure.find("could not be opened"), std::string::npos) << failure;
                EXPECT_EQ(failure.find("SQLite"), std::string::npos) << failure;
                EXPECT_EQ(run.failure.find("changed by another program"), std::string::npos) << run.failure;
                for (const char* side : {"-journal", "-wal", "-shm"})
                    EXPECT_FALSE(fs::exists(database.string() + side)) << side;
                EXPECT_FALSE(fs::exists(database)) << "the run's own catalog went";
                if (carried)
                    disk.unmount();
                else
                    ::umount2(out.c_str(), MNT_DETACH);
            }
        }
    }
}

// A second run of the same name into the folder a finished run wrote its catalog into: refused before
// it writes anything, saying what is there and what to choose (never the system's bare "File exists"),
// and the finished catalog stays as it is.
TEST_F(UnfinishedOutput, aRunIntoAFinishedCatalogOfItsNameIsRefusedSayingWhatIsThere) {
    struct Writer {
        const char* name;
        std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
    };
    const std::vector<Writer> writers{
        {"Lightroom", [](const fs::path& out) { return lightroom("Converted", out, true); }},
        {"Luminar 4",
         [](const fs::path& out) { return luminar("Converted", out, LuminarAppVersion::luminar4); }},
        {"Capture One", [](const fs::path& out) { return captureOne("Converted", out); }},
        {"Photos", [](const fs::path& out) { return photos("Converted", out); }},
    };
    TemporaryFolder shared{"finished-there"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 3, 300).catalog;
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        TemporaryFolder folder{"again"};
        const fs::path out = folder.makeDirectory("out");
        const auto first = convert(source, writer.make(out));
        ASSERT_TRUE(first.completed) << first.failure;
        const UserTree before = record(out);
        const auto again = convert(source, writer.make(out));
        EXPECT_FALSE(again.completed);
        EXPECT_EQ(again.failure.find("File exists"), std::string::npos) << again.failure;
        EXPECT_NE(again.failure.find(out.string() + "/"), std::string::npos) << again.failure;
        EXPECT_NE(again.failure.find("already there"), std::string::npos) << again.failure;
        EXPECT_EQ(record(out), before) << "the finished catalog's folder is as it was";
    }
}

// A database writer's last phase waits for its disk to take the catalog (its closing checkpoints, held
// here as a slow disk would): meanwhile the run says what is still on its way and what it wrote, as the
// claim's finish says its flush, the last saying nothing is left. A cancel that comes then ends the run
// cancelled once the closing is over, never completed, and takes back all the run made.
TEST_F(UnfinishedOutput, aDatabaseWriterWaitingForItsDiskSaysSoAndACancelThenEndsItCancelled) {
    struct Writer {
        const char* name;
        std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
    };
    const std::vector<Writer> writers{
        {"Lightroom", [](const fs::path& out) { return lightroom("X", out, true); }},
        {"Luminar 4", [](const fs::path& out) { return luminar("X", out, LuminarAppVersion::luminar4); }},
        {"Capture One", [](const fs::path& out) { return captureOne("X", out); }},
        {"Photos", [](const fs::path& out) { return photos("X", out); }},
    };
    TemporaryFolder shared{"waiting"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 3, 300).catalog;
    for (const auto& writer : writers) {
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(writer.name) + (cancel ? ", cancelled meanwhile" : ", going on"));
            TemporaryFolder folder{"wait"};
            const fs::path out = folder.makeDirectory("out");
            write(out / "notes.txt", "the user's");
            const UserTree before = record(out);
            std::mutex mutex;
            std::condition_variable said;
            std::vector<CatalogDiskFlush> flushes;
            bool held = false;
            DatabaseDestinationCreator::setClosingHook([&] {
                // Held until the run said at least once, from its wait, what is still on its way.
                std::unique_lock lock(mutex);
                held = true;
                said.wait_for(lock, 5s, [&] { return flushes.size() >= 2; });
            });
            const auto run =
                convert(source, writer.make(out),
                        [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                            if (!state.diskFlush)
                                return;
                            std::lock_guard lock(mutex);
                            flushes.push_back(*state.diskFlush);
                            said.notify_all();
                            if (cancel && flushes.size() == 1)
                                coordinator.cancel({});
                        });
            DatabaseDestinationCreator::setClosingHook({});
            EXPECT_TRUE(held);
            ASSERT_GE(flushes.size(), 3u) << "the first, one said while it waited, and the last";
            EXPECT_GT(flushes.front().bytesInAll, 0u);
            EXPECT_EQ(flushes.front().bytesLeft, flushes.front().bytesInAll);
            EXPECT_EQ(flushes.back().bytesLeft, 0u) << "the disk has what was written";
            for (const auto& flush : flushes)
                EXPECT_LE(flush.bytesLeft, flush.bytesInAll);
            if (cancel) {
                EXPECT_FALSE(run.completed);
                EXPECT_EQ(record(out), before) << "all the run made went";
            } else {
                EXPECT_TRUE(run.completed) << run.failure;
            }
        }
    }
}

constexpr const char* killedLightroomVariable = "QUOR_TEST_UNFINISHED_KILLED_LIGHTROOM";

// The Lightroom run a test of killed side files starts in a process of its own: killed once its
// connection has the catalog open.
void runKilledLightroomIfAsked() {
    const char* paths = std::getenv(killedLightroomVariable);
    if (!paths)
        return;
    const std::string all(paths);
    const fs::path source = all.substr(0, all.find('\t')), out = all.substr(all.find('\t') + 1);
    convert(source, lightroom("Mine", out, true),
            [&](ConversionCoordinator&, const CatalogCreationState& state) {
                if (state.mainProgress &&
                    *state.mainProgress >=
                        database_writer_phase::step(DatabaseWriterPhase::databaseOperations).start &&
                    fs::exists(out / "Mine" / "Mine.lrcat-wal"))
                    std::raise(SIGKILL);
            });
    std::_Exit(3); // not killed: the parent sees it
}

// A Lightroom run killed into the photographer's own folder leaves its catalog's -wal and -shm: once
// the photographer removed what the texts name, a retry is refused naming them as the killed run's
// (never as someone else's), the marker that explains them stays, and once they are gone the retry
// completes.
TEST_F(UnfinishedOutput, aKilledRunsSideFilesStayItsOwnUntilTheyAreGone) {
    runKilledLightroomIfAsked();
    TemporaryFolder folder{"killed-sides"};
    const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 4, 300).catalog;
    const fs::path pictures = folder.makeDirectory("Pictures");
    const fs::path mine = pictures / "Mine";
    usersPhotos(mine, 3);
    const UserTree before = record(pictures);
    ASSERT_NO_FATAL_FAILURE(runKilledChild(std::string(killedLightroomVariable) + "=" + source.string() +
                                           "\t" + pictures.string()));
    const fs::path wal = mine / "Mine.lrcat-wal", shm = mine / "Mine.lrcat-shm";
    ASSERT_TRUE(fs::exists(wal));
    // What the photographer removes, as the texts name it: all of the killed run's but its hidden
    // marker and its catalog's side files.
    const std::string firstRefusal = convert(source, lightroom("Mine", pictures, true)).failure;
    EXPECT_TRUE(refusedAt(firstRefusal, mine / "Mine.lrcat")) << firstRefusal;
    for (const fs::path& in : {pictures, mine})
        for (const auto& entry : fs::directory_iterator(in)) {
            const std::string name = entry.path().lexically_relative(pictures).string();
            if (before.count(name) || entry.path().filename() == unfinished_output::markerName ||
                entry.path() == wal || entry.path() == shm)
                continue;
            fs::remove_all(entry.path());
        }
    const fs::path marker = fs::exists(unfinished_output::markerIn(mine))
                                ? unfinished_output::markerIn(mine)
                                : unfinished_output::markerIn(pictures);
    ASSERT_TRUE(fs::exists(marker));
    const auto retry = convert(source, lightroom("Mine", pictures, true));
    EXPECT_FALSE(retry.completed);
    EXPECT_TRUE(refusedAt(retry.failure, wal) || refusedAt(retry.failure, shm)) << retry.failure;
    EXPECT_EQ(retry.failure.find("is not this conversion's"), std::string::npos) << retry.failure;
    EXPECT_TRUE(fs::exists(marker)) << "the marker that names them stays";
    EXPECT_TRUE(fs::exists(wal));
    expectKept(before, pictures);

    fs::remove(wal);
    fs::remove(shm);
    const auto last = convert(source, lightroom("Mine", pictures, true));
    EXPECT_TRUE(last.completed) << last.failure;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(loads(mine / "Mine.lrcat"));
    expectKept(before, pictures);
}

// What a folder reader of `folder` reads: how many photos, and what it says it passed over.
struct ReadBack {
    std::size_t photos = 0;
    std::string passedOver;
};

ReadBack readBack(const fs::path& folder) {
    ReadBack read;
    const auto reader = CatalogHelperFactory::getCatalogHelper(folder.string(), {});
    if (!reader || !reader->Load())
        return read;
    if (const auto masters = std::dynamic_pointer_cast<HasMasters>(reader))
        read.photos = masters->masters(CancellationRef()).size();
    if (const auto issues = std::dynamic_pointer_cast<HasReadIssues>(reader))
        for (const auto& issue : issues->readIssues())
            read.passedOver += issue.description + "\n";
    return read;
}

// A folder tree merged into the photographer's own folders (the second export of a library into the
// same place) and killed halfway leaves its copies among the photographer's photos: a folder reader
// reads the photographer's and passes over the run's, naming where they are listed, and the next
// merge into the same place is refused and leaves them as they are, still marked. On this machine's
// disk, and on the disks a photographer carries, where each copy is made at its name.
TEST_F(UnfinishedOutput, aMergeKilledHalfwayLeavesItsCopiesMarkedAmongTheUsersPhotos) {
    runKilledFolderTreeIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder shared{"merge-killed"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 30, 900).catalog;
    const std::vector<std::optional<CarriedFormat>> disks{std::nullopt, CarriedFormat::exfat,
                                                          CarriedFormat::ntfs, CarriedFormat::fat32};
    for (const auto& carried : disks) {
        SCOPED_TRACE(carried ? carriedFormatName(*carried) : "this machine's disk");
        TemporaryFolder folder{"merged"};
        CarriedDisk disk;
        const fs::path out = folder.makeDirectory("out");
        if (carried) {
            std::string why;
            if (!disk.make(*carried, folder.path() / "disk.img", out, "64M", &why))
                GTEST_SKIP() << why;
        }
        const fs::path mine = out / "Mine", masters = mine / "Masters";
        usersPhotos(masters, 8);
        const UserTree before = record(out);
        ASSERT_EQ(readBack(mine).photos, 8u);
        killFolderTreeRun(source, out, "Mine", FolderLayoutType::Flat, 25);
        const auto copies = copiesIn(masters);
        ASSERT_GE(copies.size(), 8u + 20u) << "the run was killed before its copies";
        const fs::path list = masters / std::string(unfinished_output::copiesListName);
        ASSERT_TRUE(fs::exists(list));
        expectKept(before, out);

        const ReadBack read = readBack(mine);
        EXPECT_EQ(read.photos, 8u) << "the killed run's copies read as the photographer's photos";
        EXPECT_NE(read.passedOver.find(std::to_string(copies.size() - 8) +
                                       " places that a conversion that did not finish left are not read"),
                  std::string::npos)
            << read.passedOver;
        EXPECT_NE(read.passedOver.find(list.string() + " lists them"), std::string::npos) << read.passedOver;

        const auto withoutMarker = [&] {
            UserTree tree = record(out);
            tree.erase("Mine/" + std::string(unfinished_output::markerName));
            return tree;
        };
        const UserTree left = withoutMarker();
        const auto retry = convert(source, folderTree("Mine", out));
        EXPECT_FALSE(retry.completed);
        // FAT32 through FUSE takes nothing more at the end of a file opened again: a later run cannot
        // add its lines to the killed run's marker, and says that the disk cannot do it.
        if (carried == CarriedFormat::fat32) {
            EXPECT_NE(retry.failure.find("(FAT32) cannot do what the conversion needs there"),
                      std::string::npos)
                << retry.failure;
        } else {
            EXPECT_NE(retry.failure.find(masters.string() + " holds copies an unfinished conversion into"),
                      std::string::npos)
                << retry.failure;
            EXPECT_NE(retry.failure.find(list.string()), std::string::npos) << retry.failure;
        }
        EXPECT_FALSE(asksToRemove(retry.failure)) << retry.failure;
        EXPECT_EQ(withoutMarker(), left) << retry.failure;
        EXPECT_EQ(readBack(mine).photos, 8u) << "the refused merge let go of what marks the copies";
    }
}

// A file of the stamp's name that names no run (the photographer's own empty file of that name, or
// what a power cut left of a stamp) keeps its folder unread and unwritten, and the texts say only what
// is known: that it names no conversion, and how to read the folder if the file is theirs.
TEST_F(UnfinishedOutput, aStampThatNamesNoRunIsSaidToBeWhatItIs) {
    TemporaryFolder folder{"unnamed"};
    const fs::path trip = folder.path() / "Trip";
    usersPhotos(trip, 3);
    write(trip / std::string(unfinished_output::stampName), "");
    const std::string reading = readerRefusal(trip);
    EXPECT_NE(reading.find("names no conversion"), std::string::npos) << reading;
    EXPECT_EQ(reading.find("is what a conversion that did not finish left"), std::string::npos) << reading;
    const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 2, 300).catalog;
    const UserTree trips = record(trip);
    const auto run = convert(source, folderTree("Out", trip));
    EXPECT_FALSE(run.completed);
    const std::string& writing = run.failure;
    EXPECT_NE(writing.find("names no conversion"), std::string::npos) << writing;
    EXPECT_EQ(writing.find("left there"), std::string::npos) << writing;
    EXPECT_EQ(record(trip), trips);
}

// What another program does to a copy of the run's (an extended attribute, as sync clients set, its
// rights changed, a second link to it): the copy is no longer provably the run's, so a cancel keeps it,
// its folder stays stamped and the marker stays, and the run's ending names it; the run's other
// copies go.
TEST_F(UnfinishedOutput, aCopyAnotherProgramTouchedIsKeptStillRefusedAndNamed) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    struct Touch {
        const char* name;
        std::function<void(const fs::path& copy, const fs::path& out)> act;
    };
    const std::vector<Touch> touches{
        {"an extended attribute",
         [](const fs::path& copy, const fs::path&) {
             ASSERT_EQ(::setxattr(copy.c_str(), "user.sync-state", "1", 1, 0), 0) << std::strerror(errno);
         }},
        {"its rights",
         [](const fs::path& copy, const fs::path&) { fs::permissions(copy, fs::perms::owner_read); }},
        {"a second link to it",
         [](const fs::path& copy, const fs::path& out) {
             fs::create_hard_link(copy, out / "Mine" / "linked.jpg");
         }},
    };
    TemporaryFolder shared{"touched"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 10, 900).catalog;
    for (const auto& touch : touches) {
        SCOPED_TRACE(touch.name);
        TemporaryFolder folder{"touch"};
        LoopDisk disk;
        std::string why;
        if (!disk.make(folder.path() / "disk.img", folder.makeDirectory("disk"), "64M", {}, &why))
            GTEST_SKIP() << why;
        const fs::path out = folder.path() / "disk" / "out";
        write(out / "notes.txt", "the user's");
        usersPhotos(out / "Mine", 2);
        const UserTree before = record(out);
        fs::path touched;
        const auto run = convert(source, folderTree("Z", out),
                                 [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                                     if (!touched.empty() || !state.message ||
                                         state.message->rfind("Copying files 6/", 0) != 0)
                                         return;
                                     const auto copies = copiesIn(out / "Z");
                                     ASSERT_FALSE(copies.empty());
                                     touched = copies.begin()->first;
                                     touch.act(touched, out);
                                     coordinator.cancel({});
                                 });
        ASSERT_FALSE(touched.empty());
        EXPECT_FALSE(run.completed);
        expectKept(before, out);
        EXPECT_EQ(copiesIn(out / "Z"), (std::map<fs::path, std::uintmax_t>{{touched, 900}}))
            << "the touched copy stays whole, and only it";
        EXPECT_TRUE(refusedAsUnfinished(touched));
        EXPECT_TRUE(refusedAsUnfinished(out / "Z"));
        ASSERT_TRUE(run.result);
        const auto& kept = run.result->keptOutput();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(kept.front().find("kept: 1 files changed by another program during the run"),
                  std::string::npos)
            << kept.front();
        EXPECT_NE(kept.front().find(touched.string()), std::string::npos) << kept.front();
        EXPECT_NE(run.result->csvReport().find(touched.string()), std::string::npos);
    }
}

// On a disk that keeps no birth times and times only to the second, another hand within the second of
// the run's last write leaves a file's state as the run left it: the user's bytes of the same length
// over a copy with its time put back, the user's new photo at the inode a removed copy freed, the
// user's new folder at the inode of a removed folder of the run's. A cancel keeps each as the user left
// it, and what the run cannot prove its own stays refused.
TEST_F(UnfinishedOutput, aDiskWithoutBirthTimesAndWithSecondsKeepsWhatAnotherHandMade) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    struct Hand {
        const char* name;
        // Acts on the live run's tree `tree`; answers the user's file or folder, as it must stay.
        std::function<fs::path(const fs::path& tree)> act;
        // Whether the run's output stays refused (something of the run's it cannot prove its own).
        bool refused;
    };
    const auto firstCopy = [](const fs::path& tree) {
        const auto copies = copiesIn(tree);
        EXPECT_FALSE(copies.empty());
        return copies.empty() ? fs::path() : copies.begin()->first;
    };
    const std::vector<Hand> hands{
        {"the user's bytes of the same length over a copy, its time put back",
         [&](const fs::path& tree) {
             const fs::path copy = firstCopy(tree);
             struct stat was {};
             ::stat(copy.c_str(), &was);
             const std::string theirs(900, 'u');
             const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
             EXPECT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), 900);
             ::close(fd);
             const timespec times[2] = {was.st_atim, was.st_mtim};
             EXPECT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
             return copy;
         },
         true},
        {"the user's photo at the inode a removed copy freed",
         [&](const fs::path& tree) {
             const fs::path copy = firstCopy(tree);
             struct stat was {};
             ::stat(copy.c_str(), &was);
             fs::remove(copy);
             write(copy.parent_path() / "mine.jpg", std::string(900, 'm'));
             struct stat now {};
             ::stat((copy.parent_path() / "mine.jpg").c_str(), &now);
             RecordProperty("freed inode given to the user's photo", now.st_ino == was.st_ino ? "yes" : "no");
             return copy.parent_path() / "mine.jpg";
         },
         false},
        {"the user's folder at the inode of a removed folder of the run's",
         [&](const fs::path& tree) {
             const fs::path day = firstCopy(tree).parent_path();
             struct stat was {};
             ::stat(day.c_str(), &was);
             fs::remove_all(day);
             fs::create_directory(day);
             struct stat now {};
             ::stat(day.c_str(), &now);
             RecordProperty("freed inode given to the user's folder",
                            now.st_ino == was.st_ino ? "yes" : "no");
             return day;
         },
         true},
    };
    TemporaryFolder shared{"seconds"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 10, 900).catalog;
    for (const auto& hand : hands) {
        SCOPED_TRACE(hand.name);
        TemporaryFolder folder{"hand"};
        LoopDisk disk;
        std::string why;
        if (!disk.make(folder.path() / "disk.img", folder.makeDirectory("disk"), "32M", "-I 128", &why))
            GTEST_SKIP() << why;
        const fs::path out = folder.path() / "disk" / "out";
        write(out / "notes.txt", "the user's");
        const UserTree before = record(out);
        fs::path theirs;
        // The user's file or folder as the user left it, by its path below `out`.
        UserTree left;
        const auto run = convert(source, folderTree("Z", out, false, FolderLayoutType::YearMonthDay),
                                 [&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                                     if (!theirs.empty() || !state.message ||
                                         state.message->rfind("Copying files 6/", 0) != 0)
                                         return;
                                     theirs = hand.act(out / "Z");
                                     const std::string name = theirs.lexically_relative(out).string();
                                     left[name] = record(theirs.parent_path())[theirs.filename().string()];
                                     if (fs::is_directory(theirs))
                                         for (const auto& [inside, what] : record(theirs))
                                             left[name + "/" + inside] = what;
                                     coordinator.cancel({});
                                 });
        ASSERT_FALSE(theirs.empty()) << "the run ended before its sixth copy";
        EXPECT_FALSE(run.completed);
        expectKept(before, out);
        expectKept(left, out);
        EXPECT_EQ(refusedAsUnfinished(out / "Z"), hand.refused);
    }
}

// A marker whose run line this version cannot read (a field damaged, or one field more, as a later
// version may write): no run writes into its folder, nothing of it is rewritten, and what the killed run
// left stays refused, the folders it made outside too.
TEST_F(UnfinishedOutput, aMarkerNotReadWholeIsNeverRestartedAndItsLeftoversStayRefused) {
    struct Edit {
        const char* name;
        std::function<std::string(const std::string& runLine)> edit;
    };
    const std::vector<Edit> edits{
        {"a damaged run line",
         [](const std::string& line) { return line.substr(0, line.size() - 4) + "%Z\n"; }},
        {"a run line of one field more",
         [](const std::string& line) { return line.substr(0, line.size() - 1) + " 7\n"; }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        TemporaryFolder folder{"unread"};
        const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 4, 300).catalog;
        const fs::path out = folder.makeDirectory("out");
        write(out / "A" / "notes.txt", "the user's");
        killAfterPreparation(lightroom("A", out, true));
        std::string text = markerText(out / "A");
        const auto runAt = text.find("\nrun ") + 1;
        const auto runEnd = text.find('\n', runAt) + 1;
        text = text.substr(0, runAt) + edit.edit(text.substr(runAt, runEnd - runAt)) + text.substr(runEnd);
        std::ofstream(unfinished_output::markerIn(out / "A"), std::ios::trunc | std::ios::binary) << text;
        const UserTree before = record(out);
        for (const auto& make : {lightroom("A", out, true), captureOne("A", out)}) {
            const auto retry = convert(source, make);
            EXPECT_FALSE(retry.completed);
            EXPECT_NE(retry.failure.find("in lines this version of the program cannot read"),
                      std::string::npos)
                << retry.failure;
            EXPECT_FALSE(asksToRemove(retry.failure)) << retry.failure;
        }
        EXPECT_EQ(markerText(out / "A"), text);
        EXPECT_EQ(record(out), before);
        EXPECT_TRUE(refusedAsUnfinished(out / "A" / "A.lrcat"));
        EXPECT_TRUE(refusedAsUnfinished(out / "Masters"));
    }
}

// Each text of a refusal is true of what is there, and asks to remove only what is provably the
// killed run's: the texts of the user's link, of the user's file at the marker's name, of the export
// folder's names all taken, of a finished catalog's masters whose catalog folder was moved after a kill
// just after the commit, of a copy of a leftover catalog file.
TEST_F(UnfinishedOutput, everyRefusalSaysWhatIsThereAndAsksToRemoveOnlyWhatIsTheRuns) {
    struct Said {
        const char* name;
        // Sets up the home folder; answers the text said, and a part of it that must be there.
        std::function<std::pair<std::string, std::string>(const fs::path& home, const fs::path& source)> say;
    };
    const std::vector<Said> texts{
        {"the user's own link on the way",
         [](const fs::path& home, const fs::path& source) {
             fs::create_directories(home / "Elsewhere");
             fs::create_directories(home / "Out");
             fs::create_directory_symlink(home / "Elsewhere", home / "Out" / "Masters");
             const auto run = convert(source, lightroom("L", home / "Out", true));
             EXPECT_FALSE(run.completed);
             return std::pair{run.failure, (home / "Out" / "Masters").string() + " is a link"};
         }},
        {"the user's own file at the marker's name",
         [](const fs::path& home, const fs::path& source) {
             write(unfinished_output::markerIn(home / "Out" / "L"), "the user's notes");
             const auto run = convert(source, lightroom("L", home / "Out", true));
             EXPECT_FALSE(run.completed);
             return std::pair{run.failure, std::string(" is not a file this program wrote")};
         }},
        {"the export folder's names all taken",
         [](const fs::path& home, const fs::path&) {
             fs::create_directories(home / "Brontavel Export");
             for (int n = 1; n < 1000; ++n)
                 fs::create_directories(home / ("Brontavel Export-" + std::to_string(n)));
             try {
                 DestinationClaim::claimNewFolder(home, "Brontavel Export", "Lightroom");
             } catch (const DestinationClaimError& error) {
                 return std::pair{std::string(error.what()), std::string(" is already there")};
             }
             ADD_FAILURE() << "claimed";
             return std::pair{std::string(), std::string("-")};
         }},
        {"a finished catalog's masters, its catalog folder moved after a kill just after the commit",
         [](const fs::path& home, const fs::path& source) {
             struct Killed {};
             DestinationClaim::setStepHook([](std::string_view step) {
                 if (step == "stamp")
                     throw Killed{};
             });
             convert(source, lightroom("L", home / "Out", true));
             DestinationClaim::setStepHook({});
             fs::rename(home / "Out" / "L", home / "L moved");
             const std::string said = readerRefusal(home / "Out" / "Masters");
             EXPECT_TRUE(loads(home / "L moved" / "L.lrcat")) << "the catalog finished";
             return std::pair{said, std::string("or of a finished one that was moved apart")};
         }},
        {"a copy of a leftover catalog file, taken with its marker",
         [](const fs::path& home, const fs::path&) {
             write(home / "Out" / "L" / "notes.txt", "the user's folder");
             killAfterPreparation(lightroom("L", home / "Out", false));
             fs::create_directories(home / "Backup");
             fs::copy_file(home / "Out" / "L" / "L.lrcat", home / "Backup" / "L.lrcat");
             fs::copy_file(unfinished_output::markerIn(home / "Out" / "L"),
                           unfinished_output::markerIn(home / "Backup"));
             const std::string said = readerRefusal(home / "Backup" / "L.lrcat");
             EXPECT_FALSE(loads(home / "Backup" / "L.lrcat"));
             return std::pair{said, unfinished_output::markerIn(home / "Backup").string() + " lists it"};
         }},
        {"a part of a killed run's tree moved out after a kill just before the commit",
         [](const fs::path& home, const fs::path& source) {
             struct Killed {};
             DestinationClaim::setStepHook([](std::string_view step) {
                 if (step == "commit")
                     throw Killed{};
             });
             convert(source, folderTree("T", home / "Out", false, FolderLayoutType::YearMonthDay));
             DestinationClaim::setStepHook({});
             fs::path part;
             for (const auto& entry : fs::directory_iterator(home / "Out" / "T"))
                 if (entry.is_directory())
                     part = entry.path();
             EXPECT_FALSE(part.empty());
             fs::rename(part, home / "moved");
             const std::string said = readerRefusal(home / "moved");
             return std::pair{said, std::string("a conversion that did not finish left")};
         }},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        TemporaryFolder folder{"texts"};
        const fs::path source = makePhotoCatalog(folder.makeDirectory("source"), 4, 300).catalog;
        const fs::path home = folder.makeDirectory("home");
        const auto [said, part] = text.say(home, source);
        EXPECT_NE(said.find(part), std::string::npos) << said;
        EXPECT_EQ(said.find("emove"), std::string::npos) << said;
    }
}

// The marker's text as runs write it, cut and edited: what each line says, and what is no marker of
// ours (a path that leads out of its folder, a NUL, an unknown word).
TEST(UnfinishedOutputMarker, decodesWhatRunsWriteAndRefusesWhatLeadsOut) {
    using namespace unfinished_output;
    const std::string header = "brontavel unfinished output 3\n";
    struct Text {
        const char* name;
        std::string text;
        std::optional<std::vector<std::string>> unfinished; // the places still unfinished, or not ours
    };
    const std::vector<Text> texts{
        {"a whole marker",
         header + "run R1 Lightroom\nplace R1 database A.lrcat\nplace R1 folder A%20Previews.lrdata\n",
         std::vector<std::string>{"A.lrcat", "A Previews.lrdata"}},
        {"its last line cut by a kill", header + "run R1 Lightroom\nplace R1 database A.lrcat\nplace R1 fol",
         std::vector<std::string>{"A.lrcat"}},
        {"made but never written", "", std::vector<std::string>{}},
        {"its first line cut", "brontavel unfin", std::vector<std::string>{}},
        {"a run that ended", header + "run R1 Lightroom\nplace R1 file a.jpg\ndone R1\n",
         std::vector<std::string>{}},
        {"a place found gone", header + "run R1 X\nplace R1 file a.jpg\nplace R1 file b.jpg\ngone R1 a.jpg\n",
         std::vector<std::string>{"b.jpg"}},
        {"the folder itself", header + "run R1 X\nplace R1 folder .\n", std::vector<std::string>{"."}},
        {"the last version's form",
         "brontavel unfinished output 2\nrun R1 X\nplace R1 database /data/out/A/A.lrcat\nmade R1 1 2 3 "
         "/data/out/A/A.lrcat\nplace R1 folder /data/out/Masters\n",
         std::vector<std::string>{"A.lrcat"}},
        {"an earlier form", "/data/out/A/A.lrcat\n/data/out/A\n/elsewhere/x\n",
         std::vector<std::string>{"A.lrcat"}},
        {"an unknown word, a later version's, is passed over",
         header + "run R1 X\nremove R1 a.jpg\nplace R1 file b.jpg\n", std::vector<std::string>{"b.jpg"}},
        {"an unknown kind of place is passed over", header + "run R1 X\nplace R1 link a\nplace R1 file b\n",
         std::vector<std::string>{"b"}},
        {"a line a kill cut, ended by the next run",
         header + "run R1 X\nplace R1 database A.lrcat\nplace R1 fol\nrun R2 Y\nplace R2 file B.jpg\n",
         std::vector<std::string>{"A.lrcat", "B.jpg"}},
        {"a line a kill cut in an escape, ended by the next run",
         header + "run R1 X\nplace R1 folder A%2\nrun R2 Y\nplace R2 file B.jpg\n",
         std::vector<std::string>{"B.jpg"}},
        {"a path leading out", header + "run R1 X\nplace R1 folder ..%2FVictim\n", std::nullopt},
        {"a path leading out, encoded twice", header + "run R1 X\nplace R1 folder %2e%2e/x\n", std::nullopt},
        {"a NUL in a path", header + "run R1 X\nplace R1 file a%00b\n", std::nullopt},
        {"an absolute path elsewhere", header + "run R1 X\nplace R1 folder /home/u/Victim\n",
         std::vector<std::string>{}},
        {"a bad escape", header + "run R1 X\nplace R1 file a%zz\n", std::nullopt},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        const auto marker = decode(t.text, "/data/out/A");
        ASSERT_EQ(marker.has_value(), t.unfinished.has_value());
        if (!marker)
            continue;
        std::vector<std::string> unfinished;
        for (const auto& place : marker->unfinishedPlaces())
            unfinished.push_back(place.path.string());
        EXPECT_EQ(unfinished, *t.unfinished);
    }
    // What a run may restart or write beside: only a marker it reads whole. A line a kill cut says so
    // once the next run ended it; anything else passed over is a later version's, or damaged.
    struct Whole {
        const char* name;
        std::string text;
        bool readWhole;
    };
    const std::vector<Whole> wholes{
        {"a whole marker", header + "run R1 X\nplace R1 file a\n", true},
        {"its last line cut by a kill", header + "run R1 X\nplace R1 fi", true},
        {"a line a kill cut, ended by the next run",
         header + "run R1 X\nplace R1 fo" + cutLine("R2") + "run R2 Y\n", true},
        {"a line a kill cut, ended without saying so", header + "run R1 X\nplace R1 fo\nrun R2 Y\n", false},
        {"a word of a later version", header + "run R1 X\nremove R1 a.jpg\n", false},
        {"a run line of one field more", header + "run R1 X 7\nplace R1 file a\n", false},
        {"a damaged run line", header + "run R1 X%Z\nplace R1 file a\n", false},
    };
    for (const auto& w : wholes) {
        SCOPED_TRACE(w.name);
        const auto marker = decode(w.text, "/data/out/A");
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->isReadWhole(), w.readWhole);
    }
    // A run whose own line cannot be read still speaks through its places: a stamp naming it is not
    // taken for a finished one's.
    const auto damaged = decode(header + "run R1 X%Z\nplace R1 folder Masters\n", "/data/out/A");
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->listsUnfinished("R1"));
    EXPECT_FALSE(damaged->listsUnfinished("R2"));
    EXPECT_FALSE(damaged->listsNothing());
    EXPECT_TRUE(decode("brontavel unfin")->listsNothing());
    // What a run writes reads back as it wrote it.
    Marker written;
    written.runs = {{"R 1", "Capture One"}};
    written.places = {{"R 1", PlaceKind::file, "a b%.jpg"}, {"R 1", PlaceKind::folder, "."}};
    const auto read = decode(encode(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->writerOf("R 1"), "Capture One");
    ASSERT_EQ(read->places.size(), 2u);
    EXPECT_EQ(read->places[0].path, "a b%.jpg");
    EXPECT_EQ(read->places[1].kind, PlaceKind::folder);
    // What a run made at a place it listed, and a stamp's way back to the folder of its run's marker.
    const auto made = decode(header + "run R1 X\nplace R1 database A%20B.lrcat\n" +
                             madeLine("R1", "A B.lrcat", FileIdentity{7, 8, 9}));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->places.size(), 1u);
    EXPECT_EQ(made->places[0].made, (FileIdentity{7, 8, 9}));
    const auto stamp =
        decode(stampText({"R1", "X"}, "/data/out/A", FileIdentity{1, 2, 3}, "../A", FileIdentity{4, 5, 6}));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->claimedFolder, fs::path("/data/out/A"));
    EXPECT_EQ(stamp->claimedIdentity, (FileIdentity{1, 2, 3}));
    EXPECT_EQ(stamp->claimedFromStamp, fs::path("../A"));
    EXPECT_EQ(stamp->stampedIdentity, (FileIdentity{4, 5, 6}));
    EXPECT_TRUE(stamp->isReadWhole());
    // A run that made more folders than it listed, as a later run reads it.
    const auto tree = decode(header + "run R1 X\n" + treeLine("R1"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->trees, std::vector<std::string>{"R1"});
    EXPECT_TRUE(tree->listsUnfinished("R1"));
    // A run that fills its files at their final names says so, in its marker and its stamps.
    const auto inPlace = decode(header + "run R1 X\n" + inPlaceLine("R1"));
    ASSERT_TRUE(inPlace);
    EXPECT_TRUE(inPlace->writesInPlace("R1"));
    EXPECT_FALSE(inPlace->writesInPlace("R2"));
    EXPECT_TRUE(inPlace->isReadWhole());
    EXPECT_EQ(decode(encode(*inPlace))->inPlace, std::vector<std::string>{"R1"});
    const auto inPlaceStamp =
        decode(stampText({"R1", "X"}, "/data/out/A", std::nullopt, {}, std::nullopt, true));
    ASSERT_TRUE(inPlaceStamp);
    EXPECT_TRUE(inPlaceStamp->writesInPlace("R1"));
}

} // namespace
} // namespace quor

namespace quor {
namespace {

constexpr const char* killedCopyingVariable = "QUOR_TEST_UNFINISHED_KILLED_COPYING";

// The photos a run copied into `masters` so far (its hidden files aside).
// What the retries of a photographer who follows the texts after a kill came to.
struct FollowedTexts {
    ExportRun last;
    std::vector<std::string> refusals;
};

void removeFolder(const fs::path& folder);

// The photographer follows the texts: what a refusal says may be removed is removed (`beforeRemoving`
// looks at it first), and `retry` is tried again, until a retry completes or says nothing may be.
void followTheTexts(
    const std::function<ExportRun()>& retry,
    const std::function<void(const fs::path& named, const std::string& refusal)>& beforeRemoving,
    FollowedTexts& followed) {
    for (int tries = 0; tries < 10; ++tries) {
        followed.last = retry();
        if (followed.last.completed)
            return;
        const std::string refusal = followed.last.failure;
        followed.refusals.push_back(refusal);
        const auto named = placeNamed(refusal);
        ASSERT_TRUE(named) << refusal;
        if (refusal.find("it may be removed") == std::string::npos && !asksToRemove(refusal))
            return;
        beforeRemoving(*named, refusal);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(removeFolder(*named));
    }
}

std::vector<fs::path> copiedPhotos(const fs::path& masters) {
    std::vector<fs::path> photos;
    std::error_code error;
    for (fs::recursive_directory_iterator it(masters, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && it->path().filename().string().front() != '.')
            photos.push_back(it->path());
    std::sort(photos.begin(), photos.end());
    return photos;
}

// Removes `folder` as a photographer would, once told it may go. A disk served through FUSE renames a
// file removed while still open (the retry has just read it, or the killed run's last close is still on
// its way to the disk's process) to a hidden name until that close arrives: the folder empties a moment
// later.
void removeFolder(const fs::path& folder) {
    std::error_code error;
    for (int tries = 0; tries < 250; ++tries) {
        fs::remove_all(folder, error);
        if (error != std::errc::directory_not_empty)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(error) << folder << ": " << error.message();
}

// The Lightroom run a test of the way out starts in a process of its own: killed once it copied
// a dozen photos.
void runKilledWhileCopyingIfAsked() {
    const char* paths = std::getenv(killedCopyingVariable);
    if (!paths)
        return;
    const std::string all(paths);
    const fs::path source = all.substr(0, all.find('\t')), out = all.substr(all.find('\t') + 1);
    convert(source, lightroom("Mine", out, true), [&](ConversionCoordinator&, const CatalogCreationState&) {
        if (copiedPhotos(out / "Masters").size() >= 12)
            std::raise(SIGKILL);
    });
    std::_Exit(3); // not killed: the parent sees it
}

// After a kill, the retry into the killed run's place says what the photographer may do: where each
// folder holds only what the killed run made, as it left it, that it may be removed (and once it is,
// the retry completes); where a photo of the photographer's was put into one, or a copy was changed
// since, it does not, and names what the killed run cannot vouch for. On this machine's disk and on
// the disks a photographer carries, one of them taken out and put back after the kill.
TEST_F(UnfinishedOutput, aRetryAfterAKillSaysWhatMayBeRemovedAndOnlyThat) {
    runKilledWhileCopyingIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder shared{"way-out"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 30, 900).catalog;
    enum class Since { untouched, usersPhotoAdded, copyChanged };
    struct Disk {
        std::optional<CarriedFormat> format;
        bool putBack;
    };
    const std::vector<Disk> disks{{std::nullopt, false},
                                  {CarriedFormat::exfat, false},
                                  {CarriedFormat::exfat, true},
                                  {CarriedFormat::ntfs, false}};
    for (const auto& on : disks)
        for (const Since since : {Since::untouched, Since::usersPhotoAdded, Since::copyChanged}) {
            const auto& carried = on.format;
            SCOPED_TRACE((carried ? carriedFormatName(*carried) : "this machine's disk") +
                         std::string(on.putBack ? " taken out and put back" : "") +
                         std::string(since == Since::untouched         ? ", untouched since"
                                     : since == Since::usersPhotoAdded ? ", a user's photo added"
                                                                       : ", a copy changed"));
            TemporaryFolder folder{"way-out"};
            CarriedDisk disk;
            const fs::path out = folder.makeDirectory("out");
            if (carried) {
                std::string why;
                if (!disk.make(*carried, folder.path() / "disk.img", out, "64M", &why))
                    GTEST_SKIP() << why;
            }
            usersPhotos(out / "Album", 3);
            ASSERT_NO_FATAL_FAILURE(runKilledChild(std::string(killedCopyingVariable) + "=" +
                                                   source.string() + "\t" + out.string()));
            if (on.putBack) {
                disk.unmount();
                ASSERT_TRUE(disk.mount());
            }
            const auto copies = copiedPhotos(out / "Masters");
            ASSERT_GE(copies.size(), 12u);
            fs::path foreign;
            if (since == Since::usersPhotoAdded) {
                foreign = copies.front().parent_path() / "IMG_9999.jpg";
                write(foreign, "\xFF\xD8\xFF\xE0 the user's own");
            } else if (since == Since::copyChanged) {
                foreign = copies.back();
                std::ofstream(foreign, std::ios::app | std::ios::binary) << "edited";
            }
            const UserTree before = record(folder.path() / "out" / "Album");
            const UserTree foreignBefore = foreign.empty() ? UserTree{} : record(foreign.parent_path());
            FollowedTexts followed;
            ASSERT_NO_FATAL_FAILURE(followTheTexts(
                [&] { return convert(source, lightroom("Mine", out, true)); },
                [&](const fs::path& named, const std::string& refusal) {
                    ASSERT_TRUE(foreign.empty() || !isPathInside(foreign, named))
                        << "a folder holding what is not the run's is said to be removable: " << refusal;
                },
                followed));
            const ExportRun& retry = followed.last;
            std::vector<std::string>& refusals = followed.refusals;
            expectKept(before, out / "Album");
            if (since == Since::untouched) {
                EXPECT_TRUE(retry.completed) << retry.failure;
                EXPECT_TRUE(loads(out / "Mine" / "Mine.lrcat"));
                for (const auto& refusal : refusals)
                    EXPECT_EQ(refusal.find("perhaps what was put into it since"), std::string::npos)
                        << refusal;
                EXPECT_NE(std::find_if(refusals.begin(), refusals.end(),
                                       [](const std::string& refusal) {
                                           return refusal.find("and only what it made there, each file as it "
                                                               "left it: it may be removed") !=
                                                  std::string::npos;
                                       }),
                          refusals.end());
                continue;
            }
            EXPECT_FALSE(retry.completed);
            expectKept(foreignBefore, foreign.parent_path());
            EXPECT_FALSE(asksToRemove(retry.failure)) << retry.failure;
            EXPECT_EQ(retry.failure.find("may be removed"), std::string::npos) << retry.failure;
            EXPECT_NE(retry.failure.find(foreign.string() + ", of 1 in all"), std::string::npos)
                << retry.failure;
        }
}

// Whether `folder` holds a file a disk through FUSE keeps under a hidden name, removed while still open.
bool hiddenRemovalsIn(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().rfind(".fuse_hidden", 0) == 0)
            return true;
    return false;
}

// A Lightroom run killed after a dozen copies, whose catalog the photographer then rated every photo in
// (through the catalog's log, as Lightroom would): the retry never says that what holds the catalog may
// be removed, names the catalog as changed since, and the ratings stay. On this machine's disk, on an
// exFAT stick, and on one taken out and put back after the kill; with the photographer's application
// closed (its log played into the catalog and gone) and still open (its transaction committed in the
// killed run's log).
TEST_F(UnfinishedOutput, aKilledRunsCatalogChangedSinceIsNamedAndNeverSaidToBeRemovable) {
    runKilledWhileCopyingIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder shared{"changed-since"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 30, 900).catalog;
    struct Row {
        const char* name;
        std::optional<CarriedFormat> disk;
        bool putBack;
        bool stillOpen;
    };
    const std::vector<Row> rows{
        {"this machine's disk, the application closed", std::nullopt, false, false},
        {"this machine's disk, the application still open", std::nullopt, false, true},
        {"exFAT, the application closed", CarriedFormat::exfat, false, false},
        {"exFAT taken out and put back, the application closed", CarriedFormat::exfat, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder{"changed-since"};
        CarriedDisk disk;
        const fs::path out = folder.makeDirectory("out");
        if (row.disk) {
            std::string why;
            if (!disk.make(*row.disk, folder.path() / "disk.img", out, "64M", &why))
                GTEST_SKIP() << why;
        }
        ASSERT_NO_FATAL_FAILURE(
            runKilledChild(std::string(killedCopyingVariable) + "=" + source.string() + "\t" + out.string()));
        if (row.putBack) {
            disk.unmount();
            ASSERT_TRUE(disk.mount());
        }
        const fs::path catalog = out / "Mine" / "Mine.lrcat";
        ASSERT_TRUE(fs::exists(catalog.string() + "-wal")) << "the kill left the catalog's log";
        // The photographer rates every photo of it in place.
        auto application = std::make_unique<Database>(catalog);
        application->execute("UPDATE Adobe_images SET rating = 5");
        const auto rated =
            application->fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images WHERE rating = 5");
        ASSERT_GT(rated.value_or(0), 0);
        if (!row.stillOpen) {
            application.reset();
            // A disk through FUSE keeps the shared memory SQLite removed before closing it under a hidden
            // name until the close arrives.
            for (int tries = 0; tries < 250 && hiddenRemovalsIn(catalog.parent_path()); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const UserTree catalogBefore = record(catalog.parent_path());
        FollowedTexts followed;
        ASSERT_NO_FATAL_FAILURE(followTheTexts(
            [&] { return convert(source, lightroom("Mine", out, true)); },
            [&](const fs::path& named, const std::string& refusal) {
                ASSERT_FALSE(isPathInside(catalog, named))
                    << "the folder of a catalog changed since is said to be removable: " << refusal;
            },
            followed));
        const ExportRun& retry = followed.last;
        EXPECT_FALSE(retry.completed);
        EXPECT_EQ(retry.failure.find("may be removed"), std::string::npos) << retry.failure;
        EXPECT_FALSE(asksToRemove(retry.failure)) << retry.failure;
        // Where the disk's numbers last, the catalog is what the killed run cannot vouch for, alone.
        if (!row.putBack) {
            EXPECT_NE(retry.failure.find(catalog.string() + ", of 1 in all"), std::string::npos)
                << retry.failure;
        }
        expectKept(catalogBefore, catalog.parent_path());
        application.reset();
        EXPECT_EQ(
            Database(catalog).fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images WHERE rating = 5"),
            rated);
    }
}

// A record's line of a database vouches for it by what it held as the run's connections left it: as
// left, the folder is the run's own; rated in since, the database is named. Where the run knew its files
// by their places (its disk's numbers do not last) the same holds without its identity; a line of an
// earlier version (no such digest) is read as before, by the database's identity alone.
TEST_F(UnfinishedOutput, aRecordsDatabaseLineVouchesForWhatTheDatabaseHeldAsTheRunLeftIt) {
    using unfinished_output::PlaceKind;
    using unfinished_output::UnfinishedPlace;
    struct Row {
        const char* name;
        bool byPlace;
        bool earlierLine;
        bool ratedSince;
        UnfinishedPlace::Made made;
    };
    const std::vector<Row> rows{
        {"as left", false, false, false, UnfinishedPlace::Made::itsOwn},
        {"rated in since", false, false, true, UnfinishedPlace::Made::folder},
        {"known by its place, as left", true, false, false, UnfinishedPlace::Made::itsOwn},
        {"known by its place, rated in since", true, false, true, UnfinishedPlace::Made::folder},
        {"an earlier version's line, rated in since", false, true, true, UnfinishedPlace::Made::itsOwn},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder{"database-line"};
        const fs::path mine = folder.makeDirectory("Mine");
        const fs::path catalog = mine / "Mine.lrcat";
        {
            Database db(catalog);
            db.executeScript("CREATE TABLE Adobe_images (id_local INTEGER PRIMARY KEY, rating);"
                             "INSERT INTO Adobe_images (rating) VALUES (NULL), (NULL);");
        }
        const FileDescriptor fd(::open(mine.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const auto entry = entryAt(fd.get(), "Mine.lrcat");
        const auto left = own_side_files::watch(catalog.string(), {});
        ASSERT_TRUE(entry && left);
        const std::string digest = row.earlierLine ? std::string() : unfinished_output::databaseDigest(*left);
        write(mine / std::string(unfinished_output::madeListName),
              unfinished_output::madeListText({"R1", "Lightroom"}) +
                  (row.byPlace ? unfinished_output::placesLine("R1") : std::string()) +
                  unfinished_output::hasLine("R1", PlaceKind::database, "Mine.lrcat", entry->identity,
                                             entry->state, digest));
        if (row.ratedSince)
            Database(catalog).execute("UPDATE Adobe_images SET rating = 5");
        UnfinishedPlace place;
        unfinished_output::judgeRunsFolder(fd.get(), mine, "R1", place);
        EXPECT_EQ(place.made, row.made);
        if (row.made == UnfinishedPlace::Made::folder) {
            EXPECT_EQ(place.unvouched, fs::path("Mine.lrcat"));
            EXPECT_EQ(place.unvouchedCount, 1u);
        }
    }
}
constexpr const char* killedPhotosVariable = "QUOR_TEST_UNFINISHED_KILLED_PHOTOS";

// The Photos run a test below kills at its twelfth copy, when this process is it: the library's
// database is still open, its transactions going on beside the copies.
void runKilledPhotosIfAsked() {
    const char* paths = std::getenv(killedPhotosVariable);
    if (!paths)
        return;
    const std::string all(paths);
    const fs::path source = all.substr(0, all.find('\t')), out = all.substr(all.find('\t') + 1);
    convert(source, photos("Mine", out), [&](ConversionCoordinator&, const CatalogCreationState& state) {
        if (state.message && state.message->rfind("Copying files 12/", 0) == 0)
            std::raise(SIGKILL);
    });
    std::_Exit(3); // not killed: the parent sees it
}

// A Photos run killed amid its copies: its library's `database` folder, put whole, and the database in
// it, written on by the run's connection up to the kill, are the run's as it left them: the retry says
// the folder may be removed, and once it is, completes. A library the photographer changed since (a
// title given to its photos in its database) is never said to be removable.
TEST_F(UnfinishedOutput, aKilledPhotosRunIsSaidRemovableUnlessItsLibraryWasChangedSince) {
    runKilledPhotosIfAsked();
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    TemporaryFolder shared{"killed-photos"};
    const fs::path source = makePhotoCatalog(shared.makeDirectory("source"), 30, 900).catalog;
    struct Disk {
        std::optional<CarriedFormat> format;
        bool putBack;
    };
    for (const Disk& on :
         {Disk{std::nullopt, false}, Disk{CarriedFormat::exfat, false}, Disk{CarriedFormat::exfat, true}})
        for (const bool changed : {false, true}) {
            const auto& carried = on.format;
            SCOPED_TRACE((carried ? carriedFormatName(*carried) : "this machine's disk") +
                         std::string(on.putBack ? " taken out and put back" : "") +
                         std::string(changed ? ", the library changed since" : ", untouched since"));
            TemporaryFolder folder{"killed-photos"};
            CarriedDisk disk;
            const fs::path out = folder.makeDirectory("out");
            if (carried) {
                std::string why;
                if (!disk.make(*carried, folder.path() / "disk.img", out, "64M", &why))
                    GTEST_SKIP() << why;
            }
            ASSERT_NO_FATAL_FAILURE(runKilledChild(std::string(killedPhotosVariable) + "=" + source.string() +
                                                   "\t" + out.string()));
            if (on.putBack) {
                disk.unmount();
                ASSERT_TRUE(disk.mount());
            }
            const fs::path database = out / "Mine" / "Mine.photoslibrary" / "database" / "Photos.sqlite";
            ASSERT_TRUE(fs::exists(database));
            if (changed) {
                Database(database).execute("UPDATE ZADDITIONALASSETATTRIBUTES SET ZTITLE = 'Mine'");
                for (int tries = 0; tries < 250 && hiddenRemovalsIn(database.parent_path()); ++tries)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const UserTree databaseBefore = record(database.parent_path());
            FollowedTexts followed;
            ASSERT_NO_FATAL_FAILURE(followTheTexts(
                [&] { return convert(source, photos("Mine", out)); },
                [&](const fs::path& named, const std::string& refusal) {
                    ASSERT_FALSE(changed && isPathInside(database, named))
                        << "the folder of a library changed since is said to be removable: " << refusal;
                },
                followed));
            const ExportRun& retry = followed.last;
            const std::vector<std::string>& told = followed.refusals;
            if (changed) {
                EXPECT_FALSE(retry.completed);
                EXPECT_NE(retry.failure.find(database.string() + ", of 1 in all"), std::string::npos)
                    << retry.failure;
                expectKept(databaseBefore, database.parent_path());
            } else {
                EXPECT_TRUE(retry.completed) << ::testing::PrintToString(told);
                ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
                EXPECT_NE(told[0].find("it may be removed"), std::string::npos) << told[0];
            }
        }
}

} // namespace
} // namespace quor
