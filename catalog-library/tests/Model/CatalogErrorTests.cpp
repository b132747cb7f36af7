/*
 * Checks the error types' numeric codes, texts, equality and payloads. The texts come from a
 * string table that stays in force until the next setLocalizationTable call, so tests comparing
 * English text first select it with an empty argument. One test swaps in a table without entries
 * to show what an error says when its text is missing, then puts the English one back.
 */
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unordered_set>

namespace quor {
namespace {

using C = CatalogError::Code;

// Every case with the English text the string table gives it ("R" stands for the payload).
const std::vector<std::pair<C, std::string>> kEnglish = {
    {C::unsupportedVersion, "This catalog version is not supported: R"},
    {C::cannotLoad, "The catalog cannot be loaded: R"},
    {C::cannotPrepare, "The catalog cannot be prepared: R"},
    {C::cannotResolvePath, "A path cannot be resolved: R"},
    {C::notImplemented, "This feature is not available for this catalog: R"},
    {C::corrupted, "The catalog is damaged: R"},
    {C::cannotComputeSignature, "The signature of the catalog R cannot be computed."},
    {C::cannotLoadForComparison, "The catalog cannot be loaded for comparison: R"},
    {C::cannotAccessFaces, "The faces of the catalog cannot be read: R"},
    {C::cannotAccessDetectedFaces, "The detected faces cannot be read: R"},
    {C::cannotCreatePreview, "The preview cannot be created: R"},
    {C::cannotAccessMaster, "The original file cannot be read: R"},
    {C::cannotAccessVersion, "The version cannot be read: R"},
    {C::insufficientFilePrivileges, "You do not have the permissions needed to read this catalog."},
    {C::unsupportedCatalogType, "This kind of catalog is not supported."},
    {C::lockedByAnotherApp, "The catalog is locked by another application. Close it there and try again."},
    {C::mastersRequestInterrupted, "Reading the original files was interrupted."},
    {C::cannotBuildLocation, "The location of the catalog cannot be determined."},
    {C::cannotCompareDistinctCatalogTypes, "Catalogs of different kinds cannot be compared."},
    {C::cannotCompareDistinctCatalogs, "Two different catalogs cannot be compared."},
    {C::unexpectedFaceDefinition, "Catalogs of different kinds cannot be compared."},
    {C::noSuchFaceName, "No face has this name."},
};

// The position of a row in kEnglish is the code expected for it, so the rows must follow the
// numbering of the codes: corrupted is the sixth row and must report 5.
TEST(CatalogError, everyCaseDescribesItselfFromTheStringTable) {
    setLocalizationTable({});
    // A case added without a row ends the test here, before the loop could pass while leaving it
    // out.
    ASSERT_EQ(kEnglish.size(), CatalogError::caseCount);
    for (std::size_t i = 0; i < kEnglish.size(); ++i) {
        const auto& [code, text] = kEnglish[i];
        // The payload goes to every case, including those whose text has no place for it, such as
        // lockedByAnotherApp, where the exact comparison below shows that it is left out.
        auto error = CatalogError::make(code, "R");
        EXPECT_EQ(error.errorCode(), static_cast<int>(i));
        EXPECT_EQ(error.errorDescription(), text) << i;
        EXPECT_STREQ(error.what(), text.c_str()) << i;
    }
    // A literal number, independent of the loop: 22 rows counted from 0 end at 21.
    EXPECT_EQ(CatalogError::noSuchFaceName().errorCode(), 21);
    EXPECT_EQ(CatalogError::errorDomain(), "QuorCatalogKit.CatalogError");
}

TEST(CatalogError, withoutTranslationTheKeyShowsAndThePayloadDoesNot) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("catalog-error-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // table is read from it.
    std::ofstream(folder / "empty.json") << "{}";
    setLocalizationTable(folder / "empty.json");

    EXPECT_EQ(CatalogError::cannotLoad("disk gone").errorDescription(),
              "CatalogError.cannotLoad.localizedDescription");
    EXPECT_EQ(CatalogError::lockedByAnotherApp().errorDescription(),
              "CatalogError.lockedByAnotherApp.localizedDescription");
    // This case borrows the key of cannotCompareDistinctCatalogTypes, which is why both have the
    // same English sentence in kEnglish.
    EXPECT_EQ(CatalogError::unexpectedFaceDefinition().errorDescription(),
              "CatalogError.cannotCompareDistinctCatalogTypes.localizedDescription");
    EXPECT_EQ(CoreError::operationCancelledByUser("x").errorDescription(),
              "CoreError.operationCancelledByUser.localizedDescription");

    // The English table returns before its replacement's folder goes. The checks above are
    // EXPECTs, so a failed one still reaches this cleanup.
    setLocalizationTable({});
    std::filesystem::remove_all(folder);
}

TEST(CoreError, casesCodesAndTexts) {
    setLocalizationTable({});
    auto cancelled = CoreError::operationCancelledByUser("Masters building was cancelled");
    EXPECT_EQ(cancelled.errorCode(), 0);
    EXPECT_EQ(cancelled.errorDescription(), "The operation was cancelled: Masters building was cancelled");
    EXPECT_EQ(CoreError::instanceMissing().errorCode(), 1);
    EXPECT_EQ(CoreError::instanceMissing().errorDescription(),
              "An internal object is missing and the operation cannot go on.");
}

TEST(CatalogLibraryErrors, theErrorsWithoutDescriptionKeepTheirCases) {
    // Two separately made values are equal, so their hashes have to agree as well.
    EXPECT_TRUE(CatalogAppError() == CatalogAppError());
    EXPECT_EQ(std::hash<CatalogAppError>()(CatalogAppError()),
              std::hash<CatalogAppError>()(CatalogAppError()));
    EXPECT_EQ(CatalogReadError::toString(CatalogReadError::Code::missingFilePath), "missingFilePath");
    EXPECT_EQ(CatalogReadError(CatalogReadError::Code::inconsistentData).errorCode(), 0);
    EXPECT_EQ(SnapshotError::snapshotLoadFailed("gone").reason(), "gone");
    EXPECT_EQ(SnapshotError(SnapshotError::Code::snapshotCriticalError).errorCode(), 5);
    EXPECT_EQ(CatalogOpenError(CatalogOpenError::Code::failedToFindVersionForOpening).errorCode(), 5);
    // The numbered placeholder %1$@ takes the first argument.
    EXPECT_EQ(formatLocalized("a %1$@ b", "x"), "a x b");
}

} // namespace
} // namespace quor
