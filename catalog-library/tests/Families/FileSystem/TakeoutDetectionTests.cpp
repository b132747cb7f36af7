// Which folders are takeouts, and where their reader starts: with and without the browser page, by the
// account files, the photos folder alone, the parts of a split archive (the first part's photos
// folder, whichever is opened), an account in another language, and plain folders that only look
// alike, a photographer's own "Google Photos" and trees holding a takeout's file among them. The
// factory names each folder's kind as the detector does.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/RecursiveFoldersScanner.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

TEST(TakeoutDetection, TellsTakeoutsAndTheirRootsFromPlainFoldersByWhatTheyHold) {
    TemporaryFolder folder;
    const auto photoWithSideFile = [&](const std::string& at) {
        folder.makeFile(at + "/IMG_1.jpg");
        folder.makeFile(at + "/IMG_1.jpg.json",
                        R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1618174073"}})");
    };
    // The whole archive, unpacked.
    photoWithSideFile("whole/Takeout/Google Photos/Photos from 2020");
    folder.makeFile("whole/Takeout/archive_browser.html", "<html/>");
    // The same without its browser page.
    photoWithSideFile("kept/Takeout/Google Photos/Photos from 2020");
    // Albums only, known by their album files.
    folder.makeFile("albums/Takeout/Google Photos/Trip/metadata.json", R"({"title":"Trip","access":"x"})");
    // The account files: in the photos folder (older takeouts), or in any folder.
    folder.makeFile("account/Takeout/Google Photos/print-subscriptions.json", "[]");
    folder.makeFile("account/Takeout/Google Photos/shared_album_comments.json", "[]");
    folder.makeFile("exported/print-subscriptions.json", "[]");
    folder.makeFile("exported/shared_album_comments.json", "[]");
    folder.makeFile("half/print-subscriptions.json", "[]");
    // A later part of a split archive: no browser page, unpacked into a folder of its own.
    photoWithSideFile("takeout-20240101T000000Z-002/Takeout/Google Photos/Photos from 2021");
    // An account in German, with the archive's other products beside its photos folder.
    photoWithSideFile("de/Takeout/Google Fotos/Fotos von 2019");
    folder.makeFile("de/Takeout/YouTube und YouTube Music/Verlauf/Wiedergabeverlauf.json", "[]");
    folder.makeFile("de/Takeout/archive_browser.html", "<html/>");
    // The photos folder kept alone, and its parent, which holds nothing else a reader takes.
    photoWithSideFile("backup/Google Photos/Photos from 2019");
    folder.makeFile("backup/notes.txt", "from my old phone");
    photoWithSideFile("lower/Takeout/google photos/Trip");
    // Plain folders: photos without side files, a side file where no album or year folder holds it, a
    // side-file name that is a folder, one in a hidden folder, another program's "<name>.json" files.
    folder.makeFile("plain/Trip/IMG_1.jpg");
    folder.makeFile("bare/Takeout/Google Photos/Trip/IMG_1.jpg");
    folder.makeFile("loose/Takeout/Google Photos/IMG_1.jpg.json",
                    R"({"title":"IMG_1.jpg","photoTakenTime":{}})");
    folder.makeDirectory("folderNamed/Takeout/Google Photos/Trip/IMG_1.jpg.json");
    folder.makeFile("hidden/Takeout/Google Photos/.Trip/IMG_1.jpg.json",
                    R"({"title":"x","photoTakenTime":{}})");
    folder.makeFile("tagged/Holiday/IMG_1.jpg");
    folder.makeFile("tagged/Holiday/IMG_1.jpg.json", R"({"faces":[],"stars":4})");
    // A photographer's own "Google Photos": photos saved from the web site at its top and three
    // folders down, no side files; alone in its parent.
    folder.makeFile("mine/Google Photos/IMG_2.jpg");
    folder.makeFile("mine/Google Photos/2019/Summer/Beach/IMG_3.jpg");
    // Not under the archive's own name: a folder of the user's holding a takeout's photos folder.
    photoWithSideFile("Pictures/Google Photos/Photos from 2020");
    folder.makeFile("Pictures/Trip/IMG_2.jpg");
    // A downloads folder holding an unpacked takeout and photos of its own: a plain folder, every photo
    // of it read (the application opens the takeout within when asked to).
    photoWithSideFile("Downloads/Takeout/Google Photos/Photos from 2020");
    folder.makeFile("Downloads/IMG_3.jpg");
    // A photographer's tree holding one side file, no photo at its top: one folder of two holds
    // takeout files.
    photoWithSideFile("tree/2020");
    folder.makeFile("tree/2019/Summer/IMG_4.jpg");
    // A split archive: its second part's photos folder holds photos whose side files lie in the
    // first; the parts side by side, or each in its archive's folder, opened at any of them.
    photoWithSideFile("mac/Takeout/Google Photos/Photos from 2020");
    folder.makeFile("mac/Takeout 2/Google Photos/Photos from 2020/IMG_2.jpg");
    folder.makeFile("mac/takeout-20240101T000000Z-001.zip");
    photoWithSideFile("zip/takeout-20240101T000000Z-001/Takeout/Google Photos/Photos from 2020");
    folder.makeFile("zip/takeout-20240101T000000Z-002/Takeout/Google Photos/Photos from 2020/IMG_2.jpg");
    // Two exports' archives side by side are not one takeout's parts.
    photoWithSideFile("exports/takeout-20230101T000000Z-001/Takeout/Google Photos/Photos from 2020");
    photoWithSideFile("exports/takeout-20240101T000000Z-001/Takeout/Google Photos/Photos from 2021");

    struct Case {
        std::string path;
        std::optional<std::string> root; // relative to the test's folder; none: not a takeout
    };
    const std::vector<Case> cases = {
        {"whole/Takeout", "whole/Takeout/Google Photos"},
        {"whole", "whole/Takeout/Google Photos"},
        {"whole/Takeout/Google Photos", "whole/Takeout/Google Photos"},
        {"kept/Takeout", "kept/Takeout/Google Photos"},
        {"kept", "kept/Takeout/Google Photos"},
        {"kept/Takeout/Google Photos", "kept/Takeout/Google Photos"},
        {"albums/Takeout", "albums/Takeout/Google Photos"},
        {"account/Takeout", "account/Takeout/Google Photos"},
        {"account/Takeout/Google Photos", "account/Takeout/Google Photos"},
        {"exported", "exported"},
        {"half", std::nullopt},
        {"takeout-20240101T000000Z-002", "takeout-20240101T000000Z-002/Takeout/Google Photos"},
        {"takeout-20240101T000000Z-002/Takeout", "takeout-20240101T000000Z-002/Takeout/Google Photos"},
        {"de", "de/Takeout/Google Fotos"},
        {"de/Takeout", "de/Takeout/Google Fotos"},
        {"de/Takeout/Google Fotos", "de/Takeout/Google Fotos"},
        {"backup/Google Photos", "backup/Google Photos"},
        {"backup", "backup/Google Photos"},
        {"lower/Takeout", "lower/Takeout/google photos"},
        {"plain", std::nullopt},
        {"bare/Takeout", std::nullopt},
        {"bare", std::nullopt},
        {"loose/Takeout", std::nullopt},
        {"folderNamed/Takeout", std::nullopt},
        {"hidden/Takeout", std::nullopt},
        {"tagged", std::nullopt},
        {"mine/Google Photos", std::nullopt},
        {"mine", std::nullopt},
        {"Pictures", std::nullopt},
        {"Downloads", std::nullopt},
        {"Downloads/Takeout", "Downloads/Takeout/Google Photos"},
        {"tree", std::nullopt},
        {"mac", "mac/Takeout/Google Photos"},
        {"mac/Takeout", "mac/Takeout/Google Photos"},
        {"mac/Takeout 2", "mac/Takeout/Google Photos"},
        {"mac/Takeout 2/Google Photos", "mac/Takeout/Google Photos"},
        {"zip", "zip/takeout-20240101T000000Z-001/Takeout/Google Photos"},
        {"zip/takeout-20240101T000000Z-002", "zip/takeout-20240101T000000Z-001/Takeout/Google Photos"},
        {"zip/takeout-20240101T000000Z-002/Takeout",
         "zip/takeout-20240101T000000Z-001/Takeout/Google Photos"},
        {"zip/takeout-20240101T000000Z-002/Takeout/Google Photos",
         "zip/takeout-20240101T000000Z-001/Takeout/Google Photos"},
        {"exports", std::nullopt},
        {"exports/takeout-20240101T000000Z-001",
         "exports/takeout-20240101T000000Z-001/Takeout/Google Photos"},
        {"missing", std::nullopt},
        {"plain/Trip/IMG_1.jpg", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = folder.path() / c.path;
        const auto detection = FSCatalogHelperDetector::detect(path.string());
        EXPECT_EQ(detection.isTakeout, c.root.has_value());
        EXPECT_EQ(detection.root, c.root ? std::optional((folder.path() / *c.root).string()) : std::nullopt);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            EXPECT_EQ(CatalogHelperFactory::getCatalogType(path.string()),
                      c.root ? CatalogType::GooglePhotos : CatalogType::FileSystem);
        }
    }
}

