// Raw + JPEG pairs and Lightroom. Lightroom's photo of two files is a raw master with its JPEG beside
// it under the same base name, which the master's file row lists in sidecarExtensions. The reader
// answers that JPEG as the master's paired file; the writer keeps a source's pair as such a photo when
// it has that form (the JPEG copied beside the master's copy, or both left where they lie), and writes
// every other pair as two photos, stacked. Both files of every pair reach the destination, and the
// report names the second one.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/Families/Lightroom/LightroomConformance.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using ::testing::IsEmpty;

constexpr const char* kRawUTI = "com.canon.cr2-raw-image";
constexpr const char* kKeptWith = "as the other file of its RAW+JPEG pair";
constexpr const char* kWrittenApart = "written as a photo of its own";

void writeFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "bytes of " << path.filename().string();
}

// The report's lines that name `object` and hold `text`.
std::size_t reportLines(const CatalogCreatorResult& result, const std::string& object,
                        const std::string& text) {
    std::istringstream report(result.csvReport());
    std::size_t count = 0;
    for (std::string line; std::getline(report, line);)
        count += line.find(object) != std::string::npos && line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Every regular file below `folder`, by its path relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

// The file rows of a written Lightroom catalog: each file's whole path and its sidecar list.
std::map<std::string, std::string> libraryFiles(const fs::path& catalog) {
    std::map<std::string, std::string> files;
    Database db(catalog);
    db.forEachRow("SELECT rf.absolutePath || fo.pathFromRoot || fi.idx_filename AS path, "
                  "fi.sidecarExtensions AS sidecars FROM AgLibraryFile fi "
                  "JOIN AgLibraryFolder fo ON fo.id_local = fi.folder "
                  "JOIN AgLibraryRootFolder rf ON rf.id_local = fo.rootFolder",
                  {}, [&](const Row& row) {
                      files[row.get<std::string>("path")] =
                          row.get<std::optional<std::string>>("sidecars").value_or("<null>");
                  });
    return files;
}

// What a written catalog holds, read back by our reader of its kind: each master's file name with
// the name of its paired file ("" for none), and each stack as the file names of its photos.
struct ReadBack {
    std::map<std::string, std::string> masters;
    std::map<std::string, std::string> pairedPaths; // by the master's whole path
    std::set<std::set<std::string>> stacks;
};

ReadBack readBack(const std::shared_ptr<CatalogHelper>& reader) {
    ReadBack back;
    auto* versions = dynamic_cast<HasVersions*>(reader.get());
    if (!versions)
        return back;
    for (const auto& master : versions->masters(nullptr)) {
        const auto paired = master->pairedFilePath();
        back.masters[master->fileName().value_or("?")] = paired ? fs::path(*paired).filename().string() : "";
        if (paired)
            back.pairedPaths[master->masterPath().value_or("?")] = *paired;
    }
    if (auto* stacks = dynamic_cast<HasStacks*>(reader.get())) {
        for (const auto& stack : stacks->stacks()) {
            std::set<std::string> names;
            for (const auto& uuid : stack->versionUuids()) {
                const auto version = versions->version(uuid);
                const auto master =
                    version && version->masterUuid() ? versions->master(*version->masterUuid()) : nullptr;
                names.insert(master ? master->fileName().value_or("?") : "?");
            }
            back.stacks.insert(names);
        }
    }
    return back;
}

ReadBack readBackLightroom(const fs::path& catalog) {
    auto reader = lightroom_test::makeReader(catalog);
    if (!reader || !reader->Load())
        return {};
    return readBack(reader);
}

// The Lightroom writer's options as its pane starts them, copying or referencing the masters.
CatalogCreatorOptions lightroomPaneOptions(const fs::path& out, bool copies) {
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.exportSidecarXMP = false;
    options.folderLayout = FolderLayoutType::YearMonth;
    options.previewImportType = PreviewImportType::Never;
    options.ignoreVideos = false;
    options.copyReferencedMasterFiles = copies;
    // A Lightroom source is taken only in the writer's round trip.
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    return options;
}

struct LightroomRun {
    ExportRun run;
    fs::path catalog;
    fs::path masters;
};

LightroomRun intoLightroom(const std::shared_ptr<CatalogHelper>& reader, const fs::path& out, bool copies) {
    ScopedMainQueue mainQueue;
    fs::create_directories(out);
    auto options = lightroomPaneOptions(out, copies);
    auto creator = LightroomCatalogCreator::create(&options);
    LightroomRun written;
    if (!creator)
        return written;
    {
        auto coordinator = ConversionCoordinator::make(reader, creator);
        written.run = prepareAndExport(*coordinator, *mainQueue.executor);
    }
    written.catalog = creator->databaseURL().value_or(fs::path());
    written.masters = creator->masterFolderURL().value_or(fs::path());
    return written;
}

std::vector<std::string> invariantViolations(const fs::path& catalog) {
    Database db(catalog);
    return lightroomCatalogInvariantViolations(db);
}

// --- Reading

// A generated catalog whose files list every form of sidecar list: the masters with an image file
// among their sidecars answer it as their paired file, next to them under their base name; the
// summary counts each pair's JPEG as a master file and the pair once as one photo of two.
TEST(LightroomPairsReading, AFileRowsSidecarImageIsTheMastersPairedFile) {
    setLocalizationTable({});
    TemporaryFolder folder{"lr-pairs-read"};
    const fs::path pictures = folder.makeDirectory("Pictures");
    struct Case {
        const char* baseName;
        const char* extension;
        const char* format;
        std::optional<std::string> sidecars;
        const char* paired; // "" for none
    };
    const std::vector<Case> cases{
        {"IMG_1", "CR2", "RAW", "JPG", "IMG_1.JPG"},
        {"IMG_2", "NEF", "RAW", "JPG,xmp", "IMG_2.JPG"},
        {"IMG_3", "NEF", "RAW", "xmp, jpeg", "IMG_3.jpeg"},
        {"IMG_4", "NEF", "RAW", "xmp", ""},
        {"IMG_5", "CR2", "RAW", std::nullopt, ""},
        {"beach", "jpg", "JPG", "", ""},
        {"scan.v2", "tif", "TIFF", "THM", ""},
    };
    const fs::path catalogPath = folder.file("Pairs.lrcat");
    {
        LightroomClassicCatalog catalog(catalogPath);
        catalog.addRootFolder(1, pictures.string() + "/", "Pictures", std::nullopt);
        catalog.addFolder(1, 1, "2020/");
        std::int64_t id = 1;
        for (const auto& c : cases) {
            catalog.addFile(id, 1, c.baseName, c.extension);
            catalog.db().execute("UPDATE AgLibraryFile SET sidecarExtensions = ? WHERE id_local = ?",
                                 {c.sidecars ? DatabaseValue(*c.sidecars) : DatabaseValue(), id});
            LightroomImageRow row;
            row.id = 100 + id, row.uuid = "IMG-" + std::to_string(id), row.rootFile = id;
            row.fileFormat = c.format;
            row.captureTime = "2020-07-01T10:00:00";
            row.fileWidth = 4000, row.fileHeight = 3000;
            catalog.addImage(row);
            writeFile(pictures / "2020" / (std::string(c.baseName) + "." + c.extension));
            if (*c.paired)
                writeFile(pictures / "2020" / c.paired);
            ++id;
        }
        // A virtual copy of the first pair is a version of that one photo.
        LightroomImageRow copy;
        copy.id = 200, copy.uuid = "IMG-1-COPY", copy.rootFile = 1, copy.fileFormat = "RAW";
        copy.masterImage = 101, copy.copyName = "Copy";
        catalog.addImage(copy);
    }

    auto reader = lightroom_test::makeReader(catalogPath);
    ASSERT_TRUE(reader && reader->Load());
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), cases.size());
    std::int64_t pairs = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.baseName);
        const auto master = reader->master("IMG-" + std::to_string(i + 1));
        ASSERT_TRUE(master);
        if (!*c.paired) {
            EXPECT_EQ(master->pairedFilePath(), std::nullopt);
            continue;
        }
        ++pairs;
        EXPECT_EQ(master->pairedFilePath(), (pictures / "2020" / c.paired).string());
    }
    const auto info = reader->summary();
    ASSERT_TRUE(info && info->photoCount);
    EXPECT_EQ(info->photoCount->dualFormatMasterCount, pairs);
    EXPECT_EQ(info->photoCount->jpegMasterCount, 1 + pairs) << "beach.jpg and the pairs' JPEGs";
    EXPECT_EQ(info->photoCount->totalMasterCount(), static_cast<std::int64_t>(masters.size()));
    reader.reset();

    EXPECT_THAT(lightroom_test::conformanceOfCatalog(catalogPath), IsEmpty());
}

