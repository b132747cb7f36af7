#pragma once

// The writer of one run's state files made ahead of their history tasks: the files are created and
// written on a few lanes of their own, each a serial queue on the shared workers, while the database
// thread writes the rows of the tasks before them. A piece of work stays on its lane (the files of one
// history are written in their order); the lanes take the pieces in turn, so that the files of a
// window of histories are written side by side. A history task waits only for its own files.

#include "platform/Dispatch/Dispatch.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace quor {

class LuminarStateFileWriter {
public:
    // `lanes` serial queues (at least one); by default as many as the machine has cores, up to four:
    // creating and writing the files is mostly the kernel's work, which more lanes contend for.
    explicit LuminarStateFileWriter(std::size_t lanes = defaultLanes());
    // Waits for what is queued: nothing it writes outlives the run that asked for it.
    ~LuminarStateFileWriter();
    LuminarStateFileWriter(const LuminarStateFileWriter&) = delete;
    LuminarStateFileWriter& operator=(const LuminarStateFileWriter&) = delete;

    // Runs `work` on the next lane, after what that lane was given before.
    void async(std::function<void()> work);
    // Returns once everything queued so far has run.
    void drain();

    static std::size_t defaultLanes();

private:
    std::vector<DispatchQueue> _lanes;
    std::atomic<std::size_t> _next{0};
};

} // namespace quor
