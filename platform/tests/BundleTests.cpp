/*
 * Checks where a Bundle says its resources lie, against real files on disk. The fixture gives each
 * test a fresh scratch directory with a resource folder inside; a test fills the folder, makes or
 * opens a Bundle on it and compares the returned paths with those it wrote. Lookups that must fail
 * are given targets that do exist as well as ones that don't, so a refusal is told apart from a
 * plain miss.
 */
#include "platform/Bundle/Bundle.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include "core/tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace quor;
namespace fs = std::filesystem;

namespace {

using quor::testing::ScopedEnvironment;

class BundleTest : public ::testing::Test {
protected:
    // The bundle's folder lies inside the test's own, so that what a test puts beside it goes too.
    void SetUp() override {
        scratch = PrivateTemporaryDirectory::shared().makeUniqueDirectory("BundleTest.");
        folder = scratch / "Resources";
        fs::create_directory(folder);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }

    fs::path scratch;
    fs::path folder;
};

} // namespace

TEST_F(BundleTest, TheMainResourceFolderIsTheEnvironmentsOrTheOneBesideTheExecutable) {
    {
        // Each setting has its own block, so one override has ended before the next begins.
        ScopedEnvironment environment("QUOR_RESOURCE_DIR", folder.c_str());
        EXPECT_EQ(Bundle::mainResourceFolder(), folder);
    }
    {
        ScopedEnvironment environment("QUOR_RESOURCE_DIR", "");
        // Stops the test before the dereferences here and in the next block, which would be
        // undefined on an empty optional.
        ASSERT_TRUE(Bundle::executableFolder());
        EXPECT_EQ(Bundle::mainResourceFolder(), *Bundle::executableFolder() / "resources");
    }
    {
        ScopedEnvironment environment("QUOR_RESOURCE_DIR", nullptr);
        EXPECT_EQ(Bundle::mainResourceFolder(), *Bundle::executableFolder() / "resources");
        EXPECT_TRUE(fs::exists(*Bundle::executableFolder() / "quor-platform-tests"));
    }
    // Equal addresses show that main() hands out one shared object, not a new one per call.
    EXPECT_EQ(&Bundle::main(), &Bundle::main());
}

TEST_F(BundleTest, ResourcesAreFoundByNameExtensionAndSubdirectory) {
    fs::create_directories(folder / "Compiled ML models" / "LU_LR_TintTuri.mlmodelc");
    fs::create_directories(folder / "Assets" / "Data");
    std::ofstream(folder / "Assets" / "Data" / "C1Data.json") << "{}";
    std::ofstream(folder / "en.strings.json") << "{}";
    // With the folder at scratch/Resources this writes scratch/Resources.secret, a real file just
    // outside the bundle for the escaping cases to aim at.
    std::ofstream(folder.parent_path() / (folder.filename().string() + ".secret")) << "x";
    const Bundle bundle(folder);

    struct Case {
        std::string name, extension, subdirectory;
        std::optional<fs::path> expected;
    };
    // C1Data.json is asked for with and without its subdirectory: only the first finds it, as a
    // lookup does not search deeper folders by itself.
    const Case cases[] = {
        {"en.strings", "json", "", folder / "en.strings.json"},
        {"en.strings.json", "", "", folder / "en.strings.json"},
        {"LU_LR_TintTuri", "mlmodelc", "Compiled ML models",
         folder / "Compiled ML models" / "LU_LR_TintTuri.mlmodelc"},
        {"C1Data", "json", "Assets/Data", folder / "Assets" / "Data" / "C1Data.json"},
        {"C1Data", "json", "", std::nullopt},
        {"LU_CO_TintTuri", "mlmodelc", "Compiled ML models", std::nullopt},
        {"", "json", "", std::nullopt},
        // Nothing outside the resource folder, even when it exists.
        {"../" + folder.filename().string() + ".secret", "", "", std::nullopt},
        {folder.filename().string() + ".secret", "", "..", std::nullopt},
        {"en.strings", "json", folder.string(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle.url(c.name, c.extension, c.subdirectory), c.expected)
            << c.name << " / " << c.extension << " / " << c.subdirectory;

    EXPECT_EQ(bundle.resourceURL(), folder);
    EXPECT_EQ(bundle.bundleURL(), folder);
}

TEST_F(BundleTest, OpeningANamedBundleNeedsAFolder) {
    fs::create_directories(folder / "Core_Core.bundle");
    std::ofstream(folder / "Core_Core.bundle" / "en.strings.json") << "{}";
    // A plain file with the bundle suffix: the name alone must not be enough to open it.
    std::ofstream(folder / "file.bundle") << "x";

    const auto opened = Bundle::open(folder / "Core_Core.bundle");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->url("en.strings", "json"), folder / "Core_Core.bundle" / "en.strings.json");
    EXPECT_FALSE(Bundle::open(folder / "file.bundle"));
    EXPECT_FALSE(Bundle::open(folder / "missing.bundle"));
}
