// Which folders are takeouts, and where their reader starts: with and without the browser page, by the
// account files, the photos folder alone, one part of a split archive, and plain folders that only
// look alike. The factory names each folder's kind as the detector does.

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

TEST(TakeoutDetection, TellsTakeoutsAndTheirRootsFromPlainFolders) {
    TemporaryFolder folder;
    const auto photoWithSideFile = [&](const std::string& at) {
        folder.makeFile(at + "/IMG_1.jpg");
        folder.makeFile(at + "/IMG_1.jpg.json", R"({"title":"IMG_1.jpg"})");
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
    // The photos folder kept alone.
    photoWithSideFile("backup/Google Photos/Photos from 2019");
    // Plain folders: photos without side files, a side file where no album or year folder holds it, a
    // side-file name that is a folder, one in a hidden folder, and the photos folder in another case.
    folder.makeFile("plain/Trip/IMG_1.jpg");
    folder.makeFile("bare/Takeout/Google Photos/Trip/IMG_1.jpg");
    folder.makeFile("loose/Takeout/Google Photos/IMG_1.jpg.json", "{}");
    folder.makeDirectory("folderNamed/Takeout/Google Photos/Trip/IMG_1.jpg.json");
    folder.makeFile("hidden/Takeout/Google Photos/.Trip/IMG_1.jpg.json", "{}");
    photoWithSideFile("lower/Takeout/google photos/Trip");
    // Not under the archive's own name: a folder of the user's holding a takeout's photos folder.
    photoWithSideFile("Pictures/Google Photos/Photos from 2020");
    folder.makeFile("Pictures/Trip/IMG_2.jpg");

    struct Case {
        std::string path;
        bool takeout;
        std::optional<std::string> root; // relative to the test's folder
    };
    const std::vector<Case> cases = {
        {"whole/Takeout", true, "whole/Takeout/Google Photos"},
        {"whole", true, "whole/Takeout/Google Photos"},
        {"whole/Takeout/Google Photos", true, std::nullopt},
        {"kept/Takeout", true, "kept/Takeout/Google Photos"},
        {"kept", true, "kept/Takeout/Google Photos"},
        {"kept/Takeout/Google Photos", true, std::nullopt},
        {"albums/Takeout", true, "albums/Takeout/Google Photos"},
        {"account/Takeout", true, "account/Takeout/Google Photos"},
        {"account/Takeout/Google Photos", true, "account/Takeout/Google Photos"},
        {"exported", true, "exported"},
        {"half", false, std::nullopt},
        {"takeout-20240101T000000Z-002", true, "takeout-20240101T000000Z-002/Takeout/Google Photos"},
        {"takeout-20240101T000000Z-002/Takeout", true, "takeout-20240101T000000Z-002/Takeout/Google Photos"},
        {"backup/Google Photos", true, std::nullopt},
        {"backup", false, std::nullopt},
        {"plain", false, std::nullopt},
        {"bare/Takeout", false, std::nullopt},
        {"bare", false, std::nullopt},
        {"loose/Takeout", false, std::nullopt},
        {"folderNamed/Takeout", false, std::nullopt},
        {"hidden/Takeout", false, std::nullopt},
        {"lower/Takeout", false, std::nullopt},
        {"Pictures", false, std::nullopt},
        {"missing", false, std::nullopt},
        {"plain/Trip/IMG_1.jpg", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = folder.path() / c.path;
        const auto detection = FSCatalogHelperDetector::detect(path.string());
        EXPECT_EQ(detection.isTakeout, c.takeout);
        EXPECT_EQ(detection.root, c.root ? std::optional((folder.path() / *c.root).string()) : std::nullopt);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            EXPECT_EQ(CatalogHelperFactory::getCatalogType(path.string()),
                      c.takeout ? CatalogType::GooglePhotos : CatalogType::FileSystem);
        }
    }
}

} // namespace
} // namespace quor
