#pragma once

// Every writer run whole on a disk a photographer carries, and what each run leaves looked at the same
// way: the tests of the writers on those disks (each image mounted through FUSE, each kernel driver's
// answers through its shim, ext4) share the source, the writers with the panes' defaults, and the checks.
//
//   const Source source = makeSource(folder.makeDirectory("source"));
//   const ExportRun run = convert(source, makeWriter(Writer::lightroom, "Converted", out, Mode::copy));
//   expectWholeOutput(source, Writer::lightroom, Mode::copy, out);
//
// The source is a small Lightroom catalog: two photos (one with a position, a real JPEG that exiftool can
// write), a raw with the JPEG of its pair, a video, and one photo without a date; each file has bytes of
// its own, so that a copy is told by its bytes wherever and under whatever name a writer puts it.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/support/ClaimSteps.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/tests/support/Commands.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace quor::testing::writers_on_disks {

namespace fs = std::filesystem;

enum class Writer { folderTree, lightroom, captureOne, luminar4, luminarAI, photos };

inline constexpr Writer allWriters[] = {Writer::folderTree, Writer::lightroom, Writer::captureOne,
                                        Writer::luminar4,   Writer::luminarAI, Writer::photos};

inline const char* writerName(Writer writer) {
    switch (writer) {
    case Writer::folderTree:
        return "folder tree";
    case Writer::lightroom:
        return "Lightroom";
    case Writer::captureOne:
        return "Capture One";
    case Writer::luminar4:
        return "Luminar 4";
    case Writer::luminarAI:
        return "Luminar AI";
    case Writer::photos:
        return "Photos";
    }
    return "?";
}

// The copy mode is the panes' default ("Copy referenced masters" on); by reference it is off.
enum class Mode { copy, reference };

inline const char* modeName(Mode mode) {
    return mode == Mode::copy ? "copy" : "reference";
}

// ---------------------------------------------------------------- the source

struct Source {
    fs::path catalog;
    fs::path pictures;
    // Each file the catalog names, by its name: its bytes.
    std::map<std::string, std::string> files;
    // The photo with a position.
    std::string located;
};

inline constexpr double kLatitude = 48.858093;
inline constexpr double kLongitude = 2.294113;

// Whether exiftool and ffmpeg are here: the real JPEG with a position and the burn need them.
inline bool imagingToolsHere() {
    return ::access("/usr/bin/exiftool", X_OK) == 0 && ::access("/usr/bin/ffmpeg", X_OK) == 0;
}