// The real Lightroom 5 catalog lists "xmp" on its NEFs and nothing on its JPEGs: it holds no pair.
TEST(LightroomPairsReading, TheRealLightroom5CatalogHoldsNoPair) {
    TemporaryFolder folder{"lr5-pairs"};
    auto reader = lightroom_test::makeReader(lightroom_test::copyRealCatalog(folder.path(), "lr5.lrcat"));
    ASSERT_TRUE(reader && reader->Load());
    const auto masters = reader->masters(nullptr);
    ASSERT_FALSE(masters.empty());
    for (const auto& master : masters)
        EXPECT_EQ(master->pairedFilePath(), std::nullopt) << master->masterPath().value_or("?");
    const auto info = reader->summary();
    ASSERT_TRUE(info && info->photoCount);
    EXPECT_EQ(info->photoCount->dualFormatMasterCount, 0);
    EXPECT_EQ(info->photoCount->totalMasterCount(), static_cast<std::int64_t>(masters.size()));
}

// --- The legacy Photos library's pairs into Lightroom

class LegacyPairsIntoLightroom : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        imaging::initializeImagingLibraries();
        library = pairedLegacyLibrary(folder);
        volume = folder.path() / "Photo Disk";
        provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
                            FakeVolumeProvider::volume(volume.string(), "Photo Disk", "V")};
        reader = loadLegacyReader(library, &provider);
        ASSERT_TRUE(reader);
        for (const auto& master : reader->masters(nullptr))
            for (const auto& file : {master->masterPath(), master->pairedFilePath()})
                if (file)
                    writeFile(*file);
    }

    TestFolder folder;
    fs::path library;
    fs::path volume;
    FakeVolumeProvider provider;
    std::shared_ptr<ApplePhotosCatalogHelper> reader;
};

