/*
 * Checks writeReplacing against real files in a TestFolder made anew for each case. One test
 * follows a write that succeeds, the other runs a table of set-ups that make the write fail, and
 * both then compare the folder's listing and the contents read back from disk.
 */
#include "catalog-library/Catalogs/Conversion/Export/ReplacingWrite.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ReplacingWrite, TheNewContentsReplaceTheOldAndNothingIsLeftBeside) {
    TestFolder folder;
    // The old text is longer than "new", so writing over it in place without truncating would
    // leave a tail that the comparison shows.
    const fs::path file = folder.makeFile("hand-off.txt", "what was there before, and longer");
    writeReplacing(file, folder.file(".hand-off.txt.new"), "new", S_IRUSR | S_IWUSR);
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"hand-off.txt"});
    // The mask drops the set-user, set-group and sticky bits, which do not belong to the
    // comparison.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A failure names the file it could not make or write, with the system's reason, and leaves the old
// file as it was and no temporary file behind.
TEST(ReplacingWrite, AFailureLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* name;
        // Sets the folder up; answers the path to write.
        std::function<fs::path(const TestFolder&)> setUp;
        const char* message;
        std::vector<std::string> leftNames;
        // A file the failure leaves as it was, and its contents.
        const char* kept;
        const char* keptContents;
    };
    const std::vector<Case> cases = {
        {"the temporary name is taken",
         [](const TestFolder& folder) {
             // This occupies the very path passed below as the temporary one, so "taken" is
             // expected to outlive the failure.
             folder.makeFile("taken", "someone else's");
             return folder.makeFile("file", "old");
         },
         "cannot create \"",
         {"file", "taken"},
         "file",
         "old"},
        {"the name is a folder that holds something",
         [](const TestFolder& folder) {
             // A folder that is not empty cannot be replaced by a file. Here "taken" is free at
             // first, so its absence from the listing shows the cleanup.
             folder.makeFile("file/inside", "kept");
             return folder.file("file");
         },
         "cannot write \"",
         {"file"},
         "file/inside",
         "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const fs::path path = c.setUp(folder);
        try {
            writeReplacing(path, folder.file("taken"), "new", S_IRUSR | S_IWUSR);
            ADD_FAILURE() << "no failure";
        } catch (const std::system_error& failure) {
            const std::string what = failure.what();
            // Searching backwards from position 0 can match at the start alone, so this tests for
            // a prefix.
            EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
            EXPECT_NE(failure.code().value(), 0);
        }
        EXPECT_EQ(folder.fileNames(), c.leftNames);
        EXPECT_EQ(contents(folder.file(c.kept)), c.keptContents);
    }
}

} // namespace
} // namespace quor
