// A file a catalog names is found as the Mac that wrote the catalog finds it: the exact name first,
// else the one entry of each folder on the way equal to it under normal form and case folding; none
// for two such entries or none, and nothing below what a test's look-up hides.

#include "catalog-library/Catalogs/Model/FoundFiles.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

TEST(FoundFiles, ANameIsFoundInAnyCaseAndNormalFormOnlyWhereOneEntryIsIt) {
    TemporaryFolder folder;
    // As the disk holds them: names decomposed ("e" and a combining accent), in other cases.
    folder.makeFile("Pictures/IMG_1.JPG", "exact");
    folder.makeFile("Pictures/_max7674.nef", "lower");
    folder.makeFile("Pictures/Cafe\xCC\x81.jpg", "decomposed");
    folder.makeFile("Pictures/Fe\xCC\x82te/IMG_2.JPG", "in a decomposed folder");
    folder.makeFile("Pictures/STRASSE/Stra\xC3\x9F"
                    "e.JPG",
                    "folded");
    folder.makeFile("Pictures/img_3.jpg", "one of two");
    folder.makeFile("Pictures/Img_3.jpg", "two of two");
    folder.makeDirectory("Pictures/Folder.jpg");

    struct Case {
        std::string asked;                // below the test's folder
        std::optional<std::string> found; // below the test's folder; none: not found
    };
    const std::vector<Case> cases = {
        {"Pictures/IMG_1.JPG", "Pictures/IMG_1.JPG"},
        {"Pictures/_MAX7674.NEF", "Pictures/_max7674.nef"},
        {"Pictures/Caf\xC3\xA9.jpg", "Pictures/Cafe\xCC\x81.jpg"},
        {"Pictures/CAF\xC3\x89.JPG", "Pictures/Cafe\xCC\x81.jpg"},
        {"Pictures/F\xC3\xAAte/IMG_2.JPG", "Pictures/Fe\xCC\x82te/IMG_2.JPG"},
        {"pictures/f\xC3\xAAte/img_2.jpg", "Pictures/Fe\xCC\x82te/IMG_2.JPG"},
        // The folder by its case; "ß" is not "SS" to a Mac or a disk's up-case table: another name.
        {"Pictures/strasse/Stra\xC3\x9F"
         "e.jpg",
         "Pictures/STRASSE/Stra\xC3\x9F"
         "e.JPG"},
        {"Pictures/STRASSE/STRASSE.jpg", std::nullopt},
        // Two entries are the name: neither is taken for it.
        {"Pictures/IMG_3.JPG", std::nullopt},
        {"Pictures/IMG_4.JPG", std::nullopt},
        {"Pictures/folder.JPG", std::nullopt},
        {"Missing/IMG_1.JPG", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const auto found = found_files::regularFile(folder.path() / c.asked);
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->path, folder.path() / *c.found);
        EXPECT_EQ(found->underAnotherForm, *c.found != c.asked);
    }
    const auto foundFolder = found_files::folder(folder.path() / "PICTURES" / "F\xC3\xAAte");
    ASSERT_TRUE(foundFolder);
    EXPECT_EQ(foundFolder->path, folder.path() / "Pictures" / "Fe\xCC\x82te");

    // A name given since the folder was listed is found too.
    folder.makeFile("Pictures/late.jpg", "late");
    const auto late = found_files::regularFile(folder.path() / "Pictures" / "LATE.JPG");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->path, folder.path() / "Pictures" / "late.jpg");

    // What a test's look-up hides is not there under any name.
    testing::FakeFileLookup hidden({(folder.path() / "Pictures").string()});
    ScopedFileLookup installed(hidden);
    EXPECT_FALSE(found_files::regularFile(folder.path() / "Pictures" / "_MAX7674.NEF"));
    EXPECT_FALSE(found_files::regularFile(folder.path() / "pictures" / "_max7674.nef"));
}

} // namespace
} // namespace quor