// IMG_3000 shows its raw file: it is Lightroom's photo of two files, the CR2 with its JPEG as the
// sidecar, copied side by side. IMG_2000 and IMG_1994 show their JPEG: each is two photos, the JPEG
// (whose version and edits the source shows) and the raw file, stacked. Copying or referencing, the
// library's own masters are copied; only Pumpkins4 on its disk is referenced when copies are off.
TEST_F(LegacyPairsIntoLightroom, TheRawShownPairIsOnePhotoWithItsSidecarAndTheOthersAreStacked) {
    for (const bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "copying" : "referencing");
        const auto written =
            intoLightroom(reader, folder.path() / (copies ? "copied" : "referenced"), copies);
        ASSERT_TRUE(written.run.completed && written.run.result) << written.run.failure;
        const auto& result = *written.run.result;
        // Five photos, two of them split into two each.
        EXPECT_EQ(result.masterCount().expected, 7);
        EXPECT_EQ(result.masterCount().actual, 7);
        EXPECT_EQ(result.versionCount().expected, 8);
        EXPECT_EQ(result.versionCount().actual, 8);
        EXPECT_EQ(reportLines(result, "IMG_3000.JPG", kKeptWith), 1u) << result.csvReport();
        EXPECT_EQ(reportLines(result, "IMG_2000.CR2", kWrittenApart), 1u);
        EXPECT_EQ(reportLines(result, "IMG_1994.CR2", kWrittenApart), 1u);
        EXPECT_EQ(reportLines(result, "", kKeptWith), 1u) << "one row per second file kept";

        // Every file is in the masters folder; the pair's JPEG beside its raw file.
        std::map<std::string, std::string> copiedInto; // file name → folder below the masters folder
        for (const auto& file : filesBelow(written.masters))
            copiedInto[fs::path(file).filename().string()] = fs::path(file).parent_path().string();
        for (const char* name : {"IMG_3000.CR2", "IMG_3000.JPG", "IMG_2000.JPG", "IMG_2000.CR2",
                                 "IMG_1994.JPG", "IMG_1994.CR2", "Tulips.jpg"})
            EXPECT_EQ(copiedInto.count(name), 1u) << name;
        EXPECT_EQ(copiedInto["IMG_3000.JPG"], copiedInto["IMG_3000.CR2"]);
        EXPECT_EQ(copiedInto.count("Pumpkins4.jpg"), copies ? 1u : 0u);

        // The file rows: the pair's JPEG is the raw master's sidecar and has no row of its own.
        std::map<std::string, std::string> sidecars;
        for (const auto& [path, list] : libraryFiles(written.catalog))
            sidecars[fs::path(path).filename().string()] = list;
        EXPECT_EQ(sidecars["IMG_3000.CR2"], "JPG");
        EXPECT_EQ(sidecars.count("IMG_3000.JPG"), 0u);
        EXPECT_EQ(sidecars["IMG_2000.CR2"], "xmp");
        EXPECT_EQ(sidecars["IMG_2000.JPG"], "");
        EXPECT_THAT(invariantViolations(written.catalog), IsEmpty());

        const auto back = readBackLightroom(written.catalog);
        EXPECT_EQ(back.masters.size(), 7u);
        EXPECT_EQ(back.masters.at("IMG_3000.CR2"), "IMG_3000.JPG");
        for (const auto& [path, paired] : back.pairedPaths)
            EXPECT_TRUE(fs::is_regular_file(paired)) << paired << " of " << path;
        EXPECT_EQ(back.stacks, (std::set<std::set<std::string>>{{"IMG_2000.JPG", "IMG_2000.CR2"},
                                                                {"IMG_1994.JPG", "IMG_1994.CR2"}}));
    }
}

// --- The forms of a pair

