// Where the Luminar writer puts copied masters below one root: the manager of the layout, a
// "location" entity and one creation task for every folder opened.

#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarFolderHelper.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

struct DatedMaster : testing::FakeMaster {
    DatedMaster(std::string uuid, std::string name, std::optional<Date> date,
                std::optional<std::string> project = std::nullopt)
        : FakeMaster(std::move(uuid), std::move(name)), date(date), project(std::move(project)) {}
    std::optional<Date> captureDate() const override { return date; }
    std::optional<std::string> projectName() const override { return project; }
    std::optional<Date> date;
    std::optional<std::string> project;
};

// Noon UTC on 7 March 2021: the same day in every time zone a test machine runs in.
const Date march7 = Date::since1970(1615118400);

// The helper over "/out/Masters" of a folder of the test's own claimed as a run's destination, whose
// folders are named from that folder.
struct Fixture {
    explicit Fixture(FolderLayoutType layout)
        : destination(base.path()), generator(withRoot()),
          helper(destination.folder(base.path() / "out/Masters"), generator, layout) {}
    // The root takes the first "location" entity, as the writer's does.
    static std::shared_ptr<GenericEntityGenerator> withRoot() {
        auto made = std::make_shared<GenericEntityGenerator>();
        made->createEntity("/out/Masters", "location");
        return made;
    }
    std::vector<std::string> taskPaths() const {
        std::vector<std::string> paths;
        for (const auto& task : helper.tasks())
            paths.push_back("/" + std::dynamic_pointer_cast<FileKitCreateFolderTask>(task)
                                      ->folder.path()
                                      .lexically_relative(base.path())
                                      .string());
        return paths;
    }
    testing::TestFolder base;
    testing::TestDestination destination;
    std::shared_ptr<GenericEntityGenerator> generator;
    LuminarFolderHelper helper;
};

TEST(LuminarFolderHelper, aNamelessMasterMakesNoManagerAndEachFolderOneTask) {
    Fixture f(FolderLayoutType::Flat);
    const testing::FakeMaster nameless("M0");
    EXPECT_FALSE(f.helper.location(nameless));
    EXPECT_FALSE(f.helper.hasLocationManager());

    const testing::FakeMaster a("M1", "IMG_1.JPG"), b("M2", "IMG_2.JPG"), again("M3", "img_1.jpg");
    const auto first = f.helper.location(a);
    const auto second = f.helper.location(b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first, second);
    // The same name in another case goes to a sibling folder, as Luminar numbers its versions.
    const auto third = f.helper.location(again);
    ASSERT_TRUE(third);
    EXPECT_NE(third, first);
    EXPECT_EQ(f.taskPaths(),
              (std::vector<std::string>{"/out/Masters", "/out/Masters/" + third->relativePath}));
    const auto* entity = dynamic_cast<const GenericEntity*>(third->entity.get());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->category, "location");
    EXPECT_EQ(entity->reference, third->relativePath);
}

TEST(LuminarFolderHelper, layoutsPickTheirManager) {
    struct Case {
        FolderLayoutType layout;
        std::optional<Date> date;
        std::string expected;
    };
    const std::vector<Case> cases{
        {FolderLayoutType::YearYearMonthDay, march7, "2021/2021-03-07"},
        {FolderLayoutType::YearMonthDay, march7, "2021/3/7"},
        {FolderLayoutType::YearMonth, march7, "2021/3"},
        {FolderLayoutType::YearMonthDay, std::nullopt, "???"},
        // The flat manager in its project style: an untitled project, not the date manager's default.
        {FolderLayoutType::Project, march7, localized("Project.Untitled", "The name of an untitled project")},
    };
    for (const auto& c : cases) {
        Fixture f(c.layout);
        const DatedMaster master("M1", "a.jpg", c.date);
        const auto location = f.helper.location(master);
        ASSERT_TRUE(location);
        EXPECT_EQ(location->relativePath, c.expected) << static_cast<int>(c.layout);
        EXPECT_EQ(f.taskPaths(), std::vector<std::string>{"/out/Masters/" + location->relativePath});
    }
}

} // namespace
} // namespace quor
