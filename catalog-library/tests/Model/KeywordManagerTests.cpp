/*
 * Checks how keywords are identified and ordered, how a manager finds them and walks their
 * parents, and how a tree of them prints, searches and renumbers itself. Each test fills its own
 * manager or links its own nodes, so no keyword passes from one test to another. Parents are given
 * by id and need not exist, which lets the tests set up orphans and loops.
 */
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quor;

namespace {

// The UUID is derived from the id, so kw(5, "Travel") carries "uuid-5" and two calls with the same
// id make equal keywords. Tests that need equal UUIDs under different ids, or the reverse, call
// the constructor themselves.
CatalogKeyword kw(std::int64_t id, std::optional<std::string> name,
                  std::optional<std::int64_t> parent = std::nullopt, bool referenced = false,
                  std::optional<CatalogKeywordType> type = std::nullopt) {
    return CatalogKeyword(id, "uuid-" + std::to_string(id), std::move(name), parent, std::nullopt, referenced,
                          type);
}

// Sorted, so that expected lists do not depend on the order in which the set is walked.
std::vector<std::int64_t> ids(const CatalogKeywordSet& keywords) {
    std::vector<std::int64_t> list;
    for (const auto& keyword : keywords)
        list.push_back(keyword.id());
    std::sort(list.begin(), list.end());
    return list;
}

// Keeps the order of the list, unlike the overload for sets, because the order of ancestors is
// part of what is checked.
std::vector<std::int64_t> ids(const std::vector<CatalogKeyword>& keywords) {
    std::vector<std::int64_t> list;
    for (const auto& keyword : keywords)
        list.push_back(keyword.id());
    return list;
}

// Gives predictable ids: the constructor takes the last id already used, so CountingGenerator(100)
// hands out 101 first. Asking for the current id does not advance it.
class CountingGenerator : public CatalogEntityGenerator {
public:
    explicit CountingGenerator(std::int64_t last) : _last(last) {}
    std::int64_t nextId() override { return ++_last; }
    std::int64_t currentId() const override { return _last; }

private:
    std::int64_t _last;
};

} // namespace

TEST(CatalogKeyword, textFormIdentityAndOrder) {
    EXPECT_EQ(kw(12, "Travel", std::nullopt, true).description(), "Travel(*) [12]");
    EXPECT_EQ(kw(3, "Travel").description(), "Travel [3]");
    // The literal is split because two question marks followed by an opening parenthesis form a
    // trigraph where trigraphs are enabled. Adjacent literals are joined only after trigraphs are
    // replaced.
    EXPECT_EQ(kw(4, std::nullopt, std::nullopt, true).description(), "???"
                                                                     "(*) [4]");
    EXPECT_EQ(kw(5, std::nullopt).description(), "??? [5]");

    // Identity is the UUID text alone.
    CatalogKeyword a(1, "same", std::string("A"), std::nullopt, std::nullopt, false, std::nullopt);
    CatalogKeyword b(2, "same", std::string("B"), std::nullopt, std::nullopt, true, std::nullopt);
    EXPECT_EQ(a, b);
    // The two differ in id, name and referenced flag, yet the set keeps one of them.
    EXPECT_EQ((CatalogKeywordSet{a, b}.size()), 1u);

    // Order goes by name, with a missing name before any given one. Equal names, or two missing
    // ones, leave neither keyword less than the other: the ids 1 and 2 do not break the tie.
    EXPECT_TRUE(kw(1, std::nullopt) < kw(2, "A"));
    EXPECT_FALSE(kw(2, "A") < kw(1, std::nullopt));
    EXPECT_FALSE(kw(1, std::nullopt) < kw(2, std::nullopt));
    EXPECT_TRUE(kw(1, "A") < kw(2, "B"));
    EXPECT_FALSE(kw(1, "A") < kw(2, "A"));

    EXPECT_EQ(catalog_keyword_type::fromRawValue(1), CatalogKeywordType::person);
    EXPECT_EQ(catalog_keyword_type::fromRawValue(4), CatalogKeywordType::folder);
    // A raw value without a type gives nothing rather than an invalid enumerator.
    EXPECT_EQ(catalog_keyword_type::fromRawValue(5), std::nullopt);
    EXPECT_EQ(catalog_keyword_type::fromRawValue(-1), std::nullopt);

    CatalogKeyword fresh(7);
    EXPECT_EQ(fresh.id(), 7);
    EXPECT_FALSE(fresh.name() || fresh.parent() || fresh.searchName() || fresh.type() ||
                 fresh.isReferenced());
    // A keyword made from an id alone gets a new UUID each time, so two made from 7 are not the
    // same keyword.
    EXPECT_NE(fresh.uuid(), CatalogKeyword(7).uuid());
}