// Pairs of each form in one library, their files on the disk "Photo Disk" the library references,
// converted into Lightroom copying and referencing: a pair is one photo only when Lightroom can find
// its JPEG as the master's sidecar, else two, stacked; a JPEG that is not beside its raw file is no
// part of the photo. The JPEG goes by the raw file's stem with its own extension wherever the
// export names it; a file referenced where it lies keeps its own name in its row.
TEST(LightroomPairForms, APairIsOnePhotoOnlyWhereLightroomFindsItsJPEGByTheMastersBaseName) {
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const fs::path disk = folder.path() / "Photo Disk";
    enum class Fate { kept, split, alone };
    struct Case {
        const char* name;
        const char* raw; // below the disk's "Users/Shared/"
        const char* jpeg;
        bool jpegIsThere;
        Fate copying;
        Fate referencing;
    };
    const std::vector<Case> cases{
        {"same base name", "IMG_11.CR2", "IMG_11.JPG", true, Fate::kept, Fate::kept},
        {"another base name", "IMG_7.CR2", "DSC_7.JPG", true, Fate::split, Fate::split},
        {"another folder", "a/IMG_8.CR2", "b/IMG_8.JPG", true, Fate::split, Fate::split},
        // A copy takes the master copy's base name; in place, only the same letters name the JPEG on
        // every disk.
        {"base names differing in case", "IMG_9.CR2", "img_9.jpg", true, Fate::kept, Fate::split},
        // Lightroom pairs a raw file with a JPEG only.
        {"a HEIC beside the raw file", "IMG_14.CR2", "IMG_14.HEIC", true, Fate::split, Fate::split},
        // The catalog names a JPEG that is not there: the photo is its raw file.
        {"the JPEG missing", "IMG_12.CR2", "IMG_12.JPG", false, Fate::alone, Fate::alone},
    };
    fs::path libraryPath;
    {
        LegacyPhotosLibraryBuilder builder(folder, "Forms");
        builder.addImportGroup(1, "IG1", 580000000.0, "Import");
        builder.db().execute("INSERT INTO RKVolume (modelId, uuid, name) VALUES (1, 'VOL', 'Photo Disk')");
        std::int64_t id = 1;
        for (const auto& c : cases) {
            const std::string rawUuid = "raw-" + std::to_string(id);
            const std::string jpegUuid = "jpeg-" + std::to_string(id);
            builder.addMaster(2 * id, rawUuid, std::string("Users/Shared/") + c.raw, kRawUTI);
            builder.addMaster(2 * id + 1, jpegUuid, std::string("Users/Shared/") + c.jpeg,
                              fs::path(c.jpeg).extension() == ".HEIC" ? "public.heic" : "public.jpeg");
            builder.addVersion(id, "v-" + std::to_string(id), 2 * id, rawUuid);
            builder.db().execute("UPDATE RKMaster SET isTrulyRaw = 1, alternateMasterUuid = ? WHERE uuid = ?",
                                 {jpegUuid, rawUuid});
            builder.db().execute("UPDATE RKMaster SET alternateMasterUuid = ? WHERE uuid = ?",
                                 {rawUuid, jpegUuid});
            writeFile(disk / "Users/Shared" / c.raw);
            if (c.jpegIsThere)
                writeFile(disk / "Users/Shared" / c.jpeg);
            ++id;
        }
        builder.db().execute("UPDATE RKMaster SET fileIsReference = 1, volumeId = 1");
        libraryPath = builder.library();
        builder.close();
    }
    FakeVolumeProvider provider;
    provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID"),
                        FakeVolumeProvider::volume(disk.string(), "Photo Disk", "V")};
    const auto reader = loadLegacyReader(libraryPath, &provider);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->masters(nullptr).size(), cases.size());

    for (const bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "copying" : "referencing");
        const auto written =
            intoLightroom(reader, folder.path() / (copies ? "copied" : "referenced"), copies);
        ASSERT_TRUE(written.run.completed && written.run.result) << written.run.failure;
        const auto& result = *written.run.result;
        const auto files = libraryFiles(written.catalog);
        const auto back = readBackLightroom(written.catalog);
        const auto copied = filesBelow(written.masters);
        std::int64_t split = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string raw = fs::path(c.raw).filename().string();
            // The JPEG as the photographer knows the raw file's pair, and as its row files it.
            const std::string shown = fs::path(raw).stem().string() + fs::path(c.jpeg).extension().string();
            const std::string jpeg = copies ? shown : fs::path(c.jpeg).filename().string();
            const Fate fate = copies ? c.copying : c.referencing;
            const bool kept = fate == Fate::kept;
            // The raw master's row, wherever it lies.
            std::string rawRow;
            std::string sidecars;
            for (const auto& [path, list] : files)
                if (fs::path(path).filename() == raw)
                    rawRow = path, sidecars = list;
            ASSERT_FALSE(rawRow.empty());
            if (kept) {
                // The copy of the JPEG takes the master copy's base name; in place it keeps its own.
                const std::string sidecar =
                    fs::path(raw).stem().string() + fs::path(jpeg).extension().string();
                EXPECT_EQ(sidecars, fs::path(jpeg).extension().string().substr(1));
                EXPECT_EQ(back.masters.count(jpeg), 0u);
                EXPECT_EQ(back.masters.count(sidecar), 0u);
                ASSERT_EQ(back.pairedPaths.count(rawRow), 1u);
                EXPECT_EQ(back.pairedPaths.at(rawRow), (fs::path(rawRow).parent_path() / sidecar).string());
                EXPECT_TRUE(fs::is_regular_file(back.pairedPaths.at(rawRow)));
                EXPECT_EQ(reportLines(result, shown, kKeptWith), 1u);
                EXPECT_EQ(copied.count(fs::path(rawRow).lexically_relative(written.masters).string()),
                          copies ? 1u : 0u);
                if (copies) {
                    const auto pairedCopy =
                        fs::path(back.pairedPaths.at(rawRow)).lexically_relative(written.masters);
                    EXPECT_EQ(copied.count(pairedCopy.string()), 1u);
                }
            } else if (fate == Fate::split) {
                ++split;
                EXPECT_EQ(sidecars, "xmp");
                EXPECT_EQ(back.masters.count(jpeg), 1u);
                EXPECT_EQ(back.masters.at(raw), "");
                EXPECT_EQ(back.stacks.count({raw, jpeg}), 1u);
                EXPECT_EQ(reportLines(result, shown, kWrittenApart), 1u);
            } else {
                EXPECT_EQ(sidecars, "xmp");
                EXPECT_EQ(back.masters.count(jpeg), 0u) << "no photo of a missing file";
                EXPECT_EQ(back.masters.at(raw), "");
                EXPECT_EQ(reportLines(result, shown, ""), 1u) << result.csvReport();
                EXPECT_EQ(reportLines(result, shown, "Not found at "), 1u);
                EXPECT_EQ(copied.count(fs::path(rawRow).lexically_relative(written.masters).string()),
                          copies ? 1u : 0u);
            }
        }
        EXPECT_EQ(result.masterCount().expected, static_cast<std::int64_t>(cases.size()) + split);
        EXPECT_EQ(result.masterCount().actual, static_cast<std::int64_t>(cases.size()) + split);
        // No copy is tried that cannot be made.
        EXPECT_EQ(reportLines(result, "", "Failed to copy"), 0u) << result.csvReport();
        EXPECT_THAT(invariantViolations(written.catalog), IsEmpty());
    }
}

