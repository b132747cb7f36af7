/*
 * Checks the result object of a catalog conversion: how it adds up task outcomes, files issues,
 * and turns both into a tab-separated report, summary lines and a description. Counts hold an
 * expected, an actual and a lost number, and issues sit in lists keyed by category and
 * subcategory, so most tests feed the object and then read the same state back through several
 * views. Expected texts are the built-in English ones, which is why the localization table is
 * emptied before they are compared. The last two tests leave the result aside and pin text
 * formatting, raw enumeration values, per-catalog constraints and the journal mode of a database.
 */
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

// GoogleTest builds a new fixture for each test, so the counts and issues one test files never
// reach the next.
class ConversionResult : public ::testing::Test {
protected:
    // The table is state shared beyond the fixture. With it empty, lookups fall back to the
    // built-in English, which the literal strings below depend on.
    void SetUp() override { setLocalizationTable({}); }
    // Expected numbers, fixed at construction: 100 masters, 10 versions, 5 video masters, 5 video
    // versions and 3 albums. The actual numbers start at zero and are raised by the tests.
    CatalogCreatorResult result{100, 10, 5, 5, 3, 0, CatalogCreatorMLUsageState::Off};
};

// Five task results go in, one success and four failures, and the counters are checked apart from
// the issues. A failure can still bring increments, so a partly done task is both counted and
// reported.
TEST_F(ConversionResult, collectsTaskResultsAndFailures) {
    // The increments are masters, versions and previews, in that order: 2, 3 and 1.
    result.addTaskResult(*BasicTaskResult::make(true, 2, 3, 1));
    // Counts 2 albums and 1 extra album although it failed, and files one issue. The subject
    // passed beside the result is what the report names as its object.
    result.addTaskResult(
        *BasicTaskResult::failedAlbums(2, 1, std::string("Albums"), std::string("Database error [x]")),
        TaskSubject{TaskSubject::Kind::album, "Trip"});
    // Carries neither a reason nor a subject, so its report row has an empty object column and
    // says the reason is not known.
    result.addTaskResult(*BasicTaskResult::make(false));
    result.addTaskResult(BasicTaskResult{}); // all increments absent, not a success
    // Here the subject is part of the result itself. It has no kind, so the row reads "Conversion
    // step" but still names the file.
    result.addTaskResult(*BasicTaskResult::failure("Sidecar task", "Metadata error [y]", "IMG_2.JPG"));
    // The failed results add nothing here: only the first one raised the actual number, from 0 to
    // 2. The lost number left out of the braces compares as 0.
    EXPECT_EQ(result.masterCount(), (CatalogCreatorResult::Count{100, 2}));
    EXPECT_EQ(result.versionCount().actual, 3);
    EXPECT_EQ(result.previewsCount(), 1);
    EXPECT_EQ(result.albumsCount().actual, 2);
    EXPECT_EQ(result.extraAlbumsCount(), 1);
    EXPECT_EQ(result.videoVersionCount().actual, 0);
    // The four failures share one subcategory whatever their reasons, so they form a single list
    // of 4.
    EXPECT_EQ(result.issueCount(CatalogCreatorIssueCategory::taskError,
                                CatalogCreatorIssueSubCategory::taskFailed()),
              4u);
    EXPECT_EQ(result.issuesCount(), 4);

    // Each failure says what failed, by what it wrote when the task says, never by the task's name.
    const auto report = result.csvReport();
    // Compared as a whole, so column order, row order and the empty columns are all fixed. Rows
    // follow the order of filing, and two equal failures stay two rows.
    EXPECT_EQ(report,
              "Category\tIssue Type\tObject Type\tCatalog Object\tDetails\n"
              "Errors\tFailed step\tAlbum\tTrip\tThe album 'Trip' could not be written: Database "
              "error [x]\n"
              "Errors\tFailed step\tConversion step\t\tA step of the conversion failed: the reason is "
              "not known\n"
              "Errors\tFailed step\tConversion step\t\tA step of the conversion failed: the reason is "
              "not known\n"
              "Errors\tFailed step\tConversion step\tIMG_2.JPG\tA step of the conversion failed for "
              "'IMG_2.JPG': Metadata error [y]\n");
    // The task's own name stays in the result, for logs and tests.
    EXPECT_EQ(result.issues(CatalogCreatorIssueCategory::taskError)->front().second.front().name(), "Albums");
}

