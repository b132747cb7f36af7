/*
 * Checks the version values kept for each catalog application descriptor by comparing texts with
 * them, once for equality and once for "at least".
 */
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(CatalogAppVersions, ChecksCompareParsedTextsWithTheDescriptorsValues) {
    struct Case {
        CatalogAppDescriptor descriptor;
        const char* text;
        bool equal;
        bool atLeast;
    };
    // The two checks may measure against different values: for LightroomApp 9.3 is the equal one,
    // yet 5.0.6 is already enough for "at least" and 5.0.5 is not. "14.4.0" ranks above
    // "14.4.0-135" because a release follows its pre-releases. A text that doesn't parse fails
    // both checks.
    const Case cases[] = {
        {CatalogAppDescriptor::LightroomApp, "9.3", true, true}, // a missing patch counts as 0
        {CatalogAppDescriptor::LightroomApp, "5.0.5", false, false},
        {CatalogAppDescriptor::LightroomApp, "5.0.6", false, true},
        {CatalogAppDescriptor::CaptureOne21App, "14.4.0-135", true, true},
        {CatalogAppDescriptor::CaptureOne21App, "14.4.0", false, true}, // the pre-release part counts
        {CatalogAppDescriptor::CaptureOne22App, "15.3.2-11+build7", true, true},
        {CatalogAppDescriptor::ApertureApp, "3.6", true, true},
        {CatalogAppDescriptor::ApertureApp, "3.4.2", false, false},
        {CatalogAppDescriptor::MediaProApp, "not a version", false, false},
        {CatalogAppDescriptor::IVApp, "", false, false},
    };
    for (const auto& c : cases) {
        const auto& values = catalogAppVersionValues(c.descriptor);
        EXPECT_EQ(values.isEqualToVersion(c.text), c.equal) << c.text;
        EXPECT_EQ(values.isAtLeastVersion(c.text), c.atLeast) << c.text;
    }
}

} // namespace
} // namespace quor