inline Source makeSource(const fs::path& folder) {
    Source source{folder / "Source.lrcat", folder / "Pictures", {}, "IMG_0001.jpg"};
    const fs::path pictures = source.pictures / "2020";
    fs::create_directories(pictures);
    // A real JPEG, which exiftool can burn a position into.
    const fs::path located = pictures / source.located;
    if (imagingToolsHere())
        EXPECT_EQ(commandOutput("ffmpeg -loglevel error -f lavfi -i testsrc=size=32x32 -frames:v 1 '" +
                                located.string() + "' 2>&1"),
                  "");
    else
        claim_steps::writeBytes(located, claim_steps::photoBytes('g', 20 * 1024));
    source.files[source.located] = claim_steps::bytesOf(located);
    const auto write = [&](const std::string& name, const std::string& bytes) {
        claim_steps::writeBytes(pictures / name, bytes);
        source.files[name] = bytes;
    };
    // Larger than one write of a copy, so that a copy cut short shows.
    write("IMG_0002.jpg", claim_steps::photoBytes('b', 300 * 1024 + 7));
    write("DSC_0003.NEF", std::string("MM\0*", 4) + std::string(260 * 1024, 'r'));
    write("DSC_0003.JPG", claim_steps::photoBytes('p', 70 * 1024));
    write("CLIP_0004.mov", std::string("\0\0\0\x14"
                                       "ftypqt  ",
                                       12) +
                               std::string(180 * 1024, 'v'));
    write("IMG_0005.jpg", claim_steps::photoBytes('u', 40 * 1024));

    LightroomClassicCatalog catalog(source.catalog);
    catalog.db().execute("BEGIN");
    catalog.addRootFolder(1, source.pictures.string() + "/", "Pictures", std::nullopt);
    catalog.addFolder(1, 1, "2020/");
    struct Photo {
        const char* base;
        const char* extension;
        const char* format;
        bool dated;
    };
    const Photo photos[] = {{"IMG_0001", "jpg", "JPG", true},
                            {"IMG_0002", "jpg", "JPG", true},
                            {"DSC_0003", "NEF", "RAW", true},
                            {"CLIP_0004", "mov", "VIDEO", true},
                            {"IMG_0005", "jpg", "JPG", false}};
    std::int64_t id = 0;
    for (const auto& photo : photos) {
        ++id;
        catalog.addFile(id, 1, photo.base, photo.extension);
        LightroomImageRow row;
        row.id = 100 + id;
        row.uuid = "IMAGE-" + std::to_string(id);
        row.rootFile = id;
        row.fileFormat = photo.format;
        if (photo.dated)
            row.captureTime = "2020-06-0" + std::to_string(id) + "T10:00:00";
        row.fileWidth = 32;
        row.fileHeight = 32;
        catalog.addImage(row);
    }
    // The raw's JPEG is its pair: one photo of two files.
    catalog.db().execute("UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = 3");
    catalog.addVideoInfo(1, 104, 2.0);
    catalog.db().execute("INSERT INTO AgHarvestedExifMetadata (image, gpsLatitude, gpsLongitude, hasGPS) "
                         "VALUES (101, ?, ?, 1)",
                         {kLatitude, kLongitude});
    catalog.db().execute("COMMIT");
    catalog.close();
    return source;
}

// ---------------------------------------------------------------- the writers

// The panes' defaults: videos carried, the layout by year and month, no previews, the copy mode's
// files copied (Photos: into the library). Beyond them, sidecars where the writer offers them (the
// folder tree, Lightroom), so that there are some to look at, and the position burnt into Capture
// One's copies, the one writer that burns it.
inline CatalogCreatorOptions panesOptions(CatalogCreatorOptions options, Mode mode) {
    options.copyReferencedMasterFiles = mode == Mode::copy;
    options.ignoreVideos = false;
    options.folderLayout = FolderLayoutType::YearMonth;
    options.previewImportType = PreviewImportType::Never;
    options.adjustDevelopSettingsUsingML = false;
    return options;
}

inline std::shared_ptr<CatalogCreator> makeWriter(Writer writer, const std::string& name, const fs::path& out,
                                                  Mode mode) {
    switch (writer) {
    case Writer::folderTree: {
        auto options = panesOptions(
            FoldersCatalogCreatorOptions::make(name, out.string(), FolderLayoutType::YearMonth), Mode::copy);
        options.exportSidecarXMP = true;
        return FoldersCatalogCreator::make(options);
    }
    case Writer::lightroom: {
        auto options = panesOptions(
            LightroomCatalogCreatorOptions::make(name, LRLibraryVersion::v10, out.string()), mode);
        options.exportSidecarXMP = true;
        options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
        return LightroomCatalogCreator::create(&options);
    }
    case Writer::captureOne: {
        auto options = panesOptions(CaptureOneCatalogCreatorOptions::make(
                                        name, capture_one_library_version::defaultVersion, out.string()),
                                    mode);
        options.familyOptions<CaptureOneCatalogCreatorOptions>()->writeExifGPSInMaster =
            ExifBurnOption::OnlyInCopiedMasters;
        return CaptureOneCatalogCreator::create(&options);
    }
    case Writer::luminar4:
    case Writer::luminarAI: {
        static RootVolume volumes;
        auto options = LuminarCatalogCreatorOptions::make(name, out.string());
        LuminarCatalogCreatorOptions::setAppVersion(
            options, writer == Writer::luminar4 ? LuminarAppVersion::luminar4 : LuminarAppVersion::luminarAI);
        options = panesOptions(options, mode);
        auto creator = LuminarCatalogCreator::create(&options);
        if (creator)
            creator->setVolumeProvider(volumes);
        return creator;
    }
    case Writer::photos: {
        // The pane copies into the library: its media embedded, nothing copied beside it.
        auto options =
            panesOptions(NewApplePhotosCatalogCreatorOptions::make(name, out.string()), Mode::reference);
        options.familyOptions<NewApplePhotosCatalogCreatorOptions>()->embedMediaInLibrary =
            mode == Mode::copy;
        return NewApplePhotosCatalogCreator::create(&options);
    }
    }
    return nullptr;
}