// Names come from the user's catalog and may hold anything. A tab or newline would shift columns
// or split a row, and a leading =, @ or - could make a spreadsheet evaluate the field.
TEST_F(ConversionResult, reportFieldsCannotBreakRowsOrBecomeFormulas) {
    // One name with three hazards: a leading =, a tab and a newline. The double quotes are
    // expected to come through unchanged.
    result.addIssue(
        CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::missingFile(),
        CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "=HYPERLINK(\"x\")\tand\nmore"));
    // Puts a risky first character in two columns of one row, the object name and the details.
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::message("-1"),
                    CatalogObjectProxy::named(CatalogObjectProxy::Kind::album, "@home"));
    // Timing is not among the report categories, so this issue must leave no trace in the report.
    result.addIssue(CatalogCreatorIssueCategory::timing, CatalogCreatorIssueSubCategory::message("ignored"),
                    CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "lib"));
    const auto report = result.csvReport(CatalogCreatorResult::reportCategories());
    // The tab and the newline each became a space, and an apostrophe now leads the field. The
    // details column is empty because a missing file has nothing to add.
    EXPECT_NE(report.find("\t'=HYPERLINK(\"x\") and more\t\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\t'@home\t'-1\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("ignored"), std::string::npos);
    // One header and two rows. A newline surviving from the name would make it 4.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3);
}

// Sets every count to its expected number except masters, at 98 of 100, so exactly one mismatch
// can arise.
TEST_F(ConversionResult, mismatchIssuesAndSummary) {
    result.setActualCount(98, CatalogObjectType::master);
    result.setActualCount(10, CatalogObjectType::version);
    result.setActualCount(5, CatalogObjectType::videoMaster);
    result.setActualCount(5, CatalogObjectType::videoVersion);
    result.setActualCount(3, CatalogObjectType::album);
    // Works on a copy, so that the check with masters left out files nothing in the result used
    // below.
    CatalogCreatorResult ignored = result;
    // The set names the kinds to leave out. Masters are the only gap, so no category is created at
    // all.
    ignored.addCountMismatchIssues("My Library", {CatalogObjectType::master});
    EXPECT_EQ(ignored.issueCategoryCount(), 0u);

    result.addCountMismatchIssues("My Library");
    // An equal subcategory built separately finds the filed list: lookup goes by value, with the
    // kind and both counts taking part.
    const auto mismatch = CatalogCreatorIssueSubCategory::mismatchCount(CatalogObjectType::master, 100, 98);
    EXPECT_EQ(result.issueCount(CatalogCreatorIssueCategory::catalogContent, mismatch), 1u);
    EXPECT_EQ(mismatch.description(), "Mismatch: master - expected:100 - actual:98");
    EXPECT_EQ(result.issueCountsByDescription(CatalogCreatorIssueCategory::catalogContent),
              (std::map<std::string, std::size_t>{{"Mismatch: master - expected:100 - actual:98", 1}}));
    // Each column holds what its header says: the kind of issue, then the counts as its details.
    EXPECT_EQ(result.csvReport(),
              "Category\tIssue Type\tObject Type\tCatalog Object\tDetails\n"
              "Content\tCount mismatch\tLibrary\tMy Library\tMaster: 100 expected, 98 converted\n");
    // The summary drops the library name and uses the wording of the details column, not that of
    // description().
    EXPECT_EQ(result.summaryLines(CatalogCreatorIssueCategory::catalogContent, true),
              std::vector<std::string>{"Master: 100 expected, 98 converted"});

    // Filed as Stacks and then Faces, so that the sorted order expected below differs from the
    // order of filing.
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::missingConceptInDestination("Stacks"),
                    CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "My Library"));
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::missingConceptInDestination("Faces"),
                    CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "My Library"));
    const auto lines = result.summaryLines(CatalogCreatorIssueCategory::catalogContent, true);
    // The mismatch keeps its own line, while the two missing concepts are gathered under one
    // heading as bullets.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "The destination has no such concepts:\n\u2022 Faces\n\u2022 Stacks");
    // A category with no issues gives an empty list of lines rather than a heading.
    EXPECT_TRUE(result.summaryLines(CatalogCreatorIssueCategory::timing, true).empty());
}

