/*
 * Reads a Google Photos takeout, which may be split over several part folders, into photo, video,
 * album and keyword records. Load walks the parts as one tree and hands each folder to
 * processDirectory, which separates media from JSON side files, matches them by name and then by
 * title, and adds each media file as a new master and version or folds it into one already read
 * with the same bytes. Issues gather during the walk and are put in order at the end of Load. The
 * query methods answer from the maps that Load filled. Masters, versions and keywords are linked
 * by position in those maps, so entries must keep their places.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/LeftoverPlaces.h"
#include "core/Base/FileDescriptor.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

using GooglePhotoModels::PhotoMetadata;

// Stands between the media name and ".json", as in "IMG.jpg.supplemental-metadata.json";
// namedSideFile also tries each shorter cut of it.
constexpr std::string_view kSupplementalSuffix = ".supplemental-metadata";
constexpr std::string_view kSideFileExtension = ".json";

// Cuts at the last slash: "a/b.json" gives "a". A path without a slash and one directly under the
// root, "/b.json", both give an empty text.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The first copy counter "(n)" in the name (n a decimal number without leading zero): its position and
// length.
std::optional<std::pair<std::size_t, std::size_t>> counterIn(const std::string& name) {
    // Parentheses that hold no counter are passed over and the search goes on behind them:
    // "IMG(x)(2).jpg" gives position 6 and length 3, while "IMG(0).jpg" and "IMG(01).jpg" give
    // nothing.
    for (std::size_t open = name.find('('); open != std::string::npos; open = name.find('(', open + 1)) {
        std::size_t end = open + 1;
        if (end >= name.size() || name[end] < '1' || name[end] > '9')
            continue;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9')
            ++end;
        if (end < name.size() && name[end] == ')')
            return std::make_pair(open, end + 1 - open);
    }
    return std::nullopt;
}

// A copy counter "(n)" closing the text: its length, 0 when there is none.
std::size_t trailingCounter(std::string_view text) {
    if (text.size() < 3 || text.back() != ')')
        return 0;
    // Walks back over the digits from the closing parenthesis. For "IMG(12)" open stops at 4, the
    // "1", and the length is 7 - (4 - 1) = 4. Empty parentheses leave open on the last character,
    // which the test on open + 1 turns down.
    std::size_t open = text.size() - 1;
    while (open > 0 && text[open - 1] >= '0' && text[open - 1] <= '9')
        --open;
    if (open == 0 || open + 1 >= text.size() || text[open] < '1' || text[open] > '9' || text[open - 1] != '(')
        return 0;
    return text.size() - (open - 1);
}

// One accented name can be spelled with composed or with decomposed characters, and file names and
// JSON texts need not agree. Both sides of a name comparison therefore have to pass through here.
std::string nfc(std::string_view text) {
    return canonicallyComposed(text);
}

// A master of another class has no known size here. In duplicateOf an absent size equals no
// number, so such a master is not taken for a duplicate.
std::optional<std::uint64_t> mediaSize(const FSMasterDefinition& master) {
    const auto* google = dynamic_cast<const GooglePhotoMasterDefinition*>(&master);
    return google ? google->fileSize() : std::nullopt;
}

std::optional<std::uint64_t> mediaSize(const FSVideoMasterDefinition& video) {
    const auto size = video.fileSize();
    // A negative size counts as unknown, because the cast below would turn it into a huge unsigned
    // number.
    if (!size || *size < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*size);
}

// Cuts at the last dot alone, so "PXL_1.MP.jpg" gives "PXL_1.MP", the name of the motion clip
// beside that still. A name whose one dot comes first, such as ".jpg", is kept whole.
std::string nameWithoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

// MARK: Album, keyword numbers, scanner

GooglePhotoAlbum::GooglePhotoAlbum(std::filesystem::path url, std::string fileNumber,
                                   GooglePhotoModels::AlbumMetadata albumMetadata)
    : _url(std::move(url)), _fileSystemFileNumber(std::move(fileNumber)), metadata(std::move(albumMetadata)) {
    // Reads the member, as the parameter has been moved from by now.
    signature = metadata.signature();
}

std::shared_ptr<FSOrganizationFolder> GooglePhotoAlbum::clone() const {
    return std::make_shared<GooglePhotoAlbum>(*this);
}

// A digest seen before gets its earlier number, so a person named in many side files stays one
// keyword. addKeywords uses the number minus one as a vector index, so numbers have to start at 1
// and leave no gaps.
std::int64_t GooglePhotoKeywordIdGenerator::identifier(const std::string& digest) {
    const auto [found, inserted] = idByHashes.try_emplace(digest, 0);
    if (inserted)
        found->second = ++currentId;
    return found->second;
}

namespace {

struct ListedEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN; // as the listing tells it
};

// What one pass over a folder finds. The three flags tell whether hidden files with the names
// LeftoverPlaces knows were seen; those files are not among the entries, so the flags are what is
// handed on to LeftoverPlaces::enter.
struct FolderListing {
    std::vector<ListedEntry> entries; // sorted bytewise, hidden ones left out
    bool marker = false;
    bool stamp = false;
    bool copies = false;
};

// The listing of the folder open as `fd` (kept open); nothing when it cannot be listed (errno tells).
std::optional<FolderListing> listFolder(int fd) {
    // closedir closes the descriptor it was given, while the walk still needs fd to open the
    // sub-folders, so a duplicate is listed. The duplicate shares its reading position with fd:
    // listing the same open folder a second time would begin where the first listing stopped.
    const int listFd = ::dup(fd);
    DIR* directory = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!directory) {
        // Kept aside because close may overwrite errno, which the caller reads for its report.
        const int error = errno;
        if (listFd >= 0)
            ::close(listFd);
        errno = error;
        return std::nullopt;
    }
    FolderListing listing;
    // readdir returns null both at the end and on failure, and errno alone tells the two apart, so
    // it has to be zero before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        // The test on the first character also leaves out "." and "..", without which the walk
        // would enter the folder itself and its parent.
        if (entry->d_name[0] == '.') {
            listing.marker = listing.marker || LeftoverPlaces::isMarkerName(entry->d_name);
            listing.stamp = listing.stamp || LeftoverPlaces::isStampName(entry->d_name);
            listing.copies = listing.copies || LeftoverPlaces::isCopiesListName(entry->d_name);
            continue;
        }
        listing.entries.push_back({entry->d_name, entry->d_type});
    }
    // Taken before closedir can change it. A listing that broke off is given up whole, so the
    // folder is reported as unreadable instead of silently lacking some of its files.
    const int error = errno;
    ::closedir(directory);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    // The order in which readdir gives names is up to the file system. Sorting makes each load see
    // the same order, and for a folder lying in one place this is the final order of its files.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    return listing;
}

// Adds a slash just where one is needed: "/" and "a" give "/a", not "//a". An empty folder also
// gets the slash.
std::string joinedPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// The walk of a takeout's parts, one folder of the takeout at a time.
class TakeoutWalk {
public:
    // Keeps references to both arguments, so the caller's list and function must outlive the walk.
    // There is one LeftoverPlaces for each root, in the order of the roots, which lets Place::part
    // serve as index into both lists.
    TakeoutWalk(const std::vector<std::string>& roots,
                const std::function<void(const GooglePhotoFolder&)>& processDirectory)
        : _roots(roots), _processDirectory(processDirectory) {
        for (const auto& root : roots)
            _leftovers.push_back(std::make_unique<LeftoverPlaces>(root));
    }

    void run() {
        std::vector<Place> places;
        for (std::size_t part = 0; part < _roots.size(); ++part) {
            // A root may itself be a symbolic link, unlike the folders below it, which are opened
            // with O_NOFOLLOW. A root that cannot be opened is reported and the others are still
            // read. The place keeps the root's own index: with root 0 unreadable, places[0].part
            // is 1.
            FileDescriptor fd(::open(_roots[part].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd.isOpen()) {
                unreadable(_roots[part], errno);
                continue;
            }
            places.push_back({std::move(fd), _roots[part], part});
        }
        if (!places.empty())
            walk({}, places, 0);
    }

    // To be called after run. The issues of the leftover places come first, part by part, then the
    // unreadable folders, then a single issue for all the folders nested too deeply, however many
    // there were.
    std::vector<CatalogReadIssue> issues() const {
        std::vector<CatalogReadIssue> issues;
        for (const auto& leftovers : _leftovers) {
            auto passedOver = leftovers->issues();
            issues.insert(issues.end(), std::make_move_iterator(passedOver.begin()),
                          std::make_move_iterator(passedOver.end()));
        }
        issues.insert(issues.end(), _unreadable.begin(), _unreadable.end());
        if (_tooDeep > 0)
            issues.push_back(RecursiveFoldersScanner::tooDeepIssue(_roots.front(), _tooDeep, _firstTooDeep));
        return issues;
    }

private:
    // One folder of the takeout as it lies in one part. Its descriptor stays open while the
    // sub-folders are walked, since they are opened relative to it; the number of open descriptors
    // thus grows with the depth and with the number of parts holding the folder.
    struct Place {
        FileDescriptor fd;
        std::string path;
        std::size_t part = 0;
    };

    void unreadable(const std::string& folder, int error) {
        QUOR_CATALOG_LOG(LogLevel::error, "listDirectoryContent(atUrl:)",
                         "Could not list directory content at {}: {}", folder, std::strerror(error));
        _unreadable.push_back(
            {fmt::format("The folder '{}' cannot be read ({}): the photos and videos in it are not read.",
                         folder, std::strerror(error))});
    }

    // Hands over the folder `relative` of the takeout, whose places are open in `places`, then walks the
    // folders in it.
    void walk(const std::string& relative, std::vector<Place>& places, std::size_t depth) {
        // Places that hold the same relative folder are merged into one call. If two parts each
        // have a folder "Album", it is handed over once, with relative "Album", two places and the
        // files of both.
        GooglePhotoFolder folder;
        folder.relative = relative;
        // Each sub-folder's name → the places (indices into `places`) holding it.
        std::map<std::string, std::vector<std::size_t>> folders;
        std::vector<std::pair<std::string, std::string>> files; // name, path
        for (std::size_t index = 0; index < places.size(); ++index) {
            auto& place = places[index];
            auto& leftovers = *_leftovers[place.part];
            const auto listing = listFolder(place.fd.get());
            if (!listing) {
                unreadable(place.path, errno);
                continue;
            }
            // A place that is refused here adds neither files nor sub-folders, so nothing below it
            // is walked through this part.
            if (!leftovers.enter(place.fd.get(), place.path, listing->marker, listing->stamp,
                                 listing->copies))
                continue;
            folder.places.push_back(place.path);
            const auto* passedOver = leftovers.passedOverIn(place.path);
            for (const auto& entry : listing->entries) {
                if (passedOver && leftovers.passesOver(*passedOver, place.path, entry.name))
                    continue;
                unsigned char type = entry.type;
                if (type == DT_UNKNOWN) {
                    // Some file systems do not tell the type in the listing. The entry is then
                    // looked up without following links, so a symbolic link to a folder is put
                    // with the files and not walked.
                    struct stat info {};
                    if (::fstatat(place.fd.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(info.st_mode))
                        type = DT_DIR;
                }
                // Indices go in by rising place, so the holders of a sub-folder keep the order of
                // the parts.
                if (type == DT_DIR)
                    folders[entry.name].push_back(index);
                else
                    files.emplace_back(entry.name, joinedPath(place.path, entry.name));
            }
        }
        // Each place failed to list or was refused, so no sub-folders were gathered either.
        // Returning here also guarantees the receiver at least one place, which noteUnreadFiles
        // needs for places.front().
        if (folder.places.empty())
            return;
        // The places' listings are each in name order: a stable sort by name keeps the parts' order.
        if (folder.places.size() > 1)
            std::stable_sort(files.begin(), files.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        folder.content.reserve(files.size());
        for (auto& file : files)
            folder.content.push_back(std::move(file.second));
        // The names are dropped before descending; otherwise each level of the recursion would go
        // on holding those of its folder.
        files.clear();
        // A folder is handed over before its sub-folders, and these follow in name order. Of two
        // equal files the first one read becomes the master, so this order decides which path the
        // record has.
        if (_processDirectory)
            _processDirectory(folder);
        for (const auto& [name, holders] : folders) {
            // The root has depth 0, so the deepest folder entered has depth maximumDepth - 1. A
            // folder that several parts hold is counted once, under its path in the first of them.
            if (depth + 1 >= RecursiveFoldersScanner::maximumDepth) {
                const auto path = joinedPath(places[holders.front()].path, name);
                QUOR_CATALOG_LOG(LogLevel::warning, "scan(processFile:processDirectory:)",
                                 "Not entering {}: the tree is nested too deeply", path);
                if (_tooDeep++ == 0)
                    _firstTooDeep = path;
                continue;
            }
            std::vector<Place> children;
            for (const auto index : holders) {
                const auto& place = places[index];
                const auto path = joinedPath(place.path, name);
                // Opened relative to the parent's descriptor, so it is a sub-folder of the very
                // folder that was listed, even if the path has been renamed since. O_NOFOLLOW
                // refuses a name that has become a symbolic link after the listing.
                FileDescriptor fd(
                    ::openat(place.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!fd.isOpen()) {
                    unreadable(path, errno);
                    continue;
                }
                children.push_back({std::move(fd), path, place.part});
            }
            // The root's relative name is empty, so its sub-folders are called "Album" and not
            // "/Album". _heldMedia is keyed by names built on this form.
            if (!children.empty())
                walk(relative.empty() ? name : relative + "/" + name, children, depth + 1);
        }
    }

    const std::vector<std::string>& _roots;
    const std::function<void(const GooglePhotoFolder&)>& _processDirectory;
    std::vector<std::unique_ptr<LeftoverPlaces>> _leftovers;
    std::vector<CatalogReadIssue> _unreadable;
    std::size_t _tooDeep = 0;
    std::string _firstTooDeep;
};

} // namespace

std::vector<CatalogReadIssue> GooglePhotoFoldersScanner::scan() const {
    if (roots.empty())
        return {};
    TakeoutWalk walk(roots, processDirectory);
    walk.run();
    return walk.issues();
}

// MARK: Side files

const std::vector<std::string_view>& GoogleSideFileIndex::editedSuffixes() {
    // What Google appends to the name of the copy its editor saved, in the language of the account.
    static const std::vector<std::string_view> suffixes = {
        "-edited",                   // English
        "-bearbeitet",               // German
        "-modifi\u00e9",             // French
        "-bewerkt",                  // Dutch
        "-editado",                  // Spanish, Portuguese
        "-ha editado",               // Spanish (older takeouts)
        "-modificato",               // Italian
        "-editat",                   // Catalan
        "-edytowane",                // Polish
        "-\u7de8\u96c6\u6e08\u307f", // Japanese
    };
    // originalOfEditedCopy compares these with the lower-cased end of a composed name. A new entry
    // must itself be composed and in lower case, or it will not match.
    return suffixes;
}

std::optional<std::string> GoogleSideFileIndex::originalOfEditedCopy(const std::string& name) {
    const std::string composed = nfc(name);
    const auto dot = composed.rfind('.');
    // Without a dot, or with one only in front, there is no extension to carry over to the
    // original's name.
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    std::string_view stem(composed.data(), dot);
    const std::string_view extension(composed.data() + dot, composed.size() - dot);
    // A counter may follow the suffix: "IMG-edited(1).jpg" is the copy of "IMG(1).jpg".
    const std::size_t counter = trailingCounter(stem);
    const std::string_view counterText = stem.substr(stem.size() - counter);
    stem.remove_suffix(counter);
    for (const auto suffix : editedSuffixes()) {
        // Something has to be left in front of the suffix: "-edited.jpg" is no edited copy, as its
        // original would have no name.
        if (stem.size() <= suffix.size())
            continue;
        const auto tail = stem.substr(stem.size() - suffix.size());
        if (unicodeLowercased(tail) != suffix)
            continue;
        std::string original(stem.substr(0, stem.size() - suffix.size()));
        original += counterText;
        original += extension;
        return original;
    }
    return std::nullopt;
}

// This is not how an album is recognised: processFolderMetadataFile goes by the document's
// content. The name counts there when the content is neither an album's nor a photo's, to decide
// whether the file is reported.
bool GoogleSideFileIndex::isAlbumFileName(std::string_view name) {
    return name == "metadata.json";
}

// Two characters must follow the last dot: "PXL_1.MP" passes with the dot at 5 and a length of 8.
// "a.mp4" is too long behind the dot, and ".mp" has no name in front of it.
bool GoogleSideFileIndex::isMotionClipName(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 3 == name.size() &&
           file_kind::lowercased(name.substr(dot + 1)) == "mp";
}

// Looks for a media extension inside the name. For "IMG.jpg(1).json" the part behind the first dot
// is "jpg(1)", which is "jpg" without its counter, so the answer is yes. "notes.json" has no dot
// left once ".json" is off, so the answer is no.
bool GoogleSideFileIndex::isSideFileName(std::string_view name) {
    if (name.size() <= kSideFileExtension.size() ||
        file_kind::lowercased(name.substr(name.size() - kSideFileExtension.size())) != kSideFileExtension)
        return false;
    std::string_view rest = name.substr(0, name.size() - kSideFileExtension.size());
    // Every part after a dot but the first name's, its copy counter left out: "IMG.jpg(1)",
    // "IMG.jpg.supplemental-metadata(1)".
    for (std::size_t dot = rest.find('.', 1); dot != std::string_view::npos; dot = rest.find('.', dot + 1)) {
        std::string_view part = rest.substr(dot + 1);
        part = part.substr(0, part.find('.'));
        part.remove_suffix(trailingCounter(part));
        if (!part.empty() && (image_type::fromFileExtension(part) != ImageType::Unknown ||
                              video_type::fromFileExtension(part) != VideoType::Unknown ||
                              file_kind::lowercased(part) == "mp"))
            return true;
    }
    return false;
}

GoogleSideFileIndex::GoogleSideFileIndex(const std::map<std::string, PhotoMetadata>& sideFiles,
                                         const std::optional<std::string>& folder,
                                         const std::vector<std::string>& stillImages) {
    // Entries point at the caller's metadata, and _titles and _byStem point at the entries of
    // _byName. The index is therefore usable only while sideFiles lives unchanged, and _byName has
    // to be complete before pointers into it are taken.
    std::vector<std::string> stills = stillImages;
    // Sorted so that stills sharing a stem go in by name, whatever order the caller gave them in.
    std::sort(stills.begin(), stills.end());
    for (const auto& still : stills)
        _stillImagesByStem.emplace(nameWithoutExtension(nfc(still)), still);
    for (const auto& [path, metadata] : sideFiles) {
        // sideFileFor names the folder because its map may cover others too. processDirectory
        // gives none, since its side files can lie in several parts' places of one folder and all
        // of them are wanted.
        if (folder && folderOf(path) != *folder)
            continue;
        std::string name = nfc(fs_rules::lastComponent(path));
        // Two paths whose names are equal once composed leave one entry, that of the later path.
        _byName.insert_or_assign(name, Entry{name, &metadata});
    }
    for (const auto& [name, entry] : _byName) {
        _titles.emplace_back(nfc(entry.metadata->title), &entry);
        if (name.size() <= kSideFileExtension.size() ||
            file_kind::lowercased(std::string_view(name).substr(name.size() - kSideFileExtension.size())) !=
                kSideFileExtension)
            continue;
        const std::string_view rest(name.data(), name.size() - kSideFileExtension.size());
        // The counter is split off so that it can be looked up separately: "IMG.jpg(1).json" is
        // filed as "IMG.jpg/(1)" and "IMG.jpg.json" as "IMG.jpg/". A file name cannot contain a
        // slash, so two different pairs cannot give the same key.
        const std::size_t counter = trailingCounter(rest);
        const std::string stem(rest.substr(0, rest.size() - counter));
        _byStem.emplace(stem + '/' + std::string(rest.substr(rest.size() - counter)), &entry);
    }
}

// Builds the key as the constructor does: the stem has to be composed and without ".json", and the
// counter is "(n)" with its parentheses or empty.
const GoogleSideFileIndex::Entry* GoogleSideFileIndex::entry(const std::string& stem,
                                                             const std::string& counter) const {
    const auto found = _byStem.find(stem + '/' + counter);
    return found == _byStem.end() ? nullptr : found->second;
}

const PhotoMetadata* GoogleSideFileIndex::namedSideFile(const std::string& mediaName) const {
    if (_byName.empty())
        return nullptr;
    const std::string name = nfc(mediaName);
    const auto counter = counterIn(name);
    std::string base = name; // the name without its counter
    std::string counterText; // "(n)" or empty
    if (counter) {
        // "IMG(1).jpg" becomes base "IMG.jpg" and counterText "(1)", so the first lookup asks for
        // the key "IMG.jpg/(1)". Without a counter, base is the whole name and counterText stays
        // empty.
        counterText = name.substr(counter->first, counter->second);
        base.erase(counter->first, counter->second);
    }
    // The counter moved behind the name: IMG(1).jpg → IMG.jpg(1).json; then the name as it is.
    if (const auto* found = entry(base, counterText))
        return found->metadata;
    if (counter) {
        if (const auto* found = entry(name, {}))
            return found->metadata;
    }
    // The supplemental name cut anywhere after the media name, the longest first; then the media name
    // itself cut, which only a side-file name as long as Google's cut can be.
    const std::string supplemental = base + std::string(kSupplementalSuffix);
    for (std::size_t length = supplemental.size(); length > 0; --length) {
        // This length is the bare media name, which was already looked up before the loop.
        if (length == base.size())
            continue;
        const auto* found = entry(supplemental.substr(0, length), counterText);
        // Once the cut reaches into the media name, the length of the side file's whole name must
        // show that it was cut. Without that test "IMG_12.jpg", cut to "IMG_1", would take
        // "IMG_1.json", which belongs to another photo.
        if (found && (length > base.size() || found->name.size() >= shortestCutName))
            return found->metadata;
    }
    return nullptr;
}

const PhotoMetadata* GoogleSideFileIndex::titledSideFile(const std::string& mediaName) const {
    // The first in name order whose title is the media file's name.
    const std::string name = nfc(mediaName);
    // Titles must agree exactly, letter case included. This linear search runs for those media
    // files that no side file's name fits.
    for (const auto& [title, found] : _titles) {
        if (title == name)
            return found->metadata;
    }
    return nullptr;
}

GoogleSideFileIndex::Match GoogleSideFileIndex::find(const std::string& mediaName) const {
    // Every name the file's own side file, its original's or its still image's may have comes before
    // any title: the two files of a RAW+JPEG pair, uploaded together, have side files of one taken
    // time, and one may be titled as the other.
    const auto original = originalOfEditedCopy(mediaName);
    // The video half of a live photo shares the still image's side file, and so does a motion photo's
    // clip, whose still is named as the clip with the image's extension ("PXL_1.MP" → "PXL_1.MP.jpg").
    const bool clip = isMotionClipName(mediaName);
    const bool video =
        clip || video_type::fromFileExtension(file_kind::pathExtension(mediaName)) != VideoType::Unknown;
    // The key must equal a still's name without its extension. The clip "PXL_1.MP" is looked up
    // whole and meets "PXL_1.MP.jpg"; the video "IMG_1.MOV" is looked up as "IMG_1" and meets
    // "IMG_1.HEIC". For an image the range is empty.
    const auto stills =
        video ? _stillImagesByStem.equal_range(clip ? nfc(mediaName) : nameWithoutExtension(nfc(mediaName)))
              : std::pair(_stillImagesByStem.end(), _stillImagesByStem.end());
    // The first pass goes by side-file name, the second by title, each trying the file itself,
    // then its original, then its stills. "IMG-edited.jpg" without a side file of its own takes
    // "IMG.jpg.json" and is marked as borrowing it, which makes processDirectory add it after the
    // files that have their own.
    for (const auto lookup : {&GoogleSideFileIndex::namedSideFile, &GoogleSideFileIndex::titledSideFile}) {
        if (const auto* own = (this->*lookup)(mediaName))
            return {own, false};
        if (original) {
            if (const auto* found = (this->*lookup)(*original))
                return {found, true};
        }
        for (auto still = stills.first; still != stills.second; ++still) {
            if (const auto* found = (this->*lookup)(still->second))
                return {found, true};
        }
    }
    // Null metadata: the media file is still read, just without a side file.
    return {};
}

// MARK: Reader

std::shared_ptr<GooglePhotoCatalogHelper>
GooglePhotoCatalogHelper::make(const std::string& path, const CatalogHelperConfiguration& configuration) {
    std::error_code error;
    // The form with an error code is used so that a path that cannot be made absolute gives null,
    // as an empty path and a refused root do, instead of an exception.
    const auto absolute = std::filesystem::absolute(path, error);
    if (error || path.empty())
        return nullptr;
    auto root = makeRoot(absolute.lexically_normal().string());
    if (!root)
        return nullptr;
    return std::shared_ptr<GooglePhotoCatalogHelper>(
        new GooglePhotoCatalogHelper(std::move(*root), configuration));
}

GooglePhotoCatalogHelper::GooglePhotoCatalogHelper(Root root, CatalogHelperConfiguration configuration)
    : FSCatalogHelper(std::move(root), std::move(configuration)) {}

namespace {

// The most of an archive's browser page read for the files it lists.
constexpr std::size_t kMaximumPageSize = 64u * 1024u * 1024u;

std::string counted(std::size_t count, const char* one, const char* many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'"; past `shown` names, "'a', 'b', … and 7 more".
std::string quotedList(const std::vector<std::string>& names, std::size_t shown = 5) {
    std::string text;
    const std::size_t listed = names.size() > shown ? shown : names.size();
    for (std::size_t index = 0; index < listed; ++index) {
        // " and " stands before the last name only if all names are shown. A shortened list keeps
        // its commas, because "and n more" follows: seven names give five, then " and 2 more".
        if (index > 0)
            text += index + 1 == listed && listed == names.size() ? " and " : ", ";
        text += "'" + names[index] + "'";
    }
    if (listed < names.size())
        text += fmt::format(" and {} more", names.size() - listed);
    return text;
}

// The prefix has to be given in lower case, as the text alone is lowered.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && file_kind::lowercased(text.substr(0, prefix.size())) == prefix;
}

} // namespace

// Sets the part roots and the held-media switch before the walk, because processDirectory and
// noteUnreadFiles read them while it runs. The answer is true even when folders or side files
// could not be read; those are told through readIssues.
bool GooglePhotoCatalogHelper::Load(CatalogLoadingHint /*hint*/) {
    std::string root = _url.string();
    // Trailing slashes would leave the last path component empty for the search for sibling parts.
    // The root "/" itself is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // Every part of a split takeout beside the one the reader was made with, read as one tree.
    const auto parts = google_takeout_parts::partsOf(root);
    _partRoots = parts.photosFolders.empty() ? std::vector<std::string>{root} : parts.photosFolders;
    // The names of the media found are collected only if a part is missing, as missingPartsIssue
    // is their one reader.
    _noteHeldMedia = !parts.missing.empty();
    _heldMedia.clear();
    GooglePhotoFoldersScanner scanner{_partRoots,
                                      [this](const GooglePhotoFolder& folder) { processDirectory(folder); }};
    // Reset before the walk and not after it: the scanner calls back into processDirectory, which
    // fills these lists and counters.
    _sideFileIssues.clear();
    _sideFilesWithoutPhotos = 0;
    _foldersWithSideFilesWithoutPhotos = 0;
    _firstSideFileWithoutPhoto.clear();
    _largeSideFilesRead = 0;
    _embeddedMotionPhotos = 0;
    _firstEmbeddedMotionPhoto.clear();
    auto walked = scanner.scan();
    _readIssues.clear();
    // First in the list but made after the walk, since it compares the archives' pages with the
    // media the walk has found.
    if (!parts.missing.empty())
        _readIssues.push_back(missingPartsIssue(parts));
    _readIssues.insert(_readIssues.end(), std::make_move_iterator(walked.begin()),
                       std::make_move_iterator(walked.end()));
    _readIssues.insert(_readIssues.end(), std::make_move_iterator(_sideFileIssues.begin()),
                       std::make_move_iterator(_sideFileIssues.end()));
    _sideFileIssues.clear();
    if (auto issue = sideFilesWithoutPhotosIssue())
        _readIssues.push_back(std::move(*issue));
    if (auto issue = embeddedMotionIssue())
        _readIssues.push_back(std::move(*issue));
    // Digests and held names serve the load alone. Dropping them frees their memory and keeps a
    // later load from using digests of files that have changed.
    _contentDigests.clear();
    _heldMedia.clear();
    _noteHeldMedia = false;
    return true;
}

