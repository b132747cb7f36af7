/*
 * Checks how conversion settings become text, creator options and finally a creator, with the
 * registration of catalog kinds and the release names alongside. An option set holds fields that a
 * test changes with accept; makeCatalogCreatorOptions reads them when called, and the export
 * helper builds a creator only if those options exist and belong to the right writer. A missing
 * piece shows as nullopt or a null pointer. The conversion model is a shared object, so its test
 * empties it before and after use.
 */
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/BrontavelReleaseContext.h"
#include "app/src/UI/Conversion/ConversionConstants.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/ConversionOptions.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreatorOptions.h"
#include "catalog-library/tests/support/FakeCreators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <unordered_set>

using namespace quor;

namespace {

// Splits at line feeds. A line feed at the very end adds no extra element, so the result cannot
// tell whether the text ends with one.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line))
        result.push_back(line);
    return result;
}

// An option set whose creator options belong to another writer.
struct ForeignOptions : public ConversionOptionsProtocol {
    // The kind is CatalogType::FileSystem, as in the matching set, and only the family options
    // differ. A check that went by the kind alone would accept it.
    std::optional<CatalogCreatorOptions> makeCatalogCreatorOptions() const override {
        return TemplateCatalogCreatorOptions::make(CatalogType::FileSystem, "Converted", "/tmp/out");
    }
};

} // namespace

TEST(ConversionOptionsTests, AFreshSetDescribesItself) {
    // The whole text is compared, which fixes the order of the lines and the defaults: copying
    // references starts as yes, the other yes/no settings as no. An empty version or suffix still
    // prints its label.
    const ConversionOptions options(CatalogType::Lightroom);
    EXPECT_EQ(lines(options.optionsDescription()), (std::vector<std::string>{
                                                       "Conversion options:",
                                                       "  destination: Lightroom",
                                                       "  export sideCar XMP: no",
                                                       "  ignore videos: no",
                                                       "  copy references: yes",
                                                       "  target folder structure: by Year/Month",
                                                       "  target library structure: same as original",
                                                       "  target library version: ",
                                                       "  preview import rule: never",
                                                       "  preview import quality: fullSize only",
                                                       "  preview name suffix: ",
                                                       "------",
                                                       "  burn GPS in Exif: never",
                                                       "------",
                                                       "  create a Library with embedded media: no",
                                                   }));
    // The o belongs to the final "no". lines() would hide a line feed after it, hence the look at
    // the raw text.
    EXPECT_EQ(options.optionsDescription().back(), 'o'); // no line feed after the last line
    EXPECT_EQ(options.makeCatalogCreatorOptions(), std::nullopt);
    EXPECT_EQ(options.catalogCreatorOptions(), std::nullopt);

    // Mixed counts as no; changed values show.
    ConversionOptions changed(CatalogType::Lightroom);
    // Copying references starts as on, so reading mixed as no is visible as a change from yes.
    changed.copyReferencedMasterFiles.accept(ControlState::mixed);
    changed.exportSideCarXMP.accept(ControlState::on);
    changed.targetLibraryVersion.accept("v9");
    changed.exifGPSBurnOption.accept(ExifBurnOption::InCopiedMastersAndPreviews);
    const auto described = lines(changed.optionsDescription());
    EXPECT_EQ(described[2], "  export sideCar XMP: yes");
    EXPECT_EQ(described[4], "  copy references: no");
    EXPECT_EQ(described[7], "  target library version: v9");
    EXPECT_EQ(described[12], "  burn GPS in Exif: only in copied masters and in previews");
}

