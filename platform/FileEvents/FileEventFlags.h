#pragma once

// The flag words of file-system events, with the values the system's event streams use. Readers
// compare whole flag words with these values (a catalog file rewritten in place arrives as
// ItemIsFile | ItemModified | ItemInodeMetaMod, 0x11400), so the values must not change.

#include <cstdint>

namespace quor {

using FSEventStreamEventFlags = std::uint32_t;
using FSEventStreamEventId = std::uint64_t;

inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagNone = 0x00000000;
// Events below this path were lost (a watch could not be added, or the queue overflowed): the
// receiver has to look at the folder tree itself.
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagMustScanSubDirs = 0x00000001;
// Set together with MustScanSubDirs: the events were dropped by us (pending list full) …
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagUserDropped = 0x00000002;
// … or by the kernel (its event queue overflowed).
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagKernelDropped = 0x00000004;
// A watched folder itself was removed or moved away.
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagRootChanged = 0x00000020;
// The file system holding a watched folder was unmounted.
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagUnmount = 0x00000080;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemCreated = 0x00000100;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemRemoved = 0x00000200;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemInodeMetaMod = 0x00000400;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemRenamed = 0x00000800;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemModified = 0x00001000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemFinderInfoMod = 0x00002000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemChangeOwner = 0x00004000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemXattrMod = 0x00008000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemIsFile = 0x00010000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemIsDir = 0x00020000;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagItemIsSymlink = 0x00040000;

// "Only events from now on": the only starting point our streams offer.
inline constexpr FSEventStreamEventId kFSEventStreamEventIdSinceNow = 0xFFFFFFFFFFFFFFFFull;

} // namespace quor
