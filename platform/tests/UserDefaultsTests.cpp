/*
 * Checks a JSON-backed settings store and the atomic file replacement against real files in
 * temporary folders. A store is built on a path and read or changed, then the file, its mode and
 * its neighbours are inspected; a second store on the same path shows what really reached the
 * disk. The replacement tests look at the folder while the new file is still temporary, and again
 * after a failure. One test changes the process-wide environment and puts it back at its end.
 */
#include "platform/UserDefaults/PrivateFiles.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// Ties a fresh directory to a scope. Declared first in a test, it is destroyed last, after the
// stores that use its files.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quor-defaults-test-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated
        // copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        _path = buffer.data();
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the test program.
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    const fs::path& path() const { return _path; }
    // Sorted because directory iteration has no fixed order, and the callers compare against exact
    // lists.
    std::vector<std::string> names(const fs::path& folder) const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    fs::path _path;
};

// The mask drops the file-type bits: a regular file with st_mode 0100600 gives 0600. If stat
// fails, the zeroed struct gives 0 and the test goes on with a recorded failure.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string contents(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Replaces existing text. The stream closes on return, so a store built on the next line sees the
// whole content.
void write(const fs::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

} // namespace

TEST(UserDefaultsTests, AbsentKeysReadTheirDefaults) {
    Folder folder;
    UserDefaults defaults(folder.path() / "quor" / "defaults.json");
    EXPECT_FALSE(defaults.value(defaults_keys::skipAnalytics));
    EXPECT_FALSE(defaults.value(defaults_keys::skipReadingIOProperties));
    EXPECT_FALSE(defaults.value(defaults_keys::hideOnBoarding));
    EXPECT_FALSE(defaults.value(defaults_keys::skipAnimations));
    EXPECT_EQ(defaults.value(defaults_keys::hideBetaReleaseNotesForVersion), "000");
    EXPECT_EQ(defaults.value(defaults_keys::outputDirectory), std::nullopt);
    EXPECT_EQ(defaults.value(defaults_keys::lastOpenedCatalogDirectory), std::nullopt);
    // Reading creates nothing.
    EXPECT_FALSE(fs::exists(folder.path() / "quor"));
}

TEST(UserDefaultsTests, ValuesSurviveInAPrivateFile) {
    Folder folder;
    // Two folder levels are missing here, so the mode checks below cover the intermediate folder
    // as well as the innermost one.
    const fs::path file = folder.path() / "config" / "quor" / "defaults.json";
    {
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.set(defaults_keys::hideOnBoarding, true));
        EXPECT_TRUE(defaults.set(defaults_keys::hideBetaReleaseNotesForVersion, std::string("1.2.0")));
        EXPECT_TRUE(defaults.set(defaults_keys::outputDirectory, fs::path("/media/ann/Backup/Export")));
    }
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(folder.path() / "config"), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(folder.names(file.parent_path()), std::vector<std::string>{"defaults.json"});

    // A new store has no values in memory from the first one, so these reads prove the round trip
    // through the file.
    UserDefaults again(file);
    EXPECT_TRUE(again.value(defaults_keys::hideOnBoarding));
    EXPECT_EQ(again.value(defaults_keys::hideBetaReleaseNotesForVersion), "1.2.0");
    EXPECT_EQ(again.value(defaults_keys::outputDirectory), fs::path("/media/ann/Backup/Export"));
    EXPECT_TRUE(again.set(defaults_keys::outputDirectory, std::nullopt));
    // Setting nullopt must remove the key itself. value() could not show this, since it also gives
    // nullopt for an entry it cannot use; contains() tells the two apart.
    EXPECT_FALSE(UserDefaults(file).contains("outputDirectory"));
}