// What opens the output of `writer` named `name` in `out`.
inline fs::path openableOf(Writer writer, const std::shared_ptr<CatalogCreator>& creator,
                           const std::string& name, const fs::path& out) {
    if (writer == Writer::folderTree)
        return out / name;
    const auto openable = creator->openableURL();
    return openable ? *openable : fs::path();
}

// A whole run of `creator` over the source, `onState` told of every state of its export.
inline ExportRun convert(const Source& source, const std::shared_ptr<CatalogCreator>& creator,
                         const OnExportState& onState = {}) {
    ScopedMainQueue main;
    ExportRun run;
    const auto reader = lightroom_test::makeReader(source.catalog);
    if (!reader || !reader->Load()) {
        run.failure = "the source does not load";
        return run;
    }
    auto coordinator = ConversionCoordinator::make(reader, creator);
    return prepareAndExport(*coordinator, *main.executor, onState);
}

// Whether the run is half way: by copy, amid its copies (the database writers' file tasks, or the folder
// tree's copies, a tenth under way); by reference, half its work done (the database writers' rows).
inline bool atHalf(Writer writer, Mode mode, const CatalogCreationState& state) {
    if (!state.mainProgress)
        return false;
    if (mode == Mode::reference)
        return *state.mainProgress >= 0.5;
    const double start = writer == Writer::folderTree ? 0.5 : 0.55;
    return *state.mainProgress >= start + 0.1 * (1.0 - start);
}

// ---------------------------------------------------------------- what a run left

inline std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

inline bool isMediaOrSidecar(const fs::path& file) {
    static const std::set<std::string> extensions{".jpg", ".jpeg", ".nef", ".mov", ".mp4", ".xmp"};
    return extensions.count(lowered(file.extension().string())) != 0;
}

// The regular files below `root` that are photos, videos or sidecars, but the run's hidden ones.
inline std::vector<fs::path> mediaBelow(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && isMediaOrSidecar(it->path()) &&
            it->path().filename().string().rfind(".brontavel", 0) != 0)
            files.push_back(it->path());
    }
    return files;
}

inline bool loads(const fs::path& openable, std::string* why = nullptr) {
    try {
        const auto reader = CatalogHelperFactory::getCatalogHelper(openable.string(), {});
        if (reader && reader->Load())
            return true;
        if (why)
            *why = "the reader does not load it";
    } catch (const std::exception& error) {
        if (why)
            *why = error.what();
    }
    return false;
}

// The masters and videos our reader of its kind reads from the output at `openable`.
inline std::size_t photosReadBack(const fs::path& openable) {
    const auto reader = CatalogHelperFactory::getCatalogHelper(openable.string(), {});
    if (!reader || !reader->Load())
        return 0;
    std::size_t count = 0;
    if (const auto masters = std::dynamic_pointer_cast<HasMasters>(reader))
        count += masters->masters(CancellationRef()).size();
    if (const auto videos = std::dynamic_pointer_cast<HasVideos>(reader))
        count += videos->videos(CancellationRef()).size();
    return count;
}

