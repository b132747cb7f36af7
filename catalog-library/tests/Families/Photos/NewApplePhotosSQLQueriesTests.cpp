// The fixed statements of the Photos reader and the choice between the two forms of a pair.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSQLQueries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace quor;

namespace {
using Q = NewApplePhotosSQLQueries;
} // namespace

// Pins the fixed SQL texts and the rule that picks one form of a pair by the library's model
// version. The first test checks lookup in both directions, the second ties the two forms of each
// pair together, and the third covers the version limit. All of it works on the texts alone,
// without a database.
TEST(NewApplePhotosSQLQueries, FiftyDistinctTextsEachFindingItsCase) {
    const auto& cases = new_apple_photos_sql::allCases();
    ASSERT_EQ(cases.size(), 50u);
    // Gathers the texts so that the size check after the loop shows two statements sharing one,
    // which would make the lookup by text ambiguous.
    std::set<std::string_view> texts;
    for (const auto query : cases) {
        const auto text = new_apple_photos_sql::rawValue(query);
        texts.insert(text);
        EXPECT_EQ(new_apple_photos_sql::fromRawValue(text), query);
        // The lookup is exact: one added space is enough to find nothing.
        EXPECT_FALSE(new_apple_photos_sql::fromRawValue(std::string(text) + " "));
        EXPECT_EQ(text.find('"'), std::string_view::npos);
        EXPECT_FALSE(text.ends_with("\n"));
    }
    EXPECT_EQ(texts.size(), 50u);
    // The name has two underscores at each end, the enumerator one, as C++ reserves identifiers
    // with a double underscore.
    EXPECT_EQ(new_apple_photos_sql::caseName(Q::_allDetectedFaces_), "__allDetectedFaces__");
    EXPECT_EQ(new_apple_photos_sql::caseName(Q::albumContentQueryMonterrey), "albumContentQueryMonterrey");
    EXPECT_EQ(new_apple_photos_sql::rawValue(Q::allPKs),
              "SELECT Z_ENT as entity, Z_NAME as name from Z_PRIMARYKEY");
    EXPECT_EQ(new_apple_photos_sql::rawValue(Q::catalogUUIDQuery),
              "SELECT Z_UUID as uuid, Z_PLIST as plist\nFROM Z_METADATA\nLIMIT 1");
    EXPECT_TRUE(new_apple_photos_sql::rawValue(Q::mastersQuery).starts_with("    SELECT za.Z_PK, za.ZUUID,"));
}

TEST(NewApplePhotosSQLQueries, TheFormsOfAPairDifferOnlyInTheirNumbers) {
    const std::vector<std::tuple<Q, Q, std::string, std::string>> pairs{
        {Q::albumContentQueryBigSur, Q::albumContentQueryMonterrey, "26", "27"},
        {Q::allKeywordsQueryBigSur, Q::allKeywordsQueryMonterey, "36", "38"},
        {Q::allKeywordInVersionsQueryBigSur, Q::allKeywordInVersionsQueryMonterey, "36", "38"},
    };
    for (const auto& [first, second, from, to] : pairs) {
        std::string text(new_apple_photos_sql::rawValue(first));
        // Searching again from the same place still ends: after the change it reads `Z_27`, which
        // no longer matches `Z_26`.
        for (std::size_t at = text.find("Z_" + from); at != std::string::npos;
             at = text.find("Z_" + from, at))
            text.replace(at + 2, from.size(), to);
        EXPECT_EQ(text, new_apple_photos_sql::rawValue(second));
    }
}

TEST(NewApplePhotosSQLQueries, TheSecondFormsStartAtModelVersionFifteenThousand) {
    // HUGE_VAL is above 15000 and still picks the first forms, so a plain comparison would not do;
    // a missing version and NaN do the same.
    const std::vector<std::pair<std::optional<double>, bool>> cases{
        {14999.0, false},      {15000.0, true},       {16502.0, true},  {13703.0, false},
        {std::nullopt, false}, {std::nan(""), false}, {HUGE_VAL, false}};
    for (const auto& [version, monterey] : cases) {
        SCOPED_TRACE(version.value_or(-1));
        EXPECT_EQ(new_apple_photos_sql::usesMontereyForms(version), monterey);
        EXPECT_EQ(new_apple_photos_sql::albumContentQuery(monterey),
                  monterey ? Q::albumContentQueryMonterrey : Q::albumContentQueryBigSur);
        EXPECT_EQ(new_apple_photos_sql::allKeywordsQuery(monterey),
                  monterey ? Q::allKeywordsQueryMonterey : Q::allKeywordsQueryBigSur);
        EXPECT_EQ(new_apple_photos_sql::allKeywordInVersionsQuery(monterey),
                  monterey ? Q::allKeywordInVersionsQueryMonterey : Q::allKeywordInVersionsQueryBigSur);
    }
}
