// The folder readers pass over what a conversion that did not finish left in the tree they read, as
// the catalog readers refuse it: a folder whose stamp is not inert, a place a marker in the tree (or
// above its root) lists, a link into such a place; what a finished run listed, an inert stamp and the
// user's own files beside them are read. What is passed over is said in the read issues; and a plain
// folder read with a takeout's side files in it says that they are not read.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/RecursiveFoldersScanner.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/FileSystem/FolderHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace unfinished_output;
using testing::TemporaryFolder;

// The marker of `folder` holding the places of the runs, those of `done` ended.
void writeMarker(const fs::path& folder, const std::vector<MarkedPlace>& places,
                 const std::vector<std::string>& done = {}) {
    Marker marker;
    for (const auto& place : places)
        if (std::none_of(marker.runs.begin(), marker.runs.end(),
                         [&](const MarkedRun& run) { return run.run == place.run; }))
            marker.runs.push_back({place.run, "FileSystem"});
    marker.places = places;
    marker.done = done;
    std::ofstream(markerIn(folder)) << encode(marker);
}

// A stamp that speaks for its run: the folder whose marker the run held cannot be found.
void stampUnfinished(const fs::path& folder, const std::string& run = "R9") {
    std::ofstream(folder / std::string(stampName)) << stampText({run, "FileSystem"});
}

