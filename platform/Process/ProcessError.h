#pragma once

#include "core/Base/Error.h"

#include <string>

namespace quor {

class ProcessError : public Error {
public:
    enum class Code {
        executableNotFound, // no such program (or not in $PATH)
        launchFailed,       // the system refused to start it
        notLaunched,        // asked of a process that was never started
        alreadyLaunched,    // run() a second time
        ioFailed,           // reading from or writing to a pipe failed (the other end went away)
        timedOut,           // the program did not finish in time and was killed
        outputTooLarge,     // the program wrote more than allowed and was killed
    };

    ProcessError(Code code, const std::string& message) : Error(message), _code(code) {}

    Code code() const { return _code; }

private:
    Code _code;
};

} // namespace quor
