#pragma once

// The keywords of one converted version: one AgLibraryKeywordImage row per keyword. The first task
// starts from the source's keywords and finds each destination row through the keyword merge key
// (siblings equal up to case share one row); the second is given the destination rows (the person
// keywords of the version's faces). A keyword already linked to the version is not linked again,
// so a case-merged keyword, or a face keyword also in the list, is counted once by Lightroom.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

namespace lr_keyword_links {
// Inserts the link unless the version already has it, taking a row id only for a row written; true
// when one was.
bool link(Database& db, AdobeLREntityGenerator& generator, std::int64_t image, std::int64_t keyword);
inline constexpr std::string_view insertSQL = "    INSERT into AgLibraryKeywordImage (id_local,image,tag)\n"
                                              "    values (?,?,?)";
inline constexpr std::string_view existsSQL =
    "SELECT 1 FROM AgLibraryKeywordImage WHERE image = ? AND tag = ?";
} // namespace lr_keyword_links

class LRVirtualCopyKeywordsCreationTask final : public LRDatabaseTask {
public:
    LRVirtualCopyKeywordsCreationTask(std::vector<CatalogKeyword> keywords, std::string versionUuid)
        : keywords(std::move(keywords)), versionUuid(std::move(versionUuid)) {}

    const std::vector<CatalogKeyword> keywords;
    const std::string versionUuid;

    std::string description() const override { return "LRVirtualCopyKeywordsCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;
    std::string debugDescription() const override {
        return "LRVirtualCopyKeywordsCreationTask for version " + versionUuid;
    }

    // Always succeeds: an unregistered version or keyword is logged and left out.
    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

class LRVirtualCopyKeywordsFromIDCreationTask final : public LRDatabaseTask {
public:
    LRVirtualCopyKeywordsFromIDCreationTask(std::vector<std::int64_t> keywordIDs, std::string versionUuid)
        : keywordIDs(std::move(keywordIDs)), versionUuid(std::move(versionUuid)) {}

    const std::vector<std::int64_t> keywordIDs;
    const std::string versionUuid;

    std::string description() const override { return "LRVirtualCopyKeywordsFromIDCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;
    std::string debugDescription() const override {
        return "LRVirtualCopyKeywordsFromIDCreationTask for version " + versionUuid;
    }

    TaskResultPtr runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor
