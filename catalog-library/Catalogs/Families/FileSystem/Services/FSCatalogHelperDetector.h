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
    // it; the folder is one part's "Takeout" folder (so named, "Takeout <n>" as a Mac unpacks the
    // parts of a split archive, or holding "archive_browser.html") → takeout rooted at the first of its
    // folders, in name order, laid out as a takeout's photos folder (holdsTakeoutLayout), or, where its
    // photos folder holds no side file of its own (they lie in other parts), at the photos folder of a
    // part beside it, else not a takeout; the folder is laid out as a photos folder (under whatever
    // name) → takeout rooted at it; it is a part's photos folder whose side files lie in the parts
    // beside → takeout; it holds nothing a reader takes but one folder laid out as a photos folder (a
    // photos folder kept alone) → takeout rooted there; it holds the parts of one takeout and nothing
    // else a reader takes ("Takeout", "Takeout 2", …, or the archives' own folders
    // "takeout-<stamp>-001", …, each with its "Takeout") → takeout rooted where they are; otherwise
    // not a takeout. The root of a takeout split into parts is the photos folder of its first part
    // present, whichever part was opened, so that it is one catalog however it is reached (its reader
    // gathers the other parts). A relative path is taken from the working directory and every root is
    // absolute. The application asks this of a folder the user opens or drops, and of a folder it
    // would list as a takeout, so that what it shows as a takeout is read as one.
    static FSCatalogHelperDetection detect(const std::string& path);

    // Whether the folder is laid out as a takeout's photos folder as a whole: the two account files; or
    // no photo or video of its own, folders only (album and year folders, besides the account's
    // files; links not followed, hidden ones passed over), of which more than half of those that hold
    // anything hold regular files named as side files or an album file ("IMG_1.jpg.json",
    // "metadata.json"), one of them at least holding a JSON object of a side file's or an album file's
    // kind (the first few files so named are looked into, none larger than a side file is). One side
    // file or album file in a photographer's own tree never makes it a takeout's, nor do the
    // "<name>.json" files some other program gave a photographer's photos.
    static bool holdsTakeoutLayout(const std::string& photosFolder);
};

} // namespace quor
