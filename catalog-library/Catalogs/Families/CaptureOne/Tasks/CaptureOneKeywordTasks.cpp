/*
 * Writes the source's keyword tree as ZKEYWORD rows and builds the text that lists the keywords of
 * a photo or video. The tree is first flattened into pre-order nodes with nested-set bounds, then
 * inserted parent before child, and each written keyword is registered in the generator with its
 * path. The text builders read those registered paths back, so they find only keywords the
 * creation task has already filed. Separator characters are replaced in names before they are
 * stored, because paths and lists are split on them.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "database/Database.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace quor {

namespace capture_one_keyword_keys {

// The name must be a string literal, since it is joined to the prefix at compile time. Each
// function holds one key, built on first use and handed out by reference.
#define QUOR_CO_KEYWORD_KEY(function, name)                                                                  \
    const CoordinatorDataKey<CatalogKeyword>& function() {                                                   \
        static const CoordinatorDataKey<CatalogKeyword> key("CaptureOne.WriterKeyword." name);               \
        return key;                                                                                          \
    }
QUOR_CO_KEYWORD_KEY(facesKeywordDataKey, "Faces")
QUOR_CO_KEYWORD_KEY(conversionQualityKeywordDataKey, "ConversionQuality")
QUOR_CO_KEYWORD_KEY(approximateQualityKeywordDataKey, "ApproximateQuality")
QUOR_CO_KEYWORD_KEY(lossyQualityKeywordDataKey, "LossyQuality")
QUOR_CO_KEYWORD_KEY(rejectedKeywordDataKey, "RejectedFlag")
QUOR_CO_KEYWORD_KEY(pickedKeywordDataKey, "PickedFlag")
#undef QUOR_CO_KEYWORD_KEY

CoordinatorDataKey<CatalogKeyword> faceKeywordDataKey(const std::string& faceUuid) {
    return CoordinatorDataKey<CatalogKeyword>("CaptureOne.FaceKeyword." + faceUuid);
}

} // namespace capture_one_keyword_keys

namespace capture_one_keywords {
namespace {

constexpr std::string_view kOperation = "CaptureOneKeywordCreationTask";

std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, as that would match
    // everywhere.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// The pipe has to go because registered paths are joined and split on it: "a|b" becomes "a b"
// instead of two levels.
std::string sanitizedKeywordValue(std::string_view text) {
    const auto bounds = graphemeBoundaries(text);
    std::string result;
    result.reserve(text.size());
    // Two neighbouring boundaries enclose one character, and writing the test as i + 1 keeps an
    // empty list from underflowing.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const auto character = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        if (character == "\n" || character == "\r" || character == "|")
            result += ' ';
        else
            result += character;
    }
    return result;
}

// The comma separates entries in the keyword text, so a name such as "Paris, Texas" is stored as
// "Paris- Texas".
std::string storedKeywordName(std::string_view value) {
    return replacedAll(replacedAll(replacedAll(std::string(value), ",", "-"), ">", "≥"), "<", "≤");
}

// Walks the tree depth first with an explicit stack, so deep trees do not use up the call stack.
// The root gets no node. For A with child B, followed by C, the result is A (id 1, bounds 1 to 4),
// B (id 2, bounds 2 to 3) and C (id 3, bounds 5 to 6). A node's id is its position plus one, which
// the creation task relies on to find a parent.
std::vector<NestedNode> buildNestedNodes(const CatalogKeywordTreeNode& root) {
    std::vector<NestedNode> nodes;
    struct Level {
        const CatalogKeywordTreeNode* node;
        std::size_t position; // in nodes; none for the root
        std::size_t nextChild;
    };
    std::vector<Level> stack{{&root, static_cast<std::size_t>(-1), 0}};
    std::int64_t counter = 0;
    while (!stack.empty()) {
        auto& level = stack.back();
        const auto& children = level.node->children();
        if (level.nextChild < children.size()) {
            const auto& child = children[level.nextChild++];
            const std::int64_t parent =
                level.position == static_cast<std::size_t>(-1) ? 0 : nodes[level.position].localId;
            NestedNode node;
            // A tree node without a keyword still takes an id and bounds, so its children keep a
            // parent.
            if (const auto& keyword = child->value()) {
                node.uuid = keyword->uuid();
                node.value = sanitizedKeywordValue(keyword->name().value_or(""));
            }
            node.localId = static_cast<std::int64_t>(nodes.size()) + 1;
            node.parentLocalId = parent;
            node.left = ++counter;
            nodes.push_back(std::move(node));
            // Pushing may move the stack's elements and leave the level reference dangling, so its
            // child counter was advanced earlier and the loop fetches the top again.
            stack.push_back({child.get(), nodes.size() - 1, 0});
            continue;
        }
        // All children are closed by now, so the right bound encloses theirs.
        if (level.position != static_cast<std::size_t>(-1))
            nodes[level.position].right = ++counter;
        stack.pop_back();
    }
    return nodes;
}

// Collects the source's keywords first, then those standing for the flag, the conversion quality
// and the faces; this order decides the numbering in the text. Only a null photo gives no value,
// while a photo without keywords gives an empty string.
std::optional<std::string> buildKeywordString(const PhotoDefinition* photo, GenericEntityGenerator& generator,
                                              ConversionCoordinator& coordinator,
                                              std::optional<AdjustmentConversionQuality> conversionQuality) {
    using namespace capture_one_keyword_keys;
    if (!photo)
        return std::nullopt;
    std::vector<CatalogKeyword> keywords =
        coordinator.source().keywords(*photo).value_or(std::vector<CatalogKeyword>{});
    // A key without a keyword in the coordinator adds nothing.
    const auto append = [&](const CoordinatorDataKey<CatalogKeyword>& key) {
        if (auto keyword = coordinator.value(key))
            keywords.push_back(std::move(*keyword));
    };
    if (const auto* flags = dynamic_cast<const HasFlags*>(photo)) {
        if (flags->flagStatus() == PhotoStatusFlag::rejected)
            append(rejectedKeywordDataKey());
        else if (flags->flagStatus() == PhotoStatusFlag::picked)
            append(pickedKeywordDataKey());
    }
    if (conversionQuality == AdjustmentConversionQuality::approximate)
        append(approximateQualityKeywordDataKey());
    else if (conversionQuality == AdjustmentConversionQuality::withLosses)
        append(lossyQualityKeywordDataKey());
    // A source without faces per version would throw for every version: not asked at all.
    const SourceReaderQueries& queries = coordinator.source().readerQueries();
    const auto* version =
        queries.keepsFacesOfVersions() ? dynamic_cast<const VersionDefinition*>(photo) : nullptr;
    if (version) {
        try {
            for (const auto& face : queries.detectedFaces(*version)) {
                if (face && face->faceUuid())
                    append(faceKeywordDataKey(*face->faceUuid()));
            }
        } catch (const std::exception&) {
            // A reader that cannot tell the faces adds no face keyword.
        }
    }

    return keywordStringOf(keywords, generator);
}

std::optional<std::string> buildVideoKeywordString(const VideoVersionDefinition* video,
                                                   GenericEntityGenerator& generator,
                                                   ConversionCoordinator& coordinator) {
    // Unlike for photos, an absent or empty keyword list gives no value here rather than an empty
    // string.
    const auto keywords = video ? coordinator.source().videoKeywords(*video) : std::nullopt;
    if (!keywords || keywords->empty())
        return std::nullopt;
    return keywordStringOf(*keywords, generator);
}

// Lists every level of each keyword's path once, numbered in order of first appearance. Registered
// paths "Paris|France" and "Lyon|France" give "France||0,France|Paris||1,France|Lyon||2": the
// second France is already listed and uses up no number.
std::string keywordStringOf(const std::vector<CatalogKeyword>& keywords, GenericEntityGenerator& generator) {
    std::set<std::string> emitted;
    std::string text;
    std::int64_t nextIndex = 0;
    for (const auto& keyword : keywords) {
        const auto entity = generator.entity(keyword.uuid(), std::string("ZKEYWORD"));
        // A keyword without a registered row is left out of the text.
        if (!entity)
            continue;
        // The registered path runs from the keyword up: walk it from the top.
        std::vector<std::string> pieces;
        // Empty pieces are dropped, and stepping past the end stops the loop even when the path is
        // empty.
        for (std::size_t start = 0; start <= entity->data.size();) {
            const auto end = std::min(entity->data.find('|', start), entity->data.size());
            if (end > start)
                pieces.push_back(entity->data.substr(start, end - start));
            start = end + 1;
        }
        std::string path;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            path += *it + "|";
            if (emitted.insert(path).second) {
                if (!text.empty())
                    text += ',';
                text += path + "|" + std::to_string(nextIndex++);
            }
        }
    }
    QUOR_CATALOG_LOG(LogLevel::debug, "buildKeywordString", " Computed Keywords String in C1 => {}", text);
    return text;
}

} // namespace capture_one_keywords

TaskResultPtr CaptureOneKeywordCreationTask::runTask(Database& db, CaptureOneTaskContext& context,
                                                     TaskFilings& filings, ConversionCoordinator&) {
    using namespace capture_one_keywords;
    auto& generator = *context.entityGenerator;
    // Without a root there are no nodes, and the task succeeds with a count of 0.
    const auto nodes = keywordRootNode ? buildNestedNodes(*keywordRootNode) : std::vector<NestedNode>{};

    // Rows ZKEYWORD already holds keep their identifiers and bounds; ours follow them.
    std::int64_t keyOffset = 0, boundOffset = 0;
    database_task_frame::tolerated(
        db, kOperation, "Failed to read the keywords in place because of error ", [&] {
            // With a highest key of 12 and a highest bound of 24 in place, our first node becomes
            // key 13 with left bound 25. An empty table gives 0 for both.
            keyOffset = db.fetchValue<std::int64_t>("SELECT IFNULL(MAX(Z_PK), 0) FROM ZKEYWORD").value_or(0);
            boundOffset =
                db.fetchValue<std::int64_t>(
                      "SELECT IFNULL(MAX(MAX(IFNULL(ZLEFT, 0), IFNULL(ZRIGHT, 0))), 0) FROM ZKEYWORD")
                    .value_or(0);
        });

    // These lists run parallel to the nodes, so the entry of a local id sits at that id minus one.
    std::vector<std::string> paths(nodes.size());
    std::vector<bool> written(nodes.size(), false);
    std::vector<std::optional<GenericEntity>> entities(nodes.size());
    std::int64_t writtenCount = 0;
    // Capture One 16 keeps one keyword per name below a parent (its ZKEYWORD is unique on ZNAME and
    // ZPARENT): there a keyword without children whose name a sibling already has is that sibling
    // (two people of one name share their keyword). The older generations keep a row each.
    const bool uniqueSiblings = context.targetLibraryVersion == CaptureOneLibraryVersion::v16;
    // Holds the local ids that have children, plus 0 for the top level, which no node carries.
    std::set<std::int64_t> parents;
    for (const auto& node : nodes)
        parents.insert(node.parentLocalId);
    std::map<std::pair<std::int64_t, std::string>, std::size_t> siblings;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = nodes[i];
        const std::size_t parent = static_cast<std::size_t>(node.parentLocalId);
        // Pre-order: the parent's row was tried before; without it the subtree has nothing to hang on.
        if (parent != 0 && !written[parent - 1])
            continue;
        // Siblings are compared by the stored name, as that is what the table sees: "a,b" and
        // "a-b" both become "a-b".
        const std::string name = storedKeywordName(node.value);
        if (uniqueSiblings) {
            const auto same = siblings.find({node.parentLocalId, name});
            // Only a childless keyword may share a sibling's row, since children refer to their
            // parent by its own local id, for which no row would exist.
            if (same != siblings.end() && !parents.count(node.localId) && entities[same->second]) {
                filings.filed(generator, generator.fileUnder(*entities[same->second], node.uuid));
                written[i] = true;
                // A shared keyword counts as written although no row was inserted, so it does not
                // make the task fail; its key simply stays unused.
                ++writtenCount;
                paths[i] = paths[same->second];
                continue;
            }
        }
        const bool ok = database_task_frame::tolerated(
            db, kOperation,
            "Failed to write keyword info in CaptureOne->doExport->CaptureOneKeywordCreationTask because of "
            "error ",
            [&] {
                // A top-level keyword gets a null parent, because 0 plus the offset would point at
                // a row already in place.
                db.execute("INSERT INTO ZKEYWORD (Z_ENT, Z_PK, ZNAME, ZPARENT, ZLEFT, ZRIGHT, ZISEXPORTABLE, "
                           "ZDESCRIPTION) "
                           "VALUES (?, ?, ?, ?, ?, ?, 1, NULL)",
                           {capture_one_entity::rawValue(CaptureOneEntity::Keyword), node.localId + keyOffset,
                            name,
                            parent == 0 ? DatabaseValue() : DatabaseValue(node.parentLocalId + keyOffset),
                            node.left + boundOffset, node.right + boundOffset});
            });
        if (!ok)
            continue;
        written[i] = true;
        ++writtenCount;
        // The path starts with the keyword's own name and ends with the topmost one, as in
        // "Paris|France"; the text builder reverses it.
        paths[i] = parent == 0 ? name : name + "|" + paths[parent - 1];
        entities[i] = generator.createEntity(node.uuid, "ZKEYWORD", paths[i]);
        filings.filed(generator, *entities[i]);
        // Recorded only after a successful insert, so a later sibling never shares a row that is
        // not there.
        siblings.emplace(std::pair{node.parentLocalId, name}, i);
    }
    // Succeeds only when every node was written or shared; a skipped subtree lowers the count and
    // makes the result a failure.
    return BasicTaskResult::keywords(writtenCount == static_cast<std::int64_t>(nodes.size()), writtenCount,
                                     description(), std::nullopt);
}

} // namespace quor