// Objects the report lists as not carried over close the gap between expected and converted; only a
// gap nothing explains is a mismatch, and it still names the converted count.
TEST_F(ConversionResult, listedLossesReconcileTheCounts) {
    using Content = CatalogCreatorIssueCategory;
    result.setActualCount(97, CatalogObjectType::master);
    // Does two things: files an issue naming the object and raises the lost masters by one.
    result.addLoss(CatalogObjectType::master, Content::catalogContent,
                   CatalogCreatorIssueSubCategory::missingDataInSource(),
                   CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "gone.jpg"));
    // Raises the lost number only, without filing an issue. Masters now reconcile: 97 converted +
    // 1 + 2 lost = 100.
    result.addLosses(CatalogObjectType::master, 2); // listed by a failed copy, say
    // Adds to the actual number, where setActualCount replaces it. Two calls of 4 give 8, and with
    // 2 lost that meets the expected 10.
    result.addConverted(CatalogObjectType::version, 4);
    result.addConverted(CatalogObjectType::version, 4);
    result.addLosses(CatalogObjectType::version, 2);
    result.setActualCount(5, CatalogObjectType::videoMaster);
    result.setActualCount(5, CatalogObjectType::videoVersion);
    // Leaves 0 converted + 1 lost against 3 expected, so albums stay the one kind that does not
    // reconcile.
    result.addLosses(CatalogObjectType::album, 1);   // one of three albums unexplained
    result.addLosses(CatalogObjectType::keyword, 7); // not a counted kind: ignored
    EXPECT_EQ(result.masterCount(), (CatalogCreatorResult::Count{100, 97, 3}));
    EXPECT_EQ(result.versionCount(), (CatalogCreatorResult::Count{10, 8, 2}));
    EXPECT_TRUE(result.masterCount().reconciles());
    EXPECT_TRUE(result.versionCount().reconciles());
    EXPECT_FALSE(result.albumsCount().reconciles());
    // The same address, not just an equal value: the lookup by kind hands out the counter itself.
    // Kinds without a counter give null, so callers have to test the pointer.
    EXPECT_EQ(result.count(CatalogObjectType::album), &result.albumsCount());
    EXPECT_EQ(result.count(CatalogObjectType::keyword), nullptr);

    // Files a mismatch for albums alone. Masters and versions fall short too, but their losses
    // explain the gap.
    result.addCountMismatchIssues("My Library");
    EXPECT_EQ(result.issueCountsByDescription(Content::catalogContent),
              (std::map<std::string, std::size_t>{{"Missing Data in Source", 1},
                                                  {"Mismatch: album - expected:3 - actual:0", 1}}));
    // The part about losses appears only when there are some, as the plain "5 out of 5" of the
    // videos shows.
    const std::string description = result.description();
    EXPECT_NE(description.find("[Masters]: 97 out of 100, 3 listed as not carried over\n"), std::string::npos)
        << description;
    EXPECT_NE(description.find("[Videos]: 5 out of 5\n"), std::string::npos) << description;
}

// Covers the wording at the edges of seconds, minutes and hours, then how one run is split into
// its reading and converting parts.
TEST_F(ConversionResult, durationsAndTimingLines) {
    const Date start = Date::sinceReferenceDate(1000);
    // Fractions are cut, not rounded: 1.9 reads as 1 second. Once a larger unit appears the
    // smaller ones stay, even at zero, and singular or plural is chosen per unit. Hours never turn
    // into days: 90000 / 3600 = 25 hours.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0.4, "less than a second"},
                 {1, "1 second"},
                 {1.9, "1 second"},
                 {59, "59 seconds"},
                 {60, "1 minute and 0 seconds"},
                 {61, "1 minute and 1 second"},
                 {122, "2 minutes and 2 seconds"},
                 {3601, "1 hour, 0 minutes and 1 second"},
                 {3725, "1 hour, 2 minutes and 5 seconds"},
                 {7261, "2 hours, 1 minute and 1 second"},
                 {90000, "25 hours, 0 minutes and 0 seconds"}};
    for (const auto& c : cases)
        EXPECT_EQ(CatalogCreatorResult::formattedDuration(start, start.addingTimeInterval(c.seconds)), c.text)
            << c.seconds;
    // An end before the start yields no text at all, instead of a negative duration.
    EXPECT_FALSE(CatalogCreatorResult::formattedDuration(start, start.addingTimeInterval(-5)));

    // The creation date divides the run: 30 seconds from the start up to it, then 100 - 30 = 70
    // seconds of converting. It is set before the summary is asked for, since both parts are
    // measured from it.
    result.setCreationDate(start.addingTimeInterval(30));
    result.timingSummary(start, "Lib", start.addingTimeInterval(100));
    // Lines come in the order of the run. Sorting by text would put "Converting" first.
    EXPECT_EQ(result.summaryLines(CatalogCreatorIssueCategory::timing, true),
              (std::vector<std::string>{"Reading the source took 30 seconds",
                                        "Converting took 1 minute and 10 seconds",
                                        "Total time: 1 minute and 40 seconds"}));
}