// A JPEG copied into the masters folder under a name the pair's JPEG would take: the pair goes into
// another folder of the layout, and every file is copied.
TEST(LightroomPairForms, APairsJPEGTakesNoNameAnotherCopyHolds) {
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    TestFolder folder;
    fs::path libraryPath;
    {
        LegacyPhotosLibraryBuilder builder(folder, "Twins");
        builder.addImportGroup(1, "IG1", 580000000.0, "Import");
        // Walked first: a lone JPEG of the pair's JPEG's name, dated in the same month.
        builder.addMaster(1, "lone", "2019/a/IMG_15.JPG");
        builder.addVersion(1, "v-lone", 1, "lone");
        builder.addMaster(2, "raw", "2019/b/IMG_15.CR2", kRawUTI);
        builder.addMaster(3, "jpeg", "2019/b/IMG_15.JPG");
        builder.addVersion(2, "v-raw", 2, "raw");
        builder.db().execute(
            "UPDATE RKMaster SET isTrulyRaw = 1, alternateMasterUuid = 'jpeg' WHERE uuid = 'raw'");
        builder.db().execute("UPDATE RKMaster SET alternateMasterUuid = 'raw' WHERE uuid = 'jpeg'");
        libraryPath = builder.library();
        builder.close();
    }
    const auto reader = loadLegacyReader(libraryPath);
    ASSERT_TRUE(reader);
    for (const auto& master : reader->masters(nullptr))
        for (const auto& file : {master->masterPath(), master->pairedFilePath()})
            if (file)
                writeFile(*file);

    const auto written = intoLightroom(reader, folder.path() / "out", true);
    ASSERT_TRUE(written.run.completed && written.run.result) << written.run.failure;
    EXPECT_EQ(reportLines(*written.run.result, "", "Failed to copy"), 0u) << written.run.result->csvReport();
    std::multimap<std::string, std::string> folders; // file name → folder
    for (const auto& file : filesBelow(written.masters))
        folders.emplace(fs::path(file).filename().string(), fs::path(file).parent_path().string());
    ASSERT_EQ(folders.count("IMG_15.JPG"), 2u);
    ASSERT_EQ(folders.count("IMG_15.CR2"), 1u);
    const auto back = readBackLightroom(written.catalog);
    ASSERT_EQ(back.pairedPaths.size(), 1u);
    const auto& [rawPath, jpegPath] = *back.pairedPaths.begin();
    EXPECT_EQ(fs::path(rawPath).filename(), "IMG_15.CR2");
    EXPECT_EQ(fs::path(jpegPath).parent_path(), fs::path(rawPath).parent_path());
    EXPECT_TRUE(fs::is_regular_file(jpegPath));
    EXPECT_EQ(back.masters.size(), 2u) << "the lone JPEG and the pair";
    EXPECT_THAT(invariantViolations(written.catalog), IsEmpty());
}

// --- A Lightroom catalog's pair into every destination

