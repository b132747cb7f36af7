#pragma once

// Tells a Google Photos takeout from a plain folder tree, and for a takeout which folder its reader
// starts from. Answers from the file system alone; never fails (every problem answers "not a takeout").

#include <optional>
#include <string>

namespace quor {

struct FSCatalogHelperDetection {
    bool isTakeout = false;
    std::optional<std::string> root; // where the takeout reader starts, when the detector can tell
};

class FSCatalogHelperDetector {
public:
    // Cases, in this order: not an existing directory → not a takeout; holds "print-subscriptions.json"
    // and "shared_album_comments.json" → takeout rooted at the path; holds a "Google Photos" directory
    // and an "archive_browser.html" file → takeout rooted at that directory; is itself named "Takeout"
    // and holds a "Google Photos" directory with a takeout's content (holdsTakeoutContent) → takeout
    // rooted at that directory (a takeout kept without its browser page, or one part of a split
    // archive, whose later parts have none); is itself named "Google Photos" → a takeout (no root)
    // when it has any entry; holds a "Takeout" directory that is a takeout by the rules that name a
    // root (the folder an archive, or one part of it, was unpacked into) → takeout rooted where that
    // one is; otherwise not a takeout. A relative path is taken from the working directory and every
    // root is absolute. The application asks this of a folder the user opens or drops, and of a
    // folder it would list as a takeout, so that what it shows as a takeout is read as one.
    static FSCatalogHelperDetection detect(const std::string& path);

    // Whether a takeout's photos folder could be this one by what it holds: the two account files, or
    // a direct sub-folder (a directory, links not followed, hidden ones passed over) holding a side
    // file or an album file (a regular file whose name ends in ".json"). Stops at the first one found.
    static bool holdsTakeoutContent(const std::string& photosFolder);
};

} // namespace quor
