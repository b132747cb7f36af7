// A takeout split into parts, as Google Photos splits one larger than its archive size, unpacked side
// by side ("Takeout", "Takeout 2", "Takeout 3") or each into its archive's own folder
// ("takeout-…-001/Takeout", …): read whole, whichever of its folders is opened (the folder holding the
// parts, each part's "Takeout" folder, its photos folder, its archive's folder), with every photo,
// album and video of the takeout unpacked whole, once; a part missing from the archives' numbering is
// named, with what the archives' pages say it held.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoParts.h"
#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TakeoutUnpacking;
using testing::TemporaryFolder;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string sideFile(const std::string& title, const std::string& taken) {
    return R"({"title":")" + title + R"(","description":"","photoTakenTime":{"timestamp":")" + taken +
           R"(","formatted":""},"geoData":{"latitude":0.0,"longitude":0.0,"altitude":0.0,)"
           R"("latitudeSpan":0.0,"longitudeSpan":0.0}})";
}

const fs::path kSource = fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022";

// The real 2022 takeout with every file of it (3 albums, a video, RAW+JPEG pairs, edited copies), and,
// in one of its year folders, the tests' phone photo, a Pixel's motion photo (its still, its clip and
// the still's side file) and a phone's video, each with the side file Google writes for it.
fs::path wholeTakeout(const fs::path& into) {
    const auto takeout = testing::rebuildWholeTakeoutTree(kSource, into);
    const fs::path year = takeout / "Google Photos" / "Photos from 2021";
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "takeout-phone.heic", year / "IMG_0042.HEIC");
    writeFile(year / "IMG_0042.HEIC.json", sideFile("IMG_0042.HEIC", "1618174073"));
    writeFile(year / "PXL_20210411_154753054.MP.jpg", "the still of a motion photo");
    writeFile(year / "PXL_20210411_154753054.MP", "the clip of a motion photo");
    writeFile(year / "PXL_20210411_154753054.MP.jpg.json",
              sideFile("PXL_20210411_154753054.MP.jpg", "1618174074"));
    writeFile(year / "VID_20210412_101010.mp4", "a phone's video");
    writeFile(year / "VID_20210412_101010.mp4.json", sideFile("VID_20210412_101010.mp4", "1618222210"));
    return takeout;
}

// What a reader read, in terms that do not depend on which part a file lies in.
struct Read {
    std::set<std::string> masters; // identifiers
    std::set<std::string> videos;  // identifiers
    std::set<std::string> paths;   // of the masters and videos, below their part's photos folder
    std::map<std::string, std::set<std::string>> albums; // name → members
    std::map<std::string, std::optional<Date>> dates;    // version → capture date
    std::size_t keywords = 0;
    std::int64_t photoCount = 0;
    std::int64_t videoCount = 0;
    std::int64_t albumCount = 0;

    bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out) {
    *out << read.masters.size() << " masters, " << read.videos.size() << " videos, " << read.albums.size()
         << " albums:";
    for (const auto& path : read.paths)
        *out << "\n  " << path;
}

std::string belowRoot(const std::string& path, const std::vector<std::string>& roots) {
    for (const auto& root : roots)
        if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
            return path.substr(root.size() + 1);
    return "not under a root: " + path;
}

Read readOf(GooglePhotoCatalogHelper& reader) {
    Read read;
    const auto roots = reader.masterRootFolderPaths().value_or(std::vector<std::string>{});
    read.masters = reader.masterIds();
    read.videos = reader.videoIds();
    for (const auto& id : read.masters)
        read.paths.insert(belowRoot(reader.master(id)->masterPath().value_or(""), roots));
    for (const auto& id : read.videos)
        read.paths.insert(belowRoot(reader.video(id)->videoPath().value_or(""), roots));
    for (const auto& album : reader.albums()) {
        const auto members = album->versionUuids();
        read.albums[album->name()] = std::set<std::string>(members.begin(), members.end());
    }
    for (const auto& version : reader.versions(CancellationRef()))
        read.dates[version->uuid()] = version->captureDate();
    read.keywords = reader.keywordManager()->count();
    const auto info = reader.getInfo();
    read.photoCount = info.photoCount ? info.photoCount->totalMasterCount() : -1;
    read.videoCount = info.videoCount ? info.videoCount->totalVideoCount() : -1;
    read.albumCount = info.albumCount;
    return read;
}

