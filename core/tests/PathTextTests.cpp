#include "core/Utils/Extensions/PathText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace quor;
using Strings = std::vector<std::string>;

TEST(PathTextSlashes, AddingAndRemovingLeadingAndTrailingSlashes) {
    EXPECT_EQ(withTrailingSlash("a"), "a/");
    EXPECT_EQ(withTrailingSlash("a/"), "a/");
    EXPECT_EQ(withTrailingSlash(""), "/");
    EXPECT_EQ(withLeadingSlash("a"), "/a");
    EXPECT_EQ(withLeadingSlash("/a"), "/a");
    EXPECT_EQ(removingTrailingSlashes("/"), "");
    EXPECT_EQ(removingTrailingSlashes("a//"), "a");
    EXPECT_EQ(removingTrailingSlashes(""), "");
    EXPECT_EQ(removingTrailingSlashes("/a/b"), "/a/b");
    EXPECT_EQ(removingLeadingSlashes("//a/"), "a/");
    EXPECT_EQ(removingLeadingSlashes("///"), "");
    // A decomposed name before the slash does not hide it.
    EXPECT_EQ(removingTrailingSlashes("Cafe\u0301/"), "Cafe\u0301");
    // A slash carrying a combining mark is not a slash character.
    EXPECT_EQ(removingTrailingSlashes("a/\u0301"), "a/\u0301");
}

TEST(PathTextComponents, SplitAndJoinFollowThePlatformRules) {
    EXPECT_EQ(pathComponents("/a//b/"), (Strings{"/", "a", "b", "/"}));
    EXPECT_EQ(pathComponents("a/b"), (Strings{"a", "b"}));
    EXPECT_EQ(pathComponents("/"), (Strings{"/"}));
    EXPECT_EQ(pathComponents("//"), (Strings{"/"}));
    EXPECT_EQ(pathComponents(""), Strings{});
    EXPECT_EQ(pathWithComponents({"/", "a", "b"}), "/a/b");
    EXPECT_EQ(pathWithComponents({"a", "/"}), "a/");
    EXPECT_EQ(pathWithComponents({"..", "..", "x"}), "../../x");
    EXPECT_EQ(pathWithComponents({}), "");
}

TEST(PathTextComponents, LastComponentParentAndAppending) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // path, lastPathComponent, deletingLastPathComponent
        {"/tmp/scratch.tiff", "scratch.tiff", "/tmp"},
        {"/tmp/lock/", "lock", "/tmp"},
        {"/tmp/", "tmp", "/"},
        {"/", "/", "/"},
        {"scratch.tiff", "scratch.tiff", ""},
        {"", "", ""},
        {"a//b", "b", "a"},
    };
    for (const auto& [path, last, parent] : cases) {
        EXPECT_EQ(lastPathComponent(path), last) << path;
        EXPECT_EQ(deletingLastPathComponent(path), parent) << path;
    }
    EXPECT_EQ(appendingPathComponent("/tmp", "x"), "/tmp/x");
    EXPECT_EQ(appendingPathComponent("/tmp/", "x"), "/tmp/x");
    EXPECT_EQ(appendingPathComponent("/", "x"), "/x");
    EXPECT_EQ(appendingPathComponent("", "x"), "x");
    EXPECT_EQ(appendingPathComponent("/tmp", ""), "/tmp");
    // The cheap join keeps everything else as it is.
    EXPECT_EQ(concatenatedPath("/tmp", "x"), "/tmp/x");
    EXPECT_EQ(concatenatedPath("/", "x"), "/x");
    EXPECT_EQ(concatenatedPath("/tmp//a/", "x"), "/tmp//a/x");
}