TEST_F(ConversionResult, descriptionListsCategoriesByTranslatedName) {
    CatalogCreatorResult fresh(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::disabledByCreator);
    // The complete layout with everything at zero, including the empty brackets that close it when
    // there are no issues.
    EXPECT_EQ(fresh.description(),
              "[Cancelled]: no\n[Masters]: 0 out of 0\n[Versions]: 0 out of 0\n[Videos]: 0 out of 0"
              "\n[VideoVersions]: 0 out of 0\n[Albums]: 0 out of 0\n[Faces]: 0 out of 0"
              "\n[Keywords]: 0\n[Stacks]: 0\n[Issues]: 0 categorie(s)\n[]");
    // Timing is filed before the edits, yet the description must list "Edits" first, because it
    // orders categories by their displayed name.
    fresh.addIssue(CatalogCreatorIssueCategory::timing, CatalogCreatorIssueSubCategory::message("t"),
                   CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "L"));
    fresh.addIssue(CatalogCreatorIssueCategory::catalogEdits, CatalogCreatorIssueSubCategory::info("i"),
                   CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "L"));
    fresh.isCancelled = true;
    const auto text = fresh.description();
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // the cancelled state.
    EXPECT_EQ(text.rfind("[Cancelled]: yes", 0), 0u);
    EXPECT_NE(text.find("[\"Edits [1 in 1 subcategories]\", \"Timing [1 in 1 subcategories]\"]"),
              std::string::npos);
}

// Issues join the list of their category and subcategory, found however many lists came before
// (every offline master gives an info text of its own); lists keep the order they were first
// recorded in, an equal subcategory of another category is another list, and after the issues are
// cleared nothing finds an old list.
TEST_F(ConversionResult, issuesJoinTheirOwnListAmongManyInFirstRecordedOrder) {
    using Category = CatalogCreatorIssueCategory;
    using Sub = CatalogCreatorIssueSubCategory;
    // Gives every issue an object of its own. The negative numbers used below mark the extra
    // issues, apart from the 0 to 1999 of the loop.
    const auto object = [](int i) {
        return CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "M" + std::to_string(i));
    };
    constexpr int kTexts = 2000;
    // Creates 2000 separate lists, since the text of an info is part of its identity.
    for (int i = 0; i < kTexts; ++i)
        result.addIssue(Category::catalogContent, Sub::info("offline " + std::to_string(i)), object(i));
    // Must join the eighth list, with 1999 others beside it, and not open a new one at the end.
    result.addIssue(Category::catalogContent, Sub::info("offline 7"), object(-1));
    // Same subcategory under another category, so it must not raise the count of the list above.
    result.addIssue(Category::catalogEdits, Sub::info("offline 7"), object(-2));
    result.addIssue(Category::catalogContent, Sub::missingFile(), object(-3));
    result.addIssue(Category::catalogContent, Sub::missingFile(), object(-4));

    const auto* content = result.issues(Category::catalogContent);
    ASSERT_NE(content, nullptr);
    // 2000 info lists and one for the missing files. The repeated "offline 7" added an issue but
    // no list.
    ASSERT_EQ(content->size(), static_cast<std::size_t>(kTexts + 1));
    EXPECT_EQ(content->front().first, Sub::info("offline 0"));
    EXPECT_EQ(content->at(kTexts - 1).first, Sub::info("offline " + std::to_string(kTexts - 1)));
    EXPECT_EQ(content->back().first, Sub::missingFile());
    EXPECT_EQ(content->back().second.size(), 2u);
    EXPECT_EQ(result.issueCount(Category::catalogContent, Sub::info("offline 7")), 2u);
    EXPECT_EQ(result.issueCount(Category::catalogEdits, Sub::info("offline 7")), 1u);
    // 2000 from the loop plus the four filed singly, counted across both categories.
    EXPECT_EQ(result.issuesCount(), kTexts + 4);

    // Clearing has to drop the lookup along with the lists. A remembered position for "offline 7"
    // would point into lists that are gone.
    result.clearIssues();
    // Files the categories in the opposite order and with other subcategories than before, so old
    // positions cannot happen to fit.
    result.addIssue(Category::catalogEdits, Sub::missingFile(), object(0));
    result.addIssue(Category::catalogContent, Sub::info("offline 7"), object(1));
    ASSERT_NE(result.issues(Category::catalogContent), nullptr);
    EXPECT_EQ(result.issues(Category::catalogContent)->size(), 1u);
    EXPECT_EQ(result.issueCount(Category::catalogContent, Sub::info("offline 7")), 1u);
    EXPECT_EQ(result.issueCategoryCount(), 2u);
}