// A stamp made outside the folder the run claimed, whose marker no longer lists the run: it finished.
void stampInert(const fs::path& folder, const fs::path& claimed) {
    const FileDescriptor fd(::open(claimed.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd.isOpen());
    std::ofstream(folder / std::string(stampName))
        << stampText({"R8", "FileSystem"}, claimed, identityOf(fd.get()), claimed.lexically_relative(folder));
}

std::set<std::string> relativePaths(const std::vector<std::string>& paths, const fs::path& root) {
    std::set<std::string> relative;
    for (const auto& path : paths)
        relative.insert(fs::path(path).lexically_relative(root).string());
    return relative;
}

std::string joinedIssues(const CatalogHelper& reader) {
    std::string text;
    if (const auto* issues = dynamic_cast<const HasReadIssues*>(&reader))
        for (const auto& issue : issues->readIssues())
            text += issue.description + "\n";
    return text;
}

TEST(FolderReadersLeftovers, APlainFolderReaderPassesOverWhatAnUnfinishedConversionLeft) {
    TemporaryFolder folder;
    const fs::path pictures = folder.makeDirectory("Pictures");
    folder.makeFile("Pictures/Mine/IMG_1.jpg");
    folder.makeFile("Pictures/Mine/Copied.jpg");
    // A killed folder-tree run into a folder of the user's: the folders and files it made are listed.
    const fs::path converted = folder.makeDirectory("Pictures/Converted");
    folder.makeFile("Pictures/Converted/Masters/2020/IMG_2.jpg");
    folder.makeFile("Pictures/Converted/Loose.jpg");
    folder.makeFile("Pictures/Converted/Kept.jpg");
    folder.makeFile("Pictures/Converted/Converted.lrcat");
    folder.makeFile("Pictures/Converted/Converted.lrcat-wal");
    writeMarker(converted, {{"R1", PlaceKind::folder, "Masters"},
                            {"R1", PlaceKind::file, "Loose.jpg"},
                            {"R1", PlaceKind::database, "Converted.lrcat"}});
    // A folder a run made, carried elsewhere with its stamp; one stamped by a run that finished.
    folder.makeFile("Pictures/Stamped/IMG_3.jpg");
    stampUnfinished(pictures / "Stamped");
    folder.makeFile("Pictures/Inert/IMG_4.jpg");
    stampInert(pictures / "Inert", folder.makeDirectory("Claimed"));
    // What a run that ended listed; a folder a killed run made, its marker inside it.
    folder.makeFile("Pictures/Ended/Done.jpg");
    writeMarker(pictures / "Ended", {{"R2", PlaceKind::file, "Done.jpg"}}, {"R2"});
    folder.makeFile("Pictures/Whole/IMG_5.jpg");
    writeMarker(pictures / "Whole", {{"R3", PlaceKind::folder, "."}});
    // A link into a stamped folder; a copy of a run listed by the marker above the folder it lies in.
    fs::create_symlink(pictures / "Stamped" / "IMG_3.jpg", pictures / "link.jpg");
    writeMarker(pictures, {{"R4", PlaceKind::file, "Mine/Copied.jpg"}});
    // Folders each holding an empty stamp (a kill's cut stamp, a sync tool's placeholder) beside a
    // photo of the user's: three, and seven, which are named five and then counted.
    const fs::path cut = folder.makeDirectory("Cut");
    const fs::path cuts = folder.makeDirectory("Cuts");
    folder.makeFile("Cut/IMG_6.jpg");
    const auto cutStamps = [&](const fs::path& in, int count) {
        std::string named;
        for (int made = 0; made < count; ++made) {
            const fs::path stamped = in / ("Day " + std::to_string(made));
            folder.makeFile((stamped / "IMG.jpg").lexically_relative(folder.path()).string());
            std::ofstream(stamped / std::string(stampName));
            if (made < 5)
                named += (made ? ", " : "") + (stamped / std::string(stampName)).string();
        }
        return named;
    };
    const std::string cutNamed = cutStamps(cut, 3);
    const std::string cutsNamed = cutStamps(cuts, 7);

    struct Case {
        fs::path root;
        std::set<std::string> files;   // read, relative to the root
        std::set<std::string> folders; // read, relative to the root
        std::vector<std::string> told; // what the read issues name
    };
    const std::vector<Case> cases = {
        {pictures,
         {"Mine/IMG_1.jpg", "Converted/Kept.jpg", "Inert/IMG_4.jpg", "Ended/Done.jpg"},
         {"Mine", "Converted", "Inert", "Ended"},
         {"4 places that a conversion that did not finish left are not read, the first of them '" +
              (converted / "Converted.lrcat").string() + "': " + markerIn(converted).string(),
          "2 places that a conversion that did not finish left are not read, the first of them '" +
              (pictures / "Stamped").string() + "'",
          "'" + (pictures / "Whole").string() + "' is what a conversion that did not finish left",
          "'" + (pictures / "Mine" / "Copied.jpg").string() +
              "' is what a conversion that did not finish left, "
              "and is not read: " +
              markerIn(pictures).string() + " lists it."}},
        {pictures / "Mine",
         {"IMG_1.jpg"},
         {},
         {"'" + (pictures / "Mine" / "Copied.jpg").string() +
          "' is what a conversion that did not finish left"}},
        {pictures / "Whole", {}, {}, {"'" + (pictures / "Whole").string() + "' is what a conversion"}},
        {cut,
         {"IMG_6.jpg"},
         {},
         {"3 folders are not read: each holds a file that names no conversion at the name of a "
          "conversion's stamp (" +
          cutNamed + "); each may be what is left of a conversion a kill or a power cut stopped"}},
        {cuts, {}, {}, {"7 folders are not read: ", "(" + cutsNamed + " and 2 more); each may be"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.string());
        auto reader = FinderCatalogHelper::make(c.root.string(), {});
        ASSERT_TRUE(reader && reader->Load());
        const std::vector<std::string> files(reader->filesUrls().begin(), reader->filesUrls().end());
        EXPECT_EQ(relativePaths(files, c.root), c.files);
        const std::vector<std::string> folders(reader->foldersUrls().begin(), reader->foldersUrls().end());
        EXPECT_EQ(relativePaths(folders, c.root), c.folders);
        EXPECT_EQ(reader->masterIds().size(), c.files.size());
        const std::string told = joinedIssues(*reader);
        for (const auto& text : c.told)
            EXPECT_NE(told.find(text), std::string::npos) << text << "\n" << told;
    }

    // The walk itself passes over a database's side files with it.
    RecursiveFoldersScanner scanner(converted);
    scanner.scan();
    std::vector<std::string> walked;
    for (const auto& file : scanner.files)
        walked.push_back(file.string());
    EXPECT_EQ(relativePaths(walked, converted), (std::set<std::string>{"Kept.jpg"}));
}

TEST(FolderReadersLeftovers, TheTakeoutReaderPassesOverWhatAnUnfinishedConversionLeft) {
    TemporaryFolder folder;
    testing::GeneratedTakeout layout;
    layout.photos = 40;
    layout.albums = 2;
    layout.photosPerAlbum = 5;
    const fs::path photos = testing::writeGeneratedTakeout(folder.path(), layout) / "Google Photos";
    const auto reference = GooglePhotoCatalogHelper::make(photos.string(), {});
    ASSERT_TRUE(reference && reference->Load());
    ASSERT_EQ(reference->masterIds().size(), 40u);

    // A folder a killed run made among the year folders, a stamped album, a copy a marker lists.
    folder.makeFile("Takeout/Google Photos/Export/IMG_900.jpg");
    folder.makeFile("Takeout/Google Photos/Export/IMG_900.jpg.json",
                    R"({"title":"IMG_900.jpg","photoTakenTime":{"timestamp":"1"}})");
    writeMarker(photos, {{"R1", PlaceKind::folder, "Export"}});
    stampUnfinished(photos / "Album 1");
    folder.makeFile("Takeout/Google Photos/Photos from 2000/IMG_901.jpg");
    writeMarker(photos / "Photos from 2000", {{"R2", PlaceKind::file, "IMG_901.jpg"}});

    auto reader = GooglePhotoCatalogHelper::make(photos.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    EXPECT_EQ(reader->masterIds(), reference->masterIds());
    ASSERT_EQ(reader->albums().size(), 1u);
    EXPECT_EQ(reader->albums().front()->name(), "Album 0");
    const std::string told = joinedIssues(*reader);
    for (const fs::path& passed :
         {photos / "Export", photos / "Album 1", photos / "Photos from 2000" / "IMG_901.jpg"})
        EXPECT_NE(told.find("'" + passed.string() + "' is what a conversion that did not finish left"),
                  std::string::npos)
            << passed << "\n"
            << told;
}

// A killed export leaves a stamp in every folder it made: the folders of one run are one row,
// however many they are, in both folder readers; another run's are a row of their own.
TEST(FolderReadersLeftovers, TheStampedFoldersOfOneRunAreOneRow) {
    TemporaryFolder folder;
    const fs::path photos = folder.makeDirectory("Google Photos");
    folder.makeFile("Google Photos/Photos from 2020/IMG_1.jpg");
    folder.makeFile("Google Photos/Photos from 2020/IMG_1.jpg.json",
                    R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})");
    for (int made = 0; made < 300; ++made) {
        const std::string name = "Google Photos/Export " + std::to_string(1000 + made);
        folder.makeFile(name + "/IMG_" + std::to_string(made) + ".jpg");
        stampUnfinished(photos / ("Export " + std::to_string(1000 + made)), "R9");
    }
    for (int made = 0; made < 2; ++made) {
        folder.makeFile("Google Photos/Other " + std::to_string(made) + "/IMG.jpg");
        stampUnfinished(photos / ("Other " + std::to_string(made)), "R7");
    }
    const std::vector<std::shared_ptr<FSCatalogHelper>> readers = {
        FinderCatalogHelper::make(photos.string(), {}), GooglePhotoCatalogHelper::make(photos.string(), {})};
    for (const auto& reader : readers) {
        ASSERT_TRUE(reader && reader->Load(CatalogLoadingHint::standard));
        SCOPED_TRACE(reader->getCatalogType() == CatalogType::FileSystem ? "plain folder" : "takeout");
        EXPECT_EQ(reader->masterIds().size(), 1u);
        std::vector<CatalogReadIssue> issues;
        for (const auto& issue : reader->readIssues())
            if (issue.description.find("did not finish") != std::string::npos)
                issues.push_back(issue);
        ASSERT_EQ(issues.size(), 2u) << joinedIssues(*reader);
        EXPECT_NE(issues[0].description.find("300 places that a conversion that did not finish left are not "
                                             "read, the first of them '" +
                                             (photos / "Export 1000").string() +
                                             "': the stamps of the folders it made say so"),
                  std::string::npos)
            << issues[0].description;
        EXPECT_NE(
            issues[1].description.find("2 places that a conversion that did not finish left are not read, "
                                       "the first of them '" +
                                       (photos / "Other 0").string() + "'"),
            std::string::npos)
            << issues[1].description;
    }
}

// A plain folder holding a takeout's side files and album files says that it does not read them;
// one without says nothing.
TEST(FolderReadersLeftovers, APlainFolderWithATakeoutsSideFilesSaysTheyAreNotRead) {
    TemporaryFolder folder;
    testing::GeneratedTakeout layout;
    layout.photos = 30;
    layout.albums = 2;
    layout.photosPerAlbum = 5;
    layout.browserPage = false;
    // Beside a renamed photos folder, newer takeouts' supplemental names, and a file that only ends in
    // ".json".
    const fs::path takeout = testing::writeGeneratedTakeout(folder.path() / "Downloads", layout);
    fs::rename(takeout / "Google Photos", takeout / "My photos");
    folder.makeFile("Downloads/Takeout/My photos/Trip/IMG_X.HEIC");
    folder.makeFile("Downloads/Takeout/My photos/Trip/IMG_X.HEIC.supplemental-metadata(1).json");
    folder.makeFile("Downloads/Takeout/My photos/Trip/IMG_Y.jpg.suppl.json");
    folder.makeFile("Downloads/Takeout/My photos/Trip/settings.json");
    const auto reader = FinderCatalogHelper::make((folder.path() / "Downloads").string(), {});
    ASSERT_TRUE(reader && reader->Load());
    EXPECT_EQ(reader->masterIds().size(), 30u + 10u + 1u) << "the album copies are photos of their own";
    const auto issues = reader->readIssues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_NE(issues[0].description.find("the 42 side files and 2 album files of a Google Photos takeout it "
                                         "holds are not read"),
              std::string::npos)
        << issues[0].description;

    const fs::path trip = folder.path() / "Downloads" / "Takeout" / "My photos" / "Trip";
    fs::remove(trip / "IMG_X.HEIC.supplemental-metadata(1).json");
    fs::remove(trip / "IMG_Y.jpg.suppl.json");
    const auto plain = FinderCatalogHelper::make(trip.string(), {});
    ASSERT_TRUE(plain && plain->Load());
    EXPECT_TRUE(plain->readIssues().empty()) << plain->readIssues().front().description;
}

} // namespace
} // namespace quor
