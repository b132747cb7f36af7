// A file a catalog names is found as the Mac that wrote the catalog finds it, in every writer: the
// real Lightroom 5 catalog of the test data, its photos copied off a Mac's disk onto this one with
// their names decomposed (a folder "Fête", a file "Café_3047.jpg") and in another case
// ("_max7674.nef" for "_MAX7674.NEF"), while the catalog holds them composed and as Lightroom showed
// them. Every photo is found, copied under the catalog's name, and the report says which were found
// under another form (CTest runs this table again in other zones: the times are the catalog's).

#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/WrittenFacts.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing::written_facts;

TEST(WrittenAsTheLibraryShowsMacNames, AFileUnderAnotherCaseOrNormalFormIsFoundAndCopiedInEveryWriter) {
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    testing::TemporaryFolder folder;
    const fs::path catalog = lightroom_test::copyRealCatalog(folder.path(), "Trip.lrcat");
    const fs::path pictures = folder.path() / "Pictures";
    const fs::path exports = folder.path() / "fb_vaasa";
    {
        Database db(catalog);
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
        // Composed, as the catalog holds them.
        db.execute(
            "UPDATE AgLibraryFolder SET pathFromRoot = 'F\xC3\xAAte/' WHERE pathFromRoot LIKE '12-01%'");
        db.execute(
            "UPDATE AgLibraryFile SET baseName = 'Caf\xC3\xA9_3047', idx_filename = 'Caf\xC3\xA9_3047.jpg' "
            "WHERE id_local = 64");
    }
    // Decomposed, and in another case, as the disk holds them.
    for (const fs::path& file :
         {pictures / "Fe\xCC\x82te" / "_MAX7667.NEF", pictures / "Fe\xCC\x82te" / "_max7674.nef",
          exports / "Cafe\xCC\x81_3047.jpg", exports / "_MAX3065.jpg"}) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "the file " << file.filename().string();
    }

    const std::vector<Case> cases{
        {"a folder decomposed", {{"_MAX7667.NEF", "2013/12/1", "2013-12-01T22:39:09"}}, {}},
        {"a folder decomposed and a file in another case",
         {{"_MAX7674.NEF", "2013/12/1", "2013-12-01T23:39:00"}},
         {{"Trip",
           "3 files the catalog names are not on this disk under those names: each is read from the file "
           "whose name differs only in case or Unicode form, as the Mac that wrote the catalog finds it"}}},
        {"a file decomposed", {{"Caf\xC3\xA9_3047.jpg", "2013/9/8", "2013-09-08T06:52:07"}}, {}},
        {"the name as it is", {{"_MAX3065.jpg", "2013/9/8", "2013-09-08T07:06:00"}}, {}},
    };
    for (const auto& [writer, name] : everyWriter()) {
        SCOPED_TRACE(name);
        const auto reader = CatalogHelperFactory::getCatalogHelper(catalog.string(), {});
        ASSERT_TRUE(reader && reader->Load());
        const auto converted = convertInto(writer, reader, folder.makeDirectory(name));
        expectCases(cases, converted);
        ASSERT_TRUE(converted.run.result);
        EXPECT_EQ(converted.run.result->csvReport().find("Not copied"), std::string::npos)
            << converted.run.result->csvReport();
    }
}

} // namespace
} // namespace quor