TEST(ConversionOptionsTests, TheFolderSetMapsToFolderCreatorOptions) {
    FileSystemConversionOptions options(CatalogType::FileSystem);
    options.fileConvertedName = "Export 1";
    options.catalogFolderPath = "/media/ann/Out";
    // Must not show up in the result: the output folder comes from catalogFolderPath.
    options.mastersFolderPath = "/ignored";
    // Layout, preview rule, quality, suffix and the sidecar, video and copy boxes get values other
    // than a fresh set's, so a field that is not carried over would show up as its default.
    options.targetFolderStructure.accept(FolderLayoutType::ProjectYearMonthDay);
    options.previewImportType.accept(PreviewImportType::WhenLossy);
    options.previewImportQuality.accept(PreviewImportQuality::AnySize);
    options.previewFileNameSuffix.accept("-preview");
    options.applyPreviewSuffixToVersionName.accept(ControlState::on);
    options.exportSideCarXMP.accept(ControlState::on);
    options.ignoreVideos.accept(ControlState::on);
    options.copyReferencedMasterFiles.accept(ControlState::off);
    options.separateImageAndVideoMasterHierarchies.accept(ControlState::on);

    const auto made = options.makeCatalogCreatorOptions();
    ASSERT_TRUE(made);
    // Gives null unless the options belong to the folder family. The flag for separate image and
    // video hierarchies lives there, the other choices in the common part.
    const auto* folders = made->familyOptions<FoldersCatalogCreatorOptions>();
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(made->catalogType, CatalogType::FileSystem);
    EXPECT_EQ(made->outputName, "Export 1");
    EXPECT_EQ(made->outputFolderPath, "/media/ann/Out");
    EXPECT_EQ(made->outputUUID, std::nullopt);
    EXPECT_EQ(made->folderLayout, FolderLayoutType::ProjectYearMonthDay);
    EXPECT_EQ(made->previewImportType, PreviewImportType::WhenLossy);
    EXPECT_EQ(made->previewImportQuality, PreviewImportQuality::AnySize);
    EXPECT_EQ(made->previewFileNameSuffix, "-preview");
    // False although the box was switched on above: the folder set does not pass this choice on.
    EXPECT_FALSE(made->applyPreviewSuffixToVersionName);
    EXPECT_TRUE(made->exportSidecarXMP);
    EXPECT_TRUE(made->ignoreVideos);
    EXPECT_FALSE(made->copyReferencedMasterFiles);
    EXPECT_TRUE(folders->separateImageAndVideoMasterHierarchies);
    EXPECT_FALSE(made->adjustDevelopSettingsUsingML);

    // Mixed boxes are not set.
    for (auto* box : {&options.exportSideCarXMP, &options.ignoreVideos, &options.copyReferencedMasterFiles,
                      &options.separateImageAndVideoMasterHierarchies})
        box->accept(ControlState::mixed);
    // Asks the same set a second time; the new options follow the boxes as they stand now, not as
    // they were at the first call.
    const auto mixed = options.makeCatalogCreatorOptions();
    ASSERT_TRUE(mixed);
    ASSERT_NE(mixed->familyOptions<FoldersCatalogCreatorOptions>(), nullptr);
    EXPECT_FALSE(mixed->exportSidecarXMP);
    EXPECT_FALSE(mixed->ignoreVideos);
    EXPECT_FALSE(mixed->copyReferencedMasterFiles);
    EXPECT_FALSE(
        mixed->familyOptions<FoldersCatalogCreatorOptions>()->separateImageAndVideoMasterHierarchies);

    // A folder set made for another kind gives nothing.
    for (CatalogType kind : {CatalogType::Lightroom, CatalogType::GooglePhotos, CatalogType::Unknown})
        EXPECT_EQ(FileSystemConversionOptions(kind).makeCatalogCreatorOptions(), std::nullopt);
    EXPECT_EQ(FileSystemConversionOptions(std::nullopt).makeCatalogCreatorOptions(), std::nullopt);
}

