#pragma once

// Reading one edit-state file whole, refusing what is not a plain file of a state's size.

#include "core/Base/Date.h"
#include "core/Base/Logger.h"

#include <cstddef>
#include <optional>
#include <string>

namespace quor {

struct LuminarStateFile {
    std::string bytes;
    // The file's birth time; the time of reading where the file system keeps none.
    Date creationDate;
};

// The file at `path`, opened without following a final symbolic link and without blocking: nothing,
// silently, when no file is there; nothing, after the one line "Failed to open the Luminar state
// info at: <path>." at `level` under `operation`, when it is not a regular file (a directory, a FIFO,
// a device, a link), is larger than `maxSize` or cannot be read whole.
std::optional<LuminarStateFile> readLuminarStateFile(const std::string& path, std::size_t maxSize,
                                                     LogLevel level, const char* operation);

// The state identifier a file name gives: the last path component without its last extension
// ("History/0A1B.state" gives "0A1B", "x.y.state" "x.y", "0F3A" "0F3A").
std::string luminarStateIdFromPath(const std::string& path);

} // namespace quor
