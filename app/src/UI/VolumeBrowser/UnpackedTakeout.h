#pragma once

// An unpacked Google Photos takeout as a person finds it on a disk: the archive's "Takeout" folder
// with its photos folder inside (named in the account's language), often within a download folder of
// its own; a takeout split into several archives is several of them, side by side as "Takeout",
// "Takeout 2", … or each in its archive's folder, and is one takeout, listed and opened as its first
// part. The takeout reader decides what it can open, and these helpers ask it: a folder the browser
// shows, opens or lists as a takeout is one the catalog library reads as a takeout, never as plain
// files, and a folder it reads as plain files is never shown as a takeout, whatever its name.

#include <filesystem>
#include <optional>

namespace quor {

// Whether `folder` is a "Takeout" folder (or "Takeout 2", … of a split export) that the takeout reader
// reads as a takeout (the deep scan's test: a folder of another name is not looked into).
bool isUnpackedTakeoutFolder(const std::filesystem::path& folder);

// Whether `folder` is the folder the browser lists for the takeout read from it: a split takeout's
// first part, not the later ones, which the same row reads.
bool isListedTakeoutFolder(const std::filesystem::path& folder);

// Whether `folder` itself is a takeout the takeout reader recognises (the open panel opens such a
// folder when it is entered).
bool isTakeoutFolder(const std::filesystem::path& folder);

// The folder the browser lists for the takeout read from `root`: the unpacked "Takeout" folder (or
// "Takeout 2", …) whose photos folder `root` is, when the takeout reader reads that folder from
// `root`, else `root` itself. A takeout handed to the conversion screen is named so however it was reached
// (its row, the open panel, a drop), so that what the screen and its runs record of it is found under the row
// that shows it.
std::filesystem::path takeoutAsListed(const std::filesystem::path& root);

// The folder to open for a folder a person chose: the takeout within it ("<folder>/Takeout") or the
// folder itself, whichever the takeout reader recognises first; nothing when neither is a takeout.
std::optional<std::filesystem::path> takeoutFolderToOpen(const std::filesystem::path& folder);

} // namespace quor
