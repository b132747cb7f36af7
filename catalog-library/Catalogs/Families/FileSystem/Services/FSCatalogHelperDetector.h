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
    // and an "archive_browser.html" file → takeout rooted at that directory; is itself named "Google
    // Photos" → a takeout (no root) when it has any entry; holds a "Takeout" directory that is a
    // takeout by the first two rules (the folder an archive was unpacked into) → takeout rooted where
    // that one is; otherwise not a takeout. A relative path is taken from the working directory and
    // every root is absolute. The application asks this of a folder the user opens or drops.
    static FSCatalogHelperDetection detect(const std::string& path);
};

} // namespace quor
