// The GPS-writing task burns a position into the file a copy is made of, which exiftool reads back in
// the copy, and turns every failure into a failed result (an issue of the conversion), never a silent
// pass; the source and the destination are never handed to exiftool.

#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/tests/support/Commands.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Context : CoordinatorTaskContext {
    std::string description() const override { return "context"; }
};

class ExifBurnGPS : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << "exiftool or ffmpeg is not installed";
        imaging::initializeImagingLibraries();
        log = testing::catalogLogCapture();
        log->clear();
    }
    fs::path jpeg(const std::string& name) {
        const fs::path file = folder.path() / name;
        const std::string command =
            "ffmpeg -loglevel error -f lavfi -i testsrc=size=32x32 -frames:v 1 '" + file.string() + "' 2>&1";
        EXPECT_EQ(testing::commandOutput(command), "");
        return file;
    }
    json tags(const fs::path& file) {
        return json::parse(testing::commandOutput("exiftool -n -j -GPS:all '" + file.string() + "'"))[0];
    }
    TaskResultPtr run(ExifBurnGPSTask& task) { return task.run(context, coordinator); }
    // The burn of `source` as a writer files it, right before the copy into `out`.
    std::shared_ptr<BurntSource> burnt(const EXIF::ExifGPS& gps, const fs::path& source, const fs::path& out,
                                       TaskResultPtr* result = nullptr) {
        auto slot = std::make_shared<BurntSource>();
        ExifBurnGPSTask task(gps, source.string(), DestinationPlace{into(out), source.filename().string()},
                             slot);
        const auto answer = run(task);
        if (result)
            *result = answer;
        return slot;
    }
    // The folder `out`, claimed once as a run's destination.
    DestinationFolder into(const fs::path& out) {
        auto& made = destinations[out.native()];
        if (!made) {
            fs::create_directories(out);
            made = std::make_unique<testing::TestDestination>(out);
        }
        return made->destination->root();
    }
    // The copy task the burn goes with.
    fs::path copied(const fs::path& source, const fs::path& out, std::shared_ptr<BurntSource> slot) {
        FileKitCopyItemTask copy(source, into(out), false);
        copy.burnt = std::move(slot);
        copy.run(context, coordinator);
        return out / source.filename();
    }
    std::size_t errors() const {
        std::size_t count = 0;
        for (const auto& record : log->records())
            count += record.level == LogLevel::error ? 1 : 0;
        return count;
    }

    testing::TestFolder folder;
    // The folders copied into, each claimed as a run's destination.
    std::map<std::string, std::unique_ptr<testing::TestDestination>> destinations;
    testing::FakeConversionCoordinator coordinator;
    Context context;
    std::shared_ptr<MemoryLogDestination> log;
};

TEST_F(ExifBurnGPS, TheSignsComeFromTheReferences) {
    struct Case {
        double latitude;
        const char* latitudeRef;
        double longitude;
        const char* longitudeRef;
        std::optional<double> altitude;
        double signedLatitude;
        double signedLongitude;
    };
    const Case cases[] = {
        {12.5, "S", 3.25, "W", std::nullopt, -12.5, -3.25},
        {12.5, "N", 3.25, "E", 35.0, 12.5, 3.25},
        {-12.5, "N", -3.25, "E", std::nullopt, 12.5, 3.25},
    };
    int index = 0;
    for (const auto& entry : cases) {
        const fs::path file = jpeg("source" + std::to_string(index++) + ".jpg");
        EXIF::ExifGPS gps;
        gps._latitude = entry.latitude;
        gps._latitudeRef = static_cast<ExifLatitudeRef>(entry.latitudeRef[0]);
        gps._longitude = entry.longitude;
        gps._longitudeRef = static_cast<ExifLongitudeRef>(entry.longitudeRef[0]);
        gps.altitude = entry.altitude;
        TaskResultPtr result;
        const auto slot = burnt(gps, file, folder.path() / "out", &result);
        ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
        ASSERT_FALSE(slot->path.empty());
        const json read = tags(slot->path);
        EXPECT_NEAR(read["GPSLatitude"].get<double>(), std::abs(entry.signedLatitude), 1e-6);
        EXPECT_EQ(read["GPSLatitudeRef"], entry.signedLatitude < 0 ? "S" : "N");
        EXPECT_NEAR(read["GPSLongitude"].get<double>(), std::abs(entry.signedLongitude), 1e-6);
        EXPECT_EQ(read["GPSLongitudeRef"], entry.signedLongitude < 0 ? "W" : "E");
        EXPECT_EQ(read.contains("GPSAltitude"), entry.altitude.has_value());
    }
}

