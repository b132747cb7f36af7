// The Luminar errors describe themselves through the string table, the reason inserted as it is.

#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace quor;

// Builds Luminar errors through their factory functions and checks what a caller can read back:
// the numeric code, the string table key, the filled-in text and the optional reason. One table of
// cases drives most checks, so the several ways to get the text are held to one expected string.
// The localization table is shared by the whole process, so both tests set it before they read a
// text, and the second puts it back.
TEST(LuminarError, CasesKeysAndEnglishTexts) {
    // An empty argument gives the English texts expected below, whatever table was set earlier.
    setLocalizationTable({});
    struct Case {
        LuminarError error;
        int code;
        std::string key;
        std::string text;
    };
    const std::vector<Case> cases{
        {LuminarError::cannotReadPreviewCache("Cannot access the entity map"), 0,
         "LuminarError.cannotReadPreviewCache.localizedDescription",
         "The cache of previews could not be read because of an error: Cannot access the entity map"},
        // The blank before the colon is the text's own; the reason gets no punctuation added.
        {LuminarError::cannotWriteStateHistory("disk full"), 1,
         "LuminarError.cannotWriteStateHistory.localizedDescription",
         "The state history could not be written because of an error : disk full"},
        {LuminarError::inconsistentDatabaseContent("two images share a guid."), 2,
         "LuminarError.inconsistentDatabaseContent.localizedDescription",
         "The following database inconsistency was encountered and caused an error: two images share a "
         "guid."},
        // A reason holding the placeholder is not filled again.
        {LuminarError::inconsistentDatabaseContent("100%@ wrong %1$@"), 2,
         "LuminarError.inconsistentDatabaseContent.localizedDescription",
         "The following database inconsistency was encountered and caused an error: 100%@ wrong %1$@"},
        {LuminarError::unsupportedDatabaseVersion(), 3,
         "LuminarError.unsupportedDatabaseVersion.localizedDescription",
         "The version of the Luminar catalog is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.error.errorCode(), c.code);
        // The key is looked up from the code alone, so two errors of one code share a key whatever
        // their reasons are.
        EXPECT_EQ(LuminarError::descriptionKey(c.error.code()), c.key);
        EXPECT_EQ(c.error.errorDescription(), c.text);
        EXPECT_EQ(c.error.what(), c.text);
        // The error travels as an exception pointer here, and its text must survive that trip
        // unchanged.
        EXPECT_EQ(describe(std::make_exception_ptr(c.error)), c.text);
    }
    EXPECT_FALSE(LuminarError::unsupportedDatabaseVersion().reason());
    EXPECT_EQ(LuminarError::cannotWriteStateHistory("r"), LuminarError::cannotWriteStateHistory("r"));
    // Equal reasons are not enough: the code takes part in the comparison too.
    EXPECT_FALSE(LuminarError::cannotWriteStateHistory("r") == LuminarError::cannotReadPreviewCache("r"));
    EXPECT_NE(LuminarError::descriptionComment(LuminarError::Code::cannotReadPreviewCache).find("%@"),
              std::string::npos);
}

TEST(LuminarError, WithoutTranslationTheKeyShows) {
    quor::testing::TestFolder folder;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the table is loaded from it.
    std::ofstream(folder.file("empty.json")) << "{}";
    setLocalizationTable(folder.file("empty.json"));
    // With no entry to fill, the key comes back bare and the reason "gone" does not appear in it.
    EXPECT_EQ(LuminarError::cannotReadPreviewCache("gone").errorDescription(),
              "LuminarError.cannotReadPreviewCache.localizedDescription");
    EXPECT_EQ(LuminarError::unsupportedDatabaseVersion().errorDescription(),
              "LuminarError.unsupportedDatabaseVersion.localizedDescription");
    setLocalizationTable({});
}
