// The single-image opener and its viewer descriptor: the viewer is the desktop's default JPEG
// handler, asked of xdg-mime (a stand-in on PATH here) and found among the XDG application folders.

#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogOpener.h"
#include "core/tests/support/ScopedEnvironment.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

void writeExecutable(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
}

std::optional<CatalogOpener::Result> open(FSCatalogOpener& opener, const std::string& text) {
    std::optional<CatalogOpener::Result> result;
    int calls = 0;
    opener.openVersion(text, [&](const CatalogOpener::Result& r) {
        result = r;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    return result;
}

TEST(GoogleTakeoutOpener, HandsThePathBackWhenAViewerExists) {
    TemporaryFolder folder;
    const fs::path bin = folder.path() / "bin";
    const fs::path data = folder.path() / "share";
    fs::create_directories(bin);
    fs::create_directories(data / "applications");
    // The stand-in records its arguments, so the test sees they arrive as a vector, not a shell line.
    writeExecutable(bin / "xdg-mime", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" +
                                          (folder.path() / "args").string() + "\"\necho viewer.desktop\n");
    ScopedEnvironment path("PATH", bin.string() + ":/usr/bin:/bin");
    ScopedEnvironment dataHome("XDG_DATA_HOME", std::nullopt);
    ScopedEnvironment home("HOME", folder.path().string());
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", data.string());

    const fs::path image = folder.path() / "a b;$(x).jpg";
    std::ofstream(image) << "x";
    EXPECT_FALSE(FSCatalogOpener::make((folder.path() / "missing.jpg").string()));
    ASSERT_TRUE(FSCatalogOpener::make(folder.path().string())); // a folder exists too
    auto opener = FSCatalogOpener::make(image.string());
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener->catalogType(), CatalogType::FileSystem);

    // No desktop entry of that name: not installed.
    auto missing = open(*opener, "v1");
    ASSERT_TRUE(missing && !missing->has_value());
    EXPECT_EQ(missing->error().code(), CatalogOpenError::Code::targetAppIsNotInstalled);

    std::ofstream(data / "applications" / "viewer.desktop") << "[Desktop Entry]\n";
    EXPECT_EQ(PreviewApp::defaultImageHandler(), data / "applications" / "viewer.desktop");
    for (const char* text : {"", "anything"}) {
        auto result = open(*opener, text);
        ASSERT_TRUE(result && result->has_value());
        EXPECT_EQ(result->value(), image.string());
    }
    std::ifstream args(folder.path() / "args");
    std::string line;
    std::getline(args, line);
    EXPECT_EQ(line, "query|default|image/jpeg|");

    // A handler name that would lead out of the application folders is refused.
    writeExecutable(bin / "xdg-mime", "#!/bin/sh\necho ../../viewer.desktop\n");
    EXPECT_FALSE(PreviewApp::defaultImageHandler());
    // Without xdg-mime there is no viewer.
    fs::remove(bin / "xdg-mime");
    ScopedEnvironment noTools("PATH", bin.string());
    EXPECT_FALSE(PreviewApp::defaultImageHandler());
}

TEST(GoogleTakeoutOpener, ViewerDescriptorVersions) {
    PreviewApp app;
    EXPECT_EQ(app.description(), "Apple Preview");
    EXPECT_EQ(app.name(), "Preview");
    EXPECT_FALSE(PreviewApp::isReferenceVersion(std::nullopt));
    EXPECT_FALSE(PreviewApp::isSupportedVersion(std::nullopt));
    EXPECT_TRUE(PreviewApp::isReferenceVersion(SemanticVersion(0, 0, 0)));
    EXPECT_TRUE(PreviewApp::isSupportedVersion(SemanticVersion(0, 0, 0)));
    EXPECT_FALSE(PreviewApp::isReferenceVersion(SemanticVersion::parse("15.0")));
    EXPECT_TRUE(PreviewApp::isSupportedVersion(SemanticVersion::parse("15.0")));
}

} // namespace
} // namespace quor
