// Walks the family registry: what a row claims must hold through the lookups that read it, so that
// a family joining in one row is recognised and created everywhere.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Fixture for walking the registry without real catalogs. Every known kind gets a fake reader
// maker in the factory, and the reader it builds carries the kind and location it was made with,
// so a test can ask the returned reader which row the factory chose and which path it passed on.
class CatalogFamiliesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        for (auto type : catalog_type::knownCases()) {
            // The kind is captured by value because the maker is called long after this loop
            // iteration has ended. Each call builds a fresh reader, and the configuration is
            // ignored.
            CatalogHelperFactory::registerReader(
                type,
                [type](const fs::path& location,
                       const CatalogHelperConfiguration&) -> CatalogReaderMakerResult {
                    auto reader = std::make_shared<testing::FakeMastersReader>();
                    reader->type = type;
                    reader->url = location;
                    return reader;
                });
        }
    }
    // The registry is static and not owned by the fixture, so without this reset the fake makers
    // would still be registered when later tests run.
    void TearDown() override { CatalogHelperFactory::resetRegistry(); }

    testing::TestFolder folder;
};

TEST_F(CatalogFamiliesTest, oneRowPerKindInDeclarationOrder) {
    const auto& rows = catalog_families::all();
    // This has to be an ASSERT: the loop below indexes both lists with the same i, and a longer
    // row list would read past the end of allCases().
    ASSERT_EQ(rows.size(), catalog_type::allCases().size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].type, catalog_type::allCases()[i]);
}

TEST_F(CatalogFamiliesTest, everyRecognisedKindIsFoundByItsOwnExtensionsAndProbes) {
    // Shared across all rows, so insert(...).second turns false as soon as an extension is seen
    // again, whether in another row or twice in the same one.
    std::set<std::string_view> claimed;
    // Counts the folder rows that have no probe. Zero would leave unclaimed folders without an
    // answer, and two would make the answer ambiguous.
    int folderFallbacks = 0;
    for (const auto& row : catalog_families::all()) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(row.type));
        // A kind with a reader that nothing recognises could never be read.
        if (row.reader) {
            EXPECT_TRUE(row.form.has_value());
        }
        for (auto extension : row.extensions) {
            EXPECT_TRUE(claimed.insert(extension).second) << extension << " is claimed by two rows";
            EXPECT_EQ(catalog_type::fromFileExtension(extension), row.type) << extension;
        }
        // A row without a form has nothing to look up on disk, but its extensions have already
        // been checked above.
        if (!row.form)
            continue;
        switch (*row.form) {
        case CatalogForm::file:
            // With an empty list the loop below would run zero times and the row would pass
            // without being checked.
            EXPECT_FALSE(row.factoryExtensions.empty());
            for (auto extension : row.factoryExtensions) {
                auto path = folder.makeFile("catalog." + std::string(extension));
                // Recognition and creation are checked separately: the first asks only for the
                // kind, the second goes on to build a reader and asks that reader for its kind.
                EXPECT_EQ(CatalogHelperFactory::getCatalogType(path.string()), row.type);
                EXPECT_EQ(CatalogHelperFactory::getCatalogHelper(path.string(), {})->getCatalogType(),
                          row.type);
            }
            break;
        case CatalogForm::package:
            for (auto extension : row.factoryExtensions) {
                auto path = folder.makeDirectory("library." + std::string(extension));
                EXPECT_TRUE(isFilePackage(path)) << extension;
                // This continue moves on to the next extension, not the next row, so the package
                // check above and the loop over row.extensions below still run for such a kind.
                if (row.makeReaderAt)
                    continue; // its contents pick the layout: CatalogHelperFactoryTests
                EXPECT_EQ(CatalogHelperFactory::getCatalogType(path.string()), row.type);
                EXPECT_EQ(CatalogHelperFactory::getCatalogHelper(path.string(), {})->getCatalogType(),
                          row.type);
            }
            // The row's own extensions must count as packages too, even those absent from
            // factoryExtensions. The different base name keeps these directories apart from the
            // "library." ones made above.
            for (auto extension : row.extensions)
                EXPECT_TRUE(isFilePackage(folder.makeDirectory("other." + std::string(extension))))
                    << extension;
            break;
        case CatalogForm::folder:
            if (!row.probe)
                ++folderFallbacks;
            for (auto extension : row.memberFileExtensions) {
                // The factory is given a file inside the catalog, not the catalog itself. For
                // Member/Member.ext the reader must be placed at the Member folder, which is why
                // its URL is compared with parent_path().
                auto member = folder.makeFile("Member/Member." + std::string(extension));
                auto reader = CatalogHelperFactory::getCatalogHelper(member.string(), {});
                EXPECT_EQ(reader->getCatalogType(), row.type);
                EXPECT_EQ(reader->catalogURL(), member.parent_path());
            }
            break;
        }
    }
    // Exactly one folder kind answers for the folders no probe claims.
    EXPECT_EQ(folderFallbacks, 1);
}