TEST(ConversionOptionsTests, TheModelKeepsTheLastSetOfEachKindPerCatalogAndRelaysReadAcrossThreads) {
    auto& model = ConversionModel::shared();
    // The model is one object for the whole process. Clearing it here keeps sets from other tests
    // out, and clearing it at the end leaves none behind.
    model.removeAll();
    auto first = std::make_shared<FileSystemConversionOptions>(CatalogType::FileSystem);
    auto second = std::make_shared<FileSystemConversionOptions>(CatalogType::FileSystem);
    model.setConversionOptions(CatalogType::FileSystem, first);
    model.setConversionOptions(CatalogType::FileSystem, second);
    EXPECT_EQ(model.conversionOptions(CatalogType::FileSystem), second);
    EXPECT_EQ(model.conversionOptions(CatalogType::Lightroom), nullptr);

    // Changed after the model took the object, so the thread below sees it only because the model
    // and the test share one set.
    second->ignoreVideos.accept(ControlState::on);
    // Written by the thread and read after join, which orders the two accesses, so a plain
    // variable is enough.
    ControlState seen = ControlState::off;
    std::thread([&] {
        seen = model.conversionOptions(CatalogType::FileSystem)->ignoreVideos.value();
    }).join();
    EXPECT_EQ(seen, ControlState::on);

    // Each catalog keeps its own sets: one shown for the first time has none, one shown again its own.
    model.selectCatalog("catalog B");
    EXPECT_EQ(model.conversionOptions(CatalogType::FileSystem), nullptr);
    auto ofB = std::make_shared<FileSystemConversionOptions>(CatalogType::FileSystem);
    model.setConversionOptions(CatalogType::FileSystem, ofB);
    model.selectCatalog("");
    EXPECT_EQ(model.conversionOptions(CatalogType::FileSystem), second);
    model.selectCatalog("catalog B");
    EXPECT_EQ(model.conversionOptions(CatalogType::FileSystem), ofB);
    model.removeAll();
    // removeAll drops the selection along with the sets, so B is no longer the current catalog.
    EXPECT_EQ(model.selectedCatalog(), "");
    EXPECT_EQ(model.conversionOptions(CatalogType::FileSystem), nullptr);
}

TEST(CatalogTypeIOHelperTests, ListsAndEquality) {
    BrontavelCatalogTypeIOHelper empty;
    EXPECT_TRUE(empty.allowedFileFormats().empty());

    // Equality looks at the kind alone, not at the name. Equal values must also have equal hashes,
    // or the unordered set below could keep both instead of one.
    const FileFormat a{"Lightroom", CatalogType::Lightroom, nullptr};
    const FileFormat b{"Something else", CatalogType::Lightroom, nullptr};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<FileFormat>()(a), std::hash<FileFormat>()(b));
    EXPECT_EQ((std::unordered_set<FileFormat>{a, b}.size()), 1u);

    BrontavelCatalogTypeIOHelper sources;
    BrontavelCatalogTypeIOHelper destinations;
    registerAllowedCatalogTypes(sources, destinations);
    registerAllowedCatalogTypes(sources, destinations); // adding again changes nothing
    // Brings a list into a fixed order, so the comparison does not depend on the order in which
    // the helper returns it. Each format becomes a pair of raw kind value and name.
    auto sorted = [](std::vector<FileFormat> formats) {
        std::sort(formats.begin(), formats.end());
        std::vector<std::pair<int, std::string>> result;
        for (const auto& format : formats) {
            EXPECT_EQ(format.catalogCreator, nullptr);
            result.emplace_back(catalog_type::rawValue(format.catalogType), format.applicationName);
        }
        return result;
    };
    // A name alone does not identify a kind: 8 and 9 share one, the first for
    // CatalogType::CaptureOne and the second for its session. Kind 201 is compared through
    // description() rather than a literal.
    EXPECT_EQ(
        sorted(sources.allowedFileFormats()),
        (std::vector<std::pair<int, std::string>>{{1, "Apple Aperture"},
                                                  {2, "Lightroom"},
                                                  {4, "Apple Photos"},
                                                  {8, "Capture One"},
                                                  {9, "Capture One"},
                                                  {11, "Luminar 4"},
                                                  {12, "Luminar AI"},
                                                  {13, "Luminar Neo"},
                                                  {14, "Migrated Apple Aperture"},
                                                  {201, catalog_type::description(CatalogType::GooglePhotos)},
                                                  {203, "iView MediaPro"},
                                                  {204, "Phase One Media Pro"}}));
    // Six destinations against twelve sources. Kind 200, folders, is only a destination; the other
    // five are sources as well.
    EXPECT_EQ(sorted(destinations.allowedFileFormats()),
              (std::vector<std::pair<int, std::string>>{
                  {2, "Lightroom"},
                  {4, "Apple Photos"},
                  {8, "Capture One"},
                  {11, "Luminar 4"},
                  {12, "Luminar AI"},
                  {200, catalog_type::description(CatalogType::FileSystem)}}));
    EXPECT_TRUE(destinations.isAllowed(CatalogType::FileSystem));
    EXPECT_TRUE(destinations.isAllowed(CatalogType::CaptureOne));
    // A session is read, never written.
    EXPECT_FALSE(destinations.isAllowed(CatalogType::CaptureOneSession));
}

