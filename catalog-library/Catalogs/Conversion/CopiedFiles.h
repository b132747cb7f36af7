#pragma once

// What became of the copies of a run's photos and videos, as each copy ran. A copy takes its name on
// the disk at the moment it is made (a name taken meanwhile gives it the next free one), so the name
// planned while the passes walked the source is only a wish: the copy task writes down here, under the
// photo's uuid, the path its copy took, the paths its companions took beside it under the same stem
// (the second file of a pair kept as one photo, a sidecar's place reserved for a later task), or that
// it failed. A writer whose rows name a copy's file reads it once the copies are made (a post-file
// task) and makes each row point at what the copy made; a photo whose copy failed gets no row at the
// planned name. The writer base ends a run that made none of the copies it tried, and wrote no photo as
// a reference, as failed.
//
// Safe to use from several threads.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace quor {

class CopiedFiles {
public:
    struct Outcome {
        // The copy, when it was made.
        std::optional<std::string> path;
        // The companions it reserved or made beside it under its stem: a kept pair's second file, the
        // place of a sidecar (an empty file of the run's, which the sidecar's task fills).
        std::optional<std::string> pairedPath;
        std::optional<std::string> sidecarPath;

        bool made() const { return path.has_value(); }
    };

    // The copy of the photo `uuid` was made (replacing a failure written down before), or failed.
    void made(const std::string& uuid, Outcome outcome);
    void failed(const std::string& uuid);
    // Nothing for a photo no copy was tried for (yet).
    std::optional<Outcome> outcome(const std::string& uuid) const;

    std::size_t madeCount() const;
    std::size_t failedCount() const;

private:
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Outcome> _outcomes;
    std::unordered_set<std::string> _failedUuids;
    std::size_t _made = 0;
    std::size_t _failed = 0;
};

namespace copied_files {

// The report's one row of a photo or video whose copy could not be made and that the destination keeps
// as a reference to its file where the source keeps it, in every writer: "Not copied: the copy could
// not be made; kept as a reference to <path>".
std::string keptAsReferenceText(const std::string& path);

} // namespace copied_files

} // namespace quor
