// How the Capture One writer groups the source's collections by container and numbers them: group
// keys and order, the depth-first numbering, uuids shared or looping, and collections no walk
// reaches.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCollectionStructure.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <set>

namespace quor::testing {
namespace {

using capture_one_collections::Grouping;
using capture_one_collections::Numbering;

// Builds small collection trees in memory and checks the two steps that turn them into indexes.
// Grouping maps a container's uuid, or a marker for its root, to an ordered list of items;
// numbering walks that map from a marker and gives each uuid one index. The grouping tests go
// through a fake reader and a coordinator, while the numbering tests fill the map by hand and so
// can hold loops and missing parents. One `Numbering` is passed from walk to walk and carries the
// next free index along.
struct Collection : FakeOrganizable {
    Collection(std::string uuid, std::optional<std::string> parent, std::optional<std::int64_t> order,
               OrganizableRootType root = OrganizableRootType::unset)
        : FakeOrganizable(uuid, std::move(parent), uuid), order(order), root(root) {}
    std::optional<std::int64_t> orderNumber() const override { return order; }
    OrganizableRootType typeOfRoot() const override { return root; }
    std::optional<std::int64_t> order;
    OrganizableRootType root;
};

std::shared_ptr<Collection> item(std::string uuid, std::optional<std::string> parent = std::nullopt,
                                 std::optional<std::int64_t> order = std::nullopt,
                                 OrganizableRootType root = OrganizableRootType::unset) {
    return std::make_shared<Collection>(std::move(uuid), std::move(parent), order, root);
}

// Reduces the groups to uuids but keeps each list's order, so a comparison checks the sorting as
// well as the membership.
std::map<std::string, std::vector<std::string>> keys(const Grouping& grouping) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [key, items] : grouping)
        for (const auto& entry : items)
            out[key].push_back(entry->uuid());
    return out;
}

Grouping grouped(const std::shared_ptr<FakeFullReader>& reader) {
    // No creator is needed, since grouping uses only the source. `readSource` has to run before
    // `source()` is asked for the collections.
    auto coordinator = ConversionCoordinator::make(reader, nullptr);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(readSource(coordinator));
    return capture_one_collections::groupCollectionsByParent(coordinator->source());
}

} // namespace

TEST(CaptureOneCollectionGrouping, AReaderWithoutCollectionsGivesNoGroup) {
    EXPECT_TRUE(grouped(std::make_shared<FakeFullReader>()).empty());
}

TEST(CaptureOneCollectionGrouping, ItemsGoUnderTheirParentOrTheirRootsMarkerInOrderNumberOrder) {
    auto reader = std::make_shared<FakeFullReader>();
    reader->_folders = {item("f1", std::nullopt, 1, OrganizableRootType::albums)};
    // A folder and albums with the same parent share a list; no order number counts 0, equal numbers
    // keep the reader's order.
    reader->_albums = {item("a-top", std::nullopt, 2), item("a-second", "f1", 1), item("a-first", "f1"),
                       item("a-zero", "f1", 0)};
    // `p-nested` has the projects root but also a parent, and the parent wins: it is listed under
    // `f1`, not under the projects marker.
    reader->_projects = {item("p-top", std::nullopt, 0, OrganizableRootType::projects),
                         item("p-nested", "f1", 5, OrganizableRootType::projects)};
    // Under `f1`, `a-first` has no number and `a-zero` has 0, so they tie and keep the reader's
    // order. `a-second` with 1 and `p-nested` with 5 follow, although the latter comes from
    // another list of the reader.
    EXPECT_EQ(keys(grouped(reader)), (std::map<std::string, std::vector<std::string>>{
                                         {"__ALBUMS__", {"f1"}},
                                         {"__PROJECTS__", {"p-top"}},
                                         {"__UNSET__", {"a-top"}},
                                         {"f1", {"a-first", "a-zero", "a-second", "p-nested"}},
                                     }));
}

TEST(CaptureOneCollectionNumbering, RootsThenTheirSubtreesDepthFirstFromTheStartingIndex) {
    Grouping grouping;
    grouping["__UNSET__"] = {item("r1"), item("r2")};
    grouping["r1"] = {item("c1", "r1"), item("c2", "r1")};
    grouping["c1"] = {item("g1", "c1")};
    Numbering numbering;
    // Starts at 2 to show that the walk continues from the given index and does not reset it.
    numbering.next = 2;
    capture_one_collections::numberCollections(grouping, "__UNSET__", numbering);
    capture_one_collections::numberCollections(grouping, "__ALBUMS__", numbering); // no such roots
    // `r1` takes 2, its child `c1` 3 and the grandchild `g1` 4 before the sibling `c2` gets 5.
    // Only then comes the second root `r2` with 6, leaving 7 as the next free index.
    EXPECT_EQ(numbering.indexes, (std::unordered_map<std::string, std::int64_t>{
                                     {"r1", 2}, {"c1", 3}, {"g1", 4}, {"c2", 5}, {"r2", 6}}));
    EXPECT_EQ(numbering.next, 7);
}

TEST(CaptureOneCollectionNumbering, SharedOrLoopingUuidsAreNumberedOnceAndTheWalkEnds) {
    Grouping grouping;
    // A project and the album of its own pictures share a uuid: the album lies under the project.
    grouping["__PROJECTS__"] = {item("P")};
    // The inner `P` has the uuid already numbered 0, so it gets no index of its own and its
    // subtree is not entered again; the walk goes on to `a` with 1.
    grouping["P"] = {item("P", "P"), item("a", "P")};
    // A parent chain that comes back on itself.
    grouping["__UNSET__"] = {item("x")};
    grouping["x"] = {item("y", "x")};
    // `x` gets 2 and `y` 3. Below `y` the walk meets `x` again and must stop there, or it would
    // never end.
    grouping["y"] = {item("x", "y")};
    Numbering numbering;
    for (const char* marker : {"__PROJECTS__", "__UNSET__"})
        capture_one_collections::numberCollections(grouping, marker, numbering);
    EXPECT_EQ(numbering.indexes,
              (std::unordered_map<std::string, std::int64_t>{{"P", 0}, {"a", 1}, {"x", 2}, {"y", 3}}));
}

TEST(CaptureOneCollectionNumbering, ACollectionNoWalkReachedTakesTheNextFreeIndex) {
    Grouping grouping;
    grouping["__UNSET__"] = {item("r")};
    // The parent's uuid belongs to no item, so a walk from a marker cannot arrive at this list.
    grouping["missing-parent"] = {item("orphan1", "missing-parent"), item("orphan2", "missing-parent")};
    Numbering numbering;
    capture_one_collections::numberCollections(grouping, "__UNSET__", numbering);
    EXPECT_EQ(numbering.indexOf("r"), 0);
    // `indexOf` is more than a lookup: for an unknown uuid it assigns the next index and stores
    // it. The order of the first requests therefore decides the numbers.
    EXPECT_EQ(numbering.indexOf("orphan1"), 1);
    EXPECT_EQ(numbering.indexOf("orphan2"), 2);
    // Kept once given.
    EXPECT_EQ(numbering.indexOf("orphan1"), 1);
    // One walked collection and two requests make three; the repeated request for `orphan1` did
    // not advance the counter.
    EXPECT_EQ(numbering.next, 3);
}

} // namespace quor::testing
