/*
 * Checks a fake file look-up against a real temporary folder, then the process-wide slot it can be
 * installed in. The first test asks the fake directly and installs nothing. The second goes
 * through FileLookup::current(), nesting two scopes and comparing addresses to see which look-up
 * answers.
 */
#include "platform/PathMapping/FileLookup.h"
#include "platform/tests/FakeFileLookup.h"

#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace quor;
using quor::testing::FakeFileLookup;

namespace fs = std::filesystem;

// A made-up machine hides what lies below its folders, by whole components, and leaves the rest to
// the file system, links followed.
TEST(FileLookup, AMadeUpMachineHidesItsFoldersAndLeavesTheRestToTheFileSystem) {
    quor::testing::TemporaryFolder folder("file-lookup");
    folder.makeFile("hidden/a.jpg", "four");
    folder.makeFile("hiddenToo/a.jpg", "four");
    folder.makeFile("shown/a.jpg", "four");
    fs::create_symlink(folder.file("shown/a.jpg"), folder.file("shown/link.jpg"));
    // The target is never made, so the link itself exists while all three questions about it
    // answer no: presence is that of the target.
    fs::create_symlink(folder.file("shown/gone.jpg"), folder.file("shown/dangling.jpg"));
    const FakeFileLookup lookup({folder.file("hidden").string()});

    struct Case {
        const char* path;
        bool file;
        bool folder;
        bool present;
    };
    // "hidden/../shown/a.jpg" starts with the hidden folder yet ends outside it, so it must be
    // found; "hiddenToo" shares only leading characters with "hidden".
    const Case cases[] = {
        {"hidden", false, false, false},
        {"hidden/a.jpg", false, false, false},
        {"hidden/../shown/a.jpg", true, false, true},
        {"hiddenToo/a.jpg", true, false, true},
        {"shown", false, true, true},
        {"shown/a.jpg", true, false, true},
        {"shown/link.jpg", true, false, true},
        {"shown/dangling.jpg", false, false, false},
        {"shown/missing.jpg", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = folder.file(c.path);
        EXPECT_EQ(lookup.isRegularFile(path), c.file);
        EXPECT_EQ(lookup.isFolder(path), c.folder);
        EXPECT_EQ(lookup.isPresent(path), c.present);
        // Four is the length of the text "four" in each file made above; a folder, though present,
        // gives no size.
        EXPECT_EQ(lookup.fileSize(path), c.file ? std::optional<std::uintmax_t>(4) : std::nullopt);
    }
}

// A test's look-up answers for the whole process while its scope lives; the one before answers again
// when it ends, so that no test leaves its made-up machine to the next.
TEST(FileLookup, AnInstalledLookUpAnswersUntilItsScopeEnds) {
    quor::testing::TemporaryFolder folder("file-lookup");
    const fs::path file = folder.makeFile("a.jpg");
    const FileLookup* system = &FileLookup::current();
    EXPECT_FALSE(FileLookup::isReplaced());
    EXPECT_TRUE(FileLookup::current().isRegularFile(file));
    {
        // Declared before its scope, so it is destroyed after it and outlives its time as the
        // current look-up.
        const FakeFileLookup outer({folder.path().string()});
        const ScopedFileLookup outerScope(outer);
        EXPECT_TRUE(FileLookup::isReplaced());
        EXPECT_EQ(&FileLookup::current(), &outer);
        EXPECT_FALSE(FileLookup::current().isRegularFile(file));
        {
            // The file is hidden by outer but not by inner, so finding it shows that the innermost
            // look-up answers alone, without adding outer's hidden folders.
            const FakeFileLookup inner({"/nowhere"});
            const ScopedFileLookup innerScope(inner);
            EXPECT_EQ(&FileLookup::current(), &inner);
            EXPECT_TRUE(FileLookup::current().isRegularFile(file));
        }
        EXPECT_EQ(&FileLookup::current(), &outer);
    }
    EXPECT_FALSE(FileLookup::isReplaced());
    EXPECT_EQ(&FileLookup::current(), system);
}