inline std::optional<double> latitudeOf(const fs::path& photo) {
    const std::string text = commandOutput("exiftool -n -s3 -GPSLatitude '" + photo.string() + "'");
    try {
        return text.empty() ? std::nullopt : std::optional<double>(std::stod(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The output of a run that completed: every photo, video and sidecar it wrote is whole (a copy holds the
// bytes of the source's file it copies, a sidecar is no empty file), every file of the source is copied
// in the copy mode, and the copy of the photo with a position has it burnt in where the writer burns it.
// `burnt`, when given, takes the bytes of that copy.
inline void expectWholeOutput(const Source& source, Writer writer, Mode mode, const fs::path& output,
                              std::string* burnt = nullptr) {
    std::map<std::string, std::string> byBytes;
    for (const auto& [name, bytes] : source.files)
        byBytes[bytes] = name;
    std::set<std::string> copied;
    std::size_t sidecars = 0;
    for (const auto& file : mediaBelow(output)) {
        SCOPED_TRACE(file.string());
        const std::string bytes = claim_steps::bytesOf(file);
        EXPECT_FALSE(bytes.empty()) << "an empty file";
        if (lowered(file.extension().string()) == ".xmp") {
            ++sidecars;
            EXPECT_NE(bytes.find("x:xmpmeta"), std::string::npos) << "a sidecar that is none";
            continue;
        }
        const auto found = byBytes.find(bytes);
        if (found != byBytes.end()) {
            copied.insert(found->second);
            continue;
        }
        // The pictures a Photos library makes of its photos for itself.
        if (writer == Writer::photos && file.string().find("/resources/derivatives/") != std::string::npos)
            continue;
        // Not a copy of a source file: the burnt copy of the photo with a position, nothing else.
        const bool burns = writer == Writer::captureOne && mode == Mode::copy && imagingToolsHere();
        ASSERT_TRUE(burns) << "a file that is no source file's copy (cut, or another's)";
        EXPECT_EQ(latitudeOf(file), std::optional<double>(kLatitude)) << "the position is not burnt in";
        EXPECT_GT(bytes.size(), source.files.at(source.located).size());
        copied.insert(source.located);
        if (burnt)
            *burnt = bytes;
    }
    // By reference a writer copies what it cannot keep as a reference (a video, where the catalog keeps
    // none): what it copies is whole all the same.
    if (mode == Mode::copy || writer == Writer::folderTree) {
        std::set<std::string> all;
        for (const auto& [name, bytes] : source.files)
            all.insert(name);
        EXPECT_EQ(copied, all) << "not every file of the source was copied whole";
    }
    // The writers asked for sidecars beside the copies they make.
    if (writer == Writer::folderTree || (writer == Writer::lightroom && mode == Mode::copy)) {
        EXPECT_GT(sidecars, 0u) << "no sidecar was written";
    }
}

// The photos and videos below `output` that are cut under a name of their own after a kill: neither a
// source file's bytes nor `burnt` (the whole copy with the position burnt in, when the writer burns
// it). Sidecars are filled in their place once their copy is there: the other rows look at them.
inline std::vector<fs::path> cutUnderTheirNames(const Source& source, Writer writer, const fs::path& output,
                                                const std::string& burnt) {
    std::set<std::string> whole{burnt};
    for (const auto& [name, bytes] : source.files)
        whole.insert(bytes);
    std::vector<fs::path> cut;
    for (const auto& file : mediaBelow(output)) {
        if (lowered(file.extension().string()) == ".xmp")
            continue;
        if (writer == Writer::photos && file.string().find("/resources/derivatives/") != std::string::npos)
            continue;
        if (!whole.count(claim_steps::bytesOf(file)))
            cut.push_back(file);
    }
    return cut;
}

// Every entry of `after` that `before` does not hold, but the markers and stamps (which refuse through
// what they mark): what a run left.
inline std::vector<fs::path> madeSince(const claim_steps::TreeRecord& before,
                                       const claim_steps::TreeRecord& after, const fs::path& root) {
    std::vector<fs::path> made;
    for (const auto& [name, what] : after) {
        const std::string file = fs::path(name).filename().string();
        if (before.count(name) || file == unfinished_output::markerName ||
            file == unfinished_output::stampName)
            continue;
        made.push_back(root / name);
    }
    return made;
}

} // namespace quor::testing::writers_on_disks
