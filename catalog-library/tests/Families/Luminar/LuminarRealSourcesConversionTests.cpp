// Conversions into Luminar 4 and Luminar AI of the real catalogs of the test data (the Lightroom 5
// catalog), read back through our Luminar reader:
// every photo and album of the source arrives, no report row or written name is a raw text key, and
// a Luminar AI catalog we write copies row by row into an empty catalog of the real schema with
// every constraint on.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/LuminarRealSchema.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;
namespace rs = quor::luminar_real_schema;

// The English texts are found relative to the test data, two folders up and then in Resources.
const fs::path kStrings =
    fs::path(QUOR_TEST_DATA_DIR).parent_path().parent_path() / "Resources" / "en.strings.json";

// A text key standing where a text belongs ("Luminar.StartingExport",
// "CatalogCreator.Message.L4.NoVideo"): capitalised segments joined by dots, the last one in camel case
// (so that a file name such as "DSC01234.JPG" is none).
const std::regex
    kRawKey(R"(\b[A-Z][A-Za-z0-9]*(?:\.[A-Z][A-Za-z0-9]*)*\.[A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*\b)");

// Returns each match in the order of the text, repeats included, so a failed comparison prints the
// offending keys. A name such as "A.jpg" gives none, because the part after the dot must begin
// with a capital.
std::vector<std::string> rawKeysIn(const std::string& text) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kRawKey); it != std::sregex_iterator();
         ++it)
        found.push_back(it->str());
    return found;
}

// The reader works on a catalog inside the given folder, so that folder has to outlive it.
struct Source {
    std::string name;
    std::function<std::shared_ptr<CatalogHelper>(const TestFolder&)> read;
};

// Turns a reader that was not made and one whose Load returned false into the same null, so the
// test needs a single check.
std::shared_ptr<CatalogHelper> loaded(std::shared_ptr<CatalogHelper> reader) {
    if (!reader || !reader->Load())
        return nullptr;
    return reader;
}

// Built once, on the first call. Another real catalog is covered by adding one entry, with no
// change to the test itself.
const std::vector<Source>& sources() {
    static const std::vector<Source> all{
        {"Lightroom 5",
         [](const TestFolder& folder) {
             // Reads a copy in the test's own folder, so the catalog in the test data stays as it
             // is.
             return loaded(
                 lightroom_test::makeReader(lightroom_test::copyRealCatalogWithMasters(folder.path())));
         }},
    };
    return all;
}

// A reader without albums gives an empty set. Albums of the same name fall together, so the
// comparison is about names and not about how many albums there are.
std::set<std::string> albumNames(const std::shared_ptr<CatalogHelper>& reader) {
    std::set<std::string> names;
    if (auto albums = std::dynamic_pointer_cast<HasAlbums>(reader))
        for (const auto& album : albums->albums())
            names.insert(album->name());
    return names;
}

// The catalog path stays empty when the creator reports no database.
struct Converted {
    ExportRun run;
    fs::path catalog;
    std::set<std::string> sourceAlbums;
};

Converted convertInto(const std::shared_ptr<CatalogHelper>& reader, LuminarAppVersion version,
                      const fs::path& out) {
    Converted converted;
    converted.sourceAlbums = albumNames(reader);
    auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
    LuminarCatalogCreatorOptions::setAppVersion(options, version);
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = LuminarCatalogCreator::create(&options);
    // An ASSERT cannot be used here, since it returns without a value and this function returns
    // one. The failure is recorded, and the unfinished result goes back to the test, which then
    // stops at the completed check.
    EXPECT_TRUE(creator);
    if (!creator)
        return converted;
    ScopedMainQueue mainQueue;
    auto coordinator = ConversionCoordinator::make(reader, creator);
    converted.run = prepareAndExport(*coordinator, *mainQueue.executor);
    if (const auto url = creator->databaseURL())
        converted.catalog = *url;
    return converted;
}

class LuminarRealSourcesConversion : public ::testing::Test {
protected:
    // The checks for raw keys need the real texts, so the table is set before each test and
    // emptied after it, which keeps it from reaching later tests in the same process.
    void SetUp() override { setLocalizationTable(kStrings); }
    void TearDown() override { setLocalizationTable({}); }
};

TEST_F(LuminarRealSourcesConversion, EveryPhotoAndAlbumReadsBackWithTextsNotKeys) {
    for (const auto& source : sources()) {
        for (const auto version : {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI}) {
            SCOPED_TRACE(source.name + " into " + luminar_app_version::templateCatalogFileName(version));
            TestFolder folder;
            auto reader = source.read(folder);
            ASSERT_TRUE(reader);
            const auto converted = convertInto(reader, version, folder.makeDirectory("out"));
            // The result is dereferenced next, so an incomplete run has to stop here with its
            // reason.
            ASSERT_TRUE(converted.run.completed) << converted.run.failure;
            ASSERT_TRUE(converted.run.result);
            const auto& result = *converted.run.result;
            // The failure text is read only if the check fails, and so only when there is one.
            EXPECT_FALSE(result.failure()) << *result.failure();
            // Every version of a photo becomes an image of its own.
            EXPECT_GT(result.versionCount().expected, 0);
            // Nothing may be lost here. The check above for more than zero keeps an empty source
            // from passing unnoticed.
            EXPECT_EQ(result.versionCount().actual, result.versionCount().expected) << result.description();
            EXPECT_EQ(rawKeysIn(result.csvReport()), std::vector<std::string>{}) << result.csvReport();
            EXPECT_EQ(rawKeysIn(result.description()), std::vector<std::string>{});

            auto back = LuminarCatalogHelper::make(converted.catalog, {});
            ASSERT_TRUE(back);
            ASSERT_TRUE(back->Load());
            // Masters are compared with the versions of the source, not its masters: a photo with
            // three versions becomes three images, each with one version.
            EXPECT_EQ(static_cast<std::int64_t>(back->masters(CancellationRef()).size()),
                      result.versionCount().expected);
            EXPECT_EQ(static_cast<std::int64_t>(back->versions(CancellationRef()).size()),
                      result.versionCount().expected);
            const auto written = albumNames(back);
            // Tests one direction only: the written catalog may hold further albums, but none of
            // the source's may be missing.
            for (const auto& album : converted.sourceAlbums)
                EXPECT_TRUE(written.count(album)) << album;
            for (const auto& album : written)
                EXPECT_EQ(rawKeysIn(album), std::vector<std::string>{}) << album;
            // The reader is released before the rows are copied out of the same file.
            back.reset();

            // The real schema used here is that of Luminar AI, so the Luminar 4 result is left
            // out. The copy goes into a new, empty database, and each string returned would be a
            // row or table that did not fit.
            if (version == LuminarAppVersion::luminarAI) {
                Database real(folder.file("real.luminarai"));
                rs::create(real, rs::Generation::luminarAI124);
                EXPECT_EQ(rs::copyRows(converted.catalog.string(), real, rs::Generation::luminarAI124),
                          std::vector<std::string>{});
            }
        }
    }
}

} // namespace
} // namespace quor::testing
