/*
 * Links keyword nodes into a tree, flattens and searches it, merges siblings that differ only by
 * case, renumbers the keywords and prints them as text. Children are owned through shared pointers
 * while _parent is a plain back pointer; addChild() sets both links. Renumbering and printing
 * share childrenSortedByDescription(), so new identifiers follow the order of the printed tree.
 * The lists of nodes hold plain pointers, usable only while those nodes live, and a merge can end
 * the life of some.
 */
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"

#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Utils/Extensions/Graphemes.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quor {

CatalogKeywordTreeNode::CatalogKeywordTreeNode() : _isSyntheticRoot(true), value_(CatalogKeyword(-1)) {}

// sourceId() starts as the keyword's own identifier, so a node for keyword 12 reports 12 before
// any renumbering; a placeholder starts with -1.
CatalogKeywordTreeNode::CatalogKeywordTreeNode(std::optional<CatalogKeyword> keyword)
    : _sourceId(keyword ? keyword->id() : -1), value_(std::move(keyword)) {}

void CatalogKeywordTreeNode::setValue(std::optional<CatalogKeyword> keyword) {
    // Read before value_ is overwritten, or the old identifier would be lost. Replacing keyword 12
    // by 40 leaves 12 here; replacing 40 in turn leaves 40, so a second renumbering forgets the
    // first identifiers.
    _sourceId = value_ ? value_->id() : -1;
    value_ = std::move(keyword);
}

// Does not take the child out of an earlier parent's list; a caller that moves a node has to do so
// itself, as mergeChildrenEqualIgnoringCase() does.
void CatalogKeywordTreeNode::addChild(const std::shared_ptr<CatalogKeywordTreeNode>& child) {
    if (!child)
        return;
    child->_parent = this;
    _children.push_back(child);
}

void CatalogKeywordTreeNode::addChildren(const std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& nodes) {
    for (const auto& child : nodes)
        addChild(child);
}

std::unordered_set<CatalogKeyword, CatalogKeywordHash> CatalogKeywordTreeNode::descendantKeywords() const {
    std::unordered_set<CatalogKeyword, CatalogKeywordHash> keywords;
    // The cast is needed because descendants() is not const. Nodes with the same UUID text leave
    // one keyword in the set, the first one met.
    for (const auto* node : const_cast<CatalogKeywordTreeNode*>(this)->descendants()) {
        if (node->value_)
            keywords.insert(*node->value_);
    }
    return keywords;
}

std::vector<CatalogKeywordTreeNode*> CatalogKeywordTreeNode::allNodes() {
    std::vector<CatalogKeywordTreeNode*> list{this};
    auto below = descendants();
    list.insert(list.end(), below.begin(), below.end());
    return list;
}

std::vector<CatalogKeywordTreeNode*> CatalogKeywordTreeNode::descendants() {
    std::vector<CatalogKeywordTreeNode*> list;
    for (const auto& child : _children) {
        list.push_back(child.get());
        auto below = child->descendants();
        list.insert(list.end(), below.begin(), below.end());
    }
    return list;
}

CatalogKeywordTreeNode* CatalogKeywordTreeNode::node(const std::string& named) {
    if (value_ && value_->name() && *value_->name() == named)
        return this;
    for (const auto& child : _children) {
        if (auto* found = child->node(named))
            return found;
    }
    return nullptr;
}

std::vector<CatalogKeywordTreeNode*> CatalogKeywordTreeNode::nodes(const std::string& named) {
    std::vector<CatalogKeywordTreeNode*> list;
    if (value_ && value_->name() && *value_->name() == named)
        list.push_back(this);
    for (const auto& child : _children) {
        if (auto* found = child->node(named))
            list.push_back(found);
    }
    return list;
}

CatalogKeywordTreeNode& CatalogKeywordTreeNode::renumber(CatalogEntityGenerator& generator,
                                                         std::int64_t parentId) {
    // Drawn before the children are visited, since they need it as their parent identifier. If the
    // generator gives 5, 6, 7, 8, a node with the children A {B} and C becomes 5, A 6, B 7 and C
    // 8.
    const std::int64_t newId = generator.nextId();
    if (value_) {
        CatalogKeyword renumbered(newId, value_->uuid(), value_->name(), parentId, value_->searchName(),
                                  value_->isReferenced(), std::nullopt);
        setValue(std::move(renumbered));
    } else {
        value_ = CatalogKeyword(newId);
        _sourceId = -1;
    }
    for (const auto* child : childrenSortedByDescription())
        const_cast<CatalogKeywordTreeNode*>(child)->renumber(generator, newId);
    return *this;
}

