// The compact fields and tables that keep the Lightroom reader's per-version records small: each
// must answer exactly what the plain type it stands for would.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCompactFields.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionKeywords.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quor {
namespace {

std::optional<std::vector<std::int64_t>> idsOf(const LightroomVersionKeywords& table,
                                               const std::string& uuid) {
    const auto found = table.find(uuid);
    if (!found)
        return std::nullopt;
    return std::vector<std::int64_t>(found->begin(), found->end());
}

// Checked against a plain map through many growths of the index, with uuids that share prefixes,
// an empty uuid, lists replaced by later reads and empty lists (a version without keywords).
TEST(LightroomVersionKeywords, AnswersAsAMapOfUuidsToIdListsWouldThroughGrowthAndMerges) {
    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "reserved" : "grown");
        LightroomVersionKeywords table;
        EXPECT_FALSE(table.find("absent"));
        if (reserved)
            table.reserve(50, 36);
        std::map<std::string, std::vector<std::int64_t>> expected;
        for (int i = 0; i < 3000; ++i) {
            const std::string uuid = i == 0 ? std::string() : "uuid-" + std::to_string(i % 2000);
            std::vector<std::int64_t> ids;
            for (int k = 0; k < i % 4; ++k)
                ids.push_back(i * 10 + k - 5000);
            table.assign(uuid, ids);
            expected[uuid] = ids;
        }
        EXPECT_EQ(table.size(), expected.size());
        for (const auto& [uuid, ids] : expected)
            ASSERT_EQ(idsOf(table, uuid), ids) << uuid;
        EXPECT_FALSE(table.find("uuid-2000"));
        EXPECT_FALSE(table.find("uuid-10000"));

        LightroomVersionKeywords later;
        later.assign("uuid-5", {});
        later.assign("new", std::vector<std::int64_t>{42, 42});
        table.merge(later);
        expected["uuid-5"] = {};
        expected["new"] = {42, 42};
        EXPECT_EQ(table.size(), expected.size());
        for (const auto& [uuid, ids] : expected)
            ASSERT_EQ(idsOf(table, uuid), ids) << uuid;

        table.clear();
        EXPECT_TRUE(table.empty());
        EXPECT_FALSE(table.find("new"));
        table.assign("again", std::vector<std::int64_t>{1});
        EXPECT_EQ(idsOf(table, "again"), std::vector<std::int64_t>{1});
    }
}

// A digest is packed only when it is exactly 32 lower-case hexadecimal digits; every other text
// (upper case, one digit short or over, a letter past f, empty) is kept as it is.
TEST(LightroomCompactFields, DigestTextGivesBackEveryTextAsGiven) {
    const std::vector<std::optional<std::string>> texts = {
        std::nullopt,
        std::string(),
        "0123456789abcdef0123456789abcdef",
        "ffffffffffffffffffffffffffffffff",
        "00000000000000000000000000000000",
        "0123456789ABCDEF0123456789abcdef",
        "0123456789abcdef0123456789abcde",
        "0123456789abcdef0123456789abcdef0",
        "0123456789abcdef0123456789abcdeg",
        "0123456789abcdef 123456789abcdef",
        std::string("0123456789abcdef\0"
                    "123456789abcdef",
                    32),
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.value_or("<absent>"));
        DigestText digest = text;
        const DigestText copy = digest;
        for (const DigestText* d : {static_cast<const DigestText*>(&digest), &copy}) {
            EXPECT_EQ(d->has_value(), text.has_value());
            EXPECT_EQ(d->optional(), text);
            if (text) {
                EXPECT_EQ(**d, *text);
            }
            EXPECT_EQ(d->value_or("none"), text.value_or("none"));
        }
        digest = std::optional<std::string>("other");
        EXPECT_EQ(digest.optional(), "other");
        digest.reset();
        EXPECT_FALSE(digest);
    }
}

} // namespace
} // namespace quor
