// The Capture One writer's keywords: the tree task's nested set, the cleaned names, the writer's own
// keywords and the keyword text of a variant.

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <gtest/gtest.h>

#include <random>

namespace quor {
namespace {

using namespace capture_one_keywords;

// Builds a node and hangs it under the parent. Every named keyword gets a random uuid, so equal
// names remain different keywords; without a name the node is made from no keyword and plays the
// part of a placeholder level.
std::shared_ptr<CatalogKeywordTreeNode> node(const std::shared_ptr<CatalogKeywordTreeNode>& parent,
                                             std::optional<std::string> name) {
    auto child = std::make_shared<CatalogKeywordTreeNode>(
        name ? std::optional<CatalogKeyword>(
                   CatalogKeyword(0, randomUUIDString(), name, std::nullopt, name, false, std::nullopt))
             : std::nullopt);
    parent->addChild(child);
    return child;
}

// Reads the data registered with the keyword's ZKEYWORD identity, which is its path from the leaf
// up to the top level: "B|A" for B below A.
std::string pathOf(GenericEntityGenerator& generator,
                   const std::shared_ptr<CatalogKeywordTreeNode>& keyword) {
    const auto entity = generator.entity(keyword->value()->uuid(), std::string("ZKEYWORD"));
    return entity ? entity->data : "none";
}

// The smallest version that carries a flag. The keyword text depends on picked or rejected, so the
// color is always clear.
struct FlaggedVersion final : testing::FakeVersion, HasFlags {
    FlaggedVersion(PhotoStatusFlag flag) : FakeVersion("V", "M", true), flag(flag) {}
    PhotoStatusFlag flagStatus() const override { return flag; }
    PhotoColorTag colorTag() const override { return PhotoColorTag::clear; }
    PhotoStatusFlag flag;
};

// Cleaning has two stages. The first turns "|" and single line breaks into spaces, because "|"
// separates the levels of a path. The second, for the stored name, replaces the comma, which
// separates the entries of the keyword text, and the angle brackets. "\r\n" is one character by
// Unicode's grapheme rules and stays as it is.
TEST(CaptureOneKeywordNames, cleanedForTheTreeAndTheStoredName) {
    struct Case {
        std::string_view name;
        std::string value;
        std::string stored;
    };
    const Case cases[] = {
        {"Red|Blue", "Red Blue", "Red Blue"},
        {"a\nb", "a b", "a b"},
        {"a\rb", "a b", "a b"},
        {"a\r\nb", "a\r\nb", "a\r\nb"},
        {"a,b", "a,b", "a-b"},
        {"<5>", "<5>", "≤5≥"},
        {"", "", ""},
        {"Ça|va", "Ça va", "Ça va"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitizedKeywordValue(c.name), c.value) << c.name;
        // The stages are applied in the order the rows use: the stored name is made from the value
        // that is already cleaned.
        EXPECT_EQ(storedKeywordName(sanitizedKeywordValue(c.name)), c.stored) << c.name;
    }
}

class CaptureOneKeywordTree : public testing::CaptureOneWriterFixture {
protected:
    std::shared_ptr<CatalogKeywordTreeNode> root = std::make_shared<CatalogKeywordTreeNode>();
};

// Each keyword takes two numbers, one on entering it and one on leaving it, and its descendants
// lie between them. A gets 1, B 2 and 3, A closes with 4, and C follows with 5 and 6.
TEST_P(CaptureOneKeywordTree, writesTheNestedSetAndRegistersThePaths) {
    const auto a = node(root, "A");
    const auto b = node(a, "B");
    const auto c = node(root, "C");
    CaptureOneKeywordCreationTask task(root);
    const auto result = run(task);
    EXPECT_TRUE(result->success());
    EXPECT_EQ(result->keywordIncrement(), 3);
    EXPECT_EQ(result->failedTaskName(), "CaptureOne Keyword Creation");
    EXPECT_EQ(
        rows("SELECT Z_ENT, Z_PK, ZNAME, ZPARENT, ZLEFT, ZRIGHT, ZISEXPORTABLE, ZDESCRIPTION FROM ZKEYWORD "
             "ORDER BY Z_PK"),
        (std::vector<std::string>{"44|1|A|NULL|1|4|1|NULL", "44|2|B|1|2|3|1|NULL",
                                  "44|3|C|NULL|5|6|1|NULL"}));
    EXPECT_EQ(pathOf(generator(), a), "A");
    EXPECT_EQ(pathOf(generator(), b), "B|A");
    EXPECT_EQ(pathOf(generator(), c), "C");
    // The root merely holds the top level together: it gets no row and no identity, which is also
    // why A and C have NULL as parent.
    EXPECT_FALSE(generator().entity(root->value()->uuid(), std::string("ZKEYWORD")));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneKeywordTree, cleanedNamesPlaceholdersAndAnEmptyTree) {
    // An empty tree counts as success with nothing written, not as a failure.
    CaptureOneKeywordCreationTask empty(root);
    const auto none = run(empty);
    EXPECT_TRUE(none->success());
    EXPECT_EQ(none->keywordIncrement(), 0);

    const auto odd = node(root, "a,b<c>");
    // The placeholder still gets a row, with an empty name. Leaving it out would move the leaf up
    // a level.
    const auto placeholder = node(odd, std::nullopt);
    const auto leaf = node(placeholder, "Red|Blue");
    CaptureOneKeywordCreationTask task(root);
    EXPECT_TRUE(run(task)->success());
    EXPECT_EQ(column("SELECT ZNAME FROM ZKEYWORD ORDER BY Z_PK"),
              (std::vector<std::string>{"a-b≤c≥", "", "Red Blue"}));
    // The path names the stored names, so that the keyword text names rows of the tree.
    EXPECT_EQ(pathOf(generator(), leaf), "Red Blue||a-b≤c≥");
    // Without a version and without a grade the result is no text at all. That differs from the
    // empty string a version without any of these keywords gives in the last test.
    const auto text = buildKeywordString(nullptr, generator(), coordinator, std::nullopt);
    EXPECT_FALSE(text);
}

// A child can't be written without its parent's row, so "Child" goes missing together with "Bad",
// while the sibling and the next top-level keyword are still written.
TEST_P(CaptureOneKeywordTree, aRefusedRowLeavesOutItsSubtreeOnly) {
    const auto a = node(root, "A");
    node(node(a, "Bad"), "Child");
    node(a, "Sibling");
    node(root, "C");
    execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON ZKEYWORD WHEN NEW.ZNAME = 'Bad' BEGIN SELECT RAISE(ABORT, "
        "'refused'); END;");
    CaptureOneKeywordCreationTask task(root);
    const auto result = run(task);
    EXPECT_FALSE(result->success());
    // The task reports failure but keeps what it wrote, and the increment counts only the rows
    // that exist: A, Sibling and C.
    EXPECT_EQ(result->keywordIncrement(), 3);
    EXPECT_EQ(column("SELECT ZNAME FROM ZKEYWORD ORDER BY Z_PK"),
              (std::vector<std::string>{"A", "Sibling", "C"}));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// New keywords continue behind the existing ones in both numberings: keys after 5, and bounds
// after 2. A encloses B with 3 to 6 around 4 to 5, and the old row isn't renumbered.
TEST_P(CaptureOneKeywordTree, rowsAlreadyThereKeepTheirNumbers) {
    execute("INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME, ZLEFT, ZRIGHT) VALUES (44, 5, 'Old', 1, 2)");
    node(node(root, "A"), "B");
    CaptureOneKeywordCreationTask task(root);
    EXPECT_TRUE(run(task)->success());
    EXPECT_EQ(rows("SELECT Z_PK, ZPARENT, ZLEFT, ZRIGHT FROM ZKEYWORD ORDER BY Z_PK"),
              (std::vector<std::string>{"5|NULL|1|2", "6|NULL|3|6", "7|6|4|5"}));
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneKeywordTree, aWrongContextWritesNothing) {
    node(root, "A");
    // A context of another writer's type. The task has to notice it before it touches the
    // database, so no row may exist afterwards.
    testing::FakeTaskContext other;
    CaptureOneKeywordCreationTask task(root);
    const auto result = run(task, other);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->failureReason(), task_context::kWrongContextReason);
    EXPECT_EQ(count("ZKEYWORD"), 0);
}

TEST_P(CaptureOneKeywordTree, aLargeRandomTreeKeepsTheNestedSet) {
    // The fixed seed makes a failure repeatable. The expectations depend on the number of keywords
    // and not on the shape of the tree.
    std::mt19937 random(69);
    std::vector<std::shared_ptr<CatalogKeywordTreeNode>> all{root};
    for (int i = 0; i < 10'000; ++i) {
        // The parent is drawn from all nodes so far, including the root, so the tree gets both
        // deep and wide parts. The list starts with the root, so the upper bound can't fall below
        // 0.
        const auto parent = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)];
        all.push_back(node(parent, "K" + std::to_string(i)));
    }
    CaptureOneKeywordCreationTask task(root);
    const auto result = run(task);
    EXPECT_TRUE(result->success());
    EXPECT_EQ(result->keywordIncrement(), 10'000);
    // 10,000 keywords use two bounds each, so with no gap the numbers run from 1 to exactly 20000.
    EXPECT_EQ(rows("SELECT count(*), min(ZLEFT), max(ZRIGHT) FROM ZKEYWORD"),
              std::vector<std::string>{"10000|1|20000"});
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneKeywordTree, theWritersKeywordsAndTheKeywordText) {
    const auto lr = coordinator.source().type();
    const std::string source = catalog_type::shortName(lr);
    // The order of these six calls is part of the test: each takes the next identifier, so the
    // faces keyword has 1 and the picked one 6.
    const auto faces = creator->makeFacesKeyword(coordinator);
    const auto quality = creator->makeConversionQualityKeyword(coordinator);
    const auto approximate = creator->makeApproximateQualityKeyword(coordinator);
    const auto lossy = creator->makeLossyQualityKeyword(coordinator);
    const auto rejected = creator->makeRejectedKeyword(coordinator);
    const auto picked = creator->makePickedKeyword(coordinator);
    EXPECT_EQ(faces.name(), formatLocalized(localized("CatalogCreator.CaptureOne.FacesKeyword"), source));
    EXPECT_EQ(faces.searchName(), unicodeLowercased(*faces.name()));
    EXPECT_EQ(picked.name(), formatLocalized("Picked (in %@)", source));
    EXPECT_EQ(approximate.name(), "Approximate Conversion");
    // The keyword itself doesn't know a parent; its place comes from the tree it is hung into
    // below.
    EXPECT_FALSE(faces.parent());
    // Consecutive identifiers from the template's empty ZKEYWORD; the store holds the latest.
    EXPECT_EQ(faces.id(), 1);
    EXPECT_EQ(picked.id(), 6);
    // Asking again makes a new keyword with a new uuid instead of returning the first one.
    const auto again = creator->makePickedKeyword(coordinator);
    EXPECT_EQ(again.id(), 7);
    EXPECT_NE(again.uuid(), picked.uuid());
    EXPECT_EQ(coordinator.value(capture_one_keyword_keys::pickedKeywordDataKey())->uuid(), again.uuid());

    // Hangs an existing keyword into the tree with its uuid intact, unlike node(), which makes a
    // new one. The keyword text finds the rows through these uuids.
    const auto hang = [&](const std::shared_ptr<CatalogKeywordTreeNode>& parent,
                          const CatalogKeyword& keyword) {
        auto child = std::make_shared<CatalogKeywordTreeNode>(keyword);
        parent->addChild(child);
        return child;
    };
    hang(root, faces);
    const auto qualityNode = hang(root, quality);
    hang(qualityNode, approximate);
    hang(qualityNode, lossy);
    hang(root, rejected);
    // The second picked keyword and not the first, because the coordinator now holds this one, and
    // the text is built from what it holds.
    hang(root, again);
    CaptureOneKeywordCreationTask task(root);
    // Must run before any text is built, since writing the tree is what registers the path of each
    // keyword.
    EXPECT_TRUE(run(task)->success());

    const std::string q = *quality.name();
    struct Case {
        PhotoStatusFlag flag;
        std::optional<AdjustmentConversionQuality> grade;
        std::string text;
    };
    // Entries are separated by commas, and each is a path from the top level down, then "||" and a
    // number that runs 0, 1, 2. The flag comes first, then the quality keyword, then the grade
    // below it. Exact, original and missing grades add nothing, and with no flag the text is empty
    // but present.
    const Case cases[] = {
        {PhotoStatusFlag::none, AdjustmentConversionQuality::exact, ""},
        {PhotoStatusFlag::none, std::nullopt, ""},
        {PhotoStatusFlag::none, AdjustmentConversionQuality::original, ""},
        {PhotoStatusFlag::picked, AdjustmentConversionQuality::approximate,
         *again.name() + "||0," + q + "||1," + q + "|" + *approximate.name() + "||2"},
        {PhotoStatusFlag::rejected, AdjustmentConversionQuality::withLosses,
         *rejected.name() + "||0," + q + "||1," + q + "|" + *lossy.name() + "||2"},
    };
    for (const auto& c : cases) {
        const FlaggedVersion version(c.flag);
        EXPECT_EQ(buildKeywordString(&version, generator(), coordinator, c.grade), c.text);
    }
    // The text of a variant names rows of the tree.
    const FlaggedVersion version(PhotoStatusFlag::picked);
    // Stores a text in a variant's row so that the fixture's check can compare it with the keyword
    // rows written above.
    execute("INSERT INTO ZVARIANTMETADATA (Z_ENT, Z_PK, ZCONTENT_KEYWORDS) VALUES (13, 1, '" +
            *buildKeywordString(&version, generator(), coordinator, AdjustmentConversionQuality::withLosses) +
            "')");
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// The expected rows and texts are the same for all three versions, so the keyword table is written
// alike in each.
INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneKeywordTree,
                         ::testing::Values(CaptureOneLibraryVersion::v16, CaptureOneLibraryVersion::v21,
                                           CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor
