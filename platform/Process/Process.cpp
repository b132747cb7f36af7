#include "platform/Process/Process.h"

#include "platform/Process/SigpipeBlocker.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quor {

namespace {

using Clock = std::chrono::steady_clock;
using Code = ProcessError::Code;

// The process-descriptor calls, through syscall() so that neither the C library's nor the kernel's
// headers need to know them; without kernel support they fail and we fall back to the process id.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

int signalProcessDescriptor(int pidfd, int signal) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
#else
    (void)pidfd;
    (void)signal;
    errno = ENOSYS;
    return -1;
#endif
}

// A pipe whose ends are above the standard descriptors (so the child's dup2 always moves them) and
// closed on exec.
void makePipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw ProcessError(Code::launchFailed, std::string("cannot make a pipe: ") + std::strerror(errno));
    for (int i = 0; i < 2; ++i) {
        if (fds[i] > 2)
            continue;
        const int moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
        ::close(fds[i]);
        fds[i] = moved;
    }
    if (fds[0] < 0 || fds[1] < 0) {
        const int error = errno;
        if (fds[0] >= 0)
            ::close(fds[0]);
        if (fds[1] >= 0)
            ::close(fds[1]);
        throw ProcessError(Code::launchFailed, std::string("cannot make a pipe: ") + std::strerror(error));
    }
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    std::vector<int> childEnds;

    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        closeChildEnds();
    }
    void closeChildEnds() {
        for (int fd : childEnds)
            ::close(fd);
        childEnds.clear();
    }
};

// Sets one standard stream of the child; returns our end of its pipe (or -1).
int setUpStream(SpawnSetup& setup, Process::Stream stream, int target) {
    switch (stream) {
    case Process::Stream::inherit:
        return -1;
    case Process::Stream::nullDevice:
        posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null",
                                         target == 0 ? O_RDONLY : O_WRONLY, 0);
        return -1;
    case Process::Stream::pipe: {
        int fds[2];
        makePipe(fds);
        const int childEnd = target == 0 ? fds[0] : fds[1];
        const int ourEnd = target == 0 ? fds[1] : fds[0];
        setup.childEnds.push_back(childEnd);
        posix_spawn_file_actions_adddup2(&setup.actions, childEnd, target);
        return ourEnd;
    }
    }
    return -1;
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

Process::Process(std::filesystem::path executable, std::vector<std::string> arguments)
    : executableURL(std::move(executable)), arguments(std::move(arguments)) {}

Process::~Process() {
    if (_pid <= 0)
        return;
    if (!_exited) {
        _stdin.close();
        terminate();
        if (!waitUntilExit(std::chrono::seconds(2))) {
            kill();
            waitUntilExit();
        }
    }
    if (_pidfd >= 0)
        ::close(_pidfd);
}