// An info can be kept as a format with its argument or as finished text. Both forms must be equal,
// hash alike and share a list, or one problem would be reported as two.
TEST_F(ConversionResult, anInfoOfAFormatAndItsArgumentIsTheInfoOfItsText) {
    using Category = CatalogCreatorIssueCategory;
    using Sub = CatalogCreatorIssueSubCategory;
    const auto master = [](const std::string& name) {
        return CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, name);
    };
    const std::string format = "Offline: the file is not at %@; kept";
    struct Case {
        Sub filed;
        std::string text;
    };
    // Kept either way, in either order: one list per text, in the order of first filing.
    const Case cases[] = {
        {Sub::info(format, "/a/1.jpg"), "Offline: the file is not at /a/1.jpg; kept"},
        {Sub::info("Offline: the file is not at /a/1.jpg; kept"),
         "Offline: the file is not at /a/1.jpg; kept"},
        {Sub::info("Offline: the file is not at /b/2.jpg; kept"),
         "Offline: the file is not at /b/2.jpg; kept"},
        {Sub::info(format, "/b/2.jpg"), "Offline: the file is not at /b/2.jpg; kept"},
        {Sub::info(format, "/c/3.jpg"), "Offline: the file is not at /c/3.jpg; kept"},
        // A format without a marker makes one text whatever its argument.
        {Sub::info("Every file is missing", "/d/4.jpg"), "Every file is missing"},
        {Sub::info("Every file is missing", "/e/5.jpg"), "Every file is missing"},
    };
    // The baseline: it receives the same objects in the same order, but with finished texts only,
    // so every view of the two results can be compared directly.
    CatalogCreatorResult plain{100, 10, 5, 5, 3, 0, CatalogCreatorMLUsageState::Off};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [filed, text] = cases[i];
        EXPECT_EQ(filed.text(), text) << i;
        EXPECT_EQ(filed, Sub::info(text)) << i;
        // Equal values need equal hashes, otherwise a hashed lookup would miss the list that the
        // other form opened.
        EXPECT_EQ(filed.hash(), Sub::info(text).hash()) << i;
        result.addIssue(Category::catalogContent, filed, master("M" + std::to_string(i)));
        plain.addIssue(Category::catalogContent, Sub::info(text), master("M" + std::to_string(i)));
    }
    // Sharing a format is not enough to be equal; the argument counts because it changes the text.
    EXPECT_NE(Sub::info(format, "/a/1.jpg"), Sub::info(format, "/b/2.jpg"));
    // The kind counts as well: an info and a message with the same text remain different
    // subcategories.
    EXPECT_NE(Sub::info(format, "/a/1.jpg"), Sub::message("Offline: the file is not at /a/1.jpg; kept"));

    const auto* lists = result.issues(Category::catalogContent);
    ASSERT_NE(lists, nullptr);
    // Seven issues make four lists: two for /a/1.jpg, two for /b/2.jpg, one for /c/3.jpg and two
    // for the text without a marker.
    ASSERT_EQ(lists->size(), 4u);
    EXPECT_EQ(lists->at(0).second.size(), 2u);
    EXPECT_EQ(lists->at(1).second.size(), 2u);
    EXPECT_EQ(lists->at(3).first.text(), "Every file is missing");
    EXPECT_EQ(result.issueCount(Category::catalogContent, Sub::info(format, "/c/3.jpg")), 1u);
    // The report, the summary and the description read as those of the plain texts.
    EXPECT_EQ(result.csvReport(), plain.csvReport());
    EXPECT_EQ(result.summaryLines(Category::catalogContent, true),
              plain.summaryLines(Category::catalogContent, true));
    EXPECT_EQ(result.issueCountsByDescription(Category::catalogContent),
              plain.issueCountsByDescription(Category::catalogContent));
    EXPECT_EQ(result.description(), plain.description());
}

