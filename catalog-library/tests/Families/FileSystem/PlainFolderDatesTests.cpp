// Camera files written with exiftool (dates with offsets and fractions, dates a camera did not set,
// dimension tags a resize left behind, lenses and descriptions in one place only) are read as a plain
// folder and exported into a folder tree with sidecars. What exiftool reads back from each sidecar is
// what it reads from the file itself, and the export gives the same sidecars whatever the machine's
// time zone: each zone is a process of its own, since a process keeps the zone it first read.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"
#include "core/tests/support/TemporaryFolder.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* sourceVariable = "QUOR_PLAIN_FOLDER_DATES_SOURCE";
constexpr const char* outputVariable = "QUOR_PLAIN_FOLDER_DATES_OUTPUT";

struct Sample {
    const char* name;
    const char* size; // as the image is coded
    const char* tags; // exiftool arguments
};

// Each file shows one way a reader has gone wrong on real photos.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> table{
        {"offset", "64x48",
         "'-EXIF:DateTimeOriginal=2019:05:04 15:47:53' -EXIF:SubSecTimeOriginal=120 "
         "-EXIF:OffsetTimeOriginal=-05:00 '-EXIF:ModifyDate=2024:01:01 10:00:00'"},
        // A wall clock east of UTC whose instant falls on the day before.
        {"tokyo", "48x64",
         "'-EXIF:DateTimeOriginal=2021:01:01 00:30:00' -EXIF:SubSecTimeOriginal=5 "
         "-EXIF:OffsetTimeOriginal=+09:00"},
        {"fraction-no-offset", "32x32",
         "'-EXIF:DateTimeOriginal=2020:02:29 23:59:59' -EXIF:SubSecTimeOriginal=99"},
        {"no-offset", "32x32", "'-EXIF:DateTimeOriginal=2017:08:21 18:26:40'"},
        // No original date: the digitized one with its own fraction and offset; never the modify date.
        {"create-date-only", "40x30",
         "'-EXIF:CreateDate=2018:06:01 08:00:00' -EXIF:SubSecTimeDigitized=25 "
         "-EXIF:OffsetTimeDigitized=+05:30 '-EXIF:ModifyDate=2022:01:01 12:00:00'"},
        {"modify-date-only", "40x30", "'-EXIF:ModifyDate=2023:03:03 03:03:03' -EXIF:Make=Editor"},
        // The camera's size after a resize, and a 0 an editor wrote.
        {"resized", "64x48", "-EXIF:ExifImageWidth=2272 -EXIF:ExifImageHeight=1704"},
        {"zero-width", "36x24", "-EXIF:ExifImageWidth=0 -EXIF:ExifImageHeight=24"},
        {"rotated", "64x48", "-EXIF:Orientation#=6 -EXIF:ExifImageWidth=4032 -EXIF:ExifImageHeight=3024"},
        {"lens-aux", "32x24", "'-XMP-aux:Lens=EF70-200mm f/2.8L'"},
        {"lens-exifex", "32x24", "'-XMP-exifEX:LensModel=XF23mmF1.4 R'"},
        {"lens-exif", "32x24", "'-EXIF:LensModel=RF24-70mm F2.8 L'"},
        {"description", "32x24", "'-EXIF:ImageDescription=Harbour at dawn'"},
        {"olympus", "32x24", "'-EXIF:ImageDescription=OLYMPUS DIGITAL CAMERA'"},
        {"sony", "32x24", "'-EXIF:ImageDescription=SONY DSC         '"},
        {"minolta", "32x24", "'-EXIF:ImageDescription=KONICA MINOLTA DIGITAL CAMERA'"},
        {"card-folder", "32x24", "'-EXIF:ImageDescription=DCIM\\100MSDCF'"},
        {"blanks", "32x24", "'-EXIF:ImageDescription=    '"},
        {"zero-position", "32x24",
         "-EXIF:GPSLatitude=0 -EXIF:GPSLatitudeRef=N -EXIF:GPSLongitude=0 -EXIF:GPSLongitudeRef=E "
         "'-EXIF:DateTimeOriginal=2016:07:15 20:29:26'"},
    };
    return table;
}

// An exiftool date "yyyy:MM:dd HH:mm:ss[.fff][±hh:mm|Z]" taken apart.
struct DateParts {
    std::string wallClock;
    double fraction = 0;
    std::optional<int> offsetMinutes;

