#pragma once

// A node of a keyword tree built by KeywordManager::keywordTree(). A node owns its children; the
// link to its parent does not keep the parent alive, so a tree lives as long as its root. The
// conversion coordinator renumbers the tree with the destination's identifier generator; each node
// then remembers, in sourceId(), the identifier its keyword had in the source catalog.

#include "catalog-library/Catalogs/Model/CatalogKeyword.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quor {

class CatalogEntityGenerator;

class CatalogKeywordTreeNode {
public:
    // The synthetic root of a tree, holding a keyword of its own (identifier -1, fresh UUID text).
    CatalogKeywordTreeNode();
    // A node for a keyword (or a placeholder without one); not a root.
    explicit CatalogKeywordTreeNode(std::optional<CatalogKeyword> keyword);
    virtual ~CatalogKeywordTreeNode() = default;

    CatalogKeywordTreeNode(const CatalogKeywordTreeNode&) = delete;
    CatalogKeywordTreeNode& operator=(const CatalogKeywordTreeNode&) = delete;

    // -1 by default; the identifier of the keyword that the last replacement of value() replaced.
    std::int64_t sourceId() const { return _sourceId; }
    bool isSyntheticRoot() const { return _isSyntheticRoot; }
    const std::optional<CatalogKeyword>& value() const { return value_; }
    // Replaces the keyword; sourceId() becomes the replaced keyword's identifier (-1 without one).
    void setValue(std::optional<CatalogKeyword> keyword);
    // The node this one hangs under (not owned); null for a root or a detached node.
    CatalogKeywordTreeNode* parent() const { return _parent; }
    const std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& children() const { return _children; }

    virtual void addChild(const std::shared_ptr<CatalogKeywordTreeNode>& child);
    virtual void addChildren(const std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& nodes);
    // The keywords of all descendants (not this node's own); nodes without a keyword add nothing.
    virtual std::unordered_set<CatalogKeyword, CatalogKeywordHash> descendantKeywords() const;
    // This node followed by descendants().
    virtual std::vector<CatalogKeywordTreeNode*> allNodes();
    // Depth first, a parent before its children, children in stored order.
    virtual std::vector<CatalogKeywordTreeNode*> descendants();

    // This node when its keyword has that name, else the first match among the children in order.
    CatalogKeywordTreeNode* node(const std::string& named);
    // This node when it matches, then at most one match (node(named:)) per child.
    std::vector<CatalogKeywordTreeNode*> nodes(const std::string& named);

    // Gives this node the generator's next identifier and the parent identifier, then renumbers the
    // children (in ascending order of their description texts) under it. Identifiers are thus handed
    // out depth first, a parent before its children.
    CatalogKeywordTreeNode& renumber(CatalogEntityGenerator& generator, std::int64_t parentId);

    // Merges, at every level, the children whose keyword names are equal after lower-casing into the
    // first of them in list order: the later ones leave the tree and their children move to the first
    // (where they are merged in turn). Gives the UUID of each keyword that left, with the node that
    // took its place. Nodes without a keyword or a name are never merged.
    std::vector<std::pair<std::string, CatalogKeywordTreeNode*>> mergeChildrenEqualIgnoringCase();

    // "NULL", "???" or the name, followed by " {…}" with the children's descriptions when it has any.
    std::string description() const;
    // "ROOT [id]" for the root, "NULL" without keyword, else the name ("???" without one).
    std::string debugDescription() const;
    // This node's line, then each child's lines (children sorted by description) indented by four
    // blanks.
    std::vector<std::string> treeLines() const;
    std::string treeText() const;

private:
    std::vector<const CatalogKeywordTreeNode*> childrenSortedByDescription() const;
    std::string ownLine() const;

    std::int64_t _sourceId = -1;
    bool _isSyntheticRoot = false;
    std::optional<CatalogKeyword> value_;
    CatalogKeywordTreeNode* _parent = nullptr;
    std::vector<std::shared_ptr<CatalogKeywordTreeNode>> _children;
};

} // namespace quor
