#pragma once

// What a walk of a folder tree passes over because a conversion that did not finish left it there:
// a folder whose stamp is not inert, every place that a marker of a folder on the way lists as
// unfinished (the folders above the walk's root included), and the copies that the list of a folder
// of the user's names as those of a run that did not finish (a merge killed halfway), wherever the
// tree lies now. The catalog
// readers refuse such a place as a catalog of its own; a reader walking a tree that holds one reads
// the rest of the tree and says what it passed over, rather than taking a half-written copy for a
// photo of the tree.
//
// Cost: the folders above the root are looked at once, when the walk starts; within the tree a folder
// is looked at further only when its listing holds a marker or a stamp (hidden names the walk meets
// anyway), and a file costs nothing unless its folder has a listed place.

#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor {

class LeftoverPlaces {
public:
    // The names of one folder that the walk passes over, each with the hidden file that lists it.
    using Names = std::unordered_map<std::string, std::size_t>;

    // `root` as the walk spells it; the markers of the folders above it (along its path as written and
    // along the one its links lead to) that list places inside it are read here.
    explicit LeftoverPlaces(const std::string& root);

    // Whether a name in a folder's listing is the marker's or the stamp's.
    static bool isMarkerName(std::string_view name);
    static bool isStampName(std::string_view name);
    static bool isCopiesListName(std::string_view name);

    // The walk enters the folder at `path` (as it spells it), open as `fd`, whose listing held the
    // marker (`hasMarker`), the stamp (`hasStamp`) or a list of copies (`hasCopies`): false when the
    // folder is itself what a conversion that did not finish left, and none of it is read; otherwise
    // the places its marker lists and the copies its list names are passed over from now on.
    bool enter(int fd, const std::string& path, bool hasMarker, bool hasStamp, bool hasCopies = false);

    // The names of the folder at `path` that are passed over; nothing when none is (most folders).
    const Names* passedOverIn(const std::string& path) const;
    // Whether the walk passes over `name` of that folder; notes it when it does.
    bool passesOver(const Names& names, const std::string& path, const std::string& name);

    // Whether the walk passes over the file a link at `linkPath` leads to, `target` (resolved): one
    // that lies in what a conversion that did not finish left; notes it when it does.
    bool passesOverLinkTarget(const std::string& linkPath, const std::string& target);

    // What was passed over, one issue per leftover, in the order met: per marker that listed places,
    // and per run whose stamps its folders hold (a killed export leaves one stamp in each folder it
    // made, thousands of them, and they are one leftover). The stamps that name no run are one issue
    // too, which names each of them (a few, then how many more) with how many folders hold one: nothing
    // ties them to one leftover.
    std::vector<CatalogReadIssue> issues() const;

private:
    std::size_t listing(const std::filesystem::path& listedBy);
    // The listing of the stamped folders of the run `run` ("" for a stamp a kill left before it named
    // its run), the stamp at `stamp` among them.
    std::size_t stampListing(const std::string& run, const std::filesystem::path& stamp);
    // Passes over the place at `relative` (normal, no "..") below the folder the walk spells `folder`.
    void add(const std::string& folder, const std::filesystem::path& relative, bool database,
             std::size_t listedBy);
    void met(std::size_t listedBy, const std::string& path);
    // The markers and stamps of the folders above `root`, seen along `along` (absolute, normal).
    void readAbove(const std::filesystem::path& along);

    std::string _root;
    bool _rootPassedOver = false;
    std::size_t _rootListedBy = 0;
    std::unordered_map<std::string, Names> _names;
    struct Listing {
        // The marker, or the first stamp of the run's folders met.
        std::filesystem::path listedBy;
        std::vector<std::string> met;
        bool stamps = false;
        std::string run;
        // Of stamps that name no run: each met, in the order met.
        std::vector<std::filesystem::path> stampsMet;
    };
    std::vector<Listing> _listings;
    // Each stamp met → the listing of its run's stamped folders.
    std::unordered_map<std::string, std::size_t> _stampListings;
};

} // namespace quor