class LightroomSidecarPair : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        imaging::initializeImagingLibraries();
        pictures = folder.makeDirectory("Pictures");
        catalogPath = folder.file("Source.lrcat");
        LightroomClassicCatalog catalog(catalogPath);
        catalog.addRootFolder(1, pictures.string() + "/", "Pictures", "Pictures/");
        catalog.addFolder(1, 1, "2020/");
        catalog.addFile(1, 1, "IMG_5000", "CR2");
        catalog.addFile(2, 1, "beach", "jpg");
        catalog.db().execute("UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = 1");
        const auto image = [&](std::int64_t id, const std::string& uuid, std::int64_t file,
                               const std::string& format) {
            LightroomImageRow row;
            row.id = id, row.uuid = uuid, row.rootFile = file, row.fileFormat = format;
            row.captureTime = "2020-06-01T10:00:00";
            row.fileWidth = 640, row.fileHeight = 480;
            catalog.addImage(row);
        };
        image(10, "IMG-PAIR", 1, "RAW");
        image(11, "IMG-BEACH", 2, "JPG");
        for (const char* name : {"IMG_5000.CR2", "IMG_5000.JPG", "beach.jpg"})
            writeFile(pictures / "2020" / name);
        catalog.close();
    }

    std::shared_ptr<LightroomCatalogHelper> source() {
        auto reader = lightroom_test::makeReader(catalogPath);
        EXPECT_TRUE(reader && reader->Load());
        return reader;
    }

    ExportRun convert(const std::shared_ptr<CatalogCreator>& creator) {
        ScopedMainQueue mainQueue;
        auto coordinator = ConversionCoordinator::make(source(), creator);
        return prepareAndExport(*coordinator, *mainQueue.executor);
    }

    static ReadBack readBackWritten(const fs::path& path) {
        CatalogHelperConfiguration configuration;
        configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
        configuration.add(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
        auto reader = CatalogHelperFactory::getCatalogHelper(path.string(), configuration);
        if (!reader || !reader->Load())
            return {};
        return readBack(reader);
    }

    TestFolder folder;
    fs::path pictures;
    fs::path catalogPath;
};

// A destination without Lightroom's photo of two files gets the JPEG as a photo of its own: both
// files copied, two photos, and the report's row for the JPEG. (Of these writers none writes stacks.)
TEST_F(LightroomSidecarPair, EveryOtherDestinationGetsBothFilesAsTwoPhotos) {
    struct Destination {
        const char* name;
        std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
    };
    const std::vector<Destination> destinations{
        {"folder tree",
         [](const fs::path& out) -> std::shared_ptr<CatalogCreator> {
             // The pane's defaults: by year and month, referenced files copied, no sidecars.
             auto options =
                 FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth);
             options.copyReferencedMasterFiles = true;
             options.exportSidecarXMP = false;
             options.previewImportType = PreviewImportType::Never;
             return FoldersCatalogCreator::make(options);
         }},
        {"Capture One",
         [](const fs::path& out) -> std::shared_ptr<CatalogCreator> {
             auto options = CaptureOneCatalogCreatorOptions::make(
                 "Converted", capture_one_library_version::defaultVersion, out.string());
             options.exportSidecarXMP = false;
             options.folderLayout = FolderLayoutType::YearMonth;
             options.copyReferencedMasterFiles = true;
             options.previewImportType = PreviewImportType::Never;
             return CaptureOneCatalogCreator::create(&options);
         }},
        {"Luminar AI",
         [](const fs::path& out) -> std::shared_ptr<CatalogCreator> {
             auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
             LuminarCatalogCreatorOptions::setAppVersion(options, LuminarAppVersion::luminarAI);
             options.exportSidecarXMP = false;
             options.folderLayout = FolderLayoutType::YearMonth;
             options.copyReferencedMasterFiles = true;
             options.previewImportType = PreviewImportType::Never;
             return LuminarCatalogCreator::create(&options);
         }},
    };
    for (const auto& destination : destinations) {
        SCOPED_TRACE(destination.name);
        const fs::path out = folder.makeDirectory(std::string("out-") + destination.name);
        const auto creator = destination.make(out);
        ASSERT_TRUE(creator);
        const auto run = convert(creator);
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        EXPECT_EQ(run.result->masterCount().expected, 3);
        EXPECT_EQ(run.result->masterCount().actual, 3);
        EXPECT_EQ(reportLines(*run.result, "IMG_5000.JPG", kWrittenApart), 1u) << run.result->csvReport();

        std::set<std::string> names;
        for (const auto& file : filesBelow(out))
            names.insert(fs::path(file).filename().string());
        for (const char* name : {"IMG_5000.CR2", "IMG_5000.JPG", "beach.jpg"})
            EXPECT_EQ(names.count(name), 1u) << name;

        if (std::string(destination.name) == "folder tree")
            continue;
        const auto openable = creator->openableURL();
        ASSERT_TRUE(openable);
        const auto back = readBackWritten(*openable);
        EXPECT_EQ(back.masters.size(), 3u);
        EXPECT_EQ(back.masters.count("IMG_5000.JPG"), 1u);
        EXPECT_EQ(back.masters.at("IMG_5000.CR2"), "");
    }
}