    // The instant, when the offset is known.
    std::optional<double> instant() const {
        if (!offsetMinutes)
            return std::nullopt;
        std::tm fields{};
        if (std::sscanf(wallClock.c_str(), "%d:%d:%d %d:%d:%d", &fields.tm_year, &fields.tm_mon,
                        &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != 6)
            return std::nullopt;
        fields.tm_year -= 1900;
        fields.tm_mon -= 1;
        return static_cast<double>(::timegm(&fields)) - *offsetMinutes * 60 + fraction;
    }
};

std::string text(const json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::optional<DateParts> dateParts(const json& tags, const char* dateTag, const char* subSecondTag,
                                   const char* offsetTag) {
    if (!tags.contains(dateTag))
        return std::nullopt;
    const std::string date = text(tags[dateTag]);
    DateParts parts;
    parts.wallClock = date.substr(0, 19);
    std::string rest = date.size() > 19 ? date.substr(19) : std::string();
    std::string subSeconds = subSecondTag && tags.contains(subSecondTag) ? text(tags[subSecondTag]) : "";
    if (!rest.empty() && rest[0] == '.') {
        std::size_t end = 1;
        while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])))
            ++end;
        subSeconds = rest.substr(1, end - 1);
        rest = rest.substr(end);
    }
    double scale = 0.1;
    for (const char digit : subSeconds) {
        parts.fraction += (digit - '0') * scale;
        scale /= 10;
    }
    if (rest.empty() && offsetTag && tags.contains(offsetTag))
        rest = text(tags[offsetTag]);
    if (rest == "Z") {
        parts.offsetMinutes = 0;
    } else if (rest.size() == 6) {
        const int minutes = std::stoi(rest.substr(1, 2)) * 60 + std::stoi(rest.substr(4, 2));
        parts.offsetMinutes = rest[0] == '-' ? -minutes : minutes;
    }
    return parts;
}

// exiftool's reading of every file of the extension below the folder, by file stem.
std::map<std::string, json> exiftoolTags(const fs::path& folder, const std::string& extension) {
    std::map<std::string, json> tags;
    const std::string output =
        testing::commandOutput("exiftool -q -n -j -r -ext " + extension + " '" + folder.string() + "'");
    for (const auto& item : json::parse(output))
        tags[fs::path(item["SourceFile"].get<std::string>()).stem().string()] = item;
    return tags;
}

// Reads the plain folder named by the environment and exports it into a flat folder tree with
// sidecars. Run only as the child process of the test below, in the time zone it was given.
TEST(PlainFolderDates, DISABLED_ExportFromTheEnvironment) {
    const char* source = std::getenv(sourceVariable);
    const char* output = std::getenv(outputVariable);
    ASSERT_TRUE(source && output);
    imaging::initializeImagingLibraries();
    setLocalizationTable({});
    quor::testing::ScopedMainQueue mainQueue;
    auto& executor = mainQueue.executor;

    auto reader = FinderCatalogHelper::make(source, {});
    ASSERT_TRUE(reader && reader->Load());
    ASSERT_EQ(reader->masterIds().size(), samples().size());
    fs::create_directories(output);
    auto options = FoldersCatalogCreatorOptions::make("Export", output, FolderLayoutType::Flat);
    options.exportSidecarXMP = true;
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
    const auto run = quor::testing::prepareAndExport(*coordinator, *executor);
    ASSERT_TRUE(run.prepared);
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_EQ(run.result->masterCount().actual, static_cast<std::int64_t>(samples().size()));
}

