// Whole conversions into Luminar 4 and Luminar AI through the coordinator: a source with everything a
// writer meets (missing files on mounted and unmounted volumes, a PDF, virtual copies, a video,
// albums, a project, two files of one name, names no file system takes as they are, an edit whose
// sky texture is a named pipe) gives a catalog
// that keeps its invariants, holds nothing outside the destination and reads back through our reader.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LuminarCatalogInvariants.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;

// The file name is taken from the path, so src/a/IMG_0001.CR2 gives IMG_0001.CR2. SetUp sets
// _originalFileName on some masters afterwards to give them a name that differs from the one on
// disk.
struct Master : testing::FakeMaster {
    Master(std::string uuid, const fs::path& path, bool referenced = false) : FakeMaster(std::move(uuid)) {
        _masterPath = path.string();
        _fileName = path.filename().string();
        _reference = referenced;
    }
    bool fileIsReference() const override { return _reference; }
    // The files are not images: their size is the catalog's.
    std::optional<double> pixelWidth() const override { return 4000; }
    std::optional<double> pixelHeight() const override { return 3000; }
    bool _reference = false;
};

class Source : public testing::FakeFullReader {
public:
    Source() { type = CatalogType::Lightroom; }
    // The counts are taken from the lists at the time of the call, so what SetUp adds after
    // constructing the reader is included.
    CatalogInfo getInfo() override {
        CatalogInfo info(type, url);
        info.photoCount = CatalogPhotoCount{0, static_cast<std::int64_t>(_masters.size()), 0, 0,
                                            static_cast<std::int64_t>(_versions.size())};
        info.videoCount = CatalogVideoCount{static_cast<std::int64_t>(_videos.size()), 0, 0, 0};
        info.albumCount = static_cast<std::int64_t>(_albums.size());
        return info;
    }
    // An id that matches no project gives null.
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& projectId) override {
        for (const auto& project : _projects)
            if (project->uuid() == projectId)
                return project;
        return nullptr;
    }
};

