#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "database/Database.h"

// The keyword tree: one AgLibraryKeyword row per keyword, each naming its parent; the one row without
// a parent is the root, whose children become top-level keywords. Person names are keywords of type
// "person".

namespace quor {

namespace {

constexpr std::string_view kRootStatement = "SELECT distinct kw.id_local, kw.id_global, kw.name, kw.lc_name\n"
                                            "FROM AgLibraryKeyword kw\n"
                                            "WHERE kw.parent ISNULL";
constexpr std::string_view kKeywordStatement =
    "SELECT distinct kw.id_local, kw.id_global, kw.name, kw.lc_name, kw.parent, kw.keywordType, kwi.tag\n"
    "FROM AgLibraryKeyword kw\n"
    "LEFT JOIN AgLibraryKeywordImage kwi\n"
    "ON (kw.id_local = kwi.tag)";

} // namespace

void LightroomCatalogHelper::loadKeywords(Database& db) {
    std::optional<std::int64_t> root;
    bool hasRootRow = false;
    db.forEachRow(kRootStatement, {}, [&](const Row& row) {
        hasRootRow = true;
        root = row.get<std::int64_t>("id_local");
        return false;
    });
    if (!hasRootRow) {
        bool hasKeywordRow = false;
        db.forEachRow(kKeywordStatement, {}, [&](const Row&) {
            hasKeywordRow = true;
            return false;
        });
        if (hasKeywordRow)
            QUOR_CATALOG_LOG(
                LogLevel::error, "performLoad(withHint:)",
                "A corrupted Keywords database was encountered. No root and yet records were found.");
        return;
    }
    db.forEachRow(kKeywordStatement, {}, [&](const Row& row) {
        auto name = row.get<std::optional<std::string>>("name");
        if (!name)
            return;
        auto uuid = row.get<std::optional<std::string>>("id_global");
        if (!uuid)
            return;
        const bool referenced = !row.isNull("tag");
        auto parent = row.get<std::optional<std::int64_t>>("parent");
        if (parent && parent == root)
            parent.reset();
        const auto type = row.get<std::optional<std::string>>("keywordType");
        const std::int64_t id = row.get<std::int64_t>("id_local");
        auto searchName = row.get<std::optional<std::string>>("lc_name");
        _kwm->add(
            CatalogKeyword(id, std::move(*uuid), std::move(name), parent, std::move(searchName), referenced,
                           type == "person" ? std::optional(CatalogKeywordType::person) : std::nullopt));
    });
}

std::optional<std::vector<CatalogKeyword>> LightroomCatalogHelper::keywords(const PhotoDefinition& photo) {
    return keywordsOf(photo.uuid());
}

std::optional<std::vector<CatalogKeyword>>
LightroomCatalogHelper::videoKeywords(const VideoVersionDefinition& video) {
    return keywordsOf(video.uuid());
}

std::optional<std::vector<CatalogKeyword>> LightroomCatalogHelper::keywordsOf(const std::string& uuid) {
    std::lock_guard lock(_stateMutex);
    const auto found = _kwvMap.find(uuid);
    if (!found)
        return std::nullopt;
    std::vector<CatalogKeyword> result;
    result.reserve(found->size());
    for (const auto id : *found)
        if (auto keyword = _kwm->keyword(id))
            result.push_back(std::move(*keyword));
    return result;
}

} // namespace quor