// With several parts each one is a root, so that masters from all of them lie under a known
// folder. _partRoots is set by Load, so this has to be asked afterwards.
std::optional<std::vector<std::string>> GooglePhotoCatalogHelper::masterRootFolderPaths() {
    if (_partRoots.size() > 1)
        return _partRoots;
    return FSCatalogHelper::masterRootFolderPaths();
}

std::optional<std::vector<std::string>> GooglePhotoCatalogHelper::videoRootFolderPaths() {
    if (_partRoots.size() > 1)
        return _partRoots;
    return FSCatalogHelper::videoRootFolderPaths();
}

// The steps build on one another. All files are sorted first, because a match needs every side
// file and still image of the folder; the album is made before the media that go into it; and the
// media are added last, those with a side file of their own before those that borrow one.
void GooglePhotoCatalogHelper::processDirectory(const GooglePhotoFolder& folder) {
    // A regular media file of the folder with its attributes, read once. Exactly one of the two
    // types is known, and it decides which kind of record is made.
    struct Media {
        std::string path;
        meta_utilities::FileAttributes attributes;
        ImageType imageType;
        VideoType videoType;
    };
    std::vector<Media> media;
    FolderScan scan;
    // The motion clips of the folder, by NFC name: their stills hold no clip of their own.
    std::unordered_set<std::string> clips;
    for (const auto& entry : folder.content) {
        const auto extension = file_kind::pathExtension(entry);
        const auto lowered = file_kind::lowercased(extension);
        const auto imageType = image_type::fromFileExtension(extension);
        // An extension known as an image's is not looked up as a video's, so a file cannot become
        // both.
        auto videoType =
            imageType == ImageType::Unknown ? video_type::fromFileExtension(extension) : VideoType::Unknown;
        const std::string name = fs_rules::lastComponent(entry);
        // A Pixel's motion photo: the clip beside its still is an MP4 video of its own.
        const bool clip = imageType == ImageType::Unknown && videoType == VideoType::Unknown &&
                          GoogleSideFileIndex::isMotionClipName(name);
        if (clip)
            videoType = VideoType::MP4;
        const bool isJSON = lowered == "json";
        if (imageType == ImageType::Unknown && videoType == VideoType::Unknown && !isJSON)
            continue;
        // A side file that is not a regular file is named in the report (processFolderMetadataFile).
        if (isJSON) {
            processFolderMetadataFile(entry, scan);
            continue;
        }
        // Links are never followed and only regular files are read.
        const auto attributes = meta_utilities::getFileAttributes(entry);
        if (!attributes || attributes->type != meta_utilities::FileAttributes::Type::regular)
            continue;
        media.push_back({entry, *attributes, imageType, videoType});
        if (clip)
            clips.insert(nfc(name));
        // The same relative form, in composed spelling, that missingPartsIssue looks up for the
        // files on the archives' pages: "Album/IMG.jpg".
        if (_noteHeldMedia)
            _heldMedia.insert(nfc(folder.relative.empty() ? name : folder.relative + "/" + name));
    }
    std::shared_ptr<GooglePhotoAlbum> album;
    if (scan.albumMetadata) {
        // The album is made with its folder's file number. When that cannot be read, album stays
        // null and the media below are added without one.
        if (const auto attributes = meta_utilities::getFileAttributes(scan.albumPlace))
            album = makeAlbum(scan.albumPlace, *scan.albumMetadata, *attributes);
        else
            _sideFileIssues.push_back(
                {fmt::format("The album folder '{}' cannot be read: its {} {} read, not grouped in an album.",
                             scan.albumPlace, media.size(), media.size() == 1 ? "photo is" : "photos are")});
    }
    std::vector<std::string> stillImages;
    for (const auto& item : media) {
        if (item.imageType == ImageType::Unknown)
            continue;
        stillImages.push_back(fs_rules::lastComponent(item.path));
        // A motion photo without its clip beside it holds the clip in its own file: older phones'
        // "MVIMG_…", a Pixel's "….MP.jpg".
        const std::string name = nfc(stillImages.back());
        const std::string stem = nameWithoutExtension(name);
        // Runs after the loop above because it needs the complete set of clips. "PXL_1.MP.jpg" has
        // the stem "PXL_1.MP"; if a clip of that name lies in the folder the still is not counted,
        // else its clip is inside the file. A name beginning with "mvimg_" is counted either way.
        if (startsWithIgnoringCase(name, "mvimg_") ||
            (stem.size() > 3 &&
             file_kind::lowercased(std::string_view(stem).substr(stem.size() - 3)) == ".mp" &&
             !clips.count(stem))) {
            if (_embeddedMotionPhotos++ == 0)
                _firstEmbeddedMotionPhoto = item.path;
        }
    }
    // From here on the index, matched, taken and kept hold pointers into scan.photosMetadata, so
    // that map must not change until the media have been added.
    const GoogleSideFileIndex index(scan.photosMetadata, std::nullopt, stillImages);
    std::vector<std::pair<const Media*, GoogleSideFileIndex::Match>> matched;
    matched.reserve(media.size());
    std::unordered_set<const PhotoMetadata*> taken;
    // mediaNames and found run parallel to media. noteUnreadFiles gets these and not matched,
    // which is reordered further down.
    std::vector<std::string> mediaNames;
    std::vector<bool> found;
    mediaNames.reserve(media.size());
    found.reserve(media.size());
    for (const auto& item : media) {
        mediaNames.push_back(fs_rules::lastComponent(item.path));
        matched.emplace_back(&item, index.find(mediaNames.back()));
        found.push_back(matched.back().second.metadata != nullptr);
        if (matched.back().second.metadata)
            taken.insert(matched.back().second.metadata);
    }
    if (!scan.unread.empty())
        noteUnreadFiles(folder, scan, mediaNames, found);
    // Side files whose photos are not here: a part of a split archive whose photos lie in a part that
    // is not here.
    bool withoutPhoto = false;
    for (const auto& [path, metadata] : scan.photosMetadata) {
        if (taken.count(&metadata))
            continue;
        if (_sideFilesWithoutPhotos++ == 0)
            _firstSideFileWithoutPhoto = path;
        // Counts the folder once, however many of its side files have no photo.
        withoutPhoto = true;
    }
    if (withoutPhoto)
        ++_foldersWithSideFilesWithoutPhotos;
    // Files with a side file of their own first: the photo, not its edited copy or its video, takes the
    // side file's signature as identity.
    std::stable_partition(matched.begin(), matched.end(),
                          [](const auto& entry) { return !entry.second.borrowed; });
    // What the records keep of a side file is made once and shared by the media files that take it
    // (an edited copy and a live photo's video take their original's).
    std::unordered_map<const PhotoMetadata*, GoogleSideFileRef> kept;
    const auto keptOf = [&](const PhotoMetadata* metadata) -> GoogleSideFileRef {
        if (!metadata)
            return nullptr;
        auto& ref = kept[metadata];
        if (!ref)
            ref = std::make_shared<const GoogleSideFile>(*metadata);
        return ref;
    };
    // The full metadata goes along for its signature and its people; what the master keeps is
    // sideFile. Photos and videos land in separate maps, so each is looked up among its own kind.
    for (const auto& [item, match] : matched) {
        const auto sideFile = keptOf(match.metadata);
        if (item->imageType != ImageType::Unknown)
            addMedia<GooglePhotoMasterDefinition, GooglePhotoVersionDefinition>(
                item->path, item->attributes, item->imageType, album.get(), match.metadata, sideFile,
                mastersByUuid, versionsByUuid);
        else
            addMedia<GooglePhotoVideoMasterDefinition, GooglePhotoVideoVersionDefinition>(
                item->path, item->attributes, item->videoType, album.get(), match.metadata, sideFile,
                videoMastersByUuid, videoVersionsByUuid);
    }
}

