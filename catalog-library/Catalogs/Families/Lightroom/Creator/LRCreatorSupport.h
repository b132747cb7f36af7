#pragma once

// Small pieces the Lightroom writer's steps share: the search-index text Lightroom keeps beside an
// interned metadata value, and the order in which keyword-tree nodes are walked.
//
// "Name order" here means: texts compared in their NFC form, byte by byte in UTF-8, so that the
// same name typed on two systems sorts the same.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class CatalogKeywordTreeNode;

// Lower-cased (Unicode, root locale), white space trimmed at both ends, split at the characters
// " #_[](){},;:+=*", empty pieces dropped, pieces in name order (duplicates stay), each piece
// preceded by "/t" and the whole closed by "/t": "Summer Trip, Day 2" → "/t2/tday/tsummer/ttrip/t".
std::string searchIndexText(std::string_view value);

// Compares two texts in name order (negative, 0, positive).
int compareInNameOrder(std::string_view a, std::string_view b);

// A new list in the name order of the nodes' keywords; a node without a keyword or without a name
// sorts as "-"; equal names keep their input order.
std::vector<std::shared_ptr<CatalogKeywordTreeNode>>
sortedKeywordNodesByName(const std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& nodes);

} // namespace quor