// Back into Lightroom the pair stays one photo with its sidecar: copied side by side, or referenced
// where both lie.
TEST_F(LightroomSidecarPair, IntoLightroomItStaysOnePhotoWithItsSidecar) {
    for (const bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "copying" : "referencing");
        const auto written =
            intoLightroom(source(), folder.path() / (copies ? "copied" : "referenced"), copies);
        ASSERT_TRUE(written.run.completed && written.run.result) << written.run.failure;
        const auto& result = *written.run.result;
        EXPECT_EQ(result.masterCount().expected, 2);
        EXPECT_EQ(result.masterCount().actual, 2);
        EXPECT_EQ(reportLines(result, "IMG_5000.JPG", kKeptWith), 1u) << result.csvReport();
        EXPECT_EQ(reportLines(result, "", kWrittenApart), 0u);

        const auto back = readBackLightroom(written.catalog);
        EXPECT_EQ(back.masters,
                  (std::map<std::string, std::string>{{"IMG_5000.CR2", "IMG_5000.JPG"}, {"beach.jpg", ""}}));
        EXPECT_TRUE(back.stacks.empty());
        ASSERT_EQ(back.pairedPaths.size(), 1u);
        const auto& [raw, jpeg] = *back.pairedPaths.begin();
        const fs::path home = copies ? written.masters : pictures;
        EXPECT_EQ(fs::path(raw).lexically_relative(home).begin()->string(), "2020") << raw;
        EXPECT_EQ(fs::path(jpeg).parent_path(), fs::path(raw).parent_path());
        EXPECT_TRUE(fs::is_regular_file(jpeg)) << jpeg;
        std::set<std::string> copied;
        for (const auto& file : filesBelow(written.masters))
            copied.insert(fs::path(file).filename().string());
        const std::set<std::string> expected =
            copies ? std::set<std::string>{"IMG_5000.CR2", "IMG_5000.JPG", "beach.jpg"}
                   : std::set<std::string>{};
        EXPECT_EQ(copied, expected);
        EXPECT_THAT(invariantViolations(written.catalog), IsEmpty());
        EXPECT_THAT(lightroom_test::conformanceOfCatalog(written.catalog), IsEmpty());
    }
}

// Neither file of the pair can be read here (its disk not connected): copying on, the photo stays one
// photo referencing both where the source keeps them, no copy is tried, and the report says why.
TEST_F(LightroomSidecarPair, ItsFilesUnreadableItStaysOnePhotoReferencingBoth) {
    for (const char* name : {"IMG_5000.CR2", "IMG_5000.JPG"})
        fs::remove(pictures / "2020" / name);
    const auto written = intoLightroom(source(), folder.path() / "out", true);
    ASSERT_TRUE(written.run.completed && written.run.result) << written.run.failure;
    const auto& result = *written.run.result;
    EXPECT_EQ(result.masterCount().expected, 2);
    EXPECT_EQ(result.masterCount().actual, 2);
    EXPECT_EQ(reportLines(result, "IMG_5000.CR2", "kept as a reference"), 1u) << result.csvReport();
    EXPECT_EQ(reportLines(result, "IMG_5000.JPG", kKeptWith), 1u);
    EXPECT_EQ(reportLines(result, "", kWrittenApart), 0u);
    EXPECT_EQ(reportLines(result, "", "Failed to copy"), 0u);

    const auto back = readBackLightroom(written.catalog);
    EXPECT_EQ(back.masters,
              (std::map<std::string, std::string>{{"IMG_5000.CR2", "IMG_5000.JPG"}, {"beach.jpg", ""}}));
    EXPECT_EQ(back.pairedPaths,
              (std::map<std::string, std::string>{{(pictures / "2020" / "IMG_5000.CR2").string(),
                                                   (pictures / "2020" / "IMG_5000.JPG").string()}}));
    std::set<std::string> copied;
    for (const auto& file : filesBelow(written.masters))
        copied.insert(fs::path(file).filename().string());
    EXPECT_EQ(copied, (std::set<std::string>{"beach.jpg"}));
    EXPECT_THAT(invariantViolations(written.catalog), IsEmpty());
}