std::shared_ptr<GooglePhotoCatalogHelper> loadedThroughTheFactory(const fs::path& opened) {
    if (CatalogHelperFactory::getCatalogType(opened.string()) != CatalogType::GooglePhotos)
        return nullptr;
    auto reader = std::dynamic_pointer_cast<GooglePhotoCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(opened.string(), {}));
    if (!reader || !reader->Load())
        return nullptr;
    return reader;
}

std::vector<std::string> descriptions(const std::vector<CatalogReadIssue>& issues) {
    std::vector<std::string> result;
    for (const auto& issue : issues)
        result.push_back(issue.description);
    return result;
}

class GoogleTakeoutParts : public ::testing::TestWithParam<TakeoutUnpacking> {
protected:
    void SetUp() override {
        whole = wholeTakeout(folder.path() / "whole");
        ASSERT_FALSE(whole.empty());
        parts = testing::splitTakeoutTree(whole, folder.path() / "split", 3, GetParam());
        // One photo and its side file in every part, as parts unpacked over each other hold them: the
        // same photo in several parts is one photo.
        for (const char* name : {"Photos from 2017/IMG_4547.jpg", "Photos from 2017/IMG_4547.jpg.json"})
            for (const auto& part : parts)
                if (!fs::exists(part / "Google Photos" / name)) {
                    fs::create_directories((part / "Google Photos" / name).parent_path());
                    fs::copy_file(whole / "Google Photos" / name, part / "Google Photos" / name);
                }
        auto reader = GooglePhotoCatalogHelper::make((whole / "Google Photos").string(), {});
        ASSERT_TRUE(reader && reader->Load());
        expected = readOf(*reader);
        wholeIssues = descriptions(reader->readIssues());
    }

    // Every folder a person may open the split takeout at.
    std::vector<fs::path> openings() const {
        std::vector<fs::path> result = {folder.path() / "split"};
        for (const auto& part : parts) {
            result.push_back(part);
            result.push_back(part / "Google Photos");
            if (GetParam() == TakeoutUnpacking::archiveFolders)
                result.push_back(part.parent_path());
        }
        return result;
    }

    TemporaryFolder folder{"takeout-parts"};
    fs::path whole;
    std::vector<fs::path> parts;
    Read expected;
    std::vector<std::string> wholeIssues;
};

TEST_P(GoogleTakeoutParts, AreReadAsTheWholeTakeoutFromEachOfTheirFolders) {
    // The parts hold the takeout between them: no part holds an album, a year folder or a photo's
    // pair of files whole.
    ASSERT_EQ(expected.albums.size(), 3u);
    ASSERT_EQ(expected.videos.size(), 3u); // Jellyfish.mov, the motion clip, the phone's video
    ASSERT_TRUE(fs::exists(parts[0] / "Google Photos" / "Adelaide"));
    ASSERT_TRUE(fs::exists(parts[1] / "Google Photos" / "Adelaide"));
    EXPECT_TRUE(wholeIssues.empty()) << ::testing::PrintToString(wholeIssues);
    std::vector<std::string> roots;
    for (const auto& part : parts)
        roots.push_back((part / "Google Photos").string());
    for (const auto& opened : openings()) {
        SCOPED_TRACE(opened.string());
        const auto detection = FSCatalogHelperDetector::detect(opened.string());
        EXPECT_TRUE(detection.isTakeout);
        EXPECT_EQ(detection.root, roots.front());
        const auto reader = loadedThroughTheFactory(opened);
        ASSERT_TRUE(reader);
        // The catalog is the first part's, however it was reached; each part is one of its roots.
        EXPECT_EQ(reader->catalogURL(), parts[0] / "Google Photos");
        EXPECT_EQ(reader->masterRootFolderPaths(), roots);
        EXPECT_EQ(reader->videoRootFolderPaths(), roots);
        EXPECT_EQ(readOf(*reader), expected);
        // Every side file found its photo, in whichever part each lies.
        EXPECT_EQ(descriptions(reader->readIssues()), wholeIssues);
    }
}

