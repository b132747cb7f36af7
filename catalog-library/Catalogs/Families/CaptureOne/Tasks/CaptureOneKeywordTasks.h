#pragma once

// The keywords of a Capture One catalog: the tree task that writes the conversion's whole keyword
// hierarchy into ZKEYWORD as a nested set, and the keyword text of one variant
// (ZVARIANTMETADATA.ZCONTENT_KEYWORDS) that names keywords by their path of names.
//
// The names written are cleaned once: a line feed, a carriage return or "|" (each a whole
// character) becomes a space, then "," becomes "-", ">" "≥" and "<" "≤". Both the stored ZNAME and
// the path registered for the keyword text use the cleaned name, so that every entry of a keyword
// text names a path of the stored tree ("," also separates the entries of the text).

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class CatalogKeywordTreeNode;
class Database;
class GenericEntityGenerator;
class PhotoDefinition;

// The writer's own keywords as the export publishes them for the row tasks, in the run's data store.
namespace capture_one_keyword_keys {
const CoordinatorDataKey<CatalogKeyword>& facesKeywordDataKey();
const CoordinatorDataKey<CatalogKeyword>& conversionQualityKeywordDataKey();
const CoordinatorDataKey<CatalogKeyword>& approximateQualityKeywordDataKey();
const CoordinatorDataKey<CatalogKeyword>& lossyQualityKeywordDataKey();
const CoordinatorDataKey<CatalogKeyword>& rejectedKeywordDataKey();
const CoordinatorDataKey<CatalogKeyword>& pickedKeywordDataKey();
// The keyword filed for a detected face, under the face's identifier.
CoordinatorDataKey<CatalogKeyword> faceKeywordDataKey(const std::string& faceUuid);
} // namespace capture_one_keyword_keys

// One keyword of the tree walk: pre-order number from 1, its parent's (0 at the top level), and its
// nested-set bounds.
struct NestedNode {
    std::string uuid;
    std::string value; // the name with line breaks and "|" made spaces
    std::int64_t localId = 0;
    std::int64_t parentLocalId = 0;
    std::int64_t left = 0;
    std::int64_t right = 0;
};

namespace capture_one_keywords {
// Every line feed, carriage return or "|" (compared as whole characters, so "\r\n" stays) made a space.
std::string sanitizedKeywordValue(std::string_view text);
// The ZNAME of a cleaned value: "," → "-", ">" → "≥", "<" → "≤".
std::string storedKeywordName(std::string_view value);
// The root's descendants in pre-order, numbered 1…n, with bounds 1…2n; the root itself is not one.
std::vector<NestedNode> buildNestedNodes(const CatalogKeywordTreeNode& root);
// The keyword text of a photo: "A||0,A|B||1,…"; nothing only without photo.
std::optional<std::string> buildKeywordString(const PhotoDefinition* photo, GenericEntityGenerator& generator,
                                              ConversionCoordinator& coordinator,
                                              std::optional<AdjustmentConversionQuality> conversionQuality);
// The same text for a video version's own keywords (a video has no flag, quality or faces to add);
// nothing without video or keywords, as a video was written before it carried any.
std::optional<std::string> buildVideoKeywordString(const VideoVersionDefinition* video,
                                                   GenericEntityGenerator& generator,
                                                   ConversionCoordinator& coordinator);
// The text of a list of keywords: each keyword's path from the top, every ancestor once.
std::string keywordStringOf(const std::vector<CatalogKeyword>& keywords, GenericEntityGenerator& generator);
} // namespace capture_one_keywords

// Writes the whole keyword tree in one run: a row that fails is left out with its subtree (its
// children would name a missing parent) and the others stay, in the failed result that reports it.
// Each row written registers, under the keyword's uuid in "ZKEYWORD", the path of cleaned names from
// the keyword up ("Dogs|Animals"). Identifiers and bounds continue after the rows ZKEYWORD already
// holds (none in our templates).
class CaptureOneKeywordCreationTask final : public TypedDatabaseTask<CaptureOneTaskContext> {
public:
    explicit CaptureOneKeywordCreationTask(std::shared_ptr<CatalogKeywordTreeNode> root)
        : keywordRootNode(std::move(root)) {}
    std::string description() const override { return "CaptureOne Keyword Creation"; }
    std::string debugDescription() const override { return "CaptureOneKeywordCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return TaskSubject{TaskSubject::Kind::keywords, {}};
    }
    // The keywords written stay when others could not be.
    bool keepsWorkOfFailedResult() const override { return true; }
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    const std::shared_ptr<CatalogKeywordTreeNode> keywordRootNode;
};

} // namespace quor