TEST(KeywordManager, firstKeywordOfAnIdentifierWinsAndLookupsWork) {
    KeywordManager manager;
    manager.add(kw(5, "Travel"));
    manager.add(
        CatalogKeyword(5, "other", std::string("Trips"), std::nullopt, std::nullopt, false, std::nullopt));
    EXPECT_EQ(manager.count(), 1u);
    EXPECT_EQ(manager.keyword(std::int64_t{5})->name(), "Travel");
    // The second keyword of id 5 is dropped as a whole: its UUID must not be findable either, or
    // the two lookups would disagree.
    EXPECT_FALSE(manager.keyword(std::string("other")));
    EXPECT_EQ(manager.keyword(std::string("uuid-5"))->id(), 5);
    EXPECT_FALSE(manager.keyword(std::int64_t{6}));

    manager.add(kw(6, "Travel"));
    manager.add(kw(7, std::nullopt));
    EXPECT_EQ(manager.keywords("Travel").size(), 2u);
    // The question marks are only how a missing name is displayed, so keyword 7 cannot be found by
    // them. Names match exactly, including case.
    EXPECT_TRUE(manager.keywords("???").empty());
    EXPECT_TRUE(manager.keywords("travel").empty());
}

TEST(KeywordManager, requiredKeywordsAreReferencedOnesWithTheirAncestors) {
    KeywordManager manager;
    manager.add(kw(1, "A"));
    manager.add(kw(2, "B", 1));
    manager.add(kw(3, "C", 2, true));
    manager.add(kw(4, "C-sibling", 2));

    // Nearest ancestor first: 3 leads to 2, then 2 to 1.
    EXPECT_EQ(ids(manager.ancestors(manager.keyword(std::int64_t{3}))), (std::vector<std::int64_t>{2, 1}));
    EXPECT_TRUE(manager.ancestors(manager.keyword(std::int64_t{1})).empty());
    EXPECT_TRUE(manager.ancestors(std::nullopt).empty());
    EXPECT_EQ(manager.parent(manager.keyword(std::int64_t{3}))->id(), 2);
    EXPECT_FALSE(manager.parent(manager.keyword(std::int64_t{1})));
    EXPECT_FALSE(manager.parent(kw(9, "orphan", 99)));

    // Only 3 is referenced; 2 and 1 come in as its ancestors. Keyword 4 shares the parent 2 but is
    // neither referenced nor above a referenced one, so it stays out.
    EXPECT_EQ(ids(manager.requiredKeywords()), (std::vector<std::int64_t>{1, 2, 3}));
    // Looked at only after requiredKeywords(), whose result it holds.
    ASSERT_TRUE(manager.requiredKeywordsMap());
    EXPECT_EQ(ids(manager.referencedKeywords()), (std::vector<std::int64_t>{3}));

    // Adding clears the cache; the next call computes it afresh.
    manager.add(kw(5, "D", 1, true));
    EXPECT_FALSE(manager.requiredKeywordsMap());
    EXPECT_EQ(ids(manager.requiredKeywords()), (std::vector<std::int64_t>{1, 2, 3, 5}));
}