std::vector<std::pair<std::string, CatalogKeywordTreeNode*>>
CatalogKeywordTreeNode::mergeChildrenEqualIgnoringCase() {
    std::vector<std::pair<std::string, CatalogKeywordTreeNode*>> merged;
    std::vector<std::shared_ptr<CatalogKeywordTreeNode>> kept;
    std::unordered_map<std::string, CatalogKeywordTreeNode*> byName;
    for (const auto& child : _children) {
        if (child->value_ && child->value_->name()) {
            // emplace() leaves an existing entry alone, so the map keeps pointing at the first
            // child of that name; "Travel" and "TRAVEL" share one key.
            auto [found, isFirst] = byName.emplace(unicodeLowercased(*child->value_->name()), child.get());
            if (!isFirst) {
                merged.emplace_back(child->value_->uuid(), found->second);
                for (const auto& grandchild : child->_children)
                    found->second->addChild(grandchild);
                child->_children.clear();
                child->_parent = nullptr;
                continue;
            }
        }
        kept.push_back(child);
    }
    // Dropped children are destroyed here unless someone else still owns them. The pointers in
    // merged stay good, as they name kept nodes only.
    _children = std::move(kept);
    // Has to follow the moves above: Travel {Rome} and travel {rome} first become Travel {Rome,
    // rome}, and only this pass makes that Travel {Rome}.
    for (const auto& child : _children) {
        auto below = child->mergeChildrenEqualIgnoringCase();
        merged.insert(merged.end(), below.begin(), below.end());
    }
    return merged;
}

std::string CatalogKeywordTreeNode::description() const {
    std::string text;
    if (!value_)
        text = "NULL";
    else
        text = value_->name() ? *value_->name() : std::string("???");
    if (!_children.empty()) {
        text += " {";
        for (std::size_t index = 0; index < _children.size(); ++index) {
            if (index > 0)
                text += ", ";
            text += _children[index]->description();
        }
        text += "}";
    }
    return text;
}

std::string CatalogKeywordTreeNode::debugDescription() const {
    if (_isSyntheticRoot)
        return "ROOT [" + std::to_string(value_ ? value_->id() : -1) + "]";
    if (!value_)
        return "NULL";
    return value_->name() ? *value_->name() : std::string("???");
}

std::string CatalogKeywordTreeNode::ownLine() const {
    if (_isSyntheticRoot)
        return "ROOT [" + std::to_string(value_ ? value_->id() : -1) + "]";
    if (value_)
        return value_->description();
    return "NULL";
}

std::vector<const CatalogKeywordTreeNode*> CatalogKeywordTreeNode::childrenSortedByDescription() const {
    std::vector<std::pair<std::string, const CatalogKeywordTreeNode*>> keyed;
    keyed.reserve(_children.size());
    // The text covers the whole subtree, so two children called Rome are ordered by what lies
    // below them. Composing it lets an accented letter sort alike whether stored as one code point
    // or two. The comparison goes by bytes, which puts "Zoo" before "apple".
    for (const auto& child : _children)
        keyed.emplace_back(canonicallyComposed(child->description()), child.get());
    // Stable, so children with equal texts keep their list order and are numbered in that order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const CatalogKeywordTreeNode*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& [text, child] : keyed)
        sorted.push_back(child);
    return sorted;
}

std::vector<std::string> CatalogKeywordTreeNode::treeLines() const {
    std::vector<std::string> lines{ownLine()};
    for (const auto* child : childrenSortedByDescription()) {
        // Each level indents the lines it gets from below once more, so a grandchild ends up with
        // eight blanks.
        for (const auto& line : child->treeLines())
            lines.push_back("    " + line);
    }
    return lines;
}

std::string CatalogKeywordTreeNode::treeText() const {
    std::string text;
    const auto lines = treeLines();
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0)
            text += "\n";
        text += lines[index];
    }
    return text;
}

} // namespace quor
