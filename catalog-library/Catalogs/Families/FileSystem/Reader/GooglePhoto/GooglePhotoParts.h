#pragma once

// The parts of a takeout split into several archives. Google Photos hands a library larger than the
// archive size over as several archives ("takeout-20240102T030405Z-001.zip", "-002.zip", …), each
// holding a "Takeout" folder with the photos folder (named in the account's language) and the share
// of its album and year folders that fit, a file never cut between two. They are unpacked side by side:
// as "Takeout", "Takeout 2", "Takeout 3" (a Mac's unarchiver), or each into a folder named after its
// archive ("takeout-…-001/Takeout", "takeout-…-002/Takeout", as "extract all" does). The takeout is
// all of them: a folder of it is the same folder (by its path below the photos folder) in every part
// that holds it, an album split across parts one album, a side file in one part its photo's in another.
//
// Only the file system is asked, and only the folders beside the part: nothing here reads a file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::google_takeout_parts {

// The number of a part's "Takeout" folder named as a Mac unpacks the archives: "Takeout" 1,
// "Takeout 2" 2, …; none for any other name ("Takeout 1", "Takeout 02", "takeout").
std::optional<unsigned> takeoutFolderNumber(std::string_view name);

// A folder named after its archive, "takeout-<stamp>-<number>": the name up to its number (the
// archives of one export share it) and the number; none for any other name.
std::optional<std::pair<std::string, unsigned>> archiveFolderNumber(std::string_view name);

// One part present: its "Takeout" folder, how a report names it ("Takeout 2",
// "takeout-20240102T030405Z-002") and its number in the archives' order.
struct ArchivePart {
    std::string takeoutFolder;
    std::string name;
    unsigned number = 1;
};

struct ArchiveParts {
    // In number order; the folder asked about among them.
    std::vector<ArchivePart> present;
    // The names the missing numbers would have (a gap in the numbering: 001 and 003 here, 002 not;
    // 002 alone, 001 not), in number order.
    std::vector<std::string> missing;
};

// The parts of the takeout whose "Takeout" folder is `takeoutFolder` (absolute): the directories
// beside it (links not followed) that its layout names parts of the same takeout ("Takeout",
// "Takeout <n>" beside a "Takeout" or "Takeout <n>"; "<prefix><n>/Takeout" beside "<prefix><m>/Takeout"
// of the same prefix). A folder of any other name is a part alone.
ArchiveParts partsBeside(const std::string& takeoutFolder);

// A takeout as its parts hold it.
struct Parts {
    // The photos folder of each part that holds one (the same name as the one asked about), in number
    // order: the folders a reader reads as one tree.
    std::vector<std::string> photosFolders;
    // The parts' "Takeout" folders (parts that hold no photos folder among them), in number order.
    std::vector<ArchivePart> present;
    std::vector<std::string> missing;
};

// The takeout whose photos folder is `photosFolder` (absolute, normal): the parts beside its
// "Takeout" folder, or that folder alone when its parent is no part's "Takeout" folder by its name (a
// photos folder kept alone, one the archives were unpacked into together).
Parts partsOf(const std::string& photosFolder);

// The files an archive's browser page ("archive_browser.html") lists in its photos folder, by their
// paths below that folder, in the page's order: its listing of the Google Photos product (named so in
// any language the page is written in), each folder's files under it. Reads at most `maximumSize`
// bytes of the page (what it lists past them is not seen); nothing when it cannot be read.
std::vector<std::string> pageFiles(const std::string& page, std::size_t maximumSize);

} // namespace quor::google_takeout_parts