TEST(PathTextExtensions, DotsAtTheEdgesOfANameAreNotExtensions) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // path, pathExtension, deletingPathExtension
        {"photo.jpg", "jpg", "photo"},
        {"/a/b.tar.gz", "gz", "/a/b.tar"},
        {"/a.b/c", "", "/a.b/c"},
        {".hidden", "", ".hidden"},
        {"photo.", "", "photo."},
        {"dir/photo.jpg/", "jpg", "dir/photo"},
        {"/", "", "/"},
        {"", "", ""},
        {"a//b.raw.c//", "c", "a/b.raw"},
        {"//", "", "/"},
        {"/x/.jpg//", "", "/x/.jpg"},
    };
    for (const auto& [path, extension, stem] : cases) {
        EXPECT_EQ(pathExtension(path), extension) << path;
        EXPECT_EQ(deletingPathExtension(path), stem) << path;
    }
    EXPECT_EQ(appendingPathExtension("a/photo/", "jpg"), "a/photo.jpg");
    EXPECT_EQ(appendingPathExtension("", "jpg"), std::nullopt);
    EXPECT_EQ(appendingPathExtension("/", "jpg"), std::nullopt);
    EXPECT_EQ(appendingPathExtension("a", "/jpg"), std::nullopt);
}

TEST(PathTextStandardizing, DotsResolveLexicallyAndRelativeTextsUseTheCurrentFolder) {
    EXPECT_EQ(standardizedPath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(standardizedPath("/../a"), "/a");
    EXPECT_EQ(standardizedPath("//a//b"), "/a/b");
    EXPECT_EQ(standardizedPath("/"), "/");
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(standardizedPath("x/../y"), standardizingAbsolutePath(cwd + "/y"));
}

TEST(PathTextRelative, PathsRelativeToABase) {
    const std::string photo = "/Volumes/Disk/Photos/2020/a.jpg";
    EXPECT_EQ(relativePath(photo, "/Volumes/Disk/Photos/"), "2020/a.jpg");
    EXPECT_EQ(relativePath(photo, "/Volumes/Disk/Photos/", true), "/2020/a.jpg");
    EXPECT_EQ(relativePath("/a/x", "/a/b/c"), "../../x");
    EXPECT_EQ(relativePath("rel/x", "/a"), "rel/x");
    EXPECT_EQ(relativePath("/a/b", "/a/b"), "");
    EXPECT_EQ(relativePath("/a/b", "/a/b", true), "/");
    EXPECT_EQ(relativePath("/a/b/c/", "/a"), "b/c/");
    // A decomposed base matches the composed path.
    EXPECT_EQ(relativePath("/Caf\u00e9/x", "/Cafe\u0301"), "x");
}

TEST(PathTextRelative, AbsentOrRootBaseOrEmptyListsLeaveThePathUnchanged) {
    EXPECT_EQ(relativePath("/a/b", std::nullopt, true), "/a/b");
    EXPECT_EQ(relativePath("/a/b", "/", true), "/a/b");
    EXPECT_EQ(relativePath("/a/b", "//"), "/a/b");
    EXPECT_EQ(relativePath("", "/a"), "");
}

TEST(PathTextAncestors, PrefixesOfAPath) {
    EXPECT_EQ(pathPrefixes("/a/b/c", true), (Strings{"/a", "/a/b", "/a/b/c"}));
    EXPECT_EQ(pathPrefixes("a/b/", false), (Strings{"a", "a/b"}));
    EXPECT_EQ(pathPrefixes("/a/b", false), (Strings{"a", "a/b"}));
    EXPECT_EQ(pathPrefixes("a/b", true), std::nullopt);
    EXPECT_EQ(pathPrefixes("/", true), Strings{});
}

TEST(PathTextVolumes, TheMountPointIsRemovedFromVolumePathsOnly) {
    EXPECT_EQ(removingVolumePrefix("/Volumes/Photo Disk/Shoots/2021/"), "/Shoots/2021/");
    EXPECT_EQ(removingVolumePrefix("/Volumes/Disk/a/../b.jpg"), "/b.jpg");
    EXPECT_EQ(removingVolumePrefix("/Volumes/"), "/Volumes/");
    EXPECT_EQ(removingVolumePrefix("/Users/x"), "/Users/x");
    EXPECT_EQ(removingVolumePrefix("/Volumes/Disk"), "");
    EXPECT_EQ(removingVolumePrefix("/Volumes/Disk/"), "/");
}

TEST(PathTextEscapes, EscapedSlashesAreUndone) {
    EXPECT_EQ(unescapingSlashes("a\\/b\\/c"), "a/b/c");
    EXPECT_EQ(unescapingSlashes("a\\b"), "a\\b");
}