class LuminarConversion : public ::testing::TestWithParam<LuminarAppVersion> {
protected:
    void SetUp() override {
        // Symbolic links in the temporary folder's path are resolved here, as they are in the
        // test's own walk, so that paths of the same file compare equal.
        const fs::path src = fs::weakly_canonical(folder.path()) / "src";
        source = std::make_shared<Source>();
        source->url = src / "catalog.lrcat";
        // Versions get the ids uuid-v0, uuid-v1 and so on, and just the first is created with the
        // last argument true. The order of the calls matters, because the sky edit below picks its
        // version by index.
        const auto add = [&](std::shared_ptr<Master> master, int versions) {
            source->_masters.push_back(master);
            for (int i = 0; i < versions; ++i)
                source->_versions.push_back(std::make_shared<testing::FakeVersion>(
                    master->uuid() + "-v" + std::to_string(i), master->uuid(), i == 0));
        };
        add(std::make_shared<Master>("raw", folder.makeFile("src/a/IMG_0001.CR2", "raw")), 1);
        add(std::make_shared<Master>("jpeg", folder.makeFile("src/a/IMG_0001.JPG", "jpeg")), 1);
        // The same file name as the JPEG before it but in another folder, so the two compete for
        // one name once they are copied.
        add(std::make_shared<Master>("twin", folder.makeFile("src/b/IMG_0001.JPG", "jpeg2")), 1);
        add(std::make_shared<Master>("pdf", folder.makeFile("src/a/doc.pdf", "pdf")), 1);
        add(std::make_shared<Master>("virtual", folder.makeFile("src/a/copies.jpg", "jpeg3"), true), 3);
        // No file is made for this one or the next. The first is missing from a folder that
        // exists, the second from a volume that is not mounted, and both are expected to end as
        // offline references.
        add(std::make_shared<Master>("gone", src / "a" / "gone.jpg", true), 1);
        add(std::make_shared<Master>("unmounted", "/Volumes/NotMountedHere/x.jpg", true), 1);
        // Names no file system takes as they are.
        for (const char* name : {"a/b.jpg", "..", "line\nbreak.jpg"}) {
            // The number is the count of masters so far. Seven come before, so these are odd7,
            // odd8 and odd9, each with an ordinary file on disk; the awkward name exists only as
            // the original file name set below.
            auto odd = std::make_shared<Master>(
                std::string("odd") + std::to_string(source->_masters.size()),
                folder.makeFile("src/c/odd" + std::to_string(source->_masters.size()) + ".jpg"));
            odd->_originalFileName = name;
            add(odd, 1);
        }
        // A Luminar edit whose sky texture is a named pipe: its copy is refused, never waited on.
        skyTexture = fs::weakly_canonical(folder.path()) / "src" / "sky.png";
        // Opening a named pipe for reading normally blocks until something opens it for writing.
        // Nothing here does, so a copy that simply opened the texture would hang the test instead
        // of failing it.
        EXPECT_EQ(::mkfifo(skyTexture.c_str(), 0600), 0);
        auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{4000, 3000});
        PhotoDevelopmentAdjustment develop(CatalogType::Luminar4);
        develop.light.exposure = 0.5;
        stack->_developAdjustment = develop;
        auto sky = std::make_shared<LuminarSkyReplacementAi>();
        sky->isEnabled = true;
        sky->textureName = "Blue";
        sky->texturePath = skyTexture.string();
        stack->nativeAdjustments = LuminarImageAdjustmentStack::NativeAdjustments{
            {LayerStateIdentifier::SkyReplacementAiAdjustmentLayer, sky}};
        // Index 1 is jpeg-v0, since raw added exactly one version before it. Adding a master or a
        // version ahead of the JPEG would move the edit to another photo.
        std::dynamic_pointer_cast<testing::FakeVersion>(source->_versions[1])->_adjustments = stack;
        auto video = std::make_shared<testing::FakeVideo>("clip");
        video->_videoPath = folder.makeFile("src/v/clip.mov", "movie").string();
        source->_videos.push_back(video);
        // The second argument is the parent's id, so Day 1 lies inside Trip and the conversion has
        // a nested album to carry over.
        source->_albums = {
            std::make_shared<testing::FakeOrganizable>("trip", std::nullopt, "Trip"),
            std::make_shared<testing::FakeOrganizable>("day1", std::string("trip"), "Day 1"),
        };
        // virtual-v1 is a later version of its master, so an album has to hold a copy and not just
        // a first version.
        source->_albums[0]->_versionUuids = {"raw-v0", "virtual-v1"};
        source->_albums[1]->_versionUuids = {"twin-v0"};
        source->_projects = {std::make_shared<testing::FakeOrganizable>("proj", std::nullopt, "Project")};
        source->_projects[0]->_versionUuids = {"jpeg-v0"};
    }

    testing::TestFolder folder;
    std::shared_ptr<Source> source;
    fs::path skyTexture;
};

