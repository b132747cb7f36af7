#pragma once

// What the take-back of a run kept of what the run made, and why: asked again (the application's
// clean-up after the writer's own), the claim answers as it did the first time, and says the same.
// Written and read under the claim's lock.

#include <filesystem>
#include <string>
#include <vector>

namespace quor {

struct KeptOutput {
    // Unproven: changed by another program during the run.
    std::vector<std::filesystem::path> changed;
    // What could not be removed: the first of it and why.
    std::string failure;
    // Folders of the run's no longer where it made them (moved or removed).
    std::vector<std::filesystem::path> moved;
    // Places of folders of the run's that hold someone else's folder now.
    std::vector<std::filesystem::path> replaced;
    // Someone else's files at the names of the run's databases' journals.
    std::vector<std::filesystem::path> sideFiles;
    // What the take-back answered: every later one answers the same.
    bool allTakenBack = true;

    void clear();
    // In the user's words ("kept: 3 files changed by another program during the run: …"), one line a
    // reason; empty when nothing was kept.
    std::vector<std::string> lines() const;
};

} // namespace quor
