#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quor {

// One file-system event as a PathEventWatcher hands it on: the path, the flag word exactly as the
// event stream gave it (see platform/FileEvents/FileEventFlags.h; interpreting it is the receiver's
// business) and the event's id.
struct FileEvent {
    FileEvent(std::optional<std::string> eventPath, std::uint32_t eventFlag, std::uint64_t eventId)
        : eventPath(std::move(eventPath)), eventFlag(eventFlag), eventId(eventId) {}

    std::optional<std::string> eventPath;
    std::optional<std::uint32_t> eventFlag;
    std::optional<std::uint64_t> eventId;

    bool operator==(const FileEvent&) const = default;
};

} // namespace quor
