#pragma once

// The writer of one run's state files made ahead of their history tasks: the files are created and
// written one after another on a thread of its own, while the database thread writes the rows of the
// tasks before them. A history task waits only for its own files. One writer: writers creating files
// side by side in the one History folder contend for the folder's lock, which cost more system time
// than the run gained (measured with four of them). A thread of its own rather than a serial queue:
// the queue's blocks went to whichever worker of the pool was free whenever its backlog ran dry, and
// the kernel spent about 40 % more on creating and writing the same files handed from thread to
// thread (so from CPU to CPU) than on one thread; the run's system time fell by a quarter.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quor {

class LuminarStateFileWriter {
public:
    LuminarStateFileWriter();
    // Waits for what is queued: nothing it writes outlives the run that asked for it.
    ~LuminarStateFileWriter();
    LuminarStateFileWriter(const LuminarStateFileWriter&) = delete;
    LuminarStateFileWriter& operator=(const LuminarStateFileWriter&) = delete;

    // Runs `work` after everything queued before it. The thread starts with the first work, so that
    // a run that writes no state file starts none.
    void async(std::function<void()> work);
    // Returns once everything queued so far has run. Never called from a work.
    void drain();

private:
    void run();

    std::mutex _lock;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _queued;
    bool _working = false;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace quor