// Lists can grow to thousands of objects while someone holds a reference into them, so growth must
// neither move nor reorder what is already there.
TEST_F(ConversionResult, aLongListKeepsItsObjectsInOrderAndInPlace) {
    using Category = CatalogCreatorIssueCategory;
    using Sub = CatalogCreatorIssueSubCategory;
    const auto failed = [](int i) {
        return CatalogObjectProxy::taskError("Preview Creation", "no preview for " + std::to_string(i));
    };
    // Lists of one block, of a few and of many.
    for (const int count : {1, 2, 3, 8, 9, 10000}) {
        CatalogCreatorResult run{100, 10, 5, 5, 3, 0, CatalogCreatorMLUsageState::Off};
        run.addIssue(Category::taskError, Sub::taskFailed(), failed(0));
        // Taken after the first issue, because the list does not exist before it. The loop files
        // to this same list only, and everything below reads through this reference.
        const auto& list = run.issues(Category::taskError)->front().second;
        const CatalogObjectProxy* first = &list.front();
        for (int i = 1; i < count; ++i)
            run.addIssue(Category::taskError, Sub::taskFailed(), failed(i));
        ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(&list.front(), first) << count; // never moved: a reader may keep its address
        EXPECT_EQ(list.back(), failed(count - 1)) << count;
        // Reads by index as well as from the ends: for 10000 objects this is number 5000, for a
        // single one it is number 0.
        EXPECT_EQ(list[static_cast<std::size_t>(count / 2)], failed(count / 2)) << count;
        int i = 0;
        for (const auto& object : list)
            EXPECT_EQ(object, failed(i++)) << count;
        // Shows that iteration visited exactly as many objects as were filed, which the
        // comparisons inside the loop alone would not prove.
        EXPECT_EQ(i, count);
        // A copy is compared by content, so the objects must match in order even though they live
        // at other addresses.
        const CatalogCreatorResult::IssueList copy = list;
        EXPECT_EQ(copy, list);
        EXPECT_EQ(run.issueCount(Category::taskError, Sub::taskFailed()), static_cast<std::size_t>(count));
    }
}

// These tests have no fixture, so the one that reads localized errors has to empty the table
// itself.
TEST(ConversionTexts, bulletListsAndFormats) {
    EXPECT_EQ(issueBulletList({}, true), "");
    EXPECT_EQ(issueBulletList({"one"}, false), "\u2022 one");
    // Sorting keeps duplicates: both entries "b" remain, and no newline follows the last bullet.
    EXPECT_EQ(issueBulletList({"b", "a", "b"}, true), "\u2022 a\n\u2022 b\n\u2022 b");
    EXPECT_EQ(issueBulletList({"b", "a"}, false), "\u2022 b\n\u2022 a");
    // Arguments are inserted, never read as formats.
    EXPECT_EQ(fillLocalizedFormat("%@ then %d%%", {"%d%@", "7"}), "%d%@ then 7%");
    // Numbered markers count from 1 and may appear in any order, as translations need when they
    // change the word order.
    EXPECT_EQ(fillLocalizedFormat("%2$@ before %1$@", {"a", "b"}), "b before a");
    setLocalizationTable({});
    EXPECT_EQ(CatalogCreatorError::failedToRunTask("Copy", "FileSystem error [full]").errorDescription(),
              "The step 'Copy' failed: FileSystem error [full]");
    // The key says cannotRunTask while the enumerator says failedToRunTask. Building the key from
    // the enumerator's name would miss the entry in the table.
    EXPECT_EQ(CatalogCreatorError::descriptionKey(CatalogCreatorError::Code::failedToRunTask),
              "CatalogCreator.Error.cannotRunTask.localizedDescription");
    EXPECT_EQ(CatalogCreatorError::cancelled().errorDescription(), "The conversion was cancelled.");
}

