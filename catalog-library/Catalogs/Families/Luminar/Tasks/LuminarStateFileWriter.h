#pragma once

// The writer of one run's state files made ahead of their history tasks: the files are created and
// written one after another on a queue of its own, while the database thread writes the rows of the
// tasks before them. A history task waits only for its own files. One queue: writers creating files
// side by side in the one History folder contend for the folder's lock, which cost more system time
// than the run gained (measured with four of them).

#include "platform/Dispatch/Dispatch.h"

#include <functional>

namespace quor {

class LuminarStateFileWriter {
public:
    LuminarStateFileWriter();
    // Waits for what is queued: nothing it writes outlives the run that asked for it.
    ~LuminarStateFileWriter();
    LuminarStateFileWriter(const LuminarStateFileWriter&) = delete;
    LuminarStateFileWriter& operator=(const LuminarStateFileWriter&) = delete;

    // Runs `work` after everything queued before it.
    void async(std::function<void()> work);
    // Returns once everything queued so far has run.
    void drain();

private:
    DispatchQueue _queue;
};

} // namespace quor
