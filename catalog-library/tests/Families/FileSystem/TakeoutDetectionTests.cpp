// Which folders are takeouts, and where their reader starts: with and without the browser page, by the
// account files, the photos folder alone, one part of a split archive, an account in another language,
// and plain folders that only look alike, a photographer's own "Google Photos" among them. The
// factory names each folder's kind as the detector does.

#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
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

} // namespace
} // namespace quor
