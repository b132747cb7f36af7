#pragma once

// Writing into a pipe whose reader has gone raises SIGPIPE, which ends the whole process by
// default. While one of these lives, SIGPIPE is blocked on the calling thread; a SIGPIPE raised
// meanwhile by our own write is taken off again before the old mask returns, so the write just
// fails with EPIPE and nothing else in the process is affected.

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>

namespace quor {

class SigpipeBlocker {
public:
    SigpipeBlocker() {
        sigemptyset(&_pipe);
        sigaddset(&_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &_pipe, &_previous);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        _wasPending = sigismember(&pending, SIGPIPE) == 1;
    }

    ~SigpipeBlocker() {
        if (_raised && !_wasPending) {
            const timespec zero{0, 0};
            while (sigtimedwait(&_pipe, nullptr, &zero) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &_previous, nullptr);
    }

    SigpipeBlocker(const SigpipeBlocker&) = delete;
    SigpipeBlocker& operator=(const SigpipeBlocker&) = delete;

    // Call after a write failed with EPIPE.
    void noteBrokenPipe() { _raised = true; }

private:
    sigset_t _pipe;
    sigset_t _previous;
    bool _wasPending = false;
    bool _raised = false;
};

} // namespace quor
