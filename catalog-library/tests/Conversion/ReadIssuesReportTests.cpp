// What a reader could not read of its source (HasReadIssues) is listed in the report of every run.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace quor::testing;

// A complete reader apart from its issues, so the conversion runs to its end and the report can be
// examined.
class ReaderWithIssues : public FakeFullReader, public virtual HasReadIssues {
public:
    std::vector<CatalogReadIssue> issues;
    std::vector<CatalogReadIssue> readIssues() const override { return issues; }
};

TEST(ReadIssuesReport, EachIssueOfTheReaderIsAnInformationOfTheReport) {
    setLocalizationTable({});
    ScopedMainQueue mainQueue;
    TestFolder folder;
    // Offers the template family under CatalogType::DXO while the test runs. It has to be in place
    // before makeCatalogCreator is asked for that type.
    catalog_families::ScopedFamilies scope(builtInWithTemplate(CatalogType::DXO));
    auto source = std::make_shared<ReaderWithIssues>();
    source->issues = {{"The keywords could not be read."}, {"The volumes could not be read."}};
    auto creator = makeCatalogCreator(
        TemplateCatalogCreatorOptions::make(CatalogType::DXO, "Converted", (folder.path() / "out").string()));
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(source, *creator);
    const auto run = prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.completed) << run.failure;
    // The result is dereferenced below, so the test stops here without one.
    ASSERT_TRUE(run.result);
    const auto* issues = run.result->issues(CatalogCreatorIssueCategory::catalogContent);
    ASSERT_NE(issues, nullptr);
    std::vector<std::string> listed;
    // Issues are grouped by subcategory. For an info the subcategory carries the text and the
    // object is the library as a whole, so two issues give two groups of one object each.
    for (const auto& [subCategory, objects] : *issues)
        if (subCategory.kind() == CatalogCreatorIssueSubCategory::Kind::info)
            for (const auto& object : objects) {
                EXPECT_EQ(object.kind(), CatalogObjectProxy::Kind::library);
                listed.push_back(subCategory.text());
            }
    // A dropped or doubled issue fails this comparison. The reader's order is also the
    // alphabetical one, so the check does not tell which of the two the groups follow.
    EXPECT_EQ(listed, (std::vector<std::string>{"The keywords could not be read.",
                                                "The volumes could not be read."}));
}

} // namespace
} // namespace quor
