// The descriptor of Apple Photos.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosApp.h"

#include <gtest/gtest.h>

using namespace quor;

namespace {

// The result is optional because parsing can fail, so the test below asserts that a value is
// present before it dereferences it.
std::optional<SemanticVersion> version(std::string_view text) {
    return SemanticVersion::parse(text);
}

} // namespace

TEST(NewApplePhotosApp, AnswersItsConstants) {
    const auto& app = *NewApplePhotosApp::shared();
    EXPECT_EQ(app.description(), "Apple Photos (New)");
    EXPECT_EQ(app.name(), "Apple Photos");
    EXPECT_EQ(app.bundleIdentifier(), "com.apple.Photos");
    EXPECT_EQ(app.versionKeyInPList(), VersionKeyInPList::CFBundleVersion());
    EXPECT_FALSE(app.buildKeyInPList());
    // The version checks don't compare with this constant: the next test expects 5.0.0 to be
    // supported and yet not equal to the reference.
    EXPECT_EQ(app.referenceVersion(), SemanticVersion(5, 0, 0));
    EXPECT_FALSE(NewApplePhotosApp::currentCatalogPaths());
    EXPECT_FALSE(app.isRunning());
}

TEST(NewApplePhotosApp, VersionChecksCompareWithThreeSixZero) {
    struct Case {
        std::string text;
        bool supported;
        bool reference;
    };
    // A missing part counts as zero, so 3.6 equals 3.6.0, and build metadata is ignored. A
    // pre-release sorts below its release, which leaves 3.6.0-beta.1 unsupported. 10.0 would fail
    // if versions were compared as text, since "1" sorts before "3".
    const std::vector<Case> cases{
        {"3.6.0", true, true},   {"3.6", true, true},    {"3.6.0+build.7", true, true},
        {"3.5.9", false, false}, {"5.0.0", true, false}, {"3.6.0-beta.1", false, false},
        {"10.0", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = version(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(NewApplePhotosApp::isSupportedVersion(parsed), c.supported);
        EXPECT_EQ(NewApplePhotosApp::isReferenceVersion(parsed), c.reference);
        // The instance methods take a plain version and the static ones an optional; both must
        // give the same answer.
        EXPECT_EQ(NewApplePhotosApp::shared()->isSupported(*parsed), c.supported);
        EXPECT_EQ(NewApplePhotosApp::shared()->isEqualToReference(*parsed), c.reference);
    }
    EXPECT_FALSE(NewApplePhotosApp::isSupportedVersion(std::nullopt));
    EXPECT_FALSE(NewApplePhotosApp::isReferenceVersion(std::nullopt));
}
