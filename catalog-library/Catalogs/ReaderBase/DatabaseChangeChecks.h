#pragma once

// The steps of change detection that the readers over one catalog database take alike: the change
// counters their fingerprints carry, opening the database for the questions, and comparing the
// catalog's fingerprint with the one the caller kept before asking the database anything.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperChangeComparable.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "core/Base/Error.h"

#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quor::database_change_checks {

// Sets on `fingerprint` the counters of the first row of `sql`, in its columns `names`
// (summary_signature::countersOf). A read that fails leaves the fingerprint without counters and is
// logged; without a pool it has none either.
inline void setCountersRead(CatalogQuickFingerprint& fingerprint, const std::shared_ptr<DatabasePool>& pool,
                            std::string_view sql, std::span<const std::string_view> names) {
    std::optional<CatalogQuickFingerprint::Counters> counters;
    pool_reads::forEachRow(
        pool, sql, {},
        [&](const Row& row) {
            counters = summary_signature::countersOf(row, names);
            return false;
        },
        [&] {
            counters.reset();
            QUOR_CATALOG_LOG(LogLevel::severe, "fingerPrint()",
                             "Failed to extract the change counts because of an error:{}",
                             describe(std::current_exception()));
        });
    fingerprint.setCounters(std::move(counters));
}

// loadForChangeDetection(): nothing while the database is open, else the reader's failable load
// (`load` answers whether it loaded), whose failure is failedToLoadTheCatalog.
template <class Load>
void loadUnlessOpen(bool databaseIsOpen, Load&& load) {
    if (databaseIsOpen)
        return;
    if (!std::forward<Load>(load)())
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToLoadTheCatalog);
}

// needsSync()'s first question: whether the fingerprint taken now (`current`; none fails with
// failedToComputeFingerprint) differs from the caller's. A difference is the reader's to log
// (`logDifference(current, with)`, in its own words); an equal fingerprint is logged here. Without
// a fingerprint from the caller the answer is false, and the reader asks its database.
template <class LogDifference>
bool fingerprintDiffers(const FingerprintRef& current, const FingerprintRef& with,
                        LogDifference&& logDifference) {
    if (!current)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    if (!with)
        return false;
    if (!(*with == *current)) {
        std::forward<LogDifference>(logDifference)(*current, *with);
        return true;
    }
    QUOR_CATALOG_LOG(LogLevel::debug, "needsSync(since:with:)", " > Fingerprint is the same");
    return false;
}

} // namespace quor::database_change_checks