TEST_P(GoogleTakeoutParts, AMissingPartIsNamedWithWhatItHeld) {
    // What the archives' pages list that lay in the second part only: its media files of the listing
    // that no other part holds.
    std::set<std::string> listed;
    {
        std::ifstream list(kSource / "takeout-tree.tsv");
        std::string line;
        while (std::getline(list, line))
            listed.insert(line.substr(line.find('\t') + 1));
    }
    std::size_t held = 0;
    std::string first;
    const fs::path secondPhotos = parts[1] / "Google Photos";
    std::set<std::string> media;
    for (const auto& entry : fs::recursive_directory_iterator(secondPhotos)) {
        const auto relative = entry.path().lexically_relative(parts[1]).string();
        const auto below = entry.path().lexically_relative(secondPhotos);
        if (entry.is_regular_file() && isFSMediaFile(entry.path().string()) &&
            listed.count("Takeout/" + relative) && !fs::exists(parts[0] / "Google Photos" / below) &&
            !fs::exists(parts[2] / "Google Photos" / below))
            media.insert(below.string());
    }
    held = media.size();
    ASSERT_GT(held, 0u);
    fs::remove_all(GetParam() == TakeoutUnpacking::archiveFolders ? parts[1].parent_path() : parts[1]);
    const std::string missing = GetParam() == TakeoutUnpacking::archiveFolders
                                    ? "'takeout-20240102T030405Z-002' is not here beside "
                                      "'takeout-20240102T030405Z-001' and 'takeout-20240102T030405Z-003'"
                                    : "'Takeout 2' is not here beside 'Takeout' and 'Takeout 3'";
    for (const auto& opened : {folder.path() / "split", parts[2], parts[0] / "Google Photos"}) {
        SCOPED_TRACE(opened.string());
        const auto reader = loadedThroughTheFactory(opened);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->catalogURL(), parts[0] / "Google Photos");
        const auto told = descriptions(reader->readIssues());
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front().rfind("The takeout is split into several archives, and " + missing +
                                         ": what it held is not read. The archives' pages list " +
                                         std::to_string(held) +
                                         " photos and videos that no part here holds, "
                                         "the first of them '",
                                     0),
                  0u)
            << told.front();
        EXPECT_NE(told.front().find("the first of them '" + *media.begin() + "'."), std::string::npos)
            << told.front();
        EXPECT_EQ(reader->masterRootFolderPaths(),
                  (std::vector<std::string>{(parts[0] / "Google Photos").string(),
                                            (parts[2] / "Google Photos").string()}));
    }
}

INSTANTIATE_TEST_SUITE_P(Unpackings, GoogleTakeoutParts,
                         ::testing::Values(TakeoutUnpacking::sideBySide, TakeoutUnpacking::archiveFolders),
                         [](const auto& info) {
                             return info.param == TakeoutUnpacking::sideBySide ? "SideBySide"
                                                                               : "ArchiveFolders";
                         });