TEST_F(CatalogFamiliesTest, everyDestinationOfferedHasAWriterMaker) {
    // Collects destinations from both sources, the general list and each row's own list, so a kind
    // named only in one row is still checked for a writer. The set drops repeats.
    std::set<CatalogType> offered(catalog_type::destinationTypes().begin(),
                                  catalog_type::destinationTypes().end());
    for (const auto& row : catalog_families::all()) {
        if (row.destinations)
            offered.insert(row.destinations->begin(), row.destinations->end());
        // A kind with a writer is offered as a destination.
        if (row.creator) {
            EXPECT_TRUE(std::count(catalog_type::destinationTypes().begin(),
                                   catalog_type::destinationTypes().end(), row.type))
                << catalog_type::untranslatedDescription(row.type);
        }
    }
    for (auto type : offered) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(type));
        EXPECT_TRUE(catalog_families::of(type).creator) << "an offered destination has a writer";
    }

    // The folder export is made from its own options; any other options are refused with the reason.
    const auto options =
        FoldersCatalogCreatorOptions::make("Export", folder.path().string(), FolderLayoutType::Flat);
    // The result holds either a creator or an error, so it is asserted before being dereferenced.
    // The cast then confirms the concrete class, not merely that something was made.
    auto creator = makeCatalogCreator(options);
    ASSERT_TRUE(creator);
    EXPECT_NE(std::dynamic_pointer_cast<FoldersCatalogCreator>(*creator), nullptr);

    // These options carry the FileSystem kind but are not FoldersCatalogCreatorOptions, so a
    // matching kind alone must not be enough.
    auto foreign = testing::fakeCreatorOptions(CatalogType::FileSystem);
    auto refused = makeCatalogCreator(foreign);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), CatalogCreatorError::Code::invalidParameter);

    // The same options object is pointed at another kind, and the refusal must carry the same
    // error code.
    foreign.catalogType = CatalogType::DXO;
    auto none = makeCatalogCreator(foreign);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code(), CatalogCreatorError::Code::invalidParameter);
}

TEST_F(CatalogFamiliesTest, whatTheApplicationOffersItCanConvert) {
    // Gathered in a pass of its own because a source row may convert into a kind whose row comes
    // later in the registry.
    std::vector<CatalogType> offeredDestinations;
    for (const auto& row : catalog_families::all())
        if (row.offeredAsDestination)
            offeredDestinations.push_back(row.type);
    for (const auto& row : catalog_families::all()) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(row.type));
        // A destination tab writes with the kind's writer, among the kinds a conversion can write.
        if (row.offeredAsDestination) {
            EXPECT_TRUE(row.creator);
            EXPECT_TRUE(row.destinationOrder.has_value());
        }
        // A catalog the application takes converts into at least one destination it offers.
        if (row.offeredAsSource) {
            // any_of over an empty list is false, so a source also fails here when no row is
            // offered as a destination.
            EXPECT_TRUE(std::any_of(offeredDestinations.begin(), offeredDestinations.end(),
                                    [&](CatalogType to) { return isSupportedConversion(row.type, to); }));
        }
    }
}

TEST_F(CatalogFamiliesTest, thePackageExtensionsComeFromThePackageKindsAndTheirApplications) {
    // The package kinds' own extensions, then the packages their applications make, then the generic
    // application bundles.
    EXPECT_EQ(catalog_families::packageExtensions(),
              (std::vector<std::string_view>{"aplibrary", "migratedaplibrary", "migratedphotoslibrary",
                                             "photoslibrary", "cocatalog", "migratedphotolibrary", "lrdata",
                                             "lrlibrary", "lrplugin", "app", "bundle"}));
}

TEST_F(CatalogFamiliesTest, rowsPutInForceAreReadEverywhereUntilTheScopeEnds) {
    // Held by value, so the edits below change this copy and leave the built-in rows alone.
    auto rows = catalog_families::builtIn();
    for (auto& row : rows) {
        if (row.type == CatalogType::DXO) {
            // Each edited field feeds a check below: extensions the lookup by extension, form and
            // factoryExtensions the factory, and destinations the conversion check.
            row.extensions = {"dxocat"};
            row.form = CatalogForm::file;
            row.factoryExtensions = {"dxocat"};
            row.destinations = std::vector<CatalogType>{CatalogType::FileSystem};
        }
    }
    auto path = folder.makeFile("a.dxocat");
    {
        // The rows are in force only while this object lives, so the inner braces decide where the
        // override ends.
        catalog_families::ScopedFamilies scope(rows);
        EXPECT_EQ(catalog_type::fromFileExtension("dxocat"), CatalogType::DXO);
        EXPECT_EQ(CatalogHelperFactory::getCatalogHelper(path.string(), {})->getCatalogType(),
                  CatalogType::DXO);
        EXPECT_TRUE(isSupportedConversion(CatalogType::DXO, CatalogType::FileSystem));
    }
    // The file is still on disk, but with the scope gone the extension belongs to no kind again
    // and the conversion is no longer supported. This also shows that no lookup kept an answer
    // from inside the scope.
    EXPECT_EQ(catalog_type::fromFileExtension("dxocat"), std::nullopt);
    EXPECT_FALSE(isSupportedConversion(CatalogType::DXO, CatalogType::FileSystem));
}

} // namespace
} // namespace quor
