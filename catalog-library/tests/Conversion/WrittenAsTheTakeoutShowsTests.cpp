// A takeout's photo is written at its camera's clock in every writer, whatever zone the converting
// computer is set to (CTest runs this table again under TZ=Asia/Tokyo, America/New_York and
// Pacific/Honolulu): a phone's HEIC taken at 15:47:53 in New York (its metadata says so, with
// OffsetTimeOriginal -05:00) whose side file names the same moment as seconds since 1970, the same
// photo without a side file, with a side file a broken download cut short, and with a side file whose
// date the photographer moved on the web site; the report names the side file it could not read and
// the date it took from the side file over the photo's own.

#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/WrittenFacts.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing::written_facts;

constexpr std::int32_t newYork = -5 * 3600;

TEST(WrittenAsTheLibraryShowsTakeout, APhotoIsWrittenAtItsCamerasClockWithOrWithoutItsSideFile) {
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    testing::TemporaryFolder folder;
    const fs::path year = folder.path() / "Takeout" / "Google Photos" / "Photos from 2021";
    fs::create_directories(year);
    const auto side = [](const std::string& title, const std::string& taken = "1618174073") {
        return R"({"title":")" + title + R"(","description":"Central Park","photoTakenTime":{"timestamp":")" +
               taken + R"("},"geoData":{"latitude":0.0,"longitude":0.0}})";
    };
    for (const char* name : {"IMG_4001.HEIC", "IMG_4002.HEIC", "IMG_4003.HEIC", "IMG_4004.HEIC"})
        fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "takeout-phone.heic", year / name);
    std::ofstream(year / "IMG_4001.HEIC.json") << side("IMG_4001.HEIC");
    std::ofstream(year / "IMG_4003.HEIC.json") << side("IMG_4003.HEIC").substr(0, 70);
    // Its date moved three days later on the web site.
    std::ofstream(year / "IMG_4004.HEIC.json") << side("IMG_4004.HEIC", "1618433273");

    const std::vector<Case> cases{
        {"with its side file", {{"IMG_4001.HEIC", "2021/4/11", "2021-04-11T15:47:53"}}, {}, newYork},
        {"without one", {{"IMG_4002.HEIC", "2021/4/11", "2021-04-11T15:47:53"}}, {}, newYork},
        {"with one cut short",
         {{"IMG_4003.HEIC", "2021/4/11", "2021-04-11T15:47:53"}},
         {{"Google Photos",
           "The side file '" + (year / "IMG_4003.HEIC.json").string() +
               "' cannot be read: it is cut short. 'IMG_4003.HEIC' is read without the date, "
               "place, title and description it gives"}},
         newYork},
        {"with a date corrected on the web site",
         {{"IMG_4004.HEIC", "2021/4/14", "2021-04-14T15:47:53"}},
         {{"Google Photos",
           "'" + (year / "IMG_4004.HEIC").string() +
               "' is written at its side file's date, 2021-04-14T15:47:53-05:00, not at the date "
               "its own metadata gives, 2021-04-11T15:47:53-05:00, 3 days from it."}},
         newYork},
    };
    // Where the destination writes the zone beside the time, it is New York's.
    std::vector<Case> zoned = cases;
    for (auto& c : zoned)
        c.written.front().localTime += "-05:00";
    for (const auto& [writer, name] : everyWriter()) {
        SCOPED_TRACE(name);
        const auto reader = CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), {});
        ASSERT_TRUE(reader && reader->Load());
        ASSERT_EQ(reader->getCatalogType(), CatalogType::GooglePhotos);
        const bool zones = writer == Writer::folderTree || writer == Writer::photos;
        expectCases(zones ? zoned : cases, convertInto(writer, reader, folder.makeDirectory(name), zones));
    }
}

} // namespace
} // namespace quor