// Sorts a JSON file into the scan by its content: album metadata, a photo's side file, or a file
// to report as unread. Problems are noted in scan.unread and not thrown, so one bad file does not
// end the load.
void GooglePhotoCatalogHelper::processFolderMetadataFile(const std::string& path, FolderScan& scan) {
    using google_side_files::Unread;
    const auto unread = [&](Unread why) {
        QUOR_CATALOG_LOG(LogLevel::error, "processFolderMetadataFiles(at:)",
                         "Could not read json file at {}: {}", path, why.text(maximumSideFileSize));
        scan.unread.emplace_back(path, std::move(why));
    };
    // A side file larger than a side file ever is is read while the load's allowance for such files
    // lasts.
    const std::uintmax_t left =
        _largeSideFilesRead >= largeSideFilesBudget ? 0 : largeSideFilesBudget - _largeSideFilesRead;
    // Files up to largeSideFileSize are allowed whatever was read before, larger ones as far as
    // the allowance reaches, and none beyond maximumSideFileSize. With a large size of 4, an
    // allowance of 10 and 7 already read, left is 3 and the bound 4, so a file of 5 is refused.
    const std::uintmax_t bound = std::min(maximumSideFileSize, std::max(largeSideFileSize, left));
    nlohmann::json document;
    std::uintmax_t size = 0;
    auto why = google_side_files::readDocument(path, bound, document, &size);
    // Files within the bound use up the allowance even if their content is then turned down, since
    // they were read all the same. Ordinary side files do not count.
    if (size > largeSideFileSize && size <= bound)
        _largeSideFilesRead += size;
    if (why) {
        // The file is below the absolute maximum and was refused only because the allowance ran
        // low, so the report has to give that reason and not the file's size alone.
        if (why->reason == Unread::Reason::tooLarge && size <= maximumSideFileSize)
            why =
                Unread{Unread::Reason::overLoadBound,
                       fmt::format("it is larger than {} MiB, and the load has read the {} MiB it reads of "
                                   "side files that large",
                                   largeSideFileSize / (1024 * 1024), largeSideFilesBudget / (1024 * 1024))};
        unread(std::move(*why));
        return;
    }
    const std::string name = fs_rules::lastComponent(path);
    try {
        if (google_side_files::isAlbumFile(document)) {
            scan.albumMetadata = google_side_files::decodeAlbumFile(document);
            // The first place with an album file stays the album's folder, so an album spread over
            // several parts is one album with one file number.
            if (scan.albumPlace.empty())
                scan.albumPlace = folderOf(path);
        } else if (google_side_files::isPhotoSideFile(document)) {
            auto metadata = PhotoMetadata::decode(document);
            // When several parts hold a side file of the same name, the one in the first place is
            // kept and the others are dropped. A second spelling of the name within that same
            // place is still let in, under its own path.
            const auto [first, isFirst] = scan.sideFilePlaces.try_emplace(nfc(name), folderOf(path));
            if (isFirst || first->second == folderOf(path))
                scan.photosMetadata.insert_or_assign(path, std::move(metadata));
        } else if (GoogleSideFileIndex::isSideFileName(name) || GoogleSideFileIndex::isAlbumFileName(name)) {
            // Named as a side file, it holds none: what it was to say is lost all the same.
            unread({Unread::Reason::notSideFile,
                    document.is_object() ? "no title or taken time" : "no JSON object"});
        }
        // Any other JSON file is no file of the takeout's.
    } catch (const std::exception& error) {
        // Decoding may throw on values it does not expect. The file then counts as unread, and the
        // other files of the folder are still processed.
        unread({Unread::Reason::notSideFile, error.what()});
    }
}

