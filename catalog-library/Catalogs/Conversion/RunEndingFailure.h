#pragma once

// The one rule every writer follows about failures: an error that every following write into the
// destination would meet as well (no space left, a read-only file system, the destination gone, the
// catalog database full or failing to read or write its own file) ends the run at once as failed,
// with that error's own text first in the report; a database's full disk (SQLITE_FULL, or a failure
// of the disk whose system error says so: a checkpoint's, a log's) is said in the run's words, naming
// the database, never SQLite's with the statement that met it. Any other failure belongs to one object and
// stays an issue of the report while the run goes on.
//
// A failure that ends the run also says what the screen tells the photographer of it: whether the
// destination's disk was full, and what the run was writing then (the copy of a photo, named as the
// photographer knows it), rather than the system's words for the file it read.

#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "core/Base/Error.h"

#include <exception>
#include <optional>
#include <string>

namespace quor {

class DatabaseError;

// What a phase runner throws when a task met a run-ending failure; what() is that failure's own text.
class RunEndingFailure : public Error {
public:
    explicit RunEndingFailure(std::string text, bool diskFull = false,
                              std::optional<TaskSubject> writing = std::nullopt)
        : Error(std::move(text)), _diskFull(diskFull), _writing(std::move(writing)) {}

    // The destination's disk had no room left (no space, a quota reached, a database that could not
    // grow).
    bool diskFull() const { return _diskFull; }
    // What the run was writing when it met the failure, when the run knows it.
    const std::optional<TaskSubject>& writing() const { return _writing; }

private:
    bool _diskFull = false;
    std::optional<TaskSubject> _writing;
};

namespace run_ending {

// Whether the system's errno, met while writing the destination, fails every later write too.
bool isRunEndingSystemError(int error, bool onDestination);
// The failure that ends the run (a RunEndingFailure as it is; a file task's or the file system's
// run-ending errno, a database's full, read-only, unopenable or I/O failure, made into one with
// `writing`, what the run was writing then); nothing for any other.
std::optional<RunEndingFailure> failureOf(std::exception_ptr error,
                                          std::optional<TaskSubject> writing = std::nullopt);
// Whether `error` is a database's failure for want of room on its disk: SQLITE_FULL, or a failure of the
// disk whose system error says there is no room (a checkpoint's or a journal's, on any disk).
bool isDatabaseFullDisk(const DatabaseError& error);
// The text of the failure that ends the run; nothing for any other.
std::optional<std::string> failureText(std::exception_ptr error);
// Throws the RunEndingFailure of `error` when it ends the run; returns otherwise.
void throwIfRunEnding(std::exception_ptr error, std::optional<TaskSubject> writing = std::nullopt);

} // namespace run_ending
} // namespace quor