TEST(PlainFolderDates, SidecarsCarryEachFilesOwnDatesSizesLensesAndDescriptionsInEveryZone) {
    for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"})
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << "exiftool or ffmpeg is not installed";
    testing::TemporaryFolder folder("quor-plainfolderdates");
    const fs::path root = folder.path() / "Camera";
    fs::create_directories(root);
    for (const auto& sample : samples()) {
        const fs::path file = root / (std::string(sample.name) + ".jpg");
        ASSERT_EQ(testing::runQuietly("ffmpeg -loglevel error -f lavfi -i testsrc=size=" +
                                      std::string(sample.size) + " -frames:v 1 '" + file.string() + "'"),
                  0);
        ASSERT_EQ(testing::runQuietly("exiftool -q -overwrite_original " + std::string(sample.tags) + " '" +
                                      file.string() + "'"),
                  0)
            << sample.name;
    }
    const auto sources = exiftoolTags(root, "jpg");
    ASSERT_EQ(sources.size(), samples().size());

    // This test program, run again for each zone.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    // Every sidecar's date text, per file, as the first zone wrote it.
    std::map<std::string, std::string> firstDates;
    for (const char* zone : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        const fs::path out = folder.path() / (std::string("out-") + (zone[0] == 'U' ? "utc" : zone + 5));
        const std::string command = std::string("TZ=") + zone + " " + sourceVariable + "='" + root.string() +
                                    "' " + outputVariable + "='" + out.string() + "' '" + program.string() +
                                    "' --gtest_also_run_disabled_tests "
                                    "--gtest_filter=PlainFolderDates.DISABLED_ExportFromTheEnvironment";
        // The child's report is kept for the message: its failures are this test's.
        const std::string report = testing::commandOutput(command + " 2>&1; echo \"exit status $?\"");
        ASSERT_NE(report.find("exit status 0"), std::string::npos) << report;
        const auto sidecars = exiftoolTags(out, "xmp");
        for (const auto& sample : samples()) {
            SCOPED_TRACE(sample.name);
            const json& file = sources.at(sample.name);
            ASSERT_TRUE(sidecars.count(sample.name));
            const json& written = sidecars.at(sample.name);

            // Dates: the original date, else the digitized one; never the modify date.
            auto expected = dateParts(file, "DateTimeOriginal", "SubSecTimeOriginal", "OffsetTimeOriginal");
            if (!expected)
                expected = dateParts(file, "CreateDate", "SubSecTimeDigitized", "OffsetTimeDigitized");
            const auto original = dateParts(written, "DateTimeOriginal", nullptr, nullptr);
            if (!expected) {
                EXPECT_FALSE(original) << written.value("DateTimeOriginal", json()).dump();
                EXPECT_FALSE(written.contains("CreateDate"));
            } else {
                ASSERT_TRUE(original);
                EXPECT_EQ(original->wallClock, expected->wallClock);
                EXPECT_NEAR(original->fraction, expected->fraction, 1e-6);
                EXPECT_EQ(original->offsetMinutes, expected->offsetMinutes);
                if (expected->offsetMinutes && original->instant()) {
                    EXPECT_NEAR(*original->instant(), *expected->instant(), 1e-3);
                }
                const auto dateCreated = dateParts(written, "DateCreated", nullptr, nullptr);
                EXPECT_TRUE(dateCreated);
                if (dateCreated) {
                    EXPECT_EQ(dateCreated->wallClock, expected->wallClock);
                    EXPECT_EQ(dateCreated->offsetMinutes, expected->offsetMinutes);
                }
                const std::string dateText = text(written["DateTimeOriginal"]);
                if (!firstDates.count(sample.name))
                    firstDates[sample.name] = dateText;
                EXPECT_EQ(dateText, firstDates[sample.name]) << "the text depends on the zone";
            }

            // The size the image has, never the camera's tags, never 0.
            EXPECT_EQ(written.value("ImageWidth", json()), file["ImageWidth"]);
            EXPECT_EQ(written.value("ImageHeight", json()), file["ImageHeight"]);
            EXPECT_EQ(written.value("ExifImageWidth", json()), file["ImageWidth"]);

            // The lens, whichever block names it.
            const json lens = file.contains("LensModel") ? file["LensModel"] : file.value("Lens", json());
            EXPECT_EQ(written.value("LensModel", json()), lens);
            EXPECT_EQ(written.value("Lens", json()), lens);

            // The description, unless the camera wrote it by itself.
            const std::string name = sample.name;
            const bool boilerplate = name == "olympus" || name == "sony" || name == "minolta" ||
                                     name == "card-folder" || name == "blanks";
            if (file.contains("ImageDescription") && !boilerplate) {
                EXPECT_EQ(written.value("Description", json()), file["ImageDescription"]);
            } else {
                EXPECT_FALSE(written.contains("Description")) << written.value("Description", json()).dump();
            }

            // 0,0 is no place.
            if (name == "zero-position") {
                EXPECT_TRUE(file.contains("GPSLatitude"));
                EXPECT_FALSE(written.contains("GPSLatitude"));
                EXPECT_FALSE(written.contains("GPSLongitude"));
            }
        }
    }
}

} // namespace
} // namespace quor
