/*
 * Keeps the keywords of a catalog, filed by id and by UUID, and answers questions about their
 * hierarchy. Parents are stored as ids, so each walk upwards looks the next id up in the id map
 * and must cope with missing parents and with loops. The required set, meaning the referenced
 * keywords plus their ancestors, is worked out on demand and cached until add() files another
 * keyword. keywordTree() turns either set into linked nodes.
 */
#include "catalog-library/Catalogs/Model/KeywordManager.h"

#include "catalog-library/CatalogLog.h"

#include <set>

namespace quor {

CatalogKeywordSet KeywordManager::allKeywords() const {
    CatalogKeywordSet keywords;
    for (const auto& [id, keyword] : _keywordsMap)
        keywords.insert(keyword);
    return keywords;
}

CatalogKeywordSet KeywordManager::referencedKeywords() const {
    CatalogKeywordSet keywords;
    for (const auto& [id, keyword] : _keywordsMap) {
        if (keyword.isReferenced())
            keywords.insert(keyword);
    }
    return keywords;
}

// With keyword 5 under 3 under 1 and only 5 referenced, the result is 1, 3 and 5, so the path to
// each used keyword is complete as far as its parents are filed. The first call writes the cache,
// so calls on one manager must not overlap.
CatalogKeywordSet KeywordManager::requiredKeywords() {
    if (!_requiredKeywordsMap) {
        std::map<std::int64_t, CatalogKeyword> required;
        for (const auto& keyword : referencedKeywords()) {
            // Keyed by id, so an ancestor shared by several referenced keywords is held once.
            required.insert_or_assign(keyword.id(), keyword);
            if (keyword.parent()) {
                for (const auto& ancestor : ancestors(keyword))
                    required.insert_or_assign(ancestor.id(), ancestor);
            }
        }
        _requiredKeywordsMap = std::move(required);
    }
    CatalogKeywordSet keywords;
    for (const auto& [id, keyword] : *_requiredKeywordsMap)
        keywords.insert(keyword);
    return keywords;
}

// The first keyword filed under an id stays; a later one with that id changes neither map. A new
// id with a UUID already present takes over the UUID entry, while both keywords remain reachable
// by id.
void KeywordManager::add(const CatalogKeyword& keyword) {
    if (_keywordsMap.count(keyword.id()) != 0)
        return;
    _keywordsMap.insert_or_assign(keyword.id(), keyword);
    _keywordsUUIDMap.insert_or_assign(keyword.uuid(), keyword);
    // The new keyword may be referenced, or be the missing parent of one that is, so the cached
    // set can no longer be used.
    _requiredKeywordsMap.reset();
}

std::optional<CatalogKeyword> KeywordManager::keyword(std::int64_t forId) const {
    auto found = _keywordsMap.find(forId);
    if (found == _keywordsMap.end())
        return std::nullopt;
    return found->second;
}

std::optional<CatalogKeyword> KeywordManager::keyword(const std::string& forUuid) const {
    auto found = _keywordsUUIDMap.find(forUuid);
    if (found == _keywordsUUIDMap.end())
        return std::nullopt;
    return found->second;
}

// Names are not unique, hence a list. The comparison is exact, including case, and keywords
// without a name never match.
std::vector<CatalogKeyword> KeywordManager::keywords(const std::string& named) const {
    std::vector<CatalogKeyword> matches;
    for (const auto& [id, keyword] : _keywordsMap) {
        if (keyword.name() && *keyword.name() == named)
            matches.push_back(keyword);
    }
    return matches;
}

// Nothing can mean no keyword, a keyword without a parent, or a parent id that is not filed.
std::optional<CatalogKeyword> KeywordManager::parent(const std::optional<CatalogKeyword>& of) const {
    if (!of || !of->parent())
        return std::nullopt;
    return keyword(*of->parent());
}

// Nearest parent first, without the keyword itself. An id that is not filed ends the list quietly.
std::vector<CatalogKeyword> KeywordManager::ancestors(const std::optional<CatalogKeyword>& of) const {
    std::vector<CatalogKeyword> list;
    if (!of || !of->parent())
        return list;
    // Starting with the keyword's own id stops a loop before the keyword is listed as its own
    // ancestor: for 7 under 8 under 7 the list is just 8.
    std::set<std::int64_t> seen{of->id()};
    std::optional<std::int64_t> next = of->parent();
    while (next) {
        if (!seen.insert(*next).second) {
            QUOR_CATALOG_LOG(LogLevel::warning, "ancestors(of:)",
                             "The parents of keyword {} loop back to keyword {}; the walk ends there",
                             of->id(), *next);
            break;
        }
        auto found = _keywordsMap.find(*next);
        if (found == _keywordsMap.end())
            break;
        list.push_back(found->second);
        next = found->second.parent();
    }
    return list;
}

bool KeywordManager::isOnParentLoop(const CatalogKeyword& keyword) const {
    std::set<std::int64_t> seen{keyword.id()};
    std::optional<std::int64_t> next = keyword.parent();
    while (next) {
        // Must come before the insert below: the keyword's own id is already in the set, so the
        // insert would fail and report false.
        if (*next == keyword.id())
            return true;
        if (!seen.insert(*next).second)
            return false; // a loop further up that does not pass through this keyword
        auto found = _keywordsMap.find(*next);
        if (found == _keywordsMap.end())
            return false;
        next = found->second.parent();
    }
    return false;
}

// Keywords may arrive before their parents. A child then creates an empty node under the parent's
// id, and the parent's own turn fills that node, keeping the children already hung there.
std::shared_ptr<CatalogKeywordTreeNode> KeywordManager::keywordTree(bool requiredOnly) {
    auto root = std::make_shared<CatalogKeywordTreeNode>();
    std::map<std::int64_t, std::shared_ptr<CatalogKeywordTreeNode>> nodes;
    std::vector<std::shared_ptr<CatalogKeywordTreeNode>> topLevel;

    const CatalogKeywordSet keywords = requiredOnly ? requiredKeywords() : allKeywords();
    for (const auto& keyword : keywords) {
        std::shared_ptr<CatalogKeywordTreeNode> node;
        if (auto found = nodes.find(keyword.id()); found != nodes.end()) {
            node = found->second;
            node->setValue(keyword);
        } else {
            node = std::make_shared<CatalogKeywordTreeNode>(keyword);
            nodes.emplace(keyword.id(), node);
        }

        // A keyword that is its own parent counts as top level here, without the warning below.
        bool isTopLevel = !keyword.parent() || *keyword.parent() == keyword.id();
        // Each member of a loop goes to the top level, but a keyword merely leading into one keeps
        // its place: with 9 under 7 and 7 and 8 under each other, 7 and 8 move up and 9 stays
        // under 7.
        if (!isTopLevel && isOnParentLoop(keyword)) {
            // Hanging it under its parent would make the tree a ring that owns itself.
            QUOR_CATALOG_LOG(LogLevel::warning, "keywordTree(requiredOnly:)",
                             "The parents of keyword {} loop back to it; it is placed at the top level",
                             keyword.id());
            isTopLevel = true;
        }
        if (isTopLevel) {
            topLevel.push_back(node);
            continue;
        }
        auto parentNode = nodes.find(*keyword.parent());
        if (parentNode == nodes.end())
            parentNode =
                nodes.emplace(*keyword.parent(), std::make_shared<CatalogKeywordTreeNode>(std::nullopt))
                    .first;
        parentNode->second->addChild(node);
    }
    root->addChildren(topLevel);
    return root;
}

// The node's renumber() does the work and takes the generator first, so the last two arguments
// change places.
CatalogKeywordTreeNode& numberKeywordTree(CatalogKeywordTreeNode& node, std::int64_t parentId,
                                          CatalogEntityGenerator& generator) {
    return node.renumber(generator, parentId);
}

} // namespace quor
