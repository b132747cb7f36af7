#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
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

namespace {

bool isFullDisk(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// A database's full disk in the run's own words, naming the database where it is known (never SQLite's
// "database or disk is full" with the statement that met it).
std::string fullDatabaseText(const DatabaseError& error) {
    const std::string why = destination_files::reasonOf(error.systemError() == EDQUOT ? EDQUOT : ENOSPC);
    if (!error.database().empty())
        return claim_texts::cannotWrite(error.database(), why).what();
    return claim_texts::cannotWrite("The catalog", why).what();
}

} // namespace

bool isDatabaseFullDisk(const DatabaseError& error) {
    if (error.resultCode() == SQLITE_FULL)
        return true;
    const bool ofTheDisk = error.resultCode() == SQLITE_IOERR || error.resultCode() == SQLITE_CANTOPEN;
    return ofTheDisk && isFullDisk(error.systemError());
}

std::optional<RunEndingFailure> failureOf(std::exception_ptr error, std::optional<TaskSubject> writing) {
    if (!error)
        return std::nullopt;
    if (const auto failure = errorAs<RunEndingFailure>(error)) {
        // A task that ended the run itself does not say what it was writing; its runner does.
        if (!failure->writing() && writing)
            return RunEndingFailure(failure->what(), failure->diskFull(), std::move(writing));
        return *failure;
    }
    if (const auto file = errorAs<FileTaskError>(error)) {
        if (isRunEndingSystemError(file->systemError(), file->onDestination()))
            return RunEndingFailure(file->what(), isFullDisk(file->systemError()), std::move(writing));
        return std::nullopt;
    }
    if (const auto database = errorAs<DatabaseError>(error)) {
        if (isDatabaseFullDisk(*database))
            return RunEndingFailure(fullDatabaseText(*database), true, std::move(writing));
        switch (database->resultCode()) {
        case SQLITE_FULL:
            return RunEndingFailure(database->what(), true, std::move(writing));
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
            return RunEndingFailure(database->what(), false, std::move(writing));
        default:
            return std::nullopt;
        }
    }
    if (const auto system = errorAs<std::filesystem::filesystem_error>(error)) {
        // The file system's own operations name their target; they only serve the destination here.
        if (isRunEndingSystemError(system->code().value(), true))
            return RunEndingFailure(system->what(), isFullDisk(system->code().value()), std::move(writing));
    }
    return std::nullopt;
}

std::optional<std::string> failureText(std::exception_ptr error) {
    if (auto failure = failureOf(std::move(error)))
        return std::string(failure->what());
    return std::nullopt;
}

void throwIfRunEnding(std::exception_ptr error, std::optional<TaskSubject> writing) {
    if (auto failure = failureOf(std::move(error), std::move(writing)))
        throw std::move(*failure);
}

} // namespace quor::run_ending
