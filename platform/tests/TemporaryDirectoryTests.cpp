#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;
using Code = TemporaryDirectoryError::Code;

namespace {

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The error code `action` throws, or nullopt when it throws nothing.
std::optional<Code> errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TemporaryDirectoryError& error) {
        return error.code();
    }
    return std::nullopt;
}

class PrivateTemporaryDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = PrivateTemporaryDirectory::shared().makeUniqueDirectory("TemporaryDirectoryTest.");
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(base, fs::perms::owner_all, ec);
        fs::remove_all(base, ec);
    }

    fs::path base;
};

} // namespace

TEST_F(PrivateTemporaryDirectoryTest, TheRootIsMadeOnceWithMode0700AndTheSharedOneIsPrivate) {
    const PrivateTemporaryDirectory directory(base, "quor-test");
    const fs::path root = directory.root();
    EXPECT_EQ(root, base / "quor-test");
    EXPECT_EQ(modeOf(root), 0700u);
    std::ofstream(root / "kept") << "x";
    EXPECT_EQ(directory.root(), root);
    EXPECT_TRUE(fs::exists(root / "kept"));

    const fs::path shared = temporaryDirectory();
    EXPECT_EQ(shared.filename(), "quor-" + std::to_string(::geteuid()));
    EXPECT_EQ(modeOf(shared), 0700u);
}

TEST_F(PrivateTemporaryDirectoryTest, AFolderOfOursThatOthersMayReadIsNarrowed) {
    fs::create_directory(base / "quor-test");
    ::chmod((base / "quor-test").c_str(), 0755);
    EXPECT_EQ(PrivateTemporaryDirectory(base, "quor-test").root(), base / "quor-test");
    EXPECT_EQ(modeOf(base / "quor-test"), 0700u);
}

TEST_F(PrivateTemporaryDirectoryTest, UntrustworthyPlacesAreRefusedAndLeftAsTheyAre) {
    const fs::path elsewhere = base / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0755);

    struct Case {
        std::string what;
        std::function<void(const fs::path& place)> prepare;
    };
    const std::vector<Case> cases{
        {"a link to a folder",
         [&](const fs::path& place) { fs::create_directory_symlink(elsewhere, place); }},
        {"a dangling link", [&](const fs::path& place) { fs::create_symlink(base / "nothing", place); }},
        {"a file", [](const fs::path& place) { std::ofstream(place) << "x"; }},
        {"a folder others may write into",
         [](const fs::path& place) {
             fs::create_directory(place);
             ::chmod(place.c_str(), 0777);
         }},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "place" + std::to_string(index++);
        c.prepare(base / name);
        EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base, name).root(); }), Code::unsafeLocation)
            << c.what;
        EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base, name).makeUniqueDirectory("x."); }),
                  Code::unsafeLocation)
            << c.what;
    }
    // Nothing was created behind the links, and the linked folder kept its mode.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_FALSE(fs::exists(base / "nothing"));
    EXPECT_EQ(modeOf(elsewhere), 0755u);
}

TEST_F(PrivateTemporaryDirectoryTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    fs::create_directory(base / "quor-test");
    ::chmod((base / "quor-test").c_str(), 0700);
    ASSERT_EQ(::chown((base / "quor-test").c_str(), 65534, 65534), 0);
    EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base, "quor-test").root(); }), Code::unsafeLocation);
}

TEST_F(PrivateTemporaryDirectoryTest, ABaseEveryoneMayWriteIntoNeedsTheStickyBit) {
    const fs::path open = base / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(open, "quor-test").root(); }), Code::unsafeLocation);
    EXPECT_FALSE(fs::exists(open / "quor-test"));

    ::chmod(open.c_str(), 01777);
    EXPECT_EQ(PrivateTemporaryDirectory(open, "quor-test").root(), open / "quor-test");

    EXPECT_EQ(errorOf([&] { PrivateTemporaryDirectory(base / "missing", "quor-test").root(); }),
              Code::cannotCreate);
}

TEST_F(PrivateTemporaryDirectoryTest, UniqueFoldersArePrivateAndNamesStayInside) {
    const PrivateTemporaryDirectory directory(base, "quor-test");
    const fs::path first = directory.makeUniqueDirectory("Lightroom.");
    const fs::path second = directory.makeUniqueDirectory("Lightroom.");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), directory.root());
    EXPECT_EQ(first.filename().string().rfind("Lightroom.", 0), 0u);
    EXPECT_EQ(modeOf(first), 0700u);
    EXPECT_TRUE(fs::is_empty(first));

    for (const char* bad : {"a/b", "..", ".", "/abs"})
        EXPECT_EQ(errorOf([&] { directory.makeUniqueDirectory(bad); }), Code::invalidName) << bad;
    for (const char* bad : {"", "a/b", "..", ".", "/"})
        EXPECT_EQ(errorOf([&] { directory.removeItem(bad); }), Code::invalidName) << bad;
}

TEST_F(PrivateTemporaryDirectoryTest, RemovingAnItemRemovesItsTreeButNeverFollowsLinks) {
    const PrivateTemporaryDirectory directory(base, "quor-test");
    const fs::path outside = base / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "keep.txt") << "x";

    const fs::path item = directory.root() / "Brontavel";
    fs::create_directories(item / "nested");
    std::ofstream(item / "nested" / "file.txt") << "x";
    fs::create_directory_symlink(outside, item / "link");

    directory.removeItem("Brontavel");
    EXPECT_FALSE(fs::exists(item));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    EXPECT_NO_THROW(directory.removeItem("Brontavel")); // already gone
    std::ofstream(directory.root() / "plain") << "x";
    directory.removeItem("plain"); // a file is removed like a folder
    EXPECT_FALSE(fs::exists(directory.root() / "plain"));
}
