// A folder tree of real files (made with ffmpeg and exiftool): the metadata the plain-folder reader
// reads equals what exiftool reads, and the tree converts into a folder tree in every layout with
// sidecars exiftool reads back and a report whose counts reconcile.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Generates three photos, a one-second clip and a text file, then uses exiftool as the independent
// judge of what the reader and the converter make of them. The first test loads the tree and
// compares each master, the summary and the timeline with the tags in the files. The second runs a
// load, a conversion and a check of the sidecars once per layout. Both rest on the exact contents
// made in SetUp, so a photo added or retagged there changes the expected counts and dates.
class FinderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"}) {
            if (::access(tool, X_OK) != 0) {
                // Skipping returns from SetUp before base is set, but TearDown still runs; its
                // check for an empty base covers this case.
                GTEST_SKIP() << "exiftool or ffmpeg is not installed";
            }
        }
        imaging::initializeImagingLibraries();
        char pattern[] = "/tmp/quor-finderfiles-XXXXXX";
        base = ::mkdtemp(pattern);
        root = base / "Trip";
        fs::create_directories(root / "Boats");
        // The longitude is written as 4.5 with reference W, so the signed value to expect is -4.5.
        // This photo also has the later of the two capture dates and so ends the date range.
        photo(root / "harbour.jpg",
              "-XMP-dc:Title='Harbour at dawn' -IPTC:ObjectName='Harbour at dawn' -XMP:Rating=4 "
              "-EXIF:DateTimeOriginal='2021:03:14 10:15:00' -GPSLatitude=48.383 -GPSLatitudeRef=N "
              "-GPSLongitude=4.5 -GPSLongitudeRef=W",
              "96x64");
        // The eastern counterpart, whose longitude stays positive. Its date in 2020 starts the
        // range.
        photo(root / "Boats/sail.jpg",
              "-IPTC:ObjectName='Sails' -XMP:Rating=2 -EXIF:DateTimeOriginal='2020:07:04 18:00:00' "
              "-GPSLatitude=43.3 -GPSLatitudeRef=N -GPSLongitude=5.37 -GPSLongitudeRef=E",
              "64x48");
        // Without tags, this photo takes the branches for a missing title and a missing capture
        // date.
        photo(root / "Boats/plain.jpg", "", "32x32");
        EXPECT_EQ(testing::runQuietly(
                      "ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:duration=1 -pix_fmt yuv420p " +
                      (root / "Boats/clip.mov").string()),
                  0);
        // An empty text file, which must turn up in neither the three masters nor the one video.
        std::FILE* notes = std::fopen((root / "notes.txt").c_str(), "w");
        std::fclose(notes);
    }
    void TearDown() override {
        if (!base.empty())
            fs::remove_all(base);
    }
    // One frame of a generated test pattern becomes the photo. The path goes into the commands
    // unquoted, so it must not contain spaces; tag values with spaces bring their own quotes.
    void photo(const fs::path& file, const std::string& tags, const std::string& size) {
        EXPECT_EQ(testing::runQuietly("ffmpeg -loglevel error -f lavfi -i testsrc=size=" + size +
                                      " -frames:v 1 " + file.string()),
                  0);
        if (!tags.empty()) {
            // By default exiftool keeps a copy of the untouched file beside the new one;
            // overwriting avoids that extra file in the tree.
            EXPECT_EQ(testing::runQuietly("exiftool -q -overwrite_original " + tags + " " + file.string()),
                      0);
        }
    }
    // With -n the values come as plain numbers, so coordinates and ratings can be compared
    // directly. The JSON is an array with one object per file, hence the first element.
    json exiftool(const fs::path& file) {
        return json::parse(testing::commandOutput("exiftool -n -j '" + file.string() + "'"))[0];
    }

    // Conversion output goes under base but beside root, so a reader opened on root never meets
    // the results of an earlier layout.
    fs::path base, root;
};

