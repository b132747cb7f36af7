#pragma once

// What the finished page says first: how much the run wrote, then what it lost. The page adds where
// it wrote (the run's folder, as a link) after `written`.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"

#include <string>
#include <vector>

namespace quor {

struct FinishedSummary {
    // "4 photos, 6 versions, 1 video and 2 albums written".
    std::string written;
    // One line per kind that lost some of its items ("2 of 6 photos not written"), the files kept as
    // references to where the source has them, then the number of issues recorded; empty when nothing
    // was lost.
    std::vector<std::string> losses;
};

FinishedSummary composeFinishedSummary(const CatalogCreatorResult& result);

// "a", "a and b", "a, b and c".
std::string joinedList(const std::vector<std::string>& parts);

} // namespace quor
