// Where the Photos writer puts copied files: one-character folders named by a hexadecimal digit, each
// scheduled once per path, and the layout's folders through the shared location managers, all of them
// inside the root whatever the catalog's names hold.

#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFolderHelper.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// A helper over `root` ("/out/originals"), which lies in a folder of the test's own claimed as a run's
// destination; its folders are named from that folder ("/out/originals/4").
struct Helper {
    Helper(const fs::path& root, FolderLayoutType layout)
        : destination(base.path()), generator(withRoot(root)),
          helper(destination.folder(base.path() / root.relative_path()), generator, layout) {}
    // The root takes the first "location" entity, as the writer's does.
    static std::shared_ptr<GenericEntityGenerator> withRoot(const fs::path& root) {
        auto made = std::make_shared<GenericEntityGenerator>();
        made->createEntity(root.string(), "location");
        return made;
    }
    std::string named(const DestinationFolder& folder) const {
        return "/" + folder.path().lexically_relative(base.path()).string();
    }
    DestinationFolder at(const fs::path& path) const {
        return destination.folder(base.path() / path.relative_path());
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> all;
        for (const auto& task : helper.tasks())
            all.push_back(named(std::dynamic_pointer_cast<FileKitCreateFolderTask>(task)->folder));
        return all;
    }
    TestFolder base;
    TestDestination destination;
    std::shared_ptr<GenericEntityGenerator> generator;
    NewApplePhotosFolderHelper helper;
};

// The name of a one-character folder, when there is one.
std::optional<std::string> nameOf(const std::optional<DestinationFolder>& folder) {
    return folder ? std::optional(folder->path().filename().string()) : std::nullopt;
}

struct ProjectMaster : FakeMaster {
    ProjectMaster(std::string uuid, std::string fileName, std::optional<std::string> project,
                  std::optional<Date> date = std::nullopt)
        : FakeMaster(std::move(uuid), std::move(fileName)), _project(std::move(project)), _date(date) {}
    std::optional<std::string> projectName() const override { return _project; }
    std::optional<Date> captureDate() const override { return _date; }
    std::optional<std::string> _project;
    std::optional<Date> _date;
};

TEST(NewApplePhotosFolderHelper, OneCharacterFoldersAreHexadecimalDigitsScheduledOncePerPath) {
    Helper h("/out/originals", FolderLayoutType::Flat);
    EXPECT_EQ(nameOf(h.helper.subfolder("4F2A-…")), "4");
    EXPECT_EQ(nameOf(h.helper.subfolder("4B00")), "4");
    EXPECT_EQ(nameOf(h.helper.subfolder("4B00", h.at("/out/other"))), "4");
    EXPECT_EQ(nameOf(h.helper.subfolder("E1")), "E");
    // Nothing but an upper-case hexadecimal digit names such a folder.
    for (const auto& name : std::vector<std::string>{"", "a1", "G1", ".", "/x", "é1", std::string("\0x", 2)})
        EXPECT_FALSE(h.helper.subfolder(name)) << name;
    EXPECT_EQ(h.paths(), (std::vector<std::string>{"/out/originals/4", "/out/other/4", "/out/originals/E"}));
}

TEST(NewApplePhotosFolderHelper, ANamelessMasterGetsNoLocationAndNoManager) {
    Helper h("/out/originals", FolderLayoutType::Project);
    EXPECT_FALSE(h.helper.masterLocation(FakeMaster("M"), false));
    EXPECT_FALSE(h.helper.hasLocationManager());
    EXPECT_TRUE(h.helper.tasks().empty());
}

TEST(NewApplePhotosFolderHelper, LayoutFoldersStayInsideTheRoot) {
    const fs::path root = "/out/Masters";
    struct Case {
        FolderLayoutType layout;
        std::optional<std::string> project;
        std::optional<Date> date;
        std::string folder;
    };
    const std::vector<Case> cases{
        // Made one component, and visible: a folder whose name begins with a dot is hidden.
        {FolderLayoutType::Project, "../../x", std::nullopt, "_.._.._x"},
        {FolderLayoutType::Project, "2019-10/11 Paris Clermont", std::nullopt, "2019-10_11 Paris Clermont"},
        {FolderLayoutType::Project, std::string(300, 'p'), std::nullopt, std::string(255, 'p')},
    };
    for (const auto& c : cases) {
        Helper h(root, c.layout);
        const auto location =
            h.helper.masterLocation(ProjectMaster("M", "IMG_1.JPG", c.project, c.date), true);
        ASSERT_TRUE(location);
        ASSERT_FALSE(h.paths().empty());
        EXPECT_EQ(fs::path(h.paths().back()).lexically_relative(root).string(), c.folder);
        // A location is scheduled once, when it opens.
        h.helper.masterLocation(ProjectMaster("M2", "IMG_2.JPG", c.project, c.date), true);
        EXPECT_EQ(h.paths().size(), 1u);
        struct Context : CoordinatorTaskContext {
            std::string description() const override { return "test"; }
        } context;
        FakeConversionCoordinator coordinator;
        for (const auto& task : h.helper.tasks())
            EXPECT_TRUE(std::dynamic_pointer_cast<FileKitCreateFolderTask>(task)
                            ->run(context, coordinator)
                            ->success());
        // Nothing was made beside the root.
        EXPECT_EQ(namesBesideTheRunsOwn(h.base.path()), std::set<std::string>{"out"});
        EXPECT_EQ(namesBesideTheRunsOwn(h.base.path() / "out"), std::set<std::string>{"Masters"});
    }
}

TEST(NewApplePhotosFolderHelper, EachLayoutHasItsManager) {
    // A capture-date layout opens the manager's date folders; the location entities are the writer's.
    Helper h("/out/Masters", FolderLayoutType::YearYearMonthDay);
    const auto location = h.helper.masterLocation(
        ProjectMaster("M", "a.jpg", std::nullopt, Date::sinceReferenceDate(600'000'000)), false);
    ASSERT_TRUE(location);
    const auto* entity = dynamic_cast<const GenericEntity*>(location->entity.get());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->category, "location");
    EXPECT_EQ(entity->reference, location->relativePath);
    EXPECT_EQ(h.paths(), (std::vector<std::string>{"/out/Masters/" + location->relativePath}));
    EXPECT_NE(location->relativePath.find('/'), std::string::npos);
    for (const auto layout :
         {FolderLayoutType::Flat, FolderLayoutType::YearMonth, FolderLayoutType::YearMonthDay,
          FolderLayoutType::ProjectYearMonth, FolderLayoutType::ProjectYearMonthDay}) {
        Helper other("/out/Masters", layout);
        EXPECT_TRUE(other.helper.masterLocation(ProjectMaster("M", "a.jpg", "P"), false));
        EXPECT_TRUE(other.helper.hasLocationManager());
    }
}

} // namespace
} // namespace quor
