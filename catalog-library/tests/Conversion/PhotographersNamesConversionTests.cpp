// The real Photos libraries of macOS 13 and 10.15 (both files of each RAW+JPEG pair put where the
// library records them) converted into every destination the application offers for them, copying and
// referencing: the library files its originals under its assets' uuids, yet no name, file name or report
// row of any destination holds one of those codes, and both files of every pair share one stem. Every
// photo is there under the name its photographer gave it.
//
// Each source is copied and read once for the whole suite; the conversions read it again through the
// same reader, never writing it.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- the sources

struct PairNames {
    std::string first;
    std::string second;
};

struct ReadLibrary {
    std::shared_ptr<NewApplePhotosCatalogHelper> reader;
    fs::path library;
    // The codes the library names its assets and files by.
    std::set<std::string> codes;
    // The two names of each pair whose files are both in the library.
    std::vector<PairNames> pairs;
};

std::string stemOf(const std::string& name) {
    return fs::path(name).stem().string();
}

// A copy of the real library, its originals (both files of each pair, and the videos) made where the
// library records them, as small pictures of their kind, a file of a few bytes where the kind cannot be
// drawn.
ReadLibrary readLibrary(const TestFolder& folder, const std::string& name) {
    ReadLibrary read;
    read.library = copyRealPhotosLibrary(folder, name);
    const std::string inside = read.library.string();
    {
        const auto reader = loadPhotosReader(read.library);
        if (!reader)
            return read;
        std::vector<std::optional<std::string>> paths;
        for (const auto& master : reader->masters(nullptr)) {
            paths.push_back(master->masterPath());
            paths.push_back(master->pairedFilePath());
        }
        for (const auto& video : reader->videos(nullptr))
            paths.push_back(video->videoPath());
        for (const auto& path : paths) {
            if (!path || fs::exists(*path) || path->rfind(inside, 0) != 0)
                continue;
            if (!writePlaceholderImage(*path)) {
                fs::create_directories(fs::path(*path).parent_path());
                std::ofstream(*path) << "file " << *path;
            }
        }
    }
    read.reader = loadPhotosReader(read.library);
    if (!read.reader)
        return read;
    for (const auto& master : read.reader->masters(nullptr)) {
        read.codes.insert(master->uuid());
        const auto paired = master->pairedFilePath();
        if (paired && paired->rfind(inside, 0) == 0 && master->masterPath()->rfind(inside, 0) == 0)
            read.pairs.push_back({*master->preferredFileName(), *master->pairedFileName()});
    }
    for (const auto& video : read.reader->videos(nullptr))
        read.codes.insert(video->uuid());
    return read;
}

// ---------------------------------------------------------------- the destinations

enum class Destination { lightroom, captureOne, luminar4, luminarAI, folderTree };

struct Case {
    std::string source;
    Destination destination;
    bool copies;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.source << "/" << static_cast<int>(c.destination) << (c.copies ? "/copying" : "/referencing");
}

// The writer as the destination's pane makes it, copying referenced masters or not.
struct Writer {
    std::unique_ptr<CatalogCreatorOptions> options;
    std::shared_ptr<CatalogCreator> creator;
};

Writer makeWriter(Destination destination, const fs::path& out, bool copies) {
    Writer writer;
    switch (destination) {
    case Destination::lightroom:
        writer.options = std::make_unique<CatalogCreatorOptions>(
            LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string()));
        break;
    case Destination::captureOne:
        writer.options = std::make_unique<CatalogCreatorOptions>(CaptureOneCatalogCreatorOptions::make(
            "Converted", capture_one_library_version::defaultVersion, out.string()));
        break;
    case Destination::luminar4:
    case Destination::luminarAI:
        writer.options = std::make_unique<CatalogCreatorOptions>(
            LuminarCatalogCreatorOptions::make("Converted", out.string()));
        LuminarCatalogCreatorOptions::setAppVersion(*writer.options, destination == Destination::luminar4
                                                                         ? LuminarAppVersion::luminar4
                                                                         : LuminarAppVersion::luminarAI);
        break;
    case Destination::folderTree:
        writer.options = std::make_unique<CatalogCreatorOptions>(
            FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonth));
        break;
    }
    writer.options->adjustDevelopSettingsUsingML = false;
    writer.options->exportSidecarXMP = false;
    writer.options->previewImportType = PreviewImportType::Never;
    writer.options->folderLayout = FolderLayoutType::YearMonth;
    writer.options->copyReferencedMasterFiles = copies;
    switch (destination) {
    case Destination::lightroom:
        writer.creator = LightroomCatalogCreator::create(writer.options.get());
        break;
    case Destination::captureOne:
        writer.creator = CaptureOneCatalogCreator::create(writer.options.get());
        break;
    case Destination::luminar4:
    case Destination::luminarAI:
        writer.creator = LuminarCatalogCreator::create(writer.options.get());
        break;
    case Destination::folderTree:
        writer.creator = FoldersCatalogCreator::make(*writer.options);
        break;
    }
    return writer;
}

// ---------------------------------------------------------------- what a destination holds

// The report with every path inside the source library taken out: a row may say where a file lies.
std::string withoutLibraryPaths(std::string text, const std::string& library) {
    for (auto at = text.find(library); at != std::string::npos; at = text.find(library, at)) {
        const auto end = text.find_first_of("\t\n;\"", at);
        text.replace(at, (end == std::string::npos ? text.size() : end) - at, "<path>");
    }
    return text;
}

// The codes found in `text`.
std::set<std::string> codesIn(const std::string& text, const std::set<std::string>& codes) {
    std::set<std::string> found;
    for (const auto& code : codes)
        if (text.find(code) != std::string::npos)
            found.insert(code);
    return found;
}