// A photographer's own folder named "Google Photos", of photos saved from the web site (no side
// files), at its top and down to three folders below: read through the factory as a plain folder,
// every photo of it, whether it is opened itself or at the folder holding it.
TEST(TakeoutDetection, APhotographersOwnGooglePhotosFolderIsReadWholeAsAPlainFolder) {
    TemporaryFolder folder;
    for (const char* photo :
         {"IMG_1.jpg", "IMG_2.jpg", "2019/IMG_3.jpg", "2019/IMG_4.jpg", "2019/Summer/IMG_5.jpg",
          "2019/Summer/IMG_6.jpg", "2019/Summer/Beach/IMG_7.jpg", "2019/Summer/Beach/IMG_8.jpg"})
        folder.makeFile(std::string("Saved/Google Photos/") + photo, photo);
    for (const fs::path& opened : {folder.path() / "Saved" / "Google Photos", folder.path() / "Saved"}) {
        SCOPED_TRACE(opened.string());
        ASSERT_EQ(CatalogHelperFactory::getCatalogType(opened.string()), CatalogType::FileSystem);
        const auto reader = CatalogHelperFactory::getCatalogHelper(opened.string(), {});
        ASSERT_TRUE(reader && reader->Load());
        EXPECT_EQ(reader->getCatalogType(), CatalogType::FileSystem);
        const auto masters = std::dynamic_pointer_cast<HasMasters>(reader);
        ASSERT_TRUE(masters);
        EXPECT_EQ(masters->masterIds().size(), 8u);
    }
}

