#pragma once

// The read most questions of a database reader make: the rows of one statement, in one read of the
// reader's pool, the answer built from the rows handed over even when the read fails part-way.

#include "database/Database.h"
#include "database/DatabasePool.h"

#include <exception>
#include <memory>
#include <string_view>

namespace quor::pool_reads {

// Hands each row of the statement to `perRow` (which may answer false to stop), in one read of
// `pool`; false without a pool. When the read fails, `failed` runs inside the handler, where
// std::current_exception() is the failure, and the answer is false.
template <class PerRow, class Failed>
bool forEachRow(const std::shared_ptr<DatabasePool>& pool, std::string_view sql,
                const StatementArguments& arguments, PerRow&& perRow, Failed&& failed) {
    if (!pool)
        return false;
    try {
        pool->read([&](Database& db) { db.forEachRow(sql, arguments, perRow); });
    } catch (const std::exception&) {
        failed();
        return false;
    }
    return true;
}

// The same where a failed read needs nothing more than what it handed over.
template <class PerRow>
bool forEachRow(const std::shared_ptr<DatabasePool>& pool, std::string_view sql,
                const StatementArguments& arguments, PerRow&& perRow) {
    return forEachRow(pool, sql, arguments, perRow, [] {});
}

} // namespace quor::pool_reads