void GooglePhotoCatalogHelper::noteUnreadFiles(const GooglePhotoFolder& folder, const FolderScan& scan,
                                               const std::vector<std::string>& mediaNames,
                                               const std::vector<bool>& matched) {
    using Unread = google_side_files::Unread;
    // The unread side files are found by the names of the photos they are for, as read ones are.
    std::map<std::string, PhotoMetadata> named;
    // The metadata stored here is empty; the entries serve for the index to match names against,
    // and their addresses tell the side files apart.
    for (const auto& [path, why] : scan.unread)
        if (GoogleSideFileIndex::isSideFileName(fs_rules::lastComponent(path)))
            named.emplace(path, PhotoMetadata{});
    std::map<const PhotoMetadata*, std::vector<std::string>> photosOf;
    if (!named.empty()) {
        const GoogleSideFileIndex index(named, std::nullopt);
        // Media that already have a side file are passed over. namedSideFile is asked directly,
        // not find, because the titles of these empty entries say nothing.
        for (std::size_t item = 0; item < mediaNames.size(); ++item)
            if (!matched[item])
                if (const auto* found = index.namedSideFile(mediaNames[item]))
                    photosOf[found].push_back(mediaNames[item]);
    }
    const auto members = mediaNames.size();
    const std::string folderName = fs_rules::lastComponent(folder.places.front());
    // When the folder's album file was read, no unread file is taken for it. Otherwise the first
    // unread file without a side file's name is reported as the album file, and those after it go
    // to others.
    bool albumNoted = scan.albumMetadata.has_value();
    std::vector<const std::pair<std::string, Unread>*> sideFiles;
    std::vector<const std::pair<std::string, Unread>*> others;
    for (const auto& file : scan.unread) {
        if (named.count(file.first)) {
            sideFiles.push_back(&file);
            continue;
        }
        // A takeout's folder holds no other JSON file than its side files and its album file.
        if (!albumNoted) {
            albumNoted = true;
            _sideFileIssues.push_back(
                {fmt::format("The album file '{}' cannot be read: {}. '{}' is read as "
                             "a folder, not as an album: its {} {} "
                             "not grouped in one.",
                             file.first, file.second.text(maximumSideFileSize), folderName, members,
                             members == 1 ? "photo is" : "photos are")});
            continue;
        }
        others.push_back(&file);
    }
    // Where the files lie: the folder, or the same folder of several parts.
    const std::string where =
        folder.places.size() == 1
            ? fmt::format("'{}'", folder.places.front())
            : fmt::format("'{}' of the takeout's {} parts holding it",
                          folder.relative.empty() ? _partRoots.front() : folder.relative,
                          folder.places.size());
    // Why the first of `files` is not read, and whether the others are not for the same reason.
    const auto because = [&](const std::vector<const std::pair<std::string, Unread>*>& files) {
        // Both callers pass at least two files: front() needs one, and the wording about the
        // others needs a second. Reasons are compared by kind, not by their detailed text.
        const auto& first = *files.front();
        const bool alike = std::all_of(files.begin(), files.end(), [&](const auto* file) {
            return file->second.reason == first.second.reason;
        });
        return fmt::format("the first of them, '{}', because {}{}", first.first,
                           first.second.text(maximumSideFileSize),
                           alike ? ", and the others for the same reason" : "");
    };
    if (sideFiles.size() == 1) {
        const auto& [path, why] = *sideFiles.front();
        const std::string reason = why.text(maximumSideFileSize);
        // Looked up by the address of the entry in named, the map the index was built on; a copy
        // of the entry would not be found.
        const auto photos = photosOf.find(&named.at(path));
        if (photos == photosOf.end()) {
            _sideFileIssues.push_back(
                {fmt::format("The side file '{}' cannot be read: {}; no photo of its folder is named for it.",
                             path, reason)});
        } else {
            // One issue for each photo, since with names that were cut one side file can fit
            // several media files.
            for (const auto& photo : photos->second)
                _sideFileIssues.push_back({fmt::format(
                    "The side file '{}' cannot be read: {}. '{}' is read without the date, place, title and "
                    "description it gives; the photo's own date is written where it has one.",
                    path, reason, photo)});
        }
    } else if (sideFiles.size() > 1) {
        // The side files of one folder that cannot be read are one issue, however many there are.
        std::vector<std::string> photos;
        // Side files that fit no media file of the folder are counted apart, so that the text on
        // lost dates speaks of existing photos alone.
        std::size_t withoutPhoto = 0;
        for (const auto* file : sideFiles) {
            const auto found = photosOf.find(&named.at(file->first));
            if (found == photosOf.end()) {
                ++withoutPhoto;
                continue;
            }
            photos.insert(photos.end(), found->second.begin(), found->second.end());
        }
        std::string text = fmt::format("{} side files in {} cannot be read, {}.", sideFiles.size(), where,
                                       because(sideFiles));
        if (!photos.empty())
            text += fmt::format(" {} {} read without the date, place, title and description {} ({}); the "
                                "photos' own dates are written where they have them.",
                                counted(photos.size(), "photo", "photos"), photos.size() == 1 ? "is" : "are",
                                photos.size() == 1 ? "its side file gives" : "their side files give",
                                quotedList(photos));
        if (withoutPhoto > 0)
            text += fmt::format(" {} of them {} no photo of the folder.", withoutPhoto,
                                withoutPhoto == 1 ? "names" : "name");
        _sideFileIssues.push_back({std::move(text)});
    }
    if (others.size() == 1) {
        _sideFileIssues.push_back({fmt::format("The file '{}' cannot be read: {}.", others.front()->first,
                                               others.front()->second.text(maximumSideFileSize))});
    } else if (others.size() > 1) {
        _sideFileIssues.push_back(
            {fmt::format("{} files in {} cannot be read, {}.", others.size(), where, because(others))});
    }
}

