#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"

#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "database/DatabaseError.h"

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quor::run_ending {

bool isRunEndingSystemError(int error, bool onDestination) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
        // Only a write can meet these, and every later write meets them too.
        return true;
    case ENOENT:
    case EIO:
    case ESTALE:
    case ENODEV:
    case ENXIO:
        // On the source side these belong to one file (deleted, unreadable); on the destination's they
        // mean the destination went away or its disk fails.
        return onDestination;
    default:
        return false;
    }
}

std::optional<std::string> failureText(std::exception_ptr error) {
    if (!error)
        return std::nullopt;
    if (const auto failure = errorAs<RunEndingFailure>(error))
        return std::string(failure->what());
    if (const auto file = errorAs<FileTaskError>(error)) {
        if (isRunEndingSystemError(file->systemError(), file->onDestination()))
            return std::string(file->what());
        return std::nullopt;
    }
    if (const auto database = errorAs<DatabaseError>(error)) {
        switch (database->resultCode()) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
            return std::string(database->what());
        default:
            return std::nullopt;
        }
    }
    if (const auto system = errorAs<std::filesystem::filesystem_error>(error)) {
        // The file system's own operations name their target; they only serve the destination here.
        if (isRunEndingSystemError(system->code().value(), true))
            return std::string(system->what());
    }
    return std::nullopt;
}

void throwIfRunEnding(std::exception_ptr error) {
    if (auto text = failureText(error))
        throw RunEndingFailure(std::move(*text));
}

} // namespace quor::run_ending
