#pragma once

// The keyword store of one reader: every keyword of the catalog by identifier and by UUID text, the
// parent links between them, and the required keywords (those images refer to, with all their
// ancestors), which are the only keywords a writer needs to create. keywordTree() rebuilds the
// hierarchy as CatalogKeywordTreeNode objects under a synthetic root.
//
// Parent links come from other applications' databases. A keyword that names itself as parent, or a
// chain of parents that comes back on itself, ends its walk at the first repeat, counts as top-level
// and logs one warning: no walk of this class can loop.

#include "catalog-library/Catalogs/Model/CatalogKeyword.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quor {

class CatalogEntityGenerator;

using CatalogKeywordSet = std::unordered_set<CatalogKeyword, CatalogKeywordHash>;

class KeywordManager {
public:
    KeywordManager() = default;
    virtual ~KeywordManager() = default;

    const std::map<std::int64_t, CatalogKeyword>& keywordsMap() const { return _keywordsMap; }
    const std::map<std::string, CatalogKeyword>& keywordsUUIDMap() const { return _keywordsUUIDMap; }
    const std::optional<std::map<std::int64_t, CatalogKeyword>>& requiredKeywordsMap() const {
        return _requiredKeywordsMap;
    }

    virtual CatalogKeywordSet allKeywords() const;
    virtual CatalogKeywordSet referencedKeywords() const;
    // The referenced keywords and all their ancestors; cached until the next add().
    virtual CatalogKeywordSet requiredKeywords();
    virtual std::size_t count() const { return _keywordsMap.size(); }
    // The first keyword of an identifier wins; a later one with the same identifier is ignored.
    virtual void add(const CatalogKeyword& keyword);
    virtual std::optional<CatalogKeyword> keyword(std::int64_t forId) const;
    virtual std::optional<CatalogKeyword> keyword(const std::string& forUuid) const;
    // The keywords whose name equals the text exactly; keywords without a name never match.
    virtual std::vector<CatalogKeyword> keywords(const std::string& named) const;
    // The keyword of the parent identifier; none without keyword, parent, or a keyword of that id.
    virtual std::optional<CatalogKeyword> parent(const std::optional<CatalogKeyword>& of) const;
    // From the immediate parent up to the top-level keyword. The walk stops at a parent identifier
    // the manager does not hold, and at the first keyword met twice (the keyword itself included).
    virtual std::vector<CatalogKeyword> ancestors(const std::optional<CatalogKeyword>& of) const;

    // The tree of the required keywords (or of all of them) under a synthetic root. A keyword whose
    // parent is not among the visited keywords is left out, with everything below it.
    std::shared_ptr<CatalogKeywordTreeNode> keywordTree(bool requiredOnly);

private:
    // Whether the parent chain of the keyword comes back to the keyword itself.
    bool isOnParentLoop(const CatalogKeyword& keyword) const;

    std::map<std::int64_t, CatalogKeyword> _keywordsMap;
    std::map<std::string, CatalogKeyword> _keywordsUUIDMap;
    std::optional<std::map<std::int64_t, CatalogKeyword>> _requiredKeywordsMap;
};

// Numbers a keyword tree for a destination catalog: the node takes the generator's next identifier
// and `parentId`, keeping its former identifier as sourceId() (a node without keyword gets one with a
// fresh UUID and no name); then its children are numbered under it, one whole subtree after the
// other, in ascending order of their canonically composed description texts, while the children
// list keeps its order. Identifiers are thus handed out in pre-order. A Lightroom generator and a
// generic one (whose nextId() draws on its unlabelled counter, leaving the per-table counts alone)
// both serve.
CatalogKeywordTreeNode& numberKeywordTree(CatalogKeywordTreeNode& node, std::int64_t parentId,
                                          CatalogEntityGenerator& generator);

} // namespace quor
