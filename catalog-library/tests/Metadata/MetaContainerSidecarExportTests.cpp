// End to end: a catalog exported as a folder tree gets real XMP sidecars from the metadata
// container that the library installs by itself (no factory installed by the test), and exiftool
// reads them back.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadata.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// A catalog master that hands an iView-style record over to the metadata container.
struct MasterWithMetadata : FolderMaster, PhotoMetadataEntity {
    // Shared and read-only, so the master and the container built from it can hold the same
    // record.
    std::shared_ptr<const IVPhotoMetadata> record;
    MasterWithMetadata(std::string uuid, const fs::path& file, std::shared_ptr<const IVPhotoMetadata> record)
        : FolderMaster(std::move(uuid), file), record(std::move(record)) {}
    // The container's factory gets at the record through this hook; a master without the interface
    // has none to offer.
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return record; }
};

TEST(MetaContainerSidecarExport, TheFolderWriterWritesRealSidecars) {
    if (::access("/usr/bin/exiftool", X_OK) != 0)
        GTEST_SKIP() << "exiftool is not installed";
    setLocalizationTable({});
    catalogLogCapture();
    // Work sent to the main executor waits in this one until drain() is called, so the test
    // decides on its own thread when it runs.
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    // Whatever an earlier test installed, the container's own factory is back.
    setMetaContainerFactory(nullptr);

    TestFolder folder;
    const fs::path out = folder.makeDirectory("out");
    auto reader = std::make_shared<FolderReader>();
    auto record = std::make_shared<IVPhotoMetadata>();
    record->title = "Harbour at dawn";
    record->rating = 4;
    IPTC iptc;
    iptc.status.title = "Harbour at dawn";
    // The ampersand has to be escaped in the packet, so this headline shows that the sidecar is
    // valid XML and that the text survives the round trip.
    iptc.content.headline = "Boats & sky";
    record->iptc = iptc;
    record->exif = EXIF{};
    reader->_masters.push_back(
        std::make_shared<MasterWithMetadata>("m1", folder.makeFile("src/IMG_1.jpg", "bytes"), record));
    // A plain FolderMaster does not offer a record, so the export must copy it without a sidecar.
    reader->_masters.push_back(
        std::make_shared<FolderMaster>("m2", folder.makeFile("src/IMG_2.jpg", "bytes")));
    // The 2 has to match the two masters added above.
    reader->info.photoCount = CatalogPhotoCount{0, 2, 0, 0, 0};

    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Flat);
    // Sidecars are asked for explicitly before the options are handed to the creator.
    options.exportSidecarXMP = true;
    auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
    bool prepared = false;
    // The flag is checked with no drain in between, so the preparation has to complete during the
    // subscription. It must come before the export.
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                     [&] { prepared = true; });
    ASSERT_TRUE(prepared);
    bool completed = false;
    coordinator->exportCatalog([](const CatalogCreatorResult&) {})
        .subscribe([](const CatalogCreationState&) {}, [](std::exception_ptr) {}, [&] { completed = true; });
    // Runs the queued work of the export; completion is checked after this and not right after
    // subscribing.
    executor->drain();
    ASSERT_TRUE(completed);
    // The main executor is process-wide, so the manual one is taken out again before it could
    // swallow work of later tests.
    setMainExecutor(nullptr);

    std::vector<fs::path> sidecars;
    // The search goes through the whole tree, so a sidecar written in an unexpected folder would
    // be found and would spoil the count.
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.path().extension() == ".xmp")
            sidecars.push_back(entry.path());
    ASSERT_EQ(sidecars.size(), 1u) << "only the master with metadata gets a sidecar";
    // The photo's extension is replaced and not extended, so the name is IMG_1.xmp and not
    // IMG_1.jpg.xmp.
    EXPECT_EQ(sidecars[0].filename(), "IMG_1.xmp");

    // With -X exiftool prints XML, which is why the ampersand is expected in its escaped form.
    const std::string rdf = testing::commandOutput("exiftool -X '" + sidecars[0].string() + "'");
    EXPECT_NE(rdf.find("<XMP-dc:Title>Harbour at dawn</XMP-dc:Title>"), std::string::npos) << rdf;
    EXPECT_NE(rdf.find("<XMP-xmp:Rating>4</XMP-xmp:Rating>"), std::string::npos) << rdf;
    EXPECT_NE(rdf.find("<XMP-photoshop:Headline>Boats &amp; sky</XMP-photoshop:Headline>"), std::string::npos)
        << rdf;
}

} // namespace
} // namespace quor