std::optional<CatalogReadIssue> GooglePhotoCatalogHelper::sideFilesWithoutPhotosIssue() const {
    if (_sideFilesWithoutPhotos == 0)
        return std::nullopt;
    if (_sideFilesWithoutPhotos == 1)
        return CatalogReadIssue{fmt::format(
            "The side file '{}' names a photo that is not in its folder (in a takeout split into several "
            "archives, the photo may lie in another part): what it says of that photo is not read.",
            _firstSideFileWithoutPhoto)};
    return CatalogReadIssue{fmt::format(
        "{} side files in {} {} name photos that are not in their folders (in a takeout split into several "
        "archives, the photos may lie in another part): what they say of those photos is not read. The "
        "first of them is '{}'.",
        _sideFilesWithoutPhotos, _foldersWithSideFilesWithoutPhotos,
        _foldersWithSideFilesWithoutPhotos == 1 ? "folder" : "folders", _firstSideFileWithoutPhoto)};
}

std::optional<CatalogReadIssue> GooglePhotoCatalogHelper::embeddedMotionIssue() const {
    // No issue at all for zero; one photo is named in a sentence of its own, and several share a
    // single issue that names the first.
    if (_embeddedMotionPhotos == 0)
        return std::nullopt;
    if (_embeddedMotionPhotos == 1)
        return CatalogReadIssue{fmt::format(
            "'{}' is a motion photo whose clip lies inside the photo's file: the clip is carried in the "
            "file, "
            "and plays only where the destination plays motion photos; elsewhere the photo shows still.",
            _firstEmbeddedMotionPhoto)};
    return CatalogReadIssue{fmt::format(
        "{} motion photos hold their clip inside the photo's file: each clip is carried in its file, and "
        "plays only where the destination plays motion photos; elsewhere the photos show still. The first of "
        "them is '{}'.",
        _embeddedMotionPhotos, _firstEmbeddedMotionPhoto)};
}

