// A referenced master written by the master task and its migration follow-up reads back through our
// Luminar reader, as every catalog it reads must (the reader conformance kit): its path (the file
// where it lies on this machine), rating, label, flag, version name and IPTC.

#include "catalog-library/tests/Families/Luminar/LuminarWriterFixture.h"

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/tests/support/LuminarCatalogInvariants.h"

#include <fstream>

namespace quor::testing {
namespace {

// Adds a name that may be missing, to reach the case where the catalog must fall back on the
// file's name.
struct NamedVersion : LuminarTestVersion {
    using LuminarTestVersion::LuminarTestVersion;
    std::optional<std::string> versionName() const override { return _name; }
    std::optional<std::string> _name;
};

// Writes both masters first, then opens the finished catalog with the reader and compares field by
// field, so an error in either direction shows.
TEST_F(LuminarWriterTest, aWrittenMasterReadsBackThroughOurReader) {
    struct Case {
        std::string file;
        std::optional<std::string> versionName;
        std::int64_t rating;
        PhotoStatusFlag flag;
        PhotoColorTag color;
        std::string headline;
    };
    // The first case fills every field. The second holds the edges: no version name, a rating of
    // -1, and a headline whose slash and quotes have to survive being written as JSON and parsed
    // again.
    const std::vector<Case> cases{
        {"IMG_0001.jpg", "Trip one", 4, PhotoStatusFlag::picked, PhotoColorTag::green, "Harbour"},
        {"IMG_0002.jpg", std::nullopt, -1, PhotoStatusFlag::rejected, PhotoColorTag::red, "a/b \"quoted\""},
    };
    // Real files: the volume is this machine's, as the reader will find it.
    const auto photos = std::filesystem::weakly_canonical(folder.path()) / "Photos" / "2024";
    std::filesystem::create_directories(photos);
    int n = 0;
    for (const auto& c : cases) {
        const std::string uuid = "M" + std::to_string(n++);
        // The content need not be an image, because the reader is configured below to skip
        // metadata from the disk. The file itself has to exist at the path.
        std::ofstream(photos / c.file) << "not an image";
        auto m = std::make_shared<LuminarTestMaster>(uuid, (photos / c.file).string());
        auto v = std::make_shared<NamedVersion>("V" + uuid, uuid, true);
        v->_name = c.versionName;
        v->_flag = c.flag;
        v->_color = c.color;
        v->metadata = std::make_shared<LuminarMetadataRecord>([c](MetaContainer& mc) {
            mc.rating = c.rating;
            IPTC iptc;
            iptc.content.headline = c.headline;
            mc.iptc = iptc;
        });
        auto t = std::make_shared<LuminarMasterCreationTask>(m, v, nullptr, generator(), true);
        ASSERT_TRUE(run(*t)->success());
        // The follow-up is checked too, because the IPTC is stored in the migration row and not in
        // the catalog's image rows.
        ASSERT_TRUE(lastFollowUp && lastFollowUp->success());
    }
    // Checked before the reader opens the catalog, so a broken row is reported as the writer's and
    // not as a failed read.
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());

    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    EXPECT_EQ(writtenLuminarCatalogConformance(*creator->databaseURL(), configuration),
              std::vector<std::string>{});
    const auto reader = LuminarCatalogHelper::make(*creator->databaseURL(), configuration);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Load());
    const auto masters = reader->masters(CancellationRef());
    ASSERT_EQ(masters.size(), cases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::shared_ptr<MasterDefinition> found;
        // Masters are matched by their full path, as no order of the reader's list is assumed. The
        // path is put together again from volume, folder key and file name, so a match proves all
        // three.
        for (const auto& m : masters)
            if (m->masterPath() == (photos / c.file).string())
                found = m;
        ASSERT_TRUE(found) << "no master at " << (photos / c.file).string();
        const auto versions = reader->versions(*found);
        ASSERT_TRUE(versions && versions->size() == 1u);
        const auto& version = versions->front();
        // An unnamed version reads back under the stem of its file: IMG_0002.jpg gives IMG_0002.
        EXPECT_EQ(version->versionName(),
                  c.versionName.value_or(std::filesystem::path(c.file).stem().string()));
        const auto* flags = dynamic_cast<const HasFlags*>(version.get());
        ASSERT_TRUE(flags);
        EXPECT_EQ(flags->flagStatus(), c.flag);
        EXPECT_EQ(flags->colorTag(), c.color);
        const auto container = makeMetaContainer(*version, false);
        ASSERT_TRUE(container);
        // A rating of -1 is written as 0, and the reader may give that back as 0 or as no rating;
        // both pass. A rating of 4 has to come back as 4.
        EXPECT_EQ(container->rating.value_or(0), std::max<std::int64_t>(c.rating, 0));
        ASSERT_TRUE(container->iptc);
        EXPECT_EQ(container->iptc->content.headline, c.headline);
    }
}

} // namespace
} // namespace quor::testing
