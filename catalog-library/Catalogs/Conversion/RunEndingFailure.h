#pragma once

// The one rule every writer follows about failures: an error that every following write into the
// destination would meet as well (no space left, a read-only file system, the destination gone, the
// catalog database full or failing to read or write its own file) ends the run at once as failed,
// with that error's own text first in the report. Any other failure belongs to one object and stays
// an issue of the report while the run goes on.

#include "core/Base/Error.h"

#include <exception>
#include <optional>
#include <string>

namespace quor {

// What a phase runner throws when a task met a run-ending failure; what() is that failure's own text.
class RunEndingFailure : public Error {
public:
    explicit RunEndingFailure(std::string text) : Error(std::move(text)) {}
};

namespace run_ending {

// Whether the system's errno, met while writing the destination, fails every later write too.
bool isRunEndingSystemError(int error, bool onDestination);
// The text of a failure that ends the run (a RunEndingFailure, a file task's or the file system's
// run-ending errno, a database's full, read-only, unopenable or I/O failure); nothing for any other.
std::optional<std::string> failureText(std::exception_ptr error);
// Throws RunEndingFailure when `error` ends the run; returns otherwise.
void throwIfRunEnding(std::exception_ptr error);

} // namespace run_ending
} // namespace quor
