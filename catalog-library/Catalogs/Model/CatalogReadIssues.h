#pragma once

// A reader that could not read part of its catalog and went on without it (a table its library
// version lacks, a step of its load that failed): what it could not read, for the conversion report.
// A conversion lists each as an issue of its result (catalog content, information).

#include "catalog-library/Catalogs/Model/CatalogHelper.h"

#include <string>
#include <vector>

namespace quor {

struct CatalogReadIssue {
    // What could not be read and what follows from it, in a sentence.
    std::string description;
    bool operator==(const CatalogReadIssue&) const = default;
};

class HasReadIssues : public virtual CatalogHelper {
public:
    // In the order they arose; empty when everything was read.
    virtual std::vector<CatalogReadIssue> readIssues() const = 0;
};

} // namespace quor