CatalogReadIssue GooglePhotoCatalogHelper::missingPartsIssue(const google_takeout_parts::Parts& parts) const {
    // Works only inside Load: _heldMedia is filled by the walk and emptied at Load's end. Once it
    // is empty, every file the pages list would seem to be missing.
    std::vector<std::string> present;
    for (const auto& part : parts.present)
        present.push_back(part.name);
    // Up to four parts are listed by name; more are given as a count with the first and the last
    // name.
    const std::string beside =
        present.size() <= 4
            ? quotedList(present)
            : fmt::format("the {} parts here, '{}' to '{}'", present.size(), present.front(), present.back());
    std::string text = fmt::format(
        "The takeout is split into several archives, and {} {} not here beside {}: what {} held is not read.",
        quotedList(parts.missing, 10), parts.missing.size() == 1 ? "is" : "are", beside,
        parts.missing.size() == 1 ? "it" : "they");
    // What the missing parts held, where the archives' pages list it: the photos and videos they list
    // that no part here holds.
    std::unordered_set<std::string> notHeld;
    std::string first;
    // Several pages can list the same file, so notHeld takes each composed name once and its size
    // is the count reported. The name shown as first keeps the page's own spelling.
    for (const auto& part : parts.present) {
        for (const auto& file : google_takeout_parts::pageFiles(part.takeoutFolder + "/archive_browser.html",
                                                                kMaximumPageSize)) {
            if (!isFSMediaFile(file) && !GoogleSideFileIndex::isMotionClipName(fs_rules::lastComponent(file)))
                continue;
            auto key = nfc(file);
            if (_heldMedia.count(key) || !notHeld.insert(std::move(key)).second)
                continue;
            if (first.empty())
                first = file;
        }
    }
    if (!notHeld.empty())
        text += fmt::format(" The archives' pages list {} that no part here holds, the first of them '{}'.",
                            counted(notHeld.size(), "photo or video", "photos and videos"), first);
    return {std::move(text)};
}