TEST(KeywordManager, parentLoopsEndAndCountAsTopLevel) {
    auto capture = quor::testing::catalogLogCapture();
    // Drops earlier records, so that a warning found at the end was logged by this test.
    capture->clear();

    KeywordManager manager;
    // Keyword 1 is its own parent, 2 and 3 are each other's, and 4 hangs below that loop without
    // being part of it.
    manager.add(kw(1, "Self", 1, true));
    manager.add(kw(2, "Ping", 3, true));
    manager.add(kw(3, "Pong", 2));
    manager.add(kw(4, "Below", 2, true));

    EXPECT_TRUE(manager.ancestors(manager.keyword(std::int64_t{1})).empty());
    // The walk ends before it would repeat a keyword, and the starting one counts as visited: from
    // 2 it reaches 3 and stops at 2. From 4 it passes 2 and 3 and stops when 2 comes round again.
    EXPECT_EQ(ids(manager.ancestors(manager.keyword(std::int64_t{2}))), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(ids(manager.ancestors(manager.keyword(std::int64_t{4}))), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(ids(manager.requiredKeywords()), (std::vector<std::int64_t>{1, 2, 3, 4}));

    auto root = manager.keywordTree(true);
    std::vector<std::string> topLevel;
    for (const auto& child : root->children())
        topLevel.push_back(child->debugDescription());
    std::sort(topLevel.begin(), topLevel.end());
    // Every member of a loop is placed directly under the root, since neither Ping nor Pong can be
    // reached from above.
    EXPECT_EQ(topLevel, (std::vector<std::string>{"Ping", "Pong", "Self"}));
    EXPECT_EQ(root->descendants().size(), 4u); // Below hangs under Ping
    EXPECT_EQ(root->node("Below")->parent()->debugDescription(), "Ping");

    bool warned = false;
    for (const auto& record : capture->records())
        warned = warned || record.level == LogLevel::warning;
    EXPECT_TRUE(warned);
}

TEST(KeywordManager, treeLeavesOutKeywordsBelowAnUnknownParent) {
    KeywordManager manager;
    manager.add(kw(1, "Places"));
    manager.add(kw(2, "Paris", 1));
    // No keyword 42 exists, so Lost is not placed. The parent of keyword 4 does exist, but is
    // itself outside the tree, so 4 is left out with it.
    manager.add(kw(3, "Lost", 42));
    manager.add(kw(4, "Below lost", 3));

    auto root = manager.keywordTree(false);
    EXPECT_TRUE(root->isSyntheticRoot());
    EXPECT_EQ(root->description(), "??? {Places {Paris}}");
    EXPECT_EQ(root->node("Lost"), nullptr);
    EXPECT_EQ(root->node("Paris")->sourceId(), 2);
    EXPECT_EQ(ids(root->descendantKeywords()), (std::vector<std::int64_t>{1, 2}));
}

TEST(CatalogKeywordTreeNode, textsAndRenumbering) {
    auto root = std::make_shared<CatalogKeywordTreeNode>();
    auto places = std::make_shared<CatalogKeywordTreeNode>(
        kw(9, "Places", std::nullopt, true, CatalogKeywordType::place));
    auto people = std::make_shared<CatalogKeywordTreeNode>(
        kw(7, "People", std::nullopt, false, CatalogKeywordType::person));
    // Added with Places first, while the text lines below list People first: the lines are sorted
    // and the children are not.
    root->addChildren({places, people});
    EXPECT_EQ(places->parent(), root.get());

    EXPECT_EQ(root->treeLines(),
              (std::vector<std::string>{"ROOT [-1]", "    People [7]", "    Places(*) [9]"}));
    EXPECT_EQ(root->treeText(), "ROOT [-1]\n    People [7]\n    Places(*) [9]");
    EXPECT_EQ(root->debugDescription(), "ROOT [-1]");

    CountingGenerator generator(100);
    EXPECT_EQ(&root->renumber(generator, -1), root.get());
    // Ids are given from the top down in the order of the text lines: the root takes 101, People
    // 102 and Places 103. Both children then name 101 as their parent.
    EXPECT_EQ(root->value()->id(), 101);
    EXPECT_EQ(root->value()->parent(), -1);
    EXPECT_EQ(people->value()->id(), 102);
    EXPECT_EQ(places->value()->id(), 103);
    for (const auto& node : {people, places}) {
        EXPECT_EQ(node->value()->parent(), 101);
        EXPECT_FALSE(node->value()->type());
    }
    // The source id still tells the id from before the renumbering, which lets a new keyword be
    // traced back to the old one.
    EXPECT_EQ(people->sourceId(), 7);
    EXPECT_EQ(places->sourceId(), 9);
    EXPECT_TRUE(places->value()->isReferenced());
    EXPECT_EQ(places->value()->uuid(), "uuid-9");
    // The stored order of the children is unchanged.
    EXPECT_EQ(root->children()[0], places);
}

TEST(CatalogKeywordTreeNode, walksAndNameLookups) {
    auto root = std::make_shared<CatalogKeywordTreeNode>();
    auto places = std::make_shared<CatalogKeywordTreeNode>(kw(1, "Places"));
    auto paris = std::make_shared<CatalogKeywordTreeNode>(kw(2, "Paris"));
    auto rome = std::make_shared<CatalogKeywordTreeNode>(kw(3, "Rome"));
    auto parisAgain = std::make_shared<CatalogKeywordTreeNode>(kw(4, "Paris"));
    auto people = std::make_shared<CatalogKeywordTreeNode>(kw(5, "People"));
    places->addChildren({paris, rome});
    rome->addChild(parisAgain);
    root->addChildren({places, people});

    EXPECT_EQ(root->description(), "??? {Places {Paris, Rome {Paris}}, People}");
    std::vector<std::string> order;
    for (auto* node : root->allNodes())
        order.push_back(node->debugDescription());
    // Each node comes before its children, and children come in stored order.
    EXPECT_EQ(order, (std::vector<std::string>{"ROOT [-1]", "Places", "Paris", "Rome", "Paris", "People"}));

    EXPECT_EQ(root->node("Paris"), paris.get());
    // At most one match per child subtree.
    EXPECT_EQ(places->nodes("Paris"), (std::vector<CatalogKeywordTreeNode*>{paris.get(), parisAgain.get()}));
    // Both nodes named Paris lie below Places, the root's one matching child, which yields only
    // its first match. Asked of Places itself, the children Paris and Rome each yield one.
    EXPECT_EQ(root->nodes("Paris"), (std::vector<CatalogKeywordTreeNode*>{paris.get()}));
    EXPECT_EQ(root->node("Nowhere"), nullptr);

    // A placeholder given its keyword later forgets it was a placeholder by a source id of -1.
    CatalogKeywordTreeNode placeholder(std::nullopt);
    EXPECT_EQ(placeholder.description(), "NULL");
    EXPECT_EQ(placeholder.treeLines(), (std::vector<std::string>{"NULL"}));
    placeholder.setValue(kw(8, "Late"));
    EXPECT_EQ(placeholder.sourceId(), -1);

    CountingGenerator generator(0);
    placeholder.setValue(std::nullopt);
    // A node without a keyword is given one here: it takes the id 1 from the generator but has no
    // name, and its source id stays -1.
    placeholder.renumber(generator, 5);
    EXPECT_EQ(placeholder.value()->id(), 1);
    EXPECT_EQ(placeholder.sourceId(), -1);
    EXPECT_FALSE(placeholder.value()->name());
}