// The parts a folder's name and the folders beside it tell, and the names of the missing ones.
TEST(GoogleTakeoutPartNames, TellPartsAndTheGapsOfTheirNumbering) {
    using namespace google_takeout_parts;
    EXPECT_EQ(takeoutFolderNumber("Takeout"), 1u);
    EXPECT_EQ(takeoutFolderNumber("Takeout 2"), 2u);
    EXPECT_EQ(takeoutFolderNumber("Takeout 12"), 12u);
    for (const char* name : {"Takeout 1", "Takeout 02", "takeout", "Takeout2", "Takeout 2 copy", "Takeouts"})
        EXPECT_FALSE(takeoutFolderNumber(name)) << name;
    EXPECT_EQ(archiveFolderNumber("takeout-20240102T030405Z-003"),
              std::make_pair(std::string("takeout-20240102T030405Z-"), 3u));
    EXPECT_EQ(archiveFolderNumber("takeout-20240524T152021Z-1-001"),
              std::make_pair(std::string("takeout-20240524T152021Z-1-"), 1u));
    for (const char* name :
         {"takeout-20240102T030405Z", "takeout-20240102T030405Z-000", "Takeout-x-001", "takeout--001x"})
        EXPECT_FALSE(archiveFolderNumber(name)) << name;

    TemporaryFolder folder;
    for (const char* part :
         {"mac/Takeout", "mac/Takeout 3", "mac/Takeout 4", "mac/Takeout copy",
          "zip/takeout-20240102T030405Z-002/Takeout", "zip/takeout-20240102T030405Z-004/Takeout",
          "zip/takeout-20230101T000000Z-003/Takeout", "zip/takeout-20240102T030405Z-005/Other"})
        folder.makeDirectory(part);
    const auto names = [](const ArchiveParts& parts) {
        std::vector<std::string> result;
        for (const auto& part : parts.present)
            result.push_back(part.name + "#" + std::to_string(part.number));
        return result;
    };
    const auto mac = partsBeside((folder.path() / "mac" / "Takeout 3").string());
    EXPECT_EQ(names(mac), (std::vector<std::string>{"Takeout#1", "Takeout 3#3", "Takeout 4#4"}));
    EXPECT_EQ(mac.missing, std::vector<std::string>{"Takeout 2"});
    // Another export's archive, and an archive's folder without its "Takeout", are no parts.
    const auto zip =
        partsBeside((folder.path() / "zip" / "takeout-20240102T030405Z-004" / "Takeout").string());
    EXPECT_EQ(names(zip),
              (std::vector<std::string>{"takeout-20240102T030405Z-002#2", "takeout-20240102T030405Z-004#4"}));
    EXPECT_EQ(zip.missing,
              (std::vector<std::string>{"takeout-20240102T030405Z-001", "takeout-20240102T030405Z-003"}));
    // A folder of another name is a part alone.
    const auto alone = partsBeside((folder.path() / "mac" / "Takeout copy").string());
    EXPECT_EQ(names(alone), std::vector<std::string>{"Takeout copy#1"});
    EXPECT_TRUE(alone.missing.empty());
}

// The files an archive's page lists in its photos folder: the real 2022 page, each of its files.
TEST(GoogleTakeoutPartNames, AnArchivesPageListsTheFilesOfItsPhotosFolder) {
    const fs::path page = kSource / "Takeout" / "archive_browser.html";
    const auto listed = google_takeout_parts::pageFiles(page.string(), 64u << 20);
    std::set<std::string> expected;
    std::ifstream list(kSource / "takeout-tree.tsv");
    std::string line;
    const std::string photos = "Takeout/Google Photos/";
    while (std::getline(list, line)) {
        const auto path = line.substr(line.find('\t') + 1);
        if (path.rfind(photos, 0) == 0)
            expected.insert(path.substr(photos.size()));
    }
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size());
    // A page cut short lists what it holds; no page lists nothing.
    EXPECT_LT(google_takeout_parts::pageFiles(page.string(), 105'000).size(), listed.size());
    EXPECT_TRUE(google_takeout_parts::pageFiles("/no/such/page.html", 4096).empty());
}

} // namespace
} // namespace quor