const PhotoMetadata*
GooglePhotoCatalogHelper::sideFileFor(const std::string& mediaPath,
                                      const std::map<std::string, PhotoMetadata>& sideFiles,
                                      const std::vector<std::string>& stillImages) {
    // Builds an index for this one question, which is costly in a loop; processDirectory makes one
    // for the whole folder instead. The result points into sideFiles and is valid as long as that
    // map is.
    const GoogleSideFileIndex index(sideFiles, folderOf(mediaPath), stillImages);
    return index.find(fs_rules::lastComponent(mediaPath)).metadata;
}

std::shared_ptr<GooglePhotoAlbum>
GooglePhotoCatalogHelper::makeAlbum(const std::string& folder,
                                    const GooglePhotoModels::AlbumMetadata& metadata,
                                    const meta_utilities::FileAttributes& attributes) {
    // The caller's pointer and the one put into the map mean the same album, so the versions that
    // addMedia inserts later appear in the stored album too.
    auto album = std::make_shared<GooglePhotoAlbum>(folder, std::to_string(attributes.fileNumber), metadata);
    foldersByUuid.set(album->uuid(), album);
    return album;
}

// Compares digests, each computed once per path and load. A failed read is remembered as an absent
// digest: the file is not tried again and equals no other file, not even another unreadable one.
bool GooglePhotoCatalogHelper::sameBytes(const std::string& path, const std::string& otherPath) {
    const auto digestOf = [this](const std::string& file) -> const std::optional<std::string>& {
        auto found = _contentDigests.find(file);
        if (found != _contentDigests.end())
            return found->second;
        std::optional<std::string> digest;
        try {
            digest = meta_utilities::fileDigest(file);
        } catch (const std::exception& error) {
            QUOR_CATALOG_LOG(LogLevel::error, "duplicateOf", "Could not read {}: {}", file, error.what());
        }
        return _contentDigests.emplace(file, std::move(digest)).first->second;
    };
    // This reference is held while the second call may insert another digest, so _contentDigests
    // must be a container whose elements stay in place on insertion.
    const auto& digest = digestOf(path);
    const auto& other = digestOf(otherPath);
    return digest && other && *digest == *other;
}

template <class MasterMap>
std::optional<std::string>
GooglePhotoCatalogHelper::duplicateOf(const MasterKeys& keys, const std::string& key, std::uint32_t kind,
                                      const std::string& path, std::uint64_t size, const MasterMap& masters) {
    const auto found = keys.find(key);
    if (found == keys.end())
        return std::nullopt;
    // Equal title and taken second are not enough: two cameras may shoot in one second, and Google keeps
    // two uploads of one name apart with a copy counter.
    const auto& positions = found->second;
    for (std::size_t index = 0; index < positions.size(); ++index) {
        // A position is the index in the master map, with the video bit set for videos: the video
        // at index 5 is stored as videoPosition | 5. Masking the bit off gives the index back,
        // which is valid only in the map of the matching kind.
        const std::uint32_t position = positions[index];
        // A photo and a video are never the same file.
        if ((position & MasterPositions::videoPosition) != kind)
            continue;
        const auto& [uuid, master] = masters.at(position & ~MasterPositions::videoPosition);
        // The size is compared before the bytes, so files are read and digested only when they are
        // equally long.
        if (master && mediaSize(*master) == size && sameBytes(path, master->filePath()))
            return uuid;
    }
    return std::nullopt;
}

template <class Master, class Version, class Kind, class MasterMap, class VersionMap>
void GooglePhotoCatalogHelper::addMedia(const std::string& path,
                                        const meta_utilities::FileAttributes& attributes, Kind type,
                                        GooglePhotoAlbum* album, const PhotoMetadata* meta,
                                        const GoogleSideFileRef& sideFile, MasterMap& masters,
                                        VersionMap& versions) {
    // Marks the positions of this kind, since the signature and name tables hold photos and videos
    // together.
    constexpr std::uint32_t kind =
        std::is_same_v<Master, GooglePhotoVideoMasterDefinition> ? MasterPositions::videoPosition : 0;
    std::string uuid = std::to_string(attributes.fileNumber);
    // The same photo: the same side-file signature (an album's copy may carry another name, the year
    // folder's "IMG(1).jpg" being the album's "IMG.jpg"), or the same name (an edited copy in an album
    // without its original has no side file there); the same bytes either way.
    const std::optional<std::string> signature = meta ? std::optional(meta->signature()) : std::nullopt;
    const std::string nameKey = nfc(fs_rules::lastComponent(path));
    auto existing = signature
                        ? duplicateOf(_mastersBySignature, *signature, kind, path, attributes.size, masters)
                        : std::nullopt;
    if (!existing)
        existing = duplicateOf(_mastersByName, nameKey, kind, path, attributes.size, masters);
    if (existing) {
        // The file is already in the catalog, so no second master is made; what this copy adds
        // goes to the records found.
        auto* found = masters.find(*existing);
        auto* master = found ? dynamic_cast<Master*>(found->get()) : nullptr;
        auto* version = versions.find(*existing);
        if (!master || !version)
            return;
        // The copy read first may have had no side file: the master takes this one's.
        if (meta && !master->gMetadata) {
            // The version has to be updated after the master has its side file, as it was made
            // from a master without one. The taken date is counted here because it was not counted
            // when the master was added. The identity stays as it was, for albums and maps already
            // refer to it.
            master->gMetadata = sideFile;
            (*version)->update(*master);
            countOnTimeline(master->gMetadata);
            _mastersBySignature[*signature].push_back(
                static_cast<std::uint32_t>(*masters.position(*existing)) | kind);
        }
        // The album lists the version already there, which is how one photo can be in several
        // albums.
        if (album)
            album->insertVersionUuid(*existing);
        // The people of this copy's side file are kept with the one master.
        if (meta && meta->people && !meta->people->empty())
            addKeywords(kind, *versions.position(*existing), *meta->people);
        return;
    }
    // The same photo title and second but another file keeps its file number as identity.
    if (signature && !_mastersBySignature.count(*signature))
        uuid = *signature;
    // The version is built from the master, so the side file goes into the master first. Both must
    // be in their maps before their positions are asked for below.
    auto master = std::make_shared<Master>(uuid, path, type, attributes);
    if (meta)
        master->gMetadata = sideFile;
    auto version = std::make_shared<Version>(*master);
    if (meta)
        countOnTimeline(master->gMetadata);
    if (album)
        album->insertVersionUuid(version->uuid());
    // Taken now because master is moved into the map on the next line.
    const auto id = master->uuid();
    masters.set(id, std::move(master));
    versions.set(id, std::move(version));
    if (meta && meta->people && !meta->people->empty())
        addKeywords(kind, *versions.position(id), *meta->people);
    const auto position = static_cast<std::uint32_t>(*masters.position(id)) | kind;
    // Entered even if another file already has this signature, so that a later copy is compared
    // with each of them. Such a file has its file number as identity but can still be found by its
    // side file.
    if (signature)
        _mastersBySignature[*signature].push_back(position);
    _mastersByName[nameKey].push_back(position);
}

// Gives a version the keywords of the people named. Keywords are kept as numbers in a table
// indexed by the version's position, with separate tables for photos and videos because their
// positions overlap.
void GooglePhotoCatalogHelper::addKeywords(std::uint32_t kind, std::size_t versionPosition,
                                           const std::vector<GooglePhotoModels::Person>& people) {
    auto& table = kind == MasterPositions::videoPosition ? _keywordsOfVideoVersions : _keywordsOfVersions;
    // Grows just far enough for this version. Versions in between get empty rows, and those behind
    // the last row have none at all, which keywords allows for.
    if (table.size() <= versionPosition)
        table.resize(versionPosition + 1);
    auto& numbers = table[versionPosition];
    for (const auto& person : people) {
        // The digest depends on the name alone, so people of the same name are one keyword.
        auto digest = fs_rules::digest("", person.name);
        const auto id = _keywordsIdsGenerator.identifier(digest);
        if (!_keywordManager->keyword(id))
            _keywordManager->add(CatalogKeyword(id, digest, person.name, std::nullopt, person.name, true,
                                                CatalogKeywordType::person));
        const auto number = static_cast<std::uint32_t>(id);
        // Slot number - 1 holds the digest of that number, which leads from the stored number back
        // to the keyword. It is filled once, and the sorting below reads it.
        if (_keywordDigests.size() < number)
            _keywordDigests.resize(number);
        if (_keywordDigests[number - 1].empty())
            _keywordDigests[number - 1] = std::move(digest);
        const auto& text = _keywordDigests[number - 1];
        // Kept in digest order, each once.
        const auto at = std::lower_bound(numbers.begin(), numbers.end(), text,
                                         [this](std::uint32_t held, const std::string& wanted) {
                                             return _keywordDigests[held - 1] < wanted;
                                         });
        // The search is by digest, not by number: if number 1 has the digest "c" and number 2 the
        // digest "a", the row is kept as 2, 1. A number already at its place is not inserted
        // again, so copies naming the same person add nothing.
        if (at == numbers.end() || *at != number)
            numbers.insert(at, number);
    }
}