// The catalog lists "JPG" among the raw file's sidecars, with the JPEG there and after it was deleted
// outside Lightroom, into every destination and copy mode. There, both files reach the destination:
// one asset of both in Photos, two photos elsewhere, the report's row naming the JPEG. Gone, the photo
// is its raw file alone: no photo stands for the missing file, the report names it once, and the
// counts add up; into Photos with the media in the library, the raw file is the asset's file, copied
// in.
TEST_F(LightroomSidecarPair, WithAndWithoutItsJPEGEveryDestinationWritesWhatIsThere) {
    enum class Kind { folders, captureOne, luminar4, luminarAI, photos };
    struct Destination {
        const char* name;
        Kind kind;
    };
    const std::vector<Destination> destinations{{"folder tree", Kind::folders},
                                                {"Capture One", Kind::captureOne},
                                                {"Luminar 4", Kind::luminar4},
                                                {"Luminar AI", Kind::luminarAI},
                                                {"Photos", Kind::photos}};
    const auto make = [](Kind kind, const fs::path& out, bool copies,
                         std::unique_ptr<CatalogCreatorOptions>& options) -> std::shared_ptr<CatalogCreator> {
        switch (kind) {
        case Kind::folders:
            options = std::make_unique<CatalogCreatorOptions>(
                FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth));
            break;
        case Kind::captureOne:
            options = std::make_unique<CatalogCreatorOptions>(CaptureOneCatalogCreatorOptions::make(
                "Converted", capture_one_library_version::defaultVersion, out.string()));
            break;
        case Kind::luminar4:
        case Kind::luminarAI:
            options = std::make_unique<CatalogCreatorOptions>(
                LuminarCatalogCreatorOptions::make("Converted", out.string()));
            LuminarCatalogCreatorOptions::setAppVersion(*options, kind == Kind::luminar4
                                                                      ? LuminarAppVersion::luminar4
                                                                      : LuminarAppVersion::luminarAI);
            break;
        case Kind::photos:
            options = std::make_unique<CatalogCreatorOptions>(
                NewApplePhotosCatalogCreatorOptions::make("Converted", out.string()));
            break;
        }
        options->exportSidecarXMP = false;
        options->folderLayout = FolderLayoutType::YearMonth;
        options->previewImportType = PreviewImportType::Never;
        options->adjustDevelopSettingsUsingML = false;
        // The Photos pane's one choice is where the media go; every other pane's is its copy box.
        if (auto* photos = options->familyOptions<NewApplePhotosCatalogCreatorOptions>()) {
            options->copyReferencedMasterFiles = false;
            photos->embedMediaInLibrary = copies;
        } else {
            options->copyReferencedMasterFiles = copies;
        }
        switch (kind) {
        case Kind::folders:
            return FoldersCatalogCreator::make(*options);
        case Kind::captureOne:
            return CaptureOneCatalogCreator::create(options.get());
        case Kind::luminar4:
        case Kind::luminarAI:
            return LuminarCatalogCreator::create(options.get());
        case Kind::photos:
            return NewApplePhotosCatalogCreator::create(options.get());
        }
        return nullptr;
    };
    const fs::path jpegPath = pictures / "2020" / "IMG_5000.JPG";
    for (const bool jpegThere : {true, false}) {
        if (!jpegThere)
            fs::remove(jpegPath);
        for (const auto& destination : destinations) {
            for (const bool copies : {true, false}) {
                SCOPED_TRACE(std::string(destination.name) + (copies ? ", copying" : ", referencing") +
                             (jpegThere ? ", the JPEG there" : ", the JPEG gone"));
                const fs::path out = folder.makeDirectory(std::string(jpegThere ? "there-" : "gone-") +
                                                          destination.name + (copies ? "-copied" : "-kept"));
                std::unique_ptr<CatalogCreatorOptions> options;
                auto creator = make(destination.kind, out, copies, options);
                ASSERT_TRUE(creator);
                const auto run = convert(creator);
                ASSERT_TRUE(run.completed && run.result) << run.failure;
                const auto& result = *run.result;
                const bool keeps = destination.kind == Kind::photos;
                const bool split = jpegThere && !keeps;
                const std::int64_t photos = split ? 3 : 2;
                // A folder tree holds only its copies: referencing, it leaves every photo out, each named.
                const bool carried = copies || destination.kind != Kind::folders;
                EXPECT_EQ(result.masterCount().expected, photos);
                EXPECT_EQ(result.masterCount().actual, carried ? photos : 0);
                EXPECT_TRUE(result.masterCount().reconciles()) << result.csvReport();
                if (!jpegThere) {
                    EXPECT_EQ(reportLines(result, "IMG_5000.JPG", ""), 1u) << result.csvReport();
                }
                EXPECT_EQ(reportLines(result, "IMG_5000.JPG", "Not found at " + jpegPath.string()),
                          jpegThere ? 0u : 1u);
                EXPECT_EQ(reportLines(result, "IMG_5000.JPG", kWrittenApart), split ? 1u : 0u);
                EXPECT_EQ(reportLines(result, "IMG_5000.JPG", kKeptWith), jpegThere && keeps ? 1u : 0u);
                EXPECT_EQ(reportLines(result, "", "kept as a reference"), 0u) << "every file is here";

                // What is copied is every file that is there, never a file for a missing one.
                std::multiset<std::string> copied;
                for (const auto& file : filesBelow(out)) {
                    std::ifstream in(out / file, std::ios::binary);
                    copied.insert(std::string(std::istreambuf_iterator<char>(in), {}));
                }
                for (const char* name : {"IMG_5000.CR2", "IMG_5000.JPG", "beach.jpg"})
                    EXPECT_EQ(copied.count(std::string("bytes of ") + name),
                              copies && (jpegThere || name != std::string("IMG_5000.JPG")) ? 1u : 0u)
                        << name;
                if (destination.kind == Kind::folders)
                    continue;

                const auto openable = creator->openableURL();
                ASSERT_TRUE(openable);
                creator.reset();
                const auto back = CatalogHelperFactory::getCatalogHelper(openable->string(), {});
                ASSERT_TRUE(back && back->Load()) << *openable;
                auto* masters = dynamic_cast<HasMasters*>(back.get());
                ASSERT_TRUE(masters);
                // Each photo by its name, and whether it is a photo of two files.
                std::map<std::string, bool> written;
                for (const auto& master : masters->masters(nullptr)) {
                    written[master->preferredFileName().value_or("?")] = master->pairedFilePath().has_value();
                    if (master->preferredFileName() == "IMG_5000.CR2") {
                        EXPECT_EQ(master->masterPath()->rfind(out.string(), 0) == 0, copies)
                            << *master->masterPath() << (copies ? " is a copy" : " where it lies");
                    }
                }
                std::map<std::string, bool> expected{{"IMG_5000.CR2", jpegThere && keeps},
                                                     {"beach.jpg", false}};
                if (split)
                    expected["IMG_5000.JPG"] = false;
                EXPECT_EQ(written, expected);
            }
        }
    }
}

} // namespace
} // namespace quor