// A photographer's folder of eight photos, three at its top, two in "2020" and three in
// "2019/Summer", holding one file of a takeout's beside a photo one folder down (a photo saved from
// the web site with its side file, an album's file copied over), and the same tree without the photos
// at its top: a plain folder, every photo read, and a row says the takeout's file is not read. Read by
// the takeout reader too, every photo is read, the one with the side file with its date.
TEST(TakeoutDetection, APhotographersTreeHoldingOneTakeoutFileIsReadWhole) {
    struct Case {
        const char* what;
        bool photosAtTop;
        const char* file;
        const char* text;
        const char* row;
    };
    const std::vector<Case> cases = {
        {"one side file", true, "2020/Y_0.jpg.json",
         R"({"title":"Y_0.jpg","description":"","photoTakenTime":{"timestamp":"1590000000"}})",
         "1 side file"},
        {"one album file", true, "2020/metadata.json",
         R"({"title":"Summer","description":"","access":"protected","date":{"timestamp":"1590000000"}})",
         "1 album file"},
        {"one side file, no photo at its top", false, "2020/Y_0.jpg.json",
         R"({"title":"Y_0.jpg","description":"","photoTakenTime":{"timestamp":"1590000000"}})",
         "1 side file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        const fs::path tree = folder.path() / "Library";
        std::vector<std::string> photos = {"2020/Y_0.jpg", "2020/Y_1.jpg", "2019/Summer/S_0.jpg",
                                           "2019/Summer/S_1.jpg", "2019/Summer/S_2.jpg"};
        if (c.photosAtTop)
            photos.insert(photos.end(), {"T_0.jpg", "T_1.jpg", "T_2.jpg"});
        for (const auto& photo : photos)
            folder.makeFile("Library/" + photo, "bytes of " + photo);
        folder.makeFile(std::string("Library/") + c.file, c.text);
        for (const fs::path& opened : {tree, folder.path()}) {
            SCOPED_TRACE(opened.string());
            EXPECT_FALSE(FSCatalogHelperDetector::detect(opened.string()).isTakeout);
            ASSERT_EQ(CatalogHelperFactory::getCatalogType(opened.string()), CatalogType::FileSystem);
            const auto reader = CatalogHelperFactory::getCatalogHelper(opened.string(), {});
            ASSERT_TRUE(reader && reader->Load());
            EXPECT_EQ(std::dynamic_pointer_cast<HasMasters>(reader)->masterIds().size(), photos.size());
            const auto issues = std::dynamic_pointer_cast<HasReadIssues>(reader)->readIssues();
            ASSERT_EQ(issues.size(), 1u);
            EXPECT_NE(issues.front().description.find(std::string("the ") + c.row +
                                                      " of a Google Photos takeout it holds are not read"),
                      std::string::npos)
                << issues.front().description;
        }
        const auto takeoutReader = GooglePhotoCatalogHelper::make(tree.string(), {});
        ASSERT_TRUE(takeoutReader && takeoutReader->Load());
        std::set<std::string> read;
        for (const auto& id : takeoutReader->masterIds())
            read.insert(fs::path(takeoutReader->master(id)->masterPath().value_or(""))
                            .lexically_relative(tree)
                            .string());
        EXPECT_EQ(read, std::set<std::string>(photos.begin(), photos.end()));
        EXPECT_TRUE(takeoutReader->readIssues().empty())
            << ::testing::PrintToString(takeoutReader->readIssues().front().description);
    }
}

// A tree nested deeper than folders are read: the folder not entered is named, in a plain folder and
// in a takeout, and everything above it is read.
TEST(TakeoutDetection, AFolderTooDeepToBeReadIsNamed) {
    TemporaryFolder folder;
    const fs::path root = folder.path() / "Google Photos";
    folder.makeFile("Google Photos/Photos from 2020/IMG_1.jpg", "first");
    folder.makeFile("Google Photos/Photos from 2020/IMG_1.jpg.json",
                    R"({"title":"IMG_1.jpg","description":"","photoTakenTime":{"timestamp":"1590000000"}})");
    fs::path deep = root / "Deep";
    for (std::size_t level = 1; level < RecursiveFoldersScanner::maximumDepth + 4; ++level) {
        deep /= "d";
        if (level == 10)
            folder.makeFile((deep / "IMG_10.jpg").lexically_relative(folder.path()).string(), "tenth");
    }
    fs::create_directories(deep);
    std::ofstream(deep / "IMG_deep.jpg") << "deepest";
    // The first folder not entered: the one `maximumDepth` folders below the root.
    fs::path first = root / "Deep";
    for (std::size_t level = 1; level < RecursiveFoldersScanner::maximumDepth; ++level)
        first /= "d";
    const std::string row = "The folder '" + first.string() + "' lies " +
                            std::to_string(RecursiveFoldersScanner::maximumDepth) +
                            " folders or more below '" + root.string() +
                            "', deeper than folders are read: the photos and videos in it are "
                            "not read.";
    const auto takeout = GooglePhotoCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(takeout && takeout->Load());
    EXPECT_EQ(takeout->masterIds().size(), 2u);
    EXPECT_EQ(takeout->readIssues(), std::vector<CatalogReadIssue>{{row}});
    const auto plain = FinderCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(plain && plain->Load());
    EXPECT_EQ(plain->masterIds().size(), 2u);
    const auto issues = plain->readIssues();
    EXPECT_EQ(std::count(issues.begin(), issues.end(), CatalogReadIssue{row}), 1);
}

} // namespace
} // namespace quor