TEST(CatalogTypeIOHelperTests, CreatorsForDestinations) {
    const auto& helper = BrontavelCatalogTypeExportHelper::shared();
    FileSystemConversionOptions folders(CatalogType::FileSystem);
    folders.fileConvertedName = "Out";
    folders.catalogFolderPath = "/tmp/out";

    // The cast succeeds only for a FoldersCatalogCreator, so this checks which writer was chosen.
    // The output name then shows that the choices travelled from the option set into the creator.
    const auto creator = helper.catalogCreator(CatalogType::FileSystem, folders);
    ASSERT_NE(std::dynamic_pointer_cast<FoldersCatalogCreator>(creator), nullptr);
    EXPECT_EQ(creator->options().outputName, "Out");

    // No writer for these kinds, whatever the options.
    for (CatalogType kind : {CatalogType::LuminarNeo, CatalogType::CaptureOneSession,
                             CatalogType::GooglePhotos, CatalogType::Unknown, CatalogType::Aperture})
        EXPECT_EQ(helper.catalogCreator(kind, folders), nullptr) << catalog_type::rawValue(kind);
    // A set without creator options, or with another writer's options.
    EXPECT_EQ(helper.catalogCreator(CatalogType::FileSystem, ConversionOptions(CatalogType::FileSystem)),
              nullptr);
    // The options exist and name the requested kind, but their family is not the folder one, so no
    // creator comes back.
    EXPECT_EQ(helper.catalogCreator(CatalogType::FileSystem, ForeignOptions()), nullptr);
}

TEST(ReleaseContextTests, NamesFromTheDisplayName) {
    // Takes a PropertyValue, so the same key can hold a text or, to test the fallback, a number.
    auto dictionary = [](PropertyValue value) {
        PropertyValue::Dictionary entries;
        entries.emplace("CFBundleDisplayName", std::move(value));
        return PropertyValue(std::move(entries));
    };
    const PropertyValue info = dictionary("Brontavel for Lightroom");
    // Taking the 14 characters of the prefix off the 23 of the display name leaves the 9 of the
    // destination, while applicationFullName keeps the whole. With no localized dictionary, the
    // name comes from info.
    const BrontavelReleaseContext edition(std::nullopt, info, "Brontavel for ");
    EXPECT_EQ(edition.exportToName, "Lightroom");
    EXPECT_EQ(edition.applicationFullName, "Brontavel for Lightroom");

    // The localized dictionary first; a value that is not a text is skipped.
    EXPECT_EQ(BrontavelReleaseContext(dictionary(std::int64_t(3)), info, "Brontavel for ").exportToName,
              "Lightroom");
    // Both dictionaries hold a text here, and the localized one wins. The prefix is given in the
    // same language, since it must match the name it is cut from.
    EXPECT_EQ(BrontavelReleaseContext(dictionary("Brontavel pour Capture One"), info, "Brontavel pour ")
                  .exportToName,
              "Capture One");

    // Without a display name there is no destination to name, and the full name falls back to the
    // bare application name.
    const BrontavelReleaseContext none(std::nullopt, PropertyValue(PropertyValue::Dictionary()),
                                       "Brontavel for ");
    EXPECT_EQ(none.exportToName, "");
    EXPECT_EQ(none.applicationFullName, "Brontavel");

    // The edition shipped in the resource folder names no single destination.
    EXPECT_EQ(BrontavelReleaseContext::shared().exportToName, "Brontavel");
    EXPECT_EQ(BrontavelReleaseContext::shared().applicationFullName, "Brontavel");
}

TEST(ConversionConstantsTests, Values) {
    EXPECT_EQ(conversion_constants::destinationTabButtonSize, (Size{150, 39}));
    EXPECT_EQ(conversion_constants::tabBarSideMargin, 300);
    EXPECT_EQ(conversion_constants::skipReadingIOProperties.name, "skipReadingIOProperties");
    EXPECT_FALSE(conversion_constants::skipReadingIOProperties.defaultValue);
    // There is no default folder, so code that reads this setting must be ready for nullopt.
    EXPECT_EQ(conversion_constants::outputDirectory.defaultValue, std::nullopt);
}
