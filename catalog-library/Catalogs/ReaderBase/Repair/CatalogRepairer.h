#pragma once

// Repairing a catalog: a repairer opens one catalog database for writing and applies a list of
// small, independent corrections (fixes) to it. Each application's repairer supplies its own
// context and fixes.

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class Database;

// Whatever a repairer wants every fix to see.
class RepairContext {
public:
    virtual ~RepairContext() = default;
};

// One correction.
class CatalogFix {
public:
    virtual ~CatalogFix() = default;
    // Names the fix in log messages and reports.
    virtual std::string description() const = 0;
    // Makes the fix's changes through `db`, which is inside a transaction of the repairer; throws
    // on failure (CatalogRepairError or any other error), and the fix's changes are then undone.
    virtual void apply(Database& db, const RepairContext& context) = 0;
};

// What one run did.
struct CatalogRepairReport {
    struct Failure {
        std::string fix;   // the fix's description
        std::string error; // the error's description
        bool operator==(const Failure&) const = default;
    };

    // The fixes applied and committed, in order.
    std::vector<std::string> applied;
    // The fixes that failed; none of their changes were kept.
    std::vector<Failure> failed;
    // The fixes not applied because the run stopped before or while their transaction ran.
    std::vector<std::string> notApplied;
    // The run stopped early (the catalog is held by its application, or a transaction could not be
    // begun or committed).
    bool aborted = false;
    std::optional<std::string> abortReason;

    bool succeeded() const { return !aborted && failed.empty(); }
};

class CatalogRepairer {
public:
    virtual ~CatalogRepairer() = default;
    virtual CatalogType getCatalogType() const = 0;
    virtual std::shared_ptr<const RepairContext> repairContext() = 0;
    virtual void add(std::shared_ptr<CatalogFix> fix) = 0;
    virtual CatalogRepairReport run() = 0;
};

} // namespace quor