TEST(UserDefaultsTests, ValuesOfAnotherTypeReadAsTheDefault) {
    Folder folder;
    const fs::path file = folder.path() / "defaults.json";
    // One entry per conversion case: a number and a string for a flag, a correct flag, a number
    // for a string, a relative path, a percent-encoded file URL and an unknown key.
    write(file, R"({"skipAnalytics": 1, "skipAnimations": "yes", "hideOnBoarding": true,
                    "hideBetaReleaseNotesForVersion": 7, "outputDirectory": "relative/folder",
                    "lastOpenedCatalogDirectory": "file:///media/ann/My%20Photos", "other": [1, 2]})");
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.value(defaults_keys::skipAnalytics)); // a number: non-zero is true
    EXPECT_FALSE(defaults.value(defaults_keys::skipAnimations));
    EXPECT_TRUE(defaults.value(defaults_keys::hideOnBoarding));
    // The number 7 is not turned into the text "7"; the default is used.
    EXPECT_EQ(defaults.value(defaults_keys::hideBetaReleaseNotesForVersion), "000");
    // A relative path counts as no directory at all, although it is a string.
    EXPECT_EQ(defaults.value(defaults_keys::outputDirectory), std::nullopt);
    EXPECT_EQ(defaults.value(defaults_keys::lastOpenedCatalogDirectory), fs::path("/media/ann/My Photos"));
    // Keys the application does not know are kept when it writes.
    EXPECT_TRUE(defaults.set(defaults_keys::skipAnimations, true));
    // Searches for the quoted key, so the check does not depend on how the writer lays out the
    // JSON.
    EXPECT_NE(contents(file).find("\"other\""), std::string::npos);
}

TEST(UserDefaultsTests, AMalformedFileIsSetAside) {
    // Three kinds of bad content: JSON cut off in the middle, valid JSON whose top level is not an
    // object, and an empty file.
    for (const std::string& text :
         {std::string("{\"skipAnalytics\": tru"), std::string("[true]"), std::string("")}) {
        Folder folder;
        const fs::path file = folder.path() / "defaults.json";
        write(file, text);
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.value(defaults_keys::skipAnalytics));
        const auto names = folder.names(folder.path());
        // A single name means the bad file was moved, not copied. The assertion also guards the
        // names[0] accesses that follow.
        ASSERT_EQ(names.size(), 1u) << text;
        EXPECT_TRUE(names[0].starts_with("defaults.json.unreadable-")) << names[0];
        EXPECT_EQ(contents(folder.path() / names[0]), text);
        // The next change writes a new, good file; the set-aside one stays.
        EXPECT_TRUE(defaults.set(defaults_keys::skipAnalytics, true));
        EXPECT_EQ(folder.names(folder.path()).size(), 2u);
        EXPECT_TRUE(UserDefaults(file).value(defaults_keys::skipAnalytics));
    }
}

TEST(UserDefaultsTests, TheStandardFileFollowsTheConfigurationFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::optional<std::string> previous = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/tmp/some-config", 1);
    EXPECT_EQ(UserDefaults::standardFileURL(), fs::path("/tmp/some-config/quor/defaults.json"));
    // A relative value is not a configuration folder.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_NE(UserDefaults::standardFileURL(), fs::path("relative/quor/defaults.json"));
    // Restores the variable, or its absence, for later tests in this process. The checks above are
    // non-fatal, so this runs even when they fail.
    if (previous)
        ::setenv("XDG_CONFIG_HOME", previous->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(PrivateFilesTests, ReplacingKeepsTheOldFileUntilTheRename) {
    Folder folder;
    const fs::path file = folder.path() / "history.json";
    write(file, "old");
    std::string seen;
    std::vector<std::string> namesDuring;
    // The callback runs between writing the temporary file and renaming it. At that moment the
    // target must still hold "old", and the temporary file must already be complete and have mode
    // 0600.
    const auto failure = replaceFileAtomically(file, "new", [&](const fs::path& temporary) {
        seen = contents(file);
        namesDuring = folder.names(folder.path());
        EXPECT_EQ(contents(temporary), "new");
        EXPECT_EQ(modeOf(temporary), 0600u);
    });
    // The result is an optional failure, so an empty one means success.
    EXPECT_FALSE(failure.has_value());
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(namesDuring.size(), 2u);
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(folder.names(folder.path()), std::vector<std::string>{"history.json"});
}

TEST(PrivateFilesTests, AFailedReplacementLeavesTheOldFile) {
    Folder folder;
    const fs::path file = folder.path() / "missing-folder" / "history.json";
    EXPECT_TRUE(replaceFileAtomically(file, "new").has_value());
    // A folder in the way of the rename: the temporary file goes, the folder stays.
    const fs::path blocked = folder.path() / "blocked";
    // The target is a non-empty directory, which a rename of a file cannot replace, so the failure
    // comes after the temporary file was written.
    fs::create_directories(blocked / "inside");
    EXPECT_TRUE(replaceFileAtomically(blocked, "new").has_value());
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // This listing also shows that the first call did not create "missing-folder".
    EXPECT_EQ(folder.names(folder.path()), std::vector<std::string>{"blocked"});
}
