#pragma once

// A child process started from an argument vector, never through a shell: what a caller passes is
// handed to the program as it is, so text from a catalog cannot change what runs.
//
// The child gets the configured standard streams (a pipe to us, /dev/null, or ours), default signal
// handling and an empty signal mask, and no other descriptor of ours (every descriptor above 2 is
// closed in it, whatever its close-on-exec flag). Signals are sent through a process descriptor where
// the kernel has them, so a reused process id is never hit.
//
// Destroying a Process whose child still runs ends the child (SIGTERM, then SIGKILL after a grace
// period) and reaps it: no orphan, no zombie. So keep the Process until the program has done its work
// (for xdg-open: waitUntilExit(), which returns once the file has been handed on).

#include "platform/Process/FileHandle.h"
#include "platform/Process/ProcessError.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace quor {

class Process {
public:
    enum class Stream { inherit, pipe, nullDevice };
    enum class TerminationReason { exit, uncaughtSignal };

    // `executable`: a path, or a bare name looked up in $PATH (see findExecutable). `arguments` come
    // after the program name (argv[0] is `executable` as given).
    Process(std::filesystem::path executable, std::vector<std::string> arguments);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Settings, read by run().
    std::filesystem::path executableURL;
    std::vector<std::string> arguments;
    std::optional<std::map<std::string, std::string>> environment; // nullopt: ours
    std::optional<std::filesystem::path> currentDirectoryURL;      // nullopt: ours
    Stream standardInput = Stream::nullDevice;
    Stream standardOutput = Stream::inherit;
    Stream standardError = Stream::inherit;

    // Starts the child. Throws ProcessError: executableNotFound, launchFailed, alreadyLaunched.
    void run();

    // Our ends of the pipes (closed handles for streams that are not pipes). Close standard input to
    // give the child end of file.
    FileHandle& standardInputHandle() { return _stdin; }
    FileHandle& standardOutputHandle() { return _stdout; }
    FileHandle& standardErrorHandle() { return _stderr; }

    pid_t processIdentifier() const { return _pid; }
    bool isRunning();

    void waitUntilExit();
    // False when the child still runs after `timeout`.
    bool waitUntilExit(std::chrono::milliseconds timeout);

    void terminate(); // SIGTERM
    void kill();      // SIGKILL
    void interrupt(); // SIGINT

    // After the child ended: its exit status, or the number of the signal that ended it. Throws
    // ProcessError (notLaunched) before run() and while it runs.
    int terminationStatus() const;
    TerminationReason terminationReason() const;

    // The absolute path of a program named `name` in $PATH (relative entries are skipped: they would
    // depend on the current folder), or nullopt.
    static std::optional<std::filesystem::path> findExecutable(std::string_view name);

    struct Result {
        int terminationStatus = 0;
        TerminationReason terminationReason = TerminationReason::exit;
        std::string standardOutput;
        std::string standardError;

        bool succeeded() const {
            return terminationReason == TerminationReason::exit && terminationStatus == 0;
        }
    };

    struct RunOptions {
        std::optional<std::string> standardInput; // written to the child, then end of file
        std::optional<std::chrono::milliseconds> timeout;
        std::size_t maximumOutputSize = 256u << 20; // standard output and error together
        std::optional<std::map<std::string, std::string>> environment;
        std::optional<std::filesystem::path> currentDirectory;
    };

    // Runs a program to its end, feeding it the given input and capturing both output streams.
    // Throws ProcessError: launch failures, timedOut and outputTooLarge (the child is killed first).
    static Result runAndCapture(std::filesystem::path executable, std::vector<std::string> arguments,
                                const RunOptions& options);
    static Result runAndCapture(std::filesystem::path executable, std::vector<std::string> arguments);

private:
    bool reapLocked(bool block);
    // time_point::max(): no deadline.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    void sendSignal(int signal);

    FileHandle _stdin;
    FileHandle _stdout;
    FileHandle _stderr;
    pid_t _pid = 0;
    int _pidfd = -1;
    mutable std::mutex _mutex; // guards the exit state and signalling against reaping
    bool _exited = false;
    int _status = 0;
};

} // namespace quor
