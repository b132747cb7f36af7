#pragma once

// What marks a writer's output as unfinished: a file in the folder holding the catalog, written before
// the run makes anything there and removed only when the run ended well. A run that failed, was
// cancelled or was killed leaves it (a discard that could not remove everything, a kill that left the
// template at the catalog's name), so that nothing it leaves is taken for a finished catalog: the
// readers' factory and the catalog browser refuse what lies in a marked folder, and the next run into
// the same folder clears what the marker lists, which is that run's own, before it starts.
//
// The marker is a UTF-8 text file: one line per absolute path the run made or was about to make, in
// the order it made them. A later run takes back only those of them that it would make itself at the
// same places (which would otherwise refuse it), never anything else the marker may name.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quor::unfinished_output {

inline constexpr std::string_view markerName = ".brontavel-unfinished";

// The marker of `folder` (whether or not it is there).
std::filesystem::path markerIn(const std::filesystem::path& folder);

// The marked folder that `path` lies in or is (itself or any folder above it); nothing when none is
// marked.
std::optional<std::filesystem::path> markedFolderOf(const std::filesystem::path& path);

// The paths the marker of `folder` lists; a line that is no absolute, normal path is left out.
std::vector<std::filesystem::path> listedPaths(const std::filesystem::path& folder);

} // namespace quor::unfinished_output