std::optional<std::filesystem::path> Process::findExecutable(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string_view directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        const std::string_view directory = directories.substr(start, end - start);
        if (!directory.empty() && directory.front() == '/') {
            const std::filesystem::path candidate = std::filesystem::path(directory) / name;
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

void Process::run() {
    if (_pid > 0)
        throw ProcessError(Code::alreadyLaunched, "the process was already started");

    std::filesystem::path program = executableURL;
    if (!program.string().empty() && program.string().find('/') == std::string::npos) {
        auto found = findExecutable(program.string());
        if (!found)
            throw ProcessError(Code::executableNotFound, "program not found in PATH: " + program.string());
        program = *found;
    }

    SpawnSetup setup;
    FileHandle ourStdin(setUpStream(setup, standardInput, 0));
    FileHandle ourStdout(setUpStream(setup, standardOutput, 1));
    FileHandle ourStderr(setUpStream(setup, standardError, 2));
    if (currentDirectoryURL)
        posix_spawn_file_actions_addchdir_np(&setup.actions, currentDirectoryURL->c_str());
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(arguments.size() + 1);
    argumentTexts.push_back(executableURL.string());
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    if (environment) {
        for (const auto& [key, value] : *environment)
            environmentTexts.push_back(key + "=" + value);
        for (auto& text : environmentTexts)
            envp.push_back(text.data());
        envp.push_back(nullptr);
    }

    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                     environment ? envp.data() : environ);
    if (result != 0) {
        const Code code =
            (result == ENOENT || result == ENOTDIR) ? Code::executableNotFound : Code::launchFailed;
        throw ProcessError(code, "cannot start " + program.string() + ": " + std::strerror(result));
    }
    setup.closeChildEnds();

    _pid = pid;
    _pidfd = openProcessDescriptor(pid);
    _stdin = std::move(ourStdin);
    _stdout = std::move(ourStdout);
    _stderr = std::move(ourStderr);
}

bool Process::reapLocked(bool block) {
    if (_exited)
        return true;
    int status = 0;
    for (;;) {
        const pid_t reaped = ::waitpid(_pid, &status, block ? 0 : WNOHANG);
        if (reaped == _pid) {
            _status = status;
            _exited = true;
            return true;
        }
        if (reaped == 0)
            return false;
        if (errno == EINTR)
            continue;
        // ECHILD: the child was reaped behind our back (SIGCHLD ignored); its status is lost.
        _status = 0xff00; // reads as exit status 255
        _exited = true;
        return true;
    }
}

bool Process::waitUntil(Clock::time_point deadline) {
    if (_pid <= 0)
        throw ProcessError(Code::notLaunched, "the process was not started");
    const bool bounded = deadline != Clock::time_point::max();
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        {
            std::lock_guard lock(_mutex);
            if (reapLocked(false))
                return true;
        }
        const auto now = Clock::now();
        if (bounded && now >= deadline)
            return false;
        const auto left = bounded ? std::chrono::ceil<std::chrono::milliseconds>(deadline - now)
                                  : std::chrono::milliseconds(-1);
        if (_pidfd >= 0) {
            // Readable once the child has ended.
            pollfd pfd{_pidfd, POLLIN, 0};
            ::poll(&pfd, 1, static_cast<int>(std::clamp<long long>(left.count(), -1, 1'000'000'000)));
        } else {
            std::this_thread::sleep_for(bounded ? std::min(pause, left) : pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
}

void Process::waitUntilExit() {
    waitUntil(Clock::time_point::max());
}

bool Process::waitUntilExit(std::chrono::milliseconds timeout) {
    return waitUntil(Clock::now() + timeout);
}

bool Process::isRunning() {
    if (_pid <= 0)
        return false;
    std::lock_guard lock(_mutex);
    return !reapLocked(false);
}

void Process::sendSignal(int signal) {
    if (_pid <= 0)
        throw ProcessError(Code::notLaunched, "the process was not started");
    // Under the lock the child is not reaped yet, so its id cannot have been given to another process.
    std::lock_guard lock(_mutex);
    if (_exited)
        return;
    if (_pidfd >= 0 && signalProcessDescriptor(_pidfd, signal) == 0)
        return;
    ::kill(_pid, signal);
}

void Process::terminate() {
    sendSignal(SIGTERM);
}
void Process::kill() {
    sendSignal(SIGKILL);
}
void Process::interrupt() {
    sendSignal(SIGINT);
}

int Process::terminationStatus() const {
    std::lock_guard lock(_mutex);
    if (!_exited)
        throw ProcessError(Code::notLaunched, "the process has not ended");
    return WIFSIGNALED(_status) ? WTERMSIG(_status) : WEXITSTATUS(_status);
}

Process::TerminationReason Process::terminationReason() const {
    std::lock_guard lock(_mutex);
    if (!_exited)
        throw ProcessError(Code::notLaunched, "the process has not ended");
    return WIFSIGNALED(_status) ? TerminationReason::uncaughtSignal : TerminationReason::exit;
}

Process::Result Process::runAndCapture(std::filesystem::path executable, std::vector<std::string> arguments) {
    return runAndCapture(std::move(executable), std::move(arguments), RunOptions{});
}

Process::Result Process::runAndCapture(std::filesystem::path executable, std::vector<std::string> arguments,
                                       const RunOptions& options) {
    Process process(std::move(executable), std::move(arguments));
    process.environment = options.environment;
    process.currentDirectoryURL = options.currentDirectory;
    process.standardInput = options.standardInput ? Stream::pipe : Stream::nullDevice;
    process.standardOutput = Stream::pipe;
    process.standardError = Stream::pipe;
    process.run();

    // time_point::max() stands for "no deadline".
    const bool bounded = options.timeout.has_value();
    const Clock::time_point deadline = bounded ? Clock::now() + *options.timeout : Clock::time_point::max();
    auto fail = [&](Code code, const std::string& message) {
        process.kill();
        process.waitUntilExit();
        throw ProcessError(code, message);
    };

    // Input and both outputs in one loop: a child that writes much before it has read all its input
    // would otherwise block us both.
    std::string_view input =
        options.standardInput ? std::string_view(*options.standardInput) : std::string_view();
    if (process._stdin.isOpen()) {
        setNonBlocking(process._stdin.fileDescriptor());
        if (input.empty())
            process._stdin.close();
    }
    setNonBlocking(process._stdout.fileDescriptor());
    setNonBlocking(process._stderr.fileDescriptor());

    Result result;
    SigpipeBlocker blocker;
    std::string buffer(65536, '\0');
    while (process._stdout.isOpen() || process._stderr.isOpen() || process._stdin.isOpen()) {
        pollfd fds[3];
        FileHandle* handles[3];
        std::string* sinks[3];
        nfds_t count = 0;
        if (process._stdin.isOpen()) {
            fds[count] = {process._stdin.fileDescriptor(), POLLOUT, 0};
            handles[count] = &process._stdin;
            sinks[count++] = nullptr;
        }
        if (process._stdout.isOpen()) {
            fds[count] = {process._stdout.fileDescriptor(), POLLIN, 0};
            handles[count] = &process._stdout;
            sinks[count++] = &result.standardOutput;
        }
        if (process._stderr.isOpen()) {
            fds[count] = {process._stderr.fileDescriptor(), POLLIN, 0};
            handles[count] = &process._stderr;
            sinks[count++] = &result.standardError;
        }
        int timeout = -1;
        if (bounded) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                fail(Code::timedOut, "the program did not finish in time: " + process.executableURL.string());
            timeout = static_cast<int>(std::min<long long>(left, 1'000'000'000));
        }
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            fail(Code::ioFailed, std::string("poll: ") + std::strerror(errno));
        if (ready <= 0)
            continue;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (sinks[i] == nullptr) {
                const ssize_t written =
                    ::write(fds[i].fd, input.data(), std::min<std::size_t>(input.size(), 65536));
                if (written > 0)
                    input.remove_prefix(static_cast<std::size_t>(written));
                if (written < 0 && errno == EPIPE)
                    blocker.noteBrokenPipe();
                // A child that stops reading simply gets no more input.
                if (input.empty() || (written < 0 && errno != EAGAIN && errno != EINTR))
                    handles[i]->close();
                continue;
            }
            const ssize_t read = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (read > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(read));
                if (result.standardOutput.size() + result.standardError.size() > options.maximumOutputSize)
                    fail(Code::outputTooLarge,
                         "the program wrote more than allowed: " + process.executableURL.string());
            } else if (read == 0 || (errno != EAGAIN && errno != EINTR)) {
                handles[i]->close();
            }
        }
    }

    if (bounded) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (!process.waitUntilExit(std::max(left, std::chrono::milliseconds(0))))
            fail(Code::timedOut, "the program did not finish in time: " + process.executableURL.string());
    } else {
        process.waitUntilExit();
    }
    result.terminationStatus = process.terminationStatus();
    result.terminationReason = process.terminationReason();
    return result;
}

} // namespace quor
