// The Capture One errors: codes, domain, and descriptions from the string table, with a detail that
// is always a value and never a format.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneError.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quor {
namespace {

using C = CaptureOneError::Code;

// Each row ties together a case's number, name and English text. The numbers run from 0 to 5, and
// the first three cases carry a detail that ends their text.
TEST(CaptureOneError, casesHaveTheirCodesAndEnglishTexts) {
    // The localization table is shared state that outlives a test, so tests expecting the built-in
    // English texts select them first.
    setLocalizationTable({});
    const struct {
        CaptureOneError error;
        int code;
        std::string_view name;
        std::string text;
    } cases[] = {
        {CaptureOneError::malformedAdjustmentsInDB("curve \"x\""), 0, "malformedAdjustmentsInDB",
         "The Capture One catalog holds adjustments that cannot be read: curve \"x\""},
        {CaptureOneError::unsupportedAdjustmentsSetting("grain"), 1, "unsupportedAdjustmentsSetting",
         "This Capture One adjustment setting is not supported: grain"},
        {CaptureOneError::missingData("Capture One is not installed."), 2, "missingData",
         "Some Capture One data is missing: Capture One is not installed."},
        {CaptureOneError::unrecognizedDBVersion(), 3, "unrecognizedDBVersion",
         "The version of this Capture One database is not recognized."},
        {CaptureOneError::noAdjustmentsInDB(), 4, "noAdjustmentsInDB",
         "No adjustments were found in the Capture One database."},
        {CaptureOneError::failedToInitialize(), 5, "failedToInitialize",
         "The Capture One catalog reader could not be set up."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorCode(), c.code) << c.name;
        EXPECT_EQ(static_cast<int>(c.error.code()), c.code);
        EXPECT_EQ(CaptureOneError::toString(c.error.code()), c.name);
        EXPECT_EQ(c.error.errorDescription(), c.text);
        // Code that only knows the standard exception interface must get the same text through
        // what().
        EXPECT_STREQ(c.error.what(), c.text.c_str());
        // The string table key is built from the case's name, so renaming a case also means
        // renaming its entry in the table.
        EXPECT_EQ(std::string(CaptureOneError::descriptionKey(c.error.code())),
                  "CaptureOneError." + std::string(c.name) + ".localizedDescription");
    }
    EXPECT_EQ(CaptureOneError::errorDomain(), "QuorCatalogKit.CaptureOneError");
    EXPECT_EQ(CaptureOneError::failedToInitialize(), CaptureOneError::failedToInitialize());
    // Equality covers the detail as well as the code: two missingData errors with different
    // details are not equal.
    EXPECT_FALSE(CaptureOneError::missingData("a") == CaptureOneError::missingData("b"));
    EXPECT_FALSE(CaptureOneError::unrecognizedDBVersion().payload());
    // A caught error keeps its case.
    try {
        throw CaptureOneError::unrecognizedDBVersion();
    } catch (const Error& error) {
        // The error is caught by reference to its base type, so it is not sliced and still answers
        // with its own code, 3.
        EXPECT_EQ(error.errorCode(), 3);
    }
}

TEST(CaptureOneError, aDetailHoldingPlaceholdersAppearsAsItIs) {
    setLocalizationTable({});
    // These details look like format directives, including a positional one and a lone percent
    // sign at the end. Each must be inserted once and not expanded again, so "%@" ends the text as
    // those two characters.
    for (const std::string detail : {"%@", "%d %s %@ %1$@", "100%", ""}) {
        EXPECT_EQ(CaptureOneError::malformedAdjustmentsInDB(detail).errorDescription(),
                  "The Capture One catalog holds adjustments that cannot be read: " + detail);
        EXPECT_EQ(CaptureOneError::missingData(detail).errorDescription(),
                  "Some Capture One data is missing: " + detail);
    }
}

TEST(CaptureOneError, withoutTranslationTheKeyShowsAndTheDetailDoesNot) {
    testing::TestFolder folder;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the next line loads it.
    std::ofstream(folder.file("empty.json")) << "{}";
    setLocalizationTable(folder.file("empty.json"));
    EXPECT_EQ(CaptureOneError::unrecognizedDBVersion().errorDescription(),
              "CaptureOneError.unrecognizedDBVersion.localizedDescription");
    // The fallback is the bare key, which has no placeholder, so there is nowhere for the detail
    // to go and it is left out.
    EXPECT_EQ(CaptureOneError::malformedAdjustmentsInDB("Unable to extract TonalCurve").errorDescription(),
              "CaptureOneError.malformedAdjustmentsInDB.localizedDescription");
    // The table is read when the description is asked for, not when the error is made.
    const auto error = CaptureOneError::failedToInitialize();
    // Returning to the built-in texts also keeps the empty table from affecting tests that run
    // later in the same process.
    setLocalizationTable({});
    EXPECT_EQ(error.errorDescription(), "The Capture One catalog reader could not be set up.");
}

} // namespace
} // namespace quor
