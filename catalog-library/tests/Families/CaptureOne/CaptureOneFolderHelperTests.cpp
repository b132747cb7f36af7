// Where the Capture One writer puts copied files: one folder per name collision, a creation task and
// a "location" number for every folder opened.

#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneFolderHelper.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

// The helper over "/out/Masters" of a folder of the test's own claimed as a run's destination, whose
// folders are named from that folder.
struct Fixture {
    explicit Fixture(FolderLayoutType layout)
        : destination(base.path()), generator(withRoot()),
          helper(destination.folder(base.path() / "out/Masters"), generator, layout) {}
    // The root takes location 1, as the writer's does.
    static std::shared_ptr<GenericEntityGenerator> withRoot() {
        auto made = std::make_shared<GenericEntityGenerator>();
        made->createEntity("/out/Masters", "location");
        return made;
    }
    testing::TestFolder base;
    testing::TestDestination destination;
    std::shared_ptr<GenericEntityGenerator> generator;
    CaptureOneFolderHelper helper;
};

std::vector<std::string> taskPaths(const CaptureOneFolderHelper& helper) {
    std::vector<std::string> paths;
    const auto& root = helper.destination().root().path();
    for (const auto& task : helper.tasks())
        paths.push_back("/" + std::dynamic_pointer_cast<FileKitCreateFolderTask>(task)
                                  ->folder.path()
                                  .lexically_relative(root)
                                  .string());
    return paths;
}

TEST(CaptureOneFolderHelper, caseDifferentNamesGoToTwoFoldersEachMadeOnce) {
    Fixture f(FolderLayoutType::Flat);
    const testing::FakeMaster nameless("M0");
    EXPECT_FALSE(f.helper.location(nameless));
    EXPECT_TRUE(f.helper.tasks().empty());

    const testing::FakeMaster first("M1", "IMG_1.CR2"), other("M2", "IMG_2.CR2"), upper("M3", "img_1.cr2");
    const auto a = f.helper.location(first);
    const auto b = f.helper.location(other);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(taskPaths(f.helper).size(), 1u);
    const auto c = f.helper.location(upper);
    ASSERT_TRUE(c);
    EXPECT_NE(c, a);
    EXPECT_EQ(taskPaths(f.helper).size(), 2u);
    // The root took location 1; each folder opened takes the next.
    const auto* entityA = dynamic_cast<const GenericEntity*>(a->entity.get());
    const auto* entityC = dynamic_cast<const GenericEntity*>(c->entity.get());
    ASSERT_TRUE(entityA && entityC);
    EXPECT_EQ(entityA->id_local, 2);
    EXPECT_EQ(entityC->id_local, 3);
    EXPECT_EQ(entityC->category, "location");
    for (const auto& path : taskPaths(f.helper))
        EXPECT_TRUE(path.starts_with("/out/Masters")) << path;
}

TEST(CaptureOneFolderHelper, everyLayoutHasAManager) {
    for (const auto layout :
         {FolderLayoutType::Flat, FolderLayoutType::YearMonth, FolderLayoutType::YearMonthDay,
          FolderLayoutType::ProjectYearMonth, FolderLayoutType::ProjectYearMonthDay,
          FolderLayoutType::Project, FolderLayoutType::YearYearMonthDay}) {
        Fixture f(layout);
        const testing::FakeMaster master("M1", "a.jpg");
        EXPECT_TRUE(f.helper.location(master)) << static_cast<int>(layout);
        EXPECT_EQ(f.helper.tasks().size(), 1u);
    }
}

} // namespace
} // namespace quor