// The names of every file below `folder`.
std::set<std::string> fileNamesBelow(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.insert(entry.path().filename().string());
    return names;
}

// The names a written catalog gives its photos and videos, read back by our reader of its kind: each
// master's and video's file name and preferred name, each version's name, and the paired file's.
std::set<std::string> namesReadBack(CatalogHelper& reader) {
    std::set<std::string> names;
    const auto add = [&](const std::optional<std::string>& name) {
        if (name)
            names.insert(*name);
    };
    if (auto* masters = dynamic_cast<HasMasters*>(&reader))
        for (const auto& master : masters->masters(nullptr)) {
            add(master->fileName());
            add(master->preferredFileName());
            if (const auto paired = master->pairedFilePath())
                add(fs::path(*paired).filename().string());
        }
    if (auto* versions = dynamic_cast<HasVersions*>(&reader))
        for (const auto& version : versions->versions(nullptr))
            add(version->versionName());
    if (auto* videos = dynamic_cast<HasVideos*>(&reader))
        for (const auto& video : videos->videos(nullptr)) {
            add(video->fileName());
            add(video->preferredFileName());
        }
    return names;
}

// ---------------------------------------------------------------- the matrix

class PhotographersNames : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        setLocalizationTable({});
        folder = std::make_unique<TestFolder>();
        for (const auto* name : {"Test-13.0.0", "Test-10.15.7"})
            libraries[name] = readLibrary(*folder, name);
    }
    static void TearDownTestSuite() {
        libraries.clear();
        folder.reset();
    }

    static std::unique_ptr<TestFolder> folder;
    static std::map<std::string, ReadLibrary> libraries;
};

std::unique_ptr<TestFolder> PhotographersNames::folder;
std::map<std::string, ReadLibrary> PhotographersNames::libraries;

TEST_P(PhotographersNames, NoNameHoldsALibrarysCodeAndBothFilesOfAPairShareOneStem) {
    const Case& c = GetParam();
    const ReadLibrary& source = libraries.at(c.source);
    ASSERT_TRUE(source.reader);
    ASSERT_EQ(source.pairs.size(), 2u) << "the library's two managed pairs";
    ASSERT_FALSE(source.codes.empty());

    TestFolder out;
    Writer writer = makeWriter(c.destination, out.path(), c.copies);
    ASSERT_TRUE(writer.creator);
    ExportRun run;
    {
        ScopedMainQueue mainQueue;
        auto coordinator = ConversionCoordinator::make(source.reader, writer.creator);
        run = prepareAndExport(*coordinator, *mainQueue.executor);
    }
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    const CatalogCreatorResult& result = *run.result;
    for (const auto* count : {&result.masterCount(), &result.versionCount()})
        EXPECT_TRUE(count->reconciles()) << result.csvReport();

    // The report names every photo by its photographer's name.
    const std::string report = result.csvReport();
    EXPECT_EQ(codesIn(withoutLibraryPaths(report, source.library.string()), source.codes),
              std::set<std::string>{})
        << report;
    EXPECT_EQ(codesIn(withoutLibraryPaths(result.description(), source.library.string()), source.codes),
              std::set<std::string>{});

    // So does every file the destination holds, and every name its catalog gives.
    const auto files = fileNamesBelow(out.path());
    std::set<std::string> written = files;
    if (c.destination != Destination::folderTree) {
        const auto openable = writer.creator->openableURL();
        ASSERT_TRUE(openable);
        std::optional<fs::path> database;
        if (auto catalog = std::dynamic_pointer_cast<DatabaseDestinationCreator>(writer.creator))
            database = catalog->databaseURL();
        writer.creator.reset();
        auto back = CatalogHelperFactory::getCatalogHelper(openable->string(), {});
        ASSERT_TRUE(back && back->Load()) << *openable;
        const auto names = namesReadBack(*back);
        written.insert(names.begin(), names.end());
        if (c.destination == Destination::captureOne && database) {
            Database db(*database);
            db.forEachRow("SELECT ZDISPLAYNAME, ZIMAGEFILENAME FROM ZIMAGE", {}, [&](const Row& row) {
                for (int column : {0, 1})
                    if (const auto name = row.get<std::optional<std::string>>(column))
                        written.insert(*name);
            });
        }
    }
    for (const auto& name : written)
        EXPECT_EQ(codesIn(name, source.codes), std::set<std::string>{}) << name;

    // The library's own files are copied in either mode: both files of each pair arrive, under the
    // photographer's names, which share one stem.
    for (const auto& pair : source.pairs) {
        SCOPED_TRACE(pair.first);
        EXPECT_EQ(stemOf(pair.first), stemOf(pair.second));
        EXPECT_EQ(files.count(pair.first), 1u);
        EXPECT_EQ(files.count(pair.second), 1u);
    }
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const auto* source : {"Test-13.0.0", "Test-10.15.7"})
        for (const auto destination : {Destination::lightroom, Destination::captureOne, Destination::luminar4,
                                       Destination::luminarAI, Destination::folderTree})
            for (const bool copies : {true, false})
                all.push_back({source, destination, copies});
    return all;
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    static const char* destinations[] = {"Lightroom", "CaptureOne", "Luminar4", "LuminarAI", "FolderTree"};
    std::string source = info.param.source == std::string("Test-13.0.0") ? "Photos13" : "Photos10_15";
    return source + "_into_" + destinations[static_cast<int>(info.param.destination)] +
           (info.param.copies ? "_copying" : "_referencing");
}

INSTANTIATE_TEST_SUITE_P(RealPhotosLibraries, PhotographersNames, ::testing::ValuesIn(cases()), nameOf);

} // namespace
} // namespace quor::testing