TEST_P(LuminarConversion, aFakeSourceGivesASoundCatalogThatReadsBack) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    testing::ScopedMainQueue mainQueue;
    const fs::path out = fs::weakly_canonical(folder.path()) / "out";
    fs::create_directories(out);
    auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
    LuminarCatalogCreatorOptions::setAppVersion(options, GetParam());
    options.copyReferencedMasterFiles = true;
    options.ignoreVideos = false;
    options.adjustDevelopSettingsUsingML = false;
    auto creator = LuminarCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(source, creator);
    const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    // ASSERT is needed here, because the lines below dereference run.result.
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    const auto& result = *run.result;
    using Sub = CatalogCreatorIssueSubCategory;
    const auto content = CatalogCreatorIssueCategory::catalogContent;
    EXPECT_EQ(result.issueCount(content, Sub::unsupportedMasterFormat("PDF")), 1u);
    // The two whose file is missing are kept as offline references.
    EXPECT_EQ(result.issueCount(content, Sub::missingFile()), 0u) << result.description();
    // An offline reference is recognised by its path in an issue's description, whatever the
    // issue's kind. One row for each of the two masters gives 2; a second row for either would
    // make it 3.
    std::size_t offline = 0;
    for (const auto& [description, count] : result.issueCountsByDescription(content))
        if (description.find("gone.jpg") != std::string::npos ||
            description.find("/Volumes/NotMountedHere/x.jpg") != std::string::npos)
            offline += count;
    EXPECT_EQ(offline, 2u) << result.description();
    // Written: the raw, the JPEG, its twin, the three versions of the virtual copies, the three
    // oddly named files and the two offline ones.
    std::string lines;
    // Gathered for the failure message of the next check, so that a wrong count comes with the
    // issues that explain it.
    for (const auto category : result.issueCategories())
        if (const auto* issues = result.issues(category))
            for (const auto& [kind, objects] : *issues)
                for (const auto& object : objects)
                    lines += object.name() + ": " + object.description() + "\n";
    // The sum is 3 + 3 + 3 + 2 = 11. The source has 12 versions, and the PDF's is the one left
    // out.
    EXPECT_EQ(result.versionCount().actual, 11) << lines;
    // The run ended; a Luminar AI history names the sky's texture, and the report names it as not
    // copied (Luminar 4 has no such tool, so nothing is asked of the texture there).
    const std::string report = result.csvReport(CatalogCreatorResult::reportCategories());
    const bool namesTexture = GetParam() == LuminarAppVersion::luminarAI;
    EXPECT_EQ(report.find(skyTexture.string()) != std::string::npos, namesTexture) << report;
    EXPECT_EQ(report.find("Refused to copy the resource") != std::string::npos, namesTexture) << report;
    // The test lets go of the coordinator before it examines the database and its side files. The
    // creator is kept, because its paths and options are still read below.
    coordinator.reset();

    EXPECT_EQ(testing::checkLuminarCatalogInvariants(*creator), std::vector<std::string>{});
    // Nothing outside the destination; every copy is a single component of its folder.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        // This skips folders and also the named pipe in src, which must not be treated as a
        // written file.
        if (!entry.is_regular_file())
            continue;
        const fs::path path = fs::weakly_canonical(entry.path());
        EXPECT_TRUE(isPathInside(path, out) ||
                    isPathInside(path, fs::weakly_canonical(folder.path()) / "src"))
            << path;
        if (isPathInside(path, out / creator->luminarOptions().MASTER_FOLDER_NAME))
            names.insert(path.filename().string());
    }
    // A file name taken from a path cannot contain a slash, so the line break is what remains to
    // be checked.
    for (const auto& name : names)
        EXPECT_EQ(name.find('\n'), std::string::npos) << name;
    // SQLite keeps these two files beside a database in write-ahead mode while it is open. If they
    // stayed, the catalog file on its own might lack its latest changes.
    EXPECT_FALSE(fs::exists(creator->databaseURL()->string() + "-wal"));
    EXPECT_FALSE(fs::exists(creator->databaseURL()->string() + "-shm"));

    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    EXPECT_EQ(testing::writtenLuminarCatalogConformance(*creator->databaseURL(), configuration),
              std::vector<std::string>{});
    const auto back = LuminarCatalogHelper::make(*creator->databaseURL(), configuration);
    // The null check comes first, so a helper that could not be made fails the test instead of
    // crashing it.
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->versions(CancellationRef()).size(), 11u);
    std::set<std::string> albums;
    // The project is looked for among the albums, next to the two real ones, because that is where
    // the reader is expected to give it back.
    for (const auto& album : back->albums())
        albums.insert(album->name());
    for (const char* name : {"Trip", "Day 1", "Project"})
        EXPECT_TRUE(albums.count(name)) << name << " " << ::testing::PrintToString(albums);
}

// GoogleTest builds a new fixture for each value, so both versions start from their own folder and
// source, and nothing written for one can satisfy the checks of the other.
INSTANTIATE_TEST_SUITE_P(Versions, LuminarConversion,
                         ::testing::Values(LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI));

} // namespace
} // namespace quor
