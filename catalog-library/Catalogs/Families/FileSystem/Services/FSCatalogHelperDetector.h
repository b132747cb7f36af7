#pragma once

// Tells a Google Photos takeout from a plain folder tree, and for a takeout which folder its reader
// starts from. A takeout is known by what it holds, never by the names of its folders, which are the
// account's language ("Google Photos", "Google Fotos"; "Photos from 2019", "Fotos von 2019"): a
// folder named like a takeout's that holds none of a takeout's files is a plain folder, every photo of
// it read. Answers from the file system alone; never fails (every problem answers "not a takeout").

#include <optional>
#include <string>

namespace quor {

struct FSCatalogHelperDetection {
    bool isTakeout = false;
    std::optional<std::string> root; // where the takeout reader starts, when the detector can tell
};

class FSCatalogHelperDetector {
public:
    // Cases, in this order: not an existing directory → not a takeout; the folder holds the two
    // account files ("print-subscriptions.json", "shared_album_comments.json") → takeout rooted at
    // it; the folder is the archive's
    // "Takeout" folder (so named, or holding "archive_browser.html") → takeout rooted at the first of
    // its folders, in name order, that holds a takeout's content (holdsTakeoutContent: a takeout kept
    // without its browser page, one part of a split archive, an account in any language), else not a
    // takeout; the folder holds a takeout's content (it is the photos folder, under whatever name) →
    // takeout rooted at it; it holds nothing a reader takes but one folder, which holds a takeout's
    // content (a photos folder kept alone) → takeout rooted there; it holds a "Takeout" folder that is
    // a takeout (the folder an archive, or one part of it, was unpacked into) → takeout rooted where
    // that one is; otherwise not a takeout. A relative path is
    // taken from the working directory and every root is absolute. The application asks this of a
    // folder the user opens or drops, and of a folder it would list as a takeout, so that what it
    // shows as a takeout is read as one.
    static FSCatalogHelperDetection detect(const std::string& path);

    // Whether a takeout's photos folder could be this one by what it holds: the two account files, or
    // a direct sub-folder (a directory, links not followed, hidden ones passed over) holding a side
    // file or an album file: a regular file named as one ("IMG_1.jpg.json", "metadata.json") that holds
    // a JSON object of a side file's or an album file's kind (of each folder, the first few files so
    // named are looked into). Stops at the first one found.
    static bool holdsTakeoutContent(const std::string& photosFolder);
};

} // namespace quor