// Pins values and answers that other code relies on: the limits of raw enumeration values, the
// constraints per catalog type, and what an absent value means.
TEST(CreatorContract, enumerationsConstraintsAndJournalMode) {
    // Numbers outside the enumeration give no value instead of an invalid enumerator; 3 is still
    // accepted and 4 is not.
    EXPECT_FALSE(coordinator_task_type::fromRawValue(4));
    EXPECT_FALSE(coordinator_task_type::fromRawValue(-1));
    EXPECT_EQ(coordinator_task_type::fromRawValue(3), CoordinatorTaskType::postFileTask);
    EXPECT_FALSE(preview_import_type::fromRawValue(4));
    EXPECT_FALSE(preview_import_quality::fromRawValue(3));
    EXPECT_FALSE(library_structure_export_type::fromRawValue(2));
    EXPECT_FALSE(folder_layout_type::fromRawValue(7));
    EXPECT_TRUE(folder_layout_type::isProjectBased(FolderLayoutType::Project));
    EXPECT_EQ(folder_layout_type::name(FolderLayoutType::YearYearMonthDay), "YYYY/YYYY-MM-DD");
    using P = PreviewImportType;
    using Q = AdjustmentConversionQuality;
    // An unknown quality does not count as approximate or lossy, and approximate does not count as
    // lossy. Only Always imports without looking at the quality.
    EXPECT_FALSE(preview_import_type::shouldImportPreview(P::WhenApproximateOrLossy, Q::unknown));
    EXPECT_FALSE(preview_import_type::shouldImportPreview(P::WhenLossy, Q::approximate));
    EXPECT_TRUE(preview_import_type::shouldImportPreview(P::Always, Q::unknown));

    const auto& helper = CatalogCreatorConstraintsHelper::shared();
    // These catalog types have no constraints entry, so a caller must test the answer before
    // reading through it.
    EXPECT_FALSE(helper.constraints(CatalogType::NewApplePhotos));
    EXPECT_FALSE(helper.constraints(CatalogType::FileSystem));
    EXPECT_EQ(helper.constraints(CatalogType::Lightroom)->rawValue(), 16);
    EXPECT_EQ(helper.constraints(CatalogType::CaptureOneSession)->rawValue(), 22);
    EXPECT_EQ(helper.constraints(CatalogType::MediaPro)->rawValue(), 6);

    const auto made = BasicTaskResult::make(true, 1, 2, 3);
    const auto& plain = static_cast<const BasicTaskResult&>(*made);
    // Zero and absent are different: make fills in 0 for the video versions but leaves the albums
    // without a value, and a failure has no video version increment at all.
    EXPECT_EQ(plain.videoVersionIncrement(), 0);
    EXPECT_FALSE(plain.albumIncrement());
    const auto failure = BasicTaskResult::failure("t", "r", std::nullopt);
    EXPECT_FALSE(failure->success());
    EXPECT_FALSE(failure->videoVersionIncrement());

    // Declared before the database on purpose of lifetime: locals are destroyed in reverse order,
    // so the database goes before the folder holding its file.
    testing::TestFolder folder;
    Database file(folder.path() / "journal.sqlite");
    EXPECT_EQ(setJournalMode(SQLJournalMode::WAL, file),
              SQLJournalMode::WAL); // answered "wal", in lower case
    // Switches the same file back, since WAL mode is stored in an SQLite database and would
    // otherwise persist.
    EXPECT_EQ(setJournalMode(SQLJournalMode::DELETE, file), SQLJournalMode::DELETE);
    // SQLite cannot use WAL without a file and keeps its own mode instead of raising an error, so
    // the mode it answers has to be compared with the one requested.
    Database memory(Database::inMemoryPath);
    EXPECT_FALSE(setJournalMode(SQLJournalMode::WAL, memory)); // an in-memory database answers "memory"
}

} // namespace
} // namespace quor