void GooglePhotoCatalogHelper::countOnTimeline(const GoogleSideFileRef& meta) {
    if (auto date = google_entities::photoTakenDate(meta))
        _takenDates.push_back(*date);
}

// MARK: Albums

HasAlbums::Albums GooglePhotoCatalogHelper::albums() {
    // Callers get clones, so what they change does not reach the helper's own albums.
    Albums result;
    result.reserve(foldersByUuid.size());
    for (const auto& entry : foldersByUuid)
        result.push_back(entry.second->clone());
    return result;
}

// Nothing for an unknown id, which is different from false: false means that the album exists and
// has a parent.
std::optional<bool> GooglePhotoCatalogHelper::isRootAlbum(const std::string& albumId) {
    const auto* found = foldersByUuid.find(albumId);
    if (!found)
        return std::nullopt;
    return !(*found)->parentUuid().has_value();
}

std::shared_ptr<AlbumDefinition> GooglePhotoCatalogHelper::album(const std::string& albumId) {
    const auto* found = foldersByUuid.find(albumId);
    return found ? (*found)->clone() : nullptr;
}

// MARK: Keywords and timeline

std::optional<std::vector<CatalogKeyword>> GooglePhotoCatalogHelper::keywords(const PhotoDefinition& photo) {
    const auto uuid = photo.uuid();
    const auto numbersIn = [&](const auto& versions,
                               const std::vector<std::vector<std::uint32_t>>& table) -> const auto* {
        // The table can be shorter than the version map, since it ends at the last version that
        // was given keywords; the position has to be checked against both.
        const auto position = versions.position(uuid);
        return position && *position < table.size() && !table[*position].empty() ? &table[*position]
                                                                                 : nullptr;
    };
    const auto* numbers = numbersIn(versionsByUuid, _keywordsOfVersions);
    if (!numbers)
        numbers = numbersIn(videoVersionsByUuid, _keywordsOfVideoVersions);
    // A photo without people gives nothing rather than an empty list.
    if (!numbers)
        return std::nullopt;
    std::vector<CatalogKeyword> result;
    for (const auto number : *numbers) {
        if (auto keyword = _keywordManager->keyword(_keywordDigests[number - 1]))
            result.push_back(*keyword);
    }
    return result;
}

std::vector<CountOnDate> GooglePhotoCatalogHelper::getPhotoDates() const {
    // A date that cannot be one is no day of the timeline.
    std::vector<Date> dates;
    dates.reserve(_takenDates.size());
    for (const Date date : _takenDates)
        if (capture_dates::isPlausible(date))
            dates.push_back(date);
    std::sort(dates.begin(), dates.end());
    std::vector<CountOnDate> result;
    // Counts runs of equal dates, which the sorting has put side by side: the dates a, a, b give a
    // with 2 and b with 1. next ends each run and starts the following one, so each date is
    // counted once.
    for (std::size_t first = 0; first < dates.size();) {
        std::size_t next = first + 1;
        while (next < dates.size() && dates[next] == dates[first])
            ++next;
        result.emplace_back(dates[first], static_cast<std::int64_t>(next - first));
        first = next;
    }
    return result;
}

// The notes on moved dates are worked out from the records on each call and added to a copy, so
// asking twice does not double them.
std::vector<CatalogReadIssue> GooglePhotoCatalogHelper::readIssues() const {
    auto issues = _readIssues;
    // A photo's and a video's time alike: one moved on the web site is named, whichever it is.
    for (const auto& entry : mastersByUuid)
        if (auto note = google_entities::takenDateNote(entry.second->fsMetadata()))
            issues.push_back({std::move(*note)});
    for (const auto& entry : videoMastersByUuid)
        if (auto note = google_entities::takenDateNote(entry.second->fsMetadata()))
            issues.push_back({std::move(*note)});
    return issues;
}

// MARK: Summary

CatalogPhotoCount GooglePhotoCatalogHelper::photoCount() const {
    CatalogPhotoCount count;
    for (const auto& entry : mastersByUuid) {
        const auto format = entry.second->fileFormat();
        if (format == "RAW")
            ++count.rawMasterCount;
        else if (format == "JPEG")
            ++count.jpegMasterCount;
    }
    // What is neither RAW nor JPEG is found by subtraction, so the three counts add up to the
    // number of masters.
    count.otherMasterCount =
        static_cast<std::int64_t>(mastersByUuid.size()) - count.rawMasterCount - count.jpegMasterCount;
    count.versionCount = static_cast<std::int64_t>(versionsByUuid.size());
    return count;
}

CatalogVideoCount GooglePhotoCatalogHelper::videoCount() const {
    // The videos themselves, so that a conversion's report reconciles with what was read.
    CatalogVideoCount count;
    count.supportedVideoCount = static_cast<std::int64_t>(videoMastersByUuid.size());
    count.versionCount = static_cast<std::int64_t>(videoVersionsByUuid.size());
    return count;
}

// The earliest or latest plausible taken date among the photo versions; videos do not count.
// Nothing is returned when no photo has such a date.
std::optional<Date> GooglePhotoCatalogHelper::versionsTakenDate(bool latest) const {
    std::optional<Date> result;
    for (const auto& entry : versionsByUuid) {
        const auto* version = dynamic_cast<const GooglePhotoVersionDefinition*>(entry.second.get());
        // A date that cannot be one does not stretch the range.
        const auto date = version
                              ? capture_dates::plausible(google_entities::photoTakenDate(version->gMetadata))
                              : std::nullopt;
        if (date && (!result || (latest ? *date > *result : *date < *result)))
            result = date;
    }
    return result;
}

CatalogInfo GooglePhotoCatalogHelper::getInfo() {
    CatalogInfo info(CatalogType::GooglePhotos, _url);
    info.volume = _volume;
    info.databaseVersion = "0";
    info.photoCount = photoCount();
    info.videoCount = videoCount();
    info.albumCount = albumCount();
    info.startDate = versionsTakenDate(false);
    info.endDate = versionsTakenDate(true);
    // The scan of the base is not run, so the size is the masters' own.
    std::uint64_t size = 0;
    // Copies folded into one master count once, with the size of the file read first. A size that
    // is unknown adds 0.
    for (const auto& entry : mastersByUuid) {
        if (const auto* google = dynamic_cast<const GooglePhotoMasterDefinition*>(entry.second.get()))
            size += google->fileSize().value_or(0);
    }
    for (const auto& entry : videoMastersByUuid)
        size += static_cast<std::uint64_t>(entry.second->fileSize().value_or(0));
    info.sizeOnDisk = size;
    return info;
}

// Made of the counts and the range of taken dates, so it describes the catalog only after Load.
// The order of the arguments is fixed: photo masters, photo versions, video masters, video
// versions, albums.
std::shared_ptr<const CatalogSignature> GooglePhotoCatalogHelper::signature() {
    return std::make_shared<CatalogSignature>(
        CatalogSignature::SignatureType::Catalog, "FileSystem", "0",
        static_cast<std::int64_t>(mastersByUuid.size()), static_cast<std::int64_t>(versionsByUuid.size()),
        static_cast<std::int64_t>(videoMastersByUuid.size()),
        static_cast<std::int64_t>(videoVersionsByUuid.size()), albumCount(), std::nullopt,
        versionsTakenDate(false), versionsTakenDate(true));
}

} // namespace quor