TEST_F(FinderFiles, MetadataEqualsExiftool) {
    auto reader = FinderCatalogHelper::make(root.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 3u);
    // Counts the photos with a capture date, here 2 of 3, to check against the sum of the
    // timeline.
    std::int64_t dated = 0;
    for (const auto& entity : masters) {
        const auto master = std::dynamic_pointer_cast<FSMasterDefinition>(entity);
        SCOPED_TRACE(master->url().string());
        const json tags = exiftool(master->url());
        const auto metadata = master->fsMetadata();
        ASSERT_TRUE(metadata);
        EXPECT_EQ(master->fileWidth(), tags["ImageWidth"].get<double>());
        EXPECT_EQ(master->fileHeight(), tags["ImageHeight"].get<double>());
        EXPECT_EQ(std::dynamic_pointer_cast<FinderMasterDefinition>(master)->fileSize(),
                  tags["FileSize"].get<std::uint64_t>());
        if (tags.contains("ObjectName")) {
            EXPECT_EQ(metadata->title(), tags["ObjectName"].get<std::string>());
        } else {
            EXPECT_FALSE(metadata->title());
        }
        if (tags.contains("Rating")) {
            EXPECT_EQ(metadata->rating(), tags["Rating"].get<std::int64_t>());
        }
        if (tags.contains("DateTimeOriginal")) {
            ++dated;
            EXPECT_EQ(master->captureDate(),
                      meta_utilities::exifDate(tags["DateTimeOriginal"].get<std::string>()));
            ASSERT_TRUE(metadata->exif());
            // Coordinates are read for every dated photo without a check, so a photo given a date
            // in SetUp needs a position as well.
            EXPECT_NEAR(*metadata->exif()->gps.signedLatitude(), tags["GPSLatitude"].get<double>(), 1e-6);
            EXPECT_NEAR(*metadata->exif()->gps.signedLongitude(), tags["GPSLongitude"].get<double>(), 1e-6);
        } else {
            EXPECT_FALSE(master->captureDate());
        }
        // The version is looked up under its master's identifier; the two share it.
        const auto version = std::dynamic_pointer_cast<FSVersionDefinition>(reader->version(master->uuid()));
        EXPECT_EQ(version->fsMetadata(), metadata) << "the version takes over its master's metadata";
    }
    const auto info = reader->getInfo();
    EXPECT_EQ(info.startDate, meta_utilities::exifDate("2020:07:04 18:00:00"));
    EXPECT_EQ(info.endDate, meta_utilities::exifDate("2021:03:14 10:15:00"));
    // The timeline holds the capture dates whose range the summary gives, each photo with a date once.
    const auto timeline = reader->getPhotoDates();
    // Has to be fatal, because front() and back() on an empty timeline are undefined.
    ASSERT_FALSE(timeline.empty());
    EXPECT_EQ(timeline.front().date, *info.startDate);
    EXPECT_EQ(timeline.back().date, *info.endDate);
    std::int64_t counted = 0;
    for (const auto& day : timeline)
        counted += day.count;
    EXPECT_EQ(counted, dated);
    const auto videos = reader->videos(nullptr);
    ASSERT_EQ(videos.size(), 1u);
    const auto video = std::dynamic_pointer_cast<FSVideoMasterDefinition>(videos[0]);
    EXPECT_EQ(video->fileWidth(), 64);
    // A missing duration counts as 0, which falls outside the tolerance of 0.1 and fails.
    EXPECT_NEAR(video->duration().value_or(0), 1.0, 0.1);
}

TEST_F(FinderFiles, ConvertsIntoAFolderTreeInEveryLayout) {
    setLocalizationTable({});
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;

    for (const auto layout :
         {FolderLayoutType::Flat, FolderLayoutType::YearMonth, FolderLayoutType::YearMonthDay,
          FolderLayoutType::ProjectYearMonth, FolderLayoutType::ProjectYearMonthDay,
          FolderLayoutType::Project, FolderLayoutType::YearYearMonthDay}) {
        SCOPED_TRACE(std::string(folder_layout_type::name(layout)));
        // A separate folder per layout, numbered by the enum value, keeps the search below from
        // finding sidecars of an earlier pass.
        const fs::path out = base / ("out-" + std::to_string(static_cast<int>(layout)));
        fs::create_directories(out);
        auto reader = FinderCatalogHelper::make(root.string(), {});
        ASSERT_TRUE(reader && reader->Load());
        auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), layout);
        options.exportSidecarXMP = true;
        // Every file of a folder tree is referenced in place: copying it is the conversion.
        options.copyReferencedMasterFiles = true;
        auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
        const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
        // A fatal failure ends the whole test, later layouts included; the trace above names the
        // layout it happened in.
        ASSERT_TRUE(run.prepared);
        ASSERT_TRUE(run.completed && run.result);
        const auto& result = run.result;

        // Read = exported + issues: every master and video read went out.
        EXPECT_EQ(result->masterCount().expected, 3);
        EXPECT_EQ(result->masterCount().actual, 3);
        EXPECT_EQ(result->videoCount().expected, 1);
        EXPECT_EQ(result->videoCount().actual, 1);

        // Keyed by name without extension, so harbour.xmp is found as "harbour" in whatever folder
        // the layout chose. This works because no two photos share a name.
        std::map<std::string, fs::path> sidecars;
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            if (entry.path().extension() == ".xmp")
                sidecars[entry.path().stem().string()] = entry.path();
        }
        ASSERT_TRUE(sidecars.count("harbour"));
        const json harbour = exiftool(sidecars["harbour"]);
        EXPECT_EQ(harbour["Rating"], 4);
        EXPECT_NEAR(harbour["GPSLatitude"].get<double>(), 48.383, 1e-6);
        ASSERT_TRUE(sidecars.count("sail"));
        EXPECT_EQ(exiftool(sidecars["sail"])["Rating"], 2);
        // A photo without tags of its own still gets a sidecar.
        EXPECT_TRUE(sidecars.count("plain"));
    }
}

} // namespace
} // namespace quor