// The copy is written with its final bytes: the burnt file copied into place under the source's name,
// nothing beside it, the source untouched, and nothing of exiftool's or of the burn left in the
// process's private temporary folder once the copy is made.
TEST_F(ExifBurnGPS, TheCopyIsWrittenWithItsPositionAndNothingIsLeftOfTheBurn) {
    const fs::path source = jpeg("IMG_1.jpg");
    const std::string before = bytes(source);
    const auto temporaries = [] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporaryDirectory()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const auto temporariesBefore = temporaries();
    const fs::path out = folder.path() / "out";
    auto slot = burnt(EXIF::ExifGPS::make(48.858093, 2.294113, std::nullopt, std::nullopt), source, out);
    const fs::path copy = copied(source, out, slot);
    EXPECT_NEAR(tags(copy)["GPSLatitude"].get<double>(), 48.858093, 1e-6);
    EXPECT_EQ(bytes(source), before);
    EXPECT_FALSE(tags(source).contains("GPSLatitude"));
    EXPECT_EQ(testing::namesBesideTheRunsOwn(out), std::set<std::string>{"IMG_1.jpg"});
    // The source's time, as any copy keeps it.
    EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(source));
    slot.reset();
    EXPECT_EQ(temporaries(), temporariesBefore);
}

// A burn with nothing to write, or one that fails, leaves the copy to be made of the source as it is;
// the failure is a failed result with one error line, named by the copy's planned path.
TEST_F(ExifBurnGPS, ABurnThatCannotBeMadeLeavesTheCopyTheSourcesOwn) {
    const fs::path out = folder.path() / "out";
    {
        const fs::path file = jpeg("half.jpg");
        EXIF::ExifGPS gps;
        gps._latitude = 10.0;
        TaskResultPtr result;
        const auto slot = burnt(gps, file, out, &result);
        EXPECT_EQ(result, TaskResult::defaultSuccess());
        EXPECT_TRUE(slot->path.empty());
        EXPECT_EQ(bytes(copied(file, out, slot)), bytes(file));
    }
    const auto gps = EXIF::ExifGPS::make(48.0, 2.0, std::nullopt, std::nullopt);
    // Nothing at the path; then a file exiftool cannot write.
    const fs::path notAnImage = folder.path() / "notes.jpg";
    std::ofstream(notAnImage) << "not an image";
    for (const fs::path& path : {folder.path() / "missing.jpg", notAnImage}) {
        log->clear();
        auto slot = std::make_shared<BurntSource>();
        ExifBurnGPSTask task(gps, path.string(), DestinationPlace{into(out), path.filename().string()}, slot);
        TaskResultPtr result;
        EXPECT_NO_THROW(result = run(task));
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->success());
        EXPECT_EQ(result->failureReason(), "Metadata error [Failed to burn GPS data into image file]");
        EXPECT_EQ(result->failedTaskName(), task.description());
        EXPECT_EQ(task.description().rfind("ExifBurnGPSTask of GPS data: ", 0), 0u);
        EXPECT_NE(task.description().find(" to path: " + (out / path.filename()).string()),
                  std::string::npos);
        EXPECT_FALSE(result->failureObject());
        EXPECT_TRUE(slot->path.empty());
        EXPECT_EQ(errors(), 1u) << path;
    }
}

} // namespace
} // namespace quor
